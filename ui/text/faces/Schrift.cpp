/*
 * Turns font bytes into a face and answers queries for its outlines, shaped text and variable
 * instances. Laden unpacks a collection member if needed and parses the bytes, and the constructor
 * then derives names, style and metrics scaled to the em. The const methods fill their caches on
 * demand: once flags guard tables read a single time, atomic slots hold one outline per glyph, and
 * a mutex guards the instance map. Damaged glyph, shaping or axis data does not fail the caller:
 * the handled exceptions lead to an empty outline or a box, to unshaped glyphs, or to the face
 * itself.
 */
#include "ui/text/faces/Schrift.h"

#include "ui/text/faces/Schriftkopf.h"

#include "ui/text/fonts/Cff2Instancer.h"
#include "ui/text/fonts/FontReader.h"
#include "ui/text/fonts/GlyphBoundsReader.h"
#include "ui/text/fonts/SfntWriter.h"
#include "ui/text/fonts/TrueTypeFont.h"
#include "ui/text/shaping/TextShaper.h"

#include "base/Exception.h"
#include "base/GeneralCategoryTable.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace Zerant::UI::Text {

using Global::Fonts::FontReader;
using Global::Fonts::SfntWriter;
using Global::Fonts::Werfen;
using Global::Text::Satz::ShapedGlyph;
using Global::Text::Satz::ShapedGlyphs;
using Global::Text::Satz::TextShaper;

namespace {

// CSS font-stretch keywords, ultra-condensed to ultra-expanded.
constexpr std::array<double, 9> kBreitenProzent{50, 62.5, 75, 87.5, 100, 112.5, 125, 150, 200};

}

void UmrissSammler::MoveTo(double x, double y)
{
    // The sink has no close callback of its own, so a new contour closes the one before it.
    if (m_offen)
        m_builder.Close();
    m_builder.MoveTo(x, y);
    m_offen = true;
    m_begonnen = true;
}

void UmrissSammler::LineTo(double x, double y)
{
    // Segments that arrive before the first MoveTo have no start point and are dropped.
    if (m_offen)
        m_builder.LineTo(x, y);
}

void UmrissSammler::QuadTo(double cx, double cy, double x, double y)
{
    if (m_offen)
        m_builder.QuadraticTo(cx, cy, x, y);
}

void UmrissSammler::CubicTo(double x1, double y1, double x2, double y2, double x, double y)
{
    if (m_offen)
        m_builder.CubicTo(x1, y1, x2, y2, x, y);
}

std::shared_ptr<const Graphics::PathGeometry> UmrissSammler::Baue()
{
    // The last contour has no following MoveTo to close it. m_begonnen stays set, so HatFigur
    // still answers for what was collected.
    if (m_offen)
        m_builder.Close();
    m_offen = false;
    return m_builder.Build(Graphics::FillRule::Nonzero);
}

bool Schrift::IstSammlung(std::span<const std::uint8_t> daten) noexcept
{
    return daten.size() >= 4 && daten[0] == 't' && daten[1] == 't' && daten[2] == 'c' && daten[3] == 'f';
}

std::int32_t Schrift::AnzahlInSammlung(std::span<const std::uint8_t> daten)
{
    // Anything without the collection tag counts as a single font, even if it turns out not to be
    // a font at all.
    if (!IstSammlung(daten))
        return 1;
    if (daten.size() < 12)
        throw InvalidDataException("Der Kopf der Schriftsammlung ist abgeschnitten.");
    const std::uint32_t anzahl = FontReader<Werfen>(daten).U32(8);
    // The header takes 12 bytes, followed by a 4-byte offset per face, so 3 faces need at least 24
    // bytes. The upper limit is tested before the size is computed, which keeps the product small.
    if (anzahl == 0 || anzahl > kGroessteSammlung || daten.size() < 12 + 4 * std::size_t(anzahl))
        throw InvalidDataException("Die Schriftsammlung nennt eine ungültige Zahl von Schriften.");
    return static_cast<std::int32_t>(anzahl);
}

std::vector<std::uint8_t> Schrift::AusSammlung(std::span<const std::uint8_t> daten, std::int32_t index)
{
    const auto schrift = Sammlungsschrift::Finde(daten, index);
    // The writer copies the bytes, so borrowing them is enough.
    return SfntWriter::Write(schrift.Version, schrift.Tabellen);
}

std::shared_ptr<const Schrift> Schrift::Laden(std::span<const std::uint8_t> daten, std::int32_t index)
{
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    if (IstSammlung(daten))
        bytes = std::make_shared<const std::vector<std::uint8_t>>(AusSammlung(daten, index));
    else if (index != 0)
        throw InvalidDataException("Die Datei ist keine Sammlung; Schrift Nummer " + std::to_string(index)
                                   + " gibt es nicht.");
    else
        bytes = std::make_shared<const std::vector<std::uint8_t>>(daten.begin(), daten.end());
    // The buffer goes in together with its shared pointer, which lets the font hold on to the
    // bytes it was parsed from after this function returns.
    auto font = TrueTypeFont::Parse(*bytes, bytes);
    // The constructor is public for make_shared, while the key type is private to the class. A
    // face has to live in a shared_ptr because Instanz calls shared_from_this.
    return std::make_shared<const Schrift>(Schluessel{}, std::move(font), nullptr, Achswerte_t{});
}

std::span<const std::uint8_t> Schrift::Tabelle(const TrueTypeFont& font, std::string_view tag) noexcept
{
    std::int32_t offset = 0;
    std::int32_t laenge = 0;
    // Negative values must be refused before the casts below, which would turn them into huge
    // sizes. A table of length zero counts as missing.
    if (!font.TryGetTable(tag, offset, laenge) || offset < 0 || laenge <= 0)
        return {};
    const auto daten = font.Data();
    // The offset is tested first so that the subtraction cannot wrap. With 100 bytes of data,
    // offset 90 admits a length of at most 10.
    if (std::size_t(offset) > daten.size() || std::size_t(laenge) > daten.size() - std::size_t(offset))
        return {};
    return daten.subspan(std::size_t(offset), std::size_t(laenge));
}

Schrift::Schrift(Schluessel, std::shared_ptr<const TrueTypeFont> font, std::shared_ptr<const Schrift> basis,
                 Achswerte_t achswerte)
    : m_font(std::move(font))
    , m_leser(Global::Fonts::GlyphBoundsReader::Create(m_font))
    , m_basis(basis)
    , m_achswerte(std::move(achswerte))
{
    // The parameter has been moved from by now, so the body reads m_font. m_leser is built from
    // m_font too, which works because m_font is declared first.
    auto kopf = Schriftkopf::Von(*m_font);
    m_familie = std::move(kopf.Familie);
    m_unterfamilie = std::move(kopf.Unterfamilie);
    m_gewicht = kopf.Gewicht;
    m_breite = kopf.Breite;
    m_kursiv = kopf.Kursiv;
    // Metrics are stored as fractions of the em: an ascender of 800 in a 1000-unit font becomes
    // 0.8.
    const double u = m_font->UnitsPerEm();
    m_aufstieg = m_font->Ascender() / u;
    m_abstieg = m_font->Descender() / u;
    const auto hhea = Tabelle(*m_font, "hhea");
    if (hhea.size() >= 10) {
        // The line gap is a signed field at offset 8, hence the size check for 10 bytes and the
        // cast. 0xFF9C means -100, which is ignored and leaves the gap at 0.
        const auto lineGap = static_cast<std::int16_t>(FontReader<Werfen>(hhea).U16(8));
        if (lineGap > 0)
            m_zeilenabstand = lineGap / u;
    }
    if (!basis)
        return;
    m_istInstanz = true;
    // Written without the once flag, because Achsen returns early for an instance and does not run
    // its own reading step.
    m_achsen = basis->Achsen();
    // The chosen axis values outrank the style classes read from the tables. An axis absent from
    // the map leaves the table's value in place.
    if (const auto w = m_achswerte.find("wght"); w != m_achswerte.end())
        m_gewicht = static_cast<std::int32_t>(std::clamp(std::nearbyint(w->second), 1.0, 1000.0));
    if (const auto b = m_achswerte.find("wdth"); b != m_achswerte.end())
        m_breite = BreiteAusProzent(b->second);
    const auto ital = m_achswerte.find("ital");
    const auto slnt = m_achswerte.find("slnt");
    // The slant axis counts counter-clockwise degrees, so a negative value leans forward like an
    // italic.
    if ((ital != m_achswerte.end() && ital->second >= 0.5) || (slnt != m_achswerte.end() && slnt->second < 0))
        m_kursiv = true;
}

// Defaulted here because the header only forward-declares GlyphBoundsReader, and unique_ptr needs
// the complete type to delete it.
Schrift::~Schrift() = default;

std::int32_t Schrift::EinheitenJeEm() const noexcept
{
    return m_font->UnitsPerEm();
}

const std::shared_ptr<const Graphics::PathGeometry>& Schrift::LeererUmriss()
{
    // There must be exactly one such object: TryGetGlyphOutline compares pointers with it to
    // recognise a glyph without an outline.
    static const std::shared_ptr<const Graphics::PathGeometry> leer = Graphics::PathBuilder().Build(
        Graphics::FillRule::Nonzero);
    return leer;
}

std::shared_ptr<const Graphics::PathGeometry> Schrift::NotdefKasten() const
{
    const double u = m_font->UnitsPerEm();
    const double a = m_font->AdvanceWidth(0);
    const double c = u / 20;
    const double d = 0.7 * u;
    // With 1000 units per em and an advance of 600, c is 50, d is 700 and r is 550. The box is at
    // least half an em wide before the margin comes off, so a zero advance still gives a visible
    // shape.
    const double r = std::max(a, 0.5 * u) - c;
    Graphics::PathBuilder builder;
    builder.MoveTo(c, 0).LineTo(c, d).LineTo(r, d).LineTo(r, 0).Close();
    // The inner contour runs in the opposite direction to the outer one, so the windings cancel
    // under the nonzero rule and the middle stays hollow.
    builder.MoveTo(2 * c, c).LineTo(r - c, c).LineTo(r - c, d - c).LineTo(2 * c, d - c).Close();
    return builder.Build(Graphics::FillRule::Nonzero);
}

Schrift::UmrissPlatz* Schrift::Umrisse() const
{
    std::call_once(m_umrisseAngelegt, [this] {
        // The slots start out null, meaning not yet read. The array keeps its size, so references
        // to slots stay valid as long as the face lives.
        m_umrisse = std::make_unique<UmrissPlatz[]>(std::size_t(std::max(m_font->NumGlyphs(), 0)));
    });
    return m_umrisse.get();
}

bool Schrift::TryGetGlyphOutline(std::int32_t glyphIndex, std::shared_ptr<const Graphics::PathGeometry>& outline) const
{
    outline = LeererUmriss();
    if (glyphIndex < 0 || glyphIndex >= m_font->NumGlyphs())
        return false;
    UmrissPlatz& platz = Umrisse()[glyphIndex];
    auto umriss = platz.load(std::memory_order_acquire);
    if (!umriss) {
        std::shared_ptr<const Graphics::PathGeometry> erwartet;
        // Read without holding the slot, so two threads may read the same glyph at once. A glyph
        // with nothing to draw stores the shared empty outline rather than null, and is therefore
        // not read again.
        auto neu = LeseUmriss(glyphIndex);
        // The first writer wins; a loser takes the winner's object.
        umriss = platz.compare_exchange_strong(erwartet, neu, std::memory_order_acq_rel) ? std::move(neu)
                                                                                        : std::move(erwartet);
    }
    // A pointer comparison: the stored marker means there is no outline, and the caller keeps the
    // empty one set at the top.
    if (umriss == LeererUmriss())
        return false;
    outline = std::move(umriss);
    return true;
}

struct Schrift::Cff2Ort {
    Global::Fonts::Cff2Instancer::Location Ort;
};

const Schrift::Cff2Ort* Schrift::Cff2() const
{
    std::call_once(m_cff2Gelesen, [this] {
        if (m_leser->UsesCff() || Tabelle(*m_font, "CFF2").empty())
            return;
        // The exceptions must be caught inside the once block. If one escaped, the flag would stay
        // unset and each later glyph would repeat the failing attempt. With m_cff2 left null,
        // LeseUmriss uses m_leser.
        try {
            m_cff2 = std::make_unique<const Cff2Ort>(
                Cff2Ort{Global::Fonts::Cff2Instancer::Locate(*m_font, m_achswerte)});
        } catch (const InvalidDataException&) {
        } catch (const ArgumentException&) {
        } catch (const std::out_of_range&) {
        }
    });
    return m_cff2.get();
}

namespace {

// Charstrings read in place, a fresh interpreter per glyph: no lock needed.
bool ZeichneCff2(const Global::Fonts::Cff2Instancer::Location& ort, std::int32_t glyph, UmrissSammler& sammler)
{
    using Global::Fonts::Cff2PathKind;
    // A negative index becomes a huge value in the cast and is refused here as well.
    if (std::size_t(glyph) >= ort.GlyphCount())
        return false;
    const auto umriss = ort.Draw(std::size_t(glyph));
    if (!umriss.Commands)
        return false;
    for (const auto& befehl : *umriss.Commands) {
        // A command with missing or too few points is skipped, and the rest of the glyph is still
        // drawn.
        const auto* p = befehl.Points ? befehl.Points.get() : nullptr;
        switch (befehl.Kind) {
        case Cff2PathKind::Move:
            if (p && p->size() >= 1)
                sammler.MoveTo((*p)[0].X, (*p)[0].Y);
            break;
        case Cff2PathKind::Line:
            if (p && p->size() >= 1)
                sammler.LineTo((*p)[0].X, (*p)[0].Y);
            break;
        case Cff2PathKind::Curve:
            if (p && p->size() >= 3)
                sammler.CubicTo((*p)[0].X, (*p)[0].Y, (*p)[1].X, (*p)[1].Y, (*p)[2].X, (*p)[2].Y);
            break;
        // Nothing to do, since UmrissSammler closes a contour at the next MoveTo or in Baue.
        case Cff2PathKind::Close:
            break;
        }
    }
    return true;
}

}

std::shared_ptr<const Graphics::PathGeometry> Schrift::LeseUmriss(std::int32_t glyph) const
{
    UmrissSammler sammler;
    bool gelesen = false;
    try {
        if (const Cff2Ort* cff2 = Cff2()) {
            gelesen = ZeichneCff2(cff2->Ort, glyph, sammler);
        } else {
            // The reader is one object shared by all threads using this face, so its calls are
            // serialised. The CFF2 branch does without the lock.
            std::scoped_lock sperre(m_leserSperre);
            gelesen = m_leser->TryGetOutline(glyph, sammler);
        }
    } catch (const InvalidDataException&) {
    } catch (const ArgumentException&) {
    } catch (const InvalidOperationException&) {
    } catch (const std::out_of_range&) {
    } catch (const std::overflow_error&) {
    }
    // If reading throws midway, gelesen is still false, so a half-collected outline is discarded
    // instead of being cached.
    if (gelesen && sammler.HatFigur())
        return sammler.Baue();
    return glyph == 0 ? NotdefKasten() : LeererUmriss();
}

bool Schrift::KannZeichnen(std::int32_t codePoint) const
{
    const std::int32_t glyph = m_font->GidForCodepoint(codePoint);
    // Glyph 0 stands for a missing character, so its box does not count as being able to draw.
    if (glyph == 0)
        return false;
    // Surrogates and values outside the Unicode range skip the category lookup.
    const bool skalar = codePoint >= 0 && codePoint <= 0x10FFFF && (codePoint < 0xD800 || codePoint > 0xDFFF);
    if (skalar) {
        // Spaces, controls and format characters have nothing visible to draw, so being mapped is
        // enough. Without this case a font whose space glyph is empty would be reported as lacking
        // the space.
        switch (GeneralCategoryTable::Of(codePoint)) {
        case GeneralCategory::Zs:
        case GeneralCategory::Zl:
        case GeneralCategory::Zp:
        case GeneralCategory::Cc:
        case GeneralCategory::Cf:
            return true;
        default:
            break;
        }
    }
    std::shared_ptr<const Graphics::PathGeometry> umriss;
    return TryGetGlyphOutline(glyph, umriss) || (Farbart() > 0 && !FarbebenenVon(glyph).empty())
        || HatFarbbild(glyph);
}

ShapedGlyphs Schrift::Forme(std::span<const std::int32_t> codepoints, bool rechtsNachLinks) const
{
    const std::int32_t richtung = rechtsNachLinks ? 1 : 0;
    ShapedGlyphs ergebnis;
    // The direction is part of the key, because the same code points shape differently from right
    // to left. No lock spans lookup and store here, so two threads may shape the same text at the
    // same time.
    if (m_formungsspeicher.Versuche(codepoints, richtung, ergebnis))
        return ergebnis;
    ergebnis = FormeNeu(codepoints, rechtsNachLinks);
    m_formungsspeicher.Merke(codepoints, richtung, ergebnis);
    return ergebnis;
}

ShapedGlyphs Schrift::FormeNeu(std::span<const std::int32_t> codepoints, bool rechtsNachLinks) const
{
    // Counts actual shaping runs, since Forme gets here only after a cache miss.
    m_formungen.fetch_add(1, std::memory_order_relaxed);
    try {
        // Labels repeat their words: where the split before each space is
        // proven for this face, the words' shapes are shared between texts.
        if (!rechtsNachLinks) {
            // An empty result means the text cannot be split this way, and it is then shaped as a
            // whole below.
            if (auto glyphen = TextShaper::ShapeWortweise(codepoints, *m_font, m_wortspeicher))
                return glyphen;
        }
        return TextShaper::ShapeVisual(codepoints, *m_font, rechtsNachLinks ? 1 : 0, true);
    } catch (const InvalidDataException&) {
    } catch (const ArgumentException&) {
    } catch (const InvalidOperationException&) {
    } catch (const std::out_of_range&) {
    } catch (const std::overflow_error&) {
    }
    // Fallback after a shaping failure: one glyph per code point with its plain advance, zero
    // offsets and its input index, so three code points give three glyphs numbered 0 to 2.
    auto glyphen = std::make_shared<std::vector<ShapedGlyph>>();
    glyphen->reserve(codepoints.size());
    for (std::size_t i = 0; i < codepoints.size(); ++i) {
        const std::int32_t glyph = m_font->GidForCodepoint(codepoints[i]);
        glyphen->push_back(ShapedGlyph{glyph, m_font->AdvanceWidth(glyph), 0, 0, static_cast<std::int32_t>(i)});
    }
    return glyphen;
}

const std::vector<VariationAxis>& Schrift::Achsen() const
{
    if (m_istInstanz)
        return m_achsen;
    std::call_once(m_achsenGelesen, [this] {
        // An unreadable axis table leaves the list empty, so the face behaves like one that does
        // not vary. Catching inside the block also marks the reading as done.
        try {
            if (Global::Fonts::VariableFont::IsVariable(*m_font))
                m_achsen = Global::Fonts::VariableFont::Axes(*m_font);
        } catch (const ArgumentException&) {
            m_achsen.clear();
        } catch (const std::out_of_range&) {
            m_achsen.clear();
        } catch (const InvalidDataException&) {
            m_achsen.clear();
        }
    });
    return m_achsen;
}

std::string Schrift::InstanzSchluessel(const Achswerte_t& werte)
{
    std::string schluessel;
    // The map is ordered by tag, so equal values give equal keys however the caller filled it, for
    // example "wdth=87.5,wght=650".
    for (const auto& [tag, wert] : werte) {
        if (!schluessel.empty())
            schluessel += ',';
        std::array<char, 32> zahl{};
        // Without a precision, to_chars writes the shortest text that reads back as the same
        // double, so different values do not share a key, and the locale has no influence.
        const auto ende = std::to_chars(zahl.data(), zahl.data() + zahl.size(), wert).ptr;
        schluessel += tag;
        schluessel += '=';
        schluessel.append(zahl.data(), ende);
    }
    return schluessel;
}

std::shared_ptr<const Schrift> Schrift::Instanz(const Achswerte_t& achsen) const
{
    if (m_istInstanz) {
        auto basis = m_basis.lock();
        if (!basis)
            return shared_from_this();
        Achswerte_t gemischt = achsen;
        // insert leaves existing tags alone, so the new request wins and the instance's own values
        // fill the gaps. Asking a wght=700 instance for wdth=75 leads to the base at both values,
        // not to an instance of an instance.
        gemischt.insert(m_achswerte.begin(), m_achswerte.end());
        return basis->Instanz(gemischt);
    }
    Achswerte_t behalten;
    try {
        for (const VariationAxis& achse : Achsen()) {
            const auto wert = achsen.find(achse.Tag);
            // Tags the font lacks are not looked at, because the loop runs over its own axes. NaN
            // has to be skipped since std::clamp would pass it through.
            if (wert == achsen.end() || !std::isfinite(wert->second))
                continue;
            // std::clamp is undefined when the minimum exceeds the maximum. The exception is
            // caught below and becomes the recorded reason.
            if (achse.Min > achse.Max)
                throw ArgumentException("Die Achse " + achse.Tag + " hat ein Minimum über dem Maximum.", "achsen");
            const double geklemmt = std::clamp(wert->second, achse.Min, achse.Max);
            // Dropping defaults makes an explicit default and an unset axis the same request. On
            // an axis from 100 to 900 with default 400, 1000 is kept as 900 and 400 is left out.
            if (geklemmt != achse.Default)
                behalten[achse.Tag] = geklemmt;
        }
        if (behalten.empty())
            return shared_from_this();
        const std::string schluessel = InstanzSchluessel(behalten);
        {
            // The lock is released before instancing, so a slow build does not hold up lookups.
            // Two threads may then build the same instance, and try_emplace below returns the one
            // stored first to both.
            std::scoped_lock sperre(m_instanzSperre);
            if (const auto treffer = m_instanzCache.find(schluessel); treffer != m_instanzCache.end())
                return treffer->second;
        }
        auto bytes = std::make_shared<const std::vector<std::uint8_t>>(
            Global::Fonts::VariableFont::Instantiate(*m_font, behalten));
        auto font = TrueTypeFont::Parse(*bytes, bytes);
        // The instance keeps only a weak pointer to this face. A strong one would form a cycle
        // with m_instanzCache and neither would be freed.
        auto instanz = std::make_shared<const Schrift>(Schluessel{}, std::move(font), shared_from_this(), behalten);
        m_instanzen.fetch_add(1, std::memory_order_relaxed);
        std::scoped_lock sperre(m_instanzSperre);
        // A full cache is emptied as a whole. Instances that callers still hold live on and are
        // merely built anew on the next request.
        if (m_instanzCache.size() >= kInstanzPlaetze)
            m_instanzCache.clear();
        return m_instanzCache.try_emplace(schluessel, std::move(instanz)).first->second;
    } catch (const InvalidDataException& fehler) {
        // Unwinding has already released any lock taken in the try block, so MerkeInstanzFehler
        // can take the same mutex.
        MerkeInstanzFehler(fehler.what());
    } catch (const ArgumentException& fehler) {
        MerkeInstanzFehler(fehler.what());
    } catch (const std::out_of_range& fehler) {
        MerkeInstanzFehler(fehler.what());
    }
    return shared_from_this();
}

void Schrift::MerkeInstanzFehler(std::string meldung) const
{
    std::scoped_lock sperre(m_instanzSperre);
    m_instanzFehler = std::move(meldung);
}

std::string Schrift::LetzterInstanzFehler() const
{
    // The text is copied under the lock, because another thread may replace it at any moment.
    std::scoped_lock sperre(m_instanzSperre);
    return m_instanzFehler;
}

Schrift::Achswerte_t Schrift::AchswerteFuer(std::int32_t gewicht, std::int32_t breite, bool kursiv) const
{
    Achswerte_t werte;
    bool hatItal = false;
    for (const VariationAxis& achse : Achsen()) {
        if (achse.Tag == "wght") {
            // Values are passed on unclamped, as Instanz limits them to the axis range.
            werte[achse.Tag] = gewicht;
        } else if (achse.Tag == "wdth") {
            werte[achse.Tag] = BreiteInProzent(breite);
        } else if (achse.Tag == "ital") {
            werte[achse.Tag] = kursiv ? 1 : 0;
            hatItal = true;
        }
    }
    // A second pass is needed because the ital axis may come after slnt in the list. Only without
    // ital does slnt stand in: with a minimum of -10, italic gives -10 and upright gives 0.
    if (!hatItal) {
        for (const VariationAxis& achse : Achsen())
            if (achse.Tag == "slnt" && achse.Min < 0)
                werte[achse.Tag] = kursiv ? achse.Min : 0;
    }
    return werte;
}

double Schrift::BreiteInProzent(std::int32_t breite) noexcept
{
    // Classes outside 1 to 9 take the nearest end, so 0 gives 50 percent and 12 gives 200.
    return kBreitenProzent[std::size_t(std::clamp(breite, 1, 9) - 1)];
}

std::int32_t Schrift::BreiteAusProzent(double prozent) noexcept
{
    std::int32_t beste = 5;
    for (std::int32_t klasse = 1; klasse <= 9; ++klasse) {
        // The strict comparison keeps the earlier choice on a tie: 93.75 lies midway between
        // classes 4 and 5 and stays at the starting value 5. NaN compares false throughout and
        // also gives 5.
        if (std::abs(kBreitenProzent[std::size_t(klasse - 1)] - prozent)
            < std::abs(kBreitenProzent[std::size_t(beste - 1)] - prozent))
            beste = klasse;
    }
    return beste;
}

}
