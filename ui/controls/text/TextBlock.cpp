/*
 * Lays out and draws read-only text, given either as one string or as a tree of inlines, which
 * takes precedence as soon as it holds a piece. Measuring and arranging call Lege, which picks
 * LegeInlines or LegeText; each returns early while the stored m_fuer values still match and
 * otherwise replaces m_layout. Arranging then derives the link surfaces from that layout, so Lege
 * has to run before BaueFlaechen. Content changes raise a version counter and invalidate, leaving
 * the layout work to the next pass. Rendering only reads what these steps stored.
 */
#include "ui/controls/text/TextBlock.h"

#include "base/Unicode.h"
#include "base/Utf.h"
#include "ui/controls/text/Hyperlink.h"
#include "ui/controls/text/TextElement.h"
#include "ui/controls/text/Verweisflaeche.h"
#include "ui/core/Anwendung.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/text/faces/Schrift.h"
#include "ui/text/faces/Schriftbibliothek.h"
#include "ui/text/layout/TextZeichner.h"

#include "base/Exception.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace Zerant::UI {

namespace {

constexpr double kUnendlich = std::numeric_limits<double>::infinity();

void NeuMessen(ZerantObject& o)
{
    static_cast<TextBlock&>(o).InvalidateMeasure();
}

}

TextBlock::TextBlock()
    : m_fuerBreite(std::numeric_limits<double>::quiet_NaN())
{
    // Each call runs the function-local static that registers its property, so these four are
    // registered once the first block exists.
    TextProperty();
    TextWrappingProperty();
    TextTrimmingProperty();
    TextAlignmentProperty();
    Automation().SetRolle(AutomationRolle::Text);
}

TextBlock::~TextBlock()
{
    // The surfaces are shared objects that were given this block as their m_besitzer, so they are
    // told to clean up before it goes.
    for (const auto& f : m_flaechen)
        f->Aufraeumen();
}

const ZerantProperty<std::string>& TextBlock::TextProperty()
{
    static const auto& p = ZerantProperty<std::string>::Register<TextBlock>("Text",
        {.Changed = [](ZerantObject& o, const std::string&, const std::string& neu) {
            static_cast<TextBlock&>(o).TextGeaendert(neu);
        }});
    return p;
}

const ZerantProperty<TextWrapping>& TextBlock::TextWrappingProperty()
{
    static const auto& p = ZerantProperty<UI::TextWrapping>::Register<TextBlock>("TextWrapping",
        {.Changed = [](ZerantObject& o, const auto&, const auto&) { NeuMessen(o); },
            .Validate = [](UI::TextWrapping w) { return w <= UI::TextWrapping::Wrap; }});
    return p;
}

const ZerantProperty<TextTrimming>& TextBlock::TextTrimmingProperty()
{
    static const auto& p = ZerantProperty<UI::TextTrimming>::Register<TextBlock>("TextTrimming",
        {.Changed = [](ZerantObject& o, const auto&, const auto&) { NeuMessen(o); },
            .Validate = [](UI::TextTrimming t) { return t <= UI::TextTrimming::CharacterEllipsis; }});
    return p;
}

const ZerantProperty<Text::TextAusrichtung>& TextBlock::TextAlignmentProperty()
{
    // Only arranging is invalidated. ArrangeOverride calls Lege, which compares the alignment,
    // lays out again and asks for a redraw.
    static const auto& p = ZerantProperty<Text::TextAusrichtung>::Register<TextBlock>("TextAlignment",
        {.DefaultValue = Text::TextAusrichtung::Anfang,
            .Changed = [](ZerantObject& o, const auto&, const auto&) { static_cast<TextBlock&>(o).InvalidateArrange(); },
            .Validate =
                [](Text::TextAusrichtung a) {
                    return static_cast<std::int32_t>(a) >= 0 && a <= Text::TextAusrichtung::Blocksatz;
                }});
    return p;
}

void TextBlock::TextGeaendert(const std::string& neu)
{
    m_text = neu;
    m_text16 = Utf8ZuUtf16(neu);
    // The raised version makes LegeText lay out again and stops Inhalt from answering with the old
    // cut text. InhaltGeaendert comes last so that an override already reads the new content.
    ++m_textVersion;
    Automation().SetName(neu);
    InvalidateMeasure();
    InvalidateVisual();
    InhaltGeaendert();
}

// Gives the text as shown once a current layout exists, including a cut with its ellipsis. Before
// that it gives the full string, or collects the inlines afresh into local buffers without
// touching the stored runs.
std::u16string TextBlock::Inhalt() const
{
    if (m_inlines.Count() > 0) {
        if (m_layout && m_fuerInlineVersion == m_inlineVersion)
            return m_angezeigt;
        std::u16string text;
        std::vector<InlineLauf> laeufe;
        std::int32_t zaehler = 0;
        for (const auto& stueck : m_inlines) {
            // The same limit as in LegeInlines, so the content read before a layout stops at the
            // same piece as m_angezeigt after it.
            if (++zaehler > Inline::kBesuche)
                break;
            stueck->Sammle(text, laeufe, zaehler);
        }
        return text;
    }
    // A negative inline version marks a layout made by LegeText. m_angezeigt is filled there only
    // when the text was cut, hence the test of m_gekuerzt.
    if (m_layout && m_fuerText == m_textVersion && m_fuerInlineVersion < 0 && m_gekuerzt)
        return m_angezeigt;
    return m_text16;
}

void TextBlock::InlinesGeaendert()
{
    PruefeZugriff();
    ++m_inlineVersion;
    // New content may have too many links again, so BaueFlaechen may report that once more.
    m_kappeGemeldet = false;
    InvalidateMeasure();
    InvalidateVisual();
    InhaltGeaendert();
}

void TextBlock::VerweisGeaendert(Hyperlink& verweis)
{
    // No early exit after a match: a link whose runs are not adjacent gets more than one surface.
    for (const auto& f : m_flaechen) {
        if (f->Verweis().get() == &verweis)
            f->Auffrischen();
    }
    InvalidateVisual();
}

// A brush set on the link itself wins over its state. After that comes the resource for the state,
// and last the block's foreground.
std::shared_ptr<const Graphics::Brush> TextBlock::Verweisfarbe(const Hyperlink& verweis) const
{
    std::shared_ptr<const Graphics::Brush> pinsel;
    if (verweis.TryReadLocalValue(TextElement::ForegroundProperty(), pinsel) && pinsel)
        return pinsel;
    // Disabled comes first, then pressed, then hovered: a link that is pressed while the pointer
    // is over it shows the pressed colour, and neither counts in a disabled block.
    const auto& schluessel = !(verweis.Wirksam() && IsEnabled()) ? Verweisflaeche::TextAusPinsel()
        : verweis.Gedrueckt()                                     ? Verweisflaeche::VerweisGedruecktPinsel()
        : verweis.ZeigerDarueber()                                ? Verweisflaeche::VerweisUeberPinsel()
                                                                  : Verweisflaeche::VerweisPinsel();
    if (TryFindResource(schluessel, pinsel) && pinsel)
        return pinsel;
    return TextElement::WirksamerVordergrund(*this);
}

// Walks from the piece outwards to the nearest one that decides the colour, for at most
// kWertEbenen levels. Running out of levels or of inline parents gives the block's foreground.
std::shared_ptr<const Graphics::Brush> TextBlock::PinselVon(const Inline* stueck) const
{
    for (std::int32_t i = 0; stueck != nullptr && i < kWertEbenen; ++i) {
        std::shared_ptr<const Graphics::Brush> pinsel;
        // A local value of null ends the walk too: it means the block's foreground, not the colour
        // of an outer piece.
        if (stueck->TryReadLocalValue(TextElement::ForegroundProperty(), pinsel))
            return pinsel ? pinsel : TextElement::WirksamerVordergrund(*this);
        if (&stueck->LaufzeitTyp() == &Hyperlink::kTyp)
            return Verweisfarbe(static_cast<const Hyperlink&>(*stueck));
        ZerantObject* eltern = stueck->Parent();
        stueck = eltern && eltern->LaufzeitTyp().IstGleichOderAbgeleitet(Inline::kTyp)
            ? static_cast<const Inline*>(eltern)
            : nullptr;
    }
    return TextElement::WirksamerVordergrund(*this);
}

std::shared_ptr<const Text::TextLayout> TextBlock::Formatiere(const Text::TextFormatierer& formatierer,
    std::u16string_view text, const std::shared_ptr<const Text::Schrift>& schrift, Text::TextAusrichtung ausrichtung,
    double groesse, double maxBreite)
{
    // A plain counter that orders no other memory access, so relaxed is enough.
    s_formatierungen.fetch_add(1, std::memory_order_relaxed);
    return formatierer.Formatiere(text, schrift, ausrichtung, groesse, maxBreite);
}

std::shared_ptr<const Text::TextLayout> TextBlock::Formatiere(const Text::TextFormatierer& formatierer,
    std::u16string_view text, std::span<const Text::TextAbschnitt> abschnitte, Text::TextAusrichtung ausrichtung,
    double maxBreite)
{
    s_formatierungen.fetch_add(1, std::memory_order_relaxed);
    return formatierer.Formatiere(text, abschnitte, ausrichtung, Text::AbsatzForm{}, maxBreite);
}

std::shared_ptr<const Text::TextLayout> TextBlock::Ellipse(const Text::TextFormatierer& formatierer,
    const std::shared_ptr<const Text::Schrift>& schrift, double groesse)
{
    // Labels of one list share face and size, so one entry serves them all.
    // Only a face that has the ellipsis itself is kept: then the library's
    // fallback plays no part.
    thread_local struct {
        std::shared_ptr<const Text::Schrift> schrift;
        double groesse = 0;
        bool rtl = false;
        std::shared_ptr<const Text::TextLayout> layout;
    } letzte;
    // The direction is part of the key because the formatter is built with it. The entry is per
    // thread and so needs no lock.
    if (letzte.layout && letzte.schrift == schrift && letzte.groesse == groesse
        && letzte.rtl == formatierer.RechtsNachLinks())
        return letzte.layout;
    auto layout = Formatiere(formatierer, kEllipse, schrift, Text::TextAusrichtung::Anfang, groesse, kUnendlich);
    if (schrift && schrift->KannZeichnen(0x2026))
        letzte = {schrift, groesse, formatierer.RechtsNachLinks(), layout};
    return layout;
}

TextBlock::Kuerzung TextBlock::KuerzeMitEllipse(const Text::TextFormatierer& formatierer, std::u16string_view text,
    const std::shared_ptr<const Text::Schrift>& schrift, double groesse, double breite)
{
    // For callers without prefix widths at hand. LegeText has them already from its width test and
    // calls Kuerze directly.
    const Text::Anfangsbreiten breiten(formatierer, text, kEllipse, schrift, groesse);
    return Kuerze(formatierer, text, breiten, schrift, groesse, breite, true);
}

// Binary search for the longest beginning that fits together with the ellipsis. unten is a cut
// that fits, or 0, and oben the largest not yet ruled out. Take "Hallo Welt" where "Hallo" fits
// but "Hallo W" does not: 5 fits, 8 fails, 6 falls back to 5 past the space, 7 fails, and the
// result is "Hallo" with the ellipsis.
TextBlock::Kuerzung TextBlock::Kuerze(const Text::TextFormatierer& formatierer, std::u16string_view text,
    const Text::Anfangsbreiten& breiten, const std::shared_ptr<const Text::Schrift>& schrift, double groesse,
    double breite, bool mitLayout)
{
    // Each round asks only for the candidate's width, which the formatter
    // works out exactly as a layout of it would have it, mostly from the
    // text's own shaping; only the winner is laid out.
    constexpr std::size_t kNurEllipse = std::u16string_view::npos;
    // Stays at this mark if no candidate fits; the ellipsis alone is then returned, even when it
    // is itself wider than the space.
    std::size_t besteEnde = kNurEllipse;
    std::size_t unten = 0;
    std::size_t oben = text.size();
    // Rounds whose cut lands after the same white space ask once.
    std::array<std::pair<std::size_t, bool>, kKuerzungsrunden> gefragt;
    std::size_t anzahl = 0;
    for (int runde = 0; runde < kKuerzungsrunden; ++runde) {
        // Rounding up keeps the search moving when two candidates remain: from 5 and 6 it tries 6,
        // where rounding down would try 5 again.
        std::size_t mitte = (unten + oben + 1) / 2;
        // A cut in front of a low surrogate would split a pair, so it moves before the pair. If
        // that lands on unten, nothing is left to try and the next check ends the search.
        if (mitte < text.size() && IstTiefSurrogat(text[mitte]))
            --mitte;
        if (unten >= mitte)
            break;
        std::size_t ende = mitte;
        // White space is never a surrogate, so stepping by units is safe.
        while (ende > 0 && IstLeerraum(text[ende - 1]))
            --ende;
        const auto frueher = std::find_if(gefragt.begin(), gefragt.begin() + static_cast<std::ptrdiff_t>(anzahl),
            [ende](const auto& f) { return f.first == ende; });
        bool passt;
        if (frueher != gefragt.begin() + static_cast<std::ptrdiff_t>(anzahl)) {
            passt = frueher->second;
        } else {
            passt = breiten.Breite(ende) <= breite;
            gefragt[anzahl++] = {ende, passt};
        }
        if (passt) {
            besteEnde = ende;
            // The bounds move by the cut before trimming. With ende instead, a run of white space
            // could hold unten in place round after round.
            unten = mitte;
        } else {
            oben = mitte - 1;
        }
    }
    Kuerzung beste;
    if (besteEnde == kNurEllipse) {
        beste.Text = kEllipse;
        beste.Layout = Ellipse(formatierer, schrift, groesse);
        return beste;
    }
    beste.Text.reserve(besteEnde + kEllipse.size());
    beste.Text.assign(text.substr(0, besteEnde));
    beste.Text += kEllipse;
    // Its layouts, here or by the caller, take the glyphs the search has.
    breiten.Vorformen(besteEnde);
    // Without mitLayout the layout stays null, and the caller formats the text itself with its
    // alignment and width.
    if (mitLayout)
        beste.Layout = Formatiere(formatierer, beste.Text, schrift, Text::TextAusrichtung::Anfang, groesse, kUnendlich);
    return beste;
}

// Left-aligned lines need no width to be placed, so callers can use a layout made without a limit
// as it is.
bool TextBlock::LinksInKraft() const
{
    const auto a = TextAlignment();
    return a == Text::TextAusrichtung::Links
        || (a == Text::TextAusrichtung::Anfang && FlowDirection() == FlowDirection::LeftToRight);
}

void TextBlock::KeinLayout()
{
    // A redraw is needed only if something was on show. Without m_layout the early returns in
    // LegeInlines and LegeText cannot match, so each later pass tries the font again.
    if (m_layout)
        InvalidateVisual();
    m_layout.reset();
    m_fuerSchrift.reset();
    m_fuerBreite = std::numeric_limits<double>::quiet_NaN();
    m_fuerInlineVersion = -1;
}

void TextBlock::Lege(double breite)
{
    if (m_inlines.Count() > 0)
        LegeInlines(breite);
    else
        LegeText(breite);
}

// Collects the inline tree into one text plus runs, turns each run into a section with face and
// size, and formats the whole. m_laeufe and m_abschnitte run in parallel by index, on which both
// the check below and the brushes in OnRender depend.
void TextBlock::LegeInlines(double breite)
{
    const auto ausrichtung = TextAlignment();
    const auto umbruch = TextWrapping();
    auto bibliothek = TextElement::WirksameBibliothek(*this);
    const bool rtl = FlowDirection() == FlowDirection::RightToLeft;
    const auto schriftVon = [this](const Inline* stueck) {
        return TextElement::LoeseSchrift(*this, Wert(*this, stueck, TextElement::FontFamilyProperty()),
            Wert(*this, stueck, TextElement::FontWeightProperty()), Wert(*this, stueck, TextElement::FontStyleProperty()),
            Wert(*this, stueck, TextElement::FontStretchProperty()),
            Wert(*this, stueck, TextElement::FontVariationsProperty()));
    };
    const auto groesseVon = [this](const Inline* stueck) {
        return TextElement::WirksameGroesse(*this, Wert(*this, stueck, TextElement::FontSizeProperty()));
    };
    if (m_layout && m_fuerInlineVersion == m_inlineVersion && GleicheBreite(m_fuerBreite, breite)
        && m_fuerAusrichtung == ausrichtung && m_fuerUmbruch == umbruch && m_fuerBibliothek == bibliothek
        && m_fuerRtl == rtl) {
        // An unchanged inline version does not show that the fonts are unchanged, since values can
        // also come from outside the inlines. Each run's face and size is therefore resolved again
        // and compared.
        bool gleich = true;
        for (std::size_t i = 0; gleich && i < m_laeufe.size(); ++i)
            gleich = m_abschnitte[i].Schrift == schriftVon(m_laeufe[i].Stueck)
                && m_abschnitte[i].Groesse == groesseVon(m_laeufe[i].Stueck);
        if (gleich)
            return;
    }

    m_angezeigt.clear();
    m_laeufe.clear();
    std::int32_t zaehler = 0;
    for (const auto& stueck : m_inlines) {
        if (++zaehler > Inline::kBesuche)
            break;
        stueck->Sammle(m_angezeigt, m_laeufe, zaehler);
    }
    m_abschnitte.clear();
    for (std::size_t i = 0; i < m_laeufe.size(); ++i) {
        auto schrift = schriftVon(m_laeufe[i].Stueck);
        // One run without a face gives up the whole layout. Clearing the runs also makes
        // BaueFlaechen take down the link surfaces.
        if (!schrift) {
            m_laeufe.clear();
            KeinLayout();
            return;
        }
        // The last value is the run's index, the same place at which OnRender puts its brush in
        // m_pinsel.
        m_abschnitte.push_back(
            {m_laeufe[i].Laenge, std::move(schrift), groesseVon(m_laeufe[i].Stueck), static_cast<std::int32_t>(i)});
    }
    if (m_abschnitte.empty()) {
        auto schrift = TextElement::LoeseSchrift(*this);
        if (!schrift) {
            KeinLayout();
            return;
        }
        // Inlines without any text still give the formatter one section of length zero, so that it
        // has a face and a size.
        m_abschnitte.push_back({0, std::move(schrift), TextElement::WirksameGroesse(*this), 0});
    }
    const Text::TextFormatierer formatierer(bibliothek.get(), rtl);
    const bool umbrechen = umbruch == UI::TextWrapping::Wrap;
    auto layout = Formatiere(formatierer, m_angezeigt, m_abschnitte, ausrichtung, umbrechen ? breite : kUnendlich);
    // Alignment needs a width, but a width also wraps. The second layout is therefore made only if
    // the text fits: at 200, text 150 wide is aligned within 200, while text 250 wide keeps its
    // unlimited layout.
    if (!umbrechen && !LinksInKraft() && std::isfinite(breite) && breite >= layout->Breite())
        layout = Formatiere(formatierer, m_angezeigt, m_abschnitte, ausrichtung, breite);
    m_layout = std::move(layout);
    m_fuerInlineVersion = m_inlineVersion;
    m_fuerSchrift.reset();
    m_fuerBreite = breite;
    m_fuerAusrichtung = ausrichtung;
    m_fuerUmbruch = umbruch;
    m_fuerBibliothek = std::move(bibliothek);
    m_fuerRtl = rtl;
    Automation().SetName(Utf16ZuUtf8(m_angezeigt));
    InvalidateVisual();
}

void TextBlock::LegeText(double breite)
{
    // Cleared even when the layout is reused, because OnRender and BaueFlaechen take empty runs to
    // mean plain text.
    m_laeufe.clear();
    auto schrift = TextElement::LoeseSchrift(*this);
    if (!schrift) {
        KeinLayout();
        return;
    }
    const double groesse = TextElement::WirksameGroesse(*this);
    const auto ausrichtung = TextAlignment();
    const auto umbruch = TextWrapping();
    const auto kuerzung = TextTrimming();
    auto bibliothek = TextElement::WirksameBibliothek(*this);
    const bool rtl = FlowDirection() == FlowDirection::RightToLeft;
    if (m_layout && m_fuerInlineVersion < 0 && m_fuerText == m_textVersion && m_fuerSchrift == schrift
        && m_fuerGroesse == groesse
        && GleicheBreite(m_fuerBreite, breite) && m_fuerAusrichtung == ausrichtung && m_fuerUmbruch == umbruch
        && m_fuerKuerzung == kuerzung && m_fuerBibliothek == bibliothek && m_fuerRtl == rtl)
        return;

    const Text::TextFormatierer formatierer(bibliothek.get(), rtl);
    const bool umbrechen = umbruch == UI::TextWrapping::Wrap;
    const bool begrenzt = !umbrechen && std::isfinite(breite);
    std::shared_ptr<const Text::TextLayout> layout;
    Kuerzung kurz;
    bool gekuerzt = false;
    // Whether the text is cut depends on its width alone (the same at any
    // alignment without a width); its layout would only be thrown away.
    std::optional<Text::Anfangsbreiten> breiten;
    if (begrenzt && kuerzung == UI::TextTrimming::CharacterEllipsis)
        breiten.emplace(formatierer, m_text16, kEllipse, schrift, groesse);
    // Text exactly as wide as the space is left whole; only wider text is cut.
    if (breiten && breiten->Ganz() > breite) {
        const bool links = LinksInKraft();
        // For left alignment the layout from the search is final. Otherwise none is made there,
        // and the cut text is laid out once with the width it is aligned in.
        kurz = Kuerze(formatierer, m_text16, *breiten, schrift, groesse, breite, links);
        gekuerzt = true;
        layout = links ? kurz.Layout : Formatiere(formatierer, kurz.Text, schrift, ausrichtung, groesse, breite);
    } else {
        layout = Formatiere(formatierer, m_text16, schrift, ausrichtung, groesse, umbrechen ? breite : kUnendlich);
        // The rule of LegeInlines: text that is too wide keeps its layout without a limit, since a
        // limit would wrap it.
        if (begrenzt && layout->Breite() <= breite && !LinksInKraft())
            layout = Formatiere(formatierer, m_text16, schrift, ausrichtung, groesse, breite);
    }
    m_layout = std::move(layout);
    // Uncut, what is shown is the text itself.
    m_gekuerzt = gekuerzt;
    m_angezeigt = std::move(kurz.Text);
    m_fuerText = m_textVersion;
    // Marks the layout as one of plain text, for the checks here and in Inhalt.
    m_fuerInlineVersion = -1;
    m_fuerSchrift = std::move(schrift);
    m_fuerGroesse = groesse;
    m_fuerBreite = breite;
    m_fuerAusrichtung = ausrichtung;
    m_fuerUmbruch = umbruch;
    m_fuerKuerzung = kuerzung;
    m_fuerBibliothek = std::move(bibliothek);
    m_fuerRtl = rtl;
    InvalidateVisual();
}

Graphics::Size TextBlock::MeasureOverride(double width, double)
{
    // Without wrapping or trimming the offered width has no influence, so one unlimited layout
    // serves for any width.
    const bool begrenzt = TextWrapping() == UI::TextWrapping::Wrap || TextTrimming() != UI::TextTrimming::None;
    Lege(begrenzt ? width : kUnendlich);
    if (!m_layout)
        return {0, 0};
    // Uncut text may be wider than the space. Text 250 wide in 200 asks for 200.
    return {std::min(m_layout->Breite(), width), m_layout->Hoehe()};
}

Graphics::Size TextBlock::ArrangeOverride(double width, double height)
{
    // Alignment other than left joins the conditions here, because only now is the width known in
    // which lines are aligned.
    const bool begrenzt = TextWrapping() == UI::TextWrapping::Wrap || TextTrimming() != UI::TextTrimming::None
        || !LinksInKraft();
    Lege(begrenzt ? width : kUnendlich);
    BaueFlaechen(width, height);
    return {width, height};
}

void TextBlock::OnRender(Graphics::DrawingContext& kontext)
{
    if (!m_layout)
        return;
    if (m_laeufe.empty()) {
        Text::TextZeichner::DrawTextLayout(&kontext, TextElement::WirksamerVordergrund(*this), m_layout.get(), 0, 0);
        return;
    }
    // The buffer only grows, to spare allocations, and may hold brushes of earlier runs at its
    // end. Drawing gets just the first m_laeufe.size() of them.
    if (m_pinsel.size() < m_laeufe.size())
        m_pinsel.resize(m_laeufe.size());
    for (std::size_t i = 0; i < m_laeufe.size(); ++i)
        m_pinsel[i] = PinselVon(m_laeufe[i].Stueck);
    Text::TextZeichner::DrawTextLayout(
        &kontext, std::span<const std::shared_ptr<const Graphics::Brush>>(m_pinsel).first(m_laeufe.size()),
        m_layout.get(), 0, 0);
    // The block draws the underlines itself, after the text and in the link's own state colour.
    for (const auto& f : m_flaechen) {
        if (f->Unterstriche().empty())
            continue;
        const auto farbe = Verweisfarbe(*f->Verweis());
        for (const Graphics::Rect& r : f->Unterstriche())
            kontext.DrawRectangle(farbe, nullptr, r.X, r.Y, r.Width, r.Height);
    }
}

// Takes one surface out of the focus, the list and the visual tree. The caller must first have
// raised m_generation and marked the surfaces that stay with it, because the focus search tells
// old from kept by that number.
void TextBlock::EntferneFlaeche(std::size_t index)
{
    // A copy of the pointer, not a reference: the erase below would otherwise leave nothing to
    // pass to RemoveVisualChild.
    const auto f = m_flaechen[index];
    // Focus leaves a link that goes away for the next tab stop first.
    if (EingabeVerwaltung* eingabe = EingabeVerwaltung::Von(this)) {
        // The next tab stop may be another outdated surface, so the focus moves on until it
        // reaches something that stays or cannot move. The bound ends the loop in any case.
        for (std::size_t schritt = 0; schritt <= m_flaechen.size(); ++schritt) {
            UIElement* fokus = eingabe->FocusedElement();
            const bool veraltet = fokus != nullptr && fokus->VisualParent() == this
                && std::any_of(m_flaechen.begin(), m_flaechen.end(), [&](const auto& alt) {
                       return alt.get() == fokus && alt->m_generation != m_generation;
                   });
            if (!veraltet || !eingabe->BewegeFokus(false, true))
                break;
        }
    }
    f->Aufraeumen();
    m_flaechen.erase(m_flaechen.begin() + static_cast<std::ptrdiff_t>(index));
    RemoveVisualChild(f.get());
}

void TextBlock::EntferneFlaechen()
{
    // With the raised number all present surfaces count as outdated, so the focus is not parked on
    // one that goes next.
    ++m_generation;
    for (std::size_t i = m_flaechen.size(); i-- > 0;)
        EntferneFlaeche(i);
    // Forgetting the layout keeps BaueFlaechen from taking the removed surfaces as still built for
    // it.
    m_flaechenLayout.reset();
}

// Gives each stretch of link text its own child element. It marks the reused and new surfaces with
// a fresh generation, removes the unmarked ones, brings list and visual children into text order
// and finally arranges them.
void TextBlock::BaueFlaechen(double breite, double hoehe)
{
    if (m_inlines.Count() == 0 || !m_layout || m_laeufe.empty()) {
        if (!m_flaechen.empty())
            EntferneFlaechen();
        return;
    }
    const Graphics::Size groesse{breite, hoehe};
    // Lege puts a new layout object in place for each change, so comparing pointers is enough
    // here.
    if (m_flaechenLayout == m_layout && m_flaechenGroesse == groesse)
        return;
    ++m_generation;
    m_neueFlaechen.clear();
    bool gekappt = false;

    const auto verweisVon = [](const Inline* stueck) -> const Hyperlink* {
        for (std::int32_t i = 0; stueck != nullptr && i < kWertEbenen; ++i) {
            if (stueck->LaufzeitTyp().IstGleichOderAbgeleitet(Hyperlink::kTyp))
                return static_cast<const Hyperlink*>(stueck);
            ZerantObject* eltern = stueck->Parent();
            stueck = eltern && eltern->LaufzeitTyp().IstGleichOderAbgeleitet(Inline::kTyp)
                ? static_cast<const Inline*>(eltern)
                : nullptr;
        }
        return nullptr;
    };
    const auto bereite = [&](const Hyperlink* verweis, std::int32_t anfang, std::int32_t ende) {
        if (verweis == nullptr || ende <= anfang)
            return;
        // Links beyond the limit are still drawn as text but get no surface.
        if (m_neueFlaechen.size() >= kGroessteVerweise) {
            gekappt = true;
            return;
        }
        const std::size_t platz = m_neueFlaechen.size();
        std::shared_ptr<Verweisflaeche> f;
        // The surface at the same position is tried first, then any other of the same link. The
        // generation test stops one surface from serving two stretches. Reuse keeps the element,
        // and with it a focus it may hold.
        if (platz < m_flaechen.size() && m_flaechen[platz]->m_verweis.get() == verweis
            && m_flaechen[platz]->m_generation != m_generation)
            f = m_flaechen[platz];
        for (std::size_t i = 0; !f && i < m_flaechen.size(); ++i) {
            if (m_flaechen[i]->m_verweis.get() == verweis && m_flaechen[i]->m_generation != m_generation)
                f = m_flaechen[i];
        }
        if (!f)
            f = Neu<Verweisflaeche>();
        f->m_besitzer = this;
        // The surface shares ownership, so the link stays alive while the surface refers to it.
        f->m_verweis = std::static_pointer_cast<Hyperlink>(const_cast<Hyperlink*>(verweis)->shared_from_this());
        f->m_anfang = anfang;
        f->m_ende = ende;
        f->m_generation = m_generation;
        f->Rechne(*m_layout, breite, hoehe, m_auswahl);
        f->Auffrischen();
        m_neueFlaechen.push_back(std::move(f));
    };
    const Hyperlink* aktuell = nullptr;
    std::int32_t anfang = 0, ende = 0;
    // Joins adjacent runs of one link. With plain text at 0 to 5, the link at 5 to 8 and 8 to 12,
    // and plain text from 12, one surface covers 5 to 12. The extra turn at i equal to the size
    // hands over a link that ends the text.
    for (std::size_t i = 0; i <= m_laeufe.size(); ++i) {
        const Hyperlink* verweis = i < m_laeufe.size() ? verweisVon(m_laeufe[i].Stueck) : nullptr;
        if (i < m_laeufe.size() && verweis == aktuell && verweis != nullptr && m_laeufe[i].Start == ende) {
            ende += m_laeufe[i].Laenge;
            continue;
        }
        bereite(aktuell, anfang, ende);
        if (i < m_laeufe.size()) {
            aktuell = verweis;
            anfang = m_laeufe[i].Start;
            ende = anfang + m_laeufe[i].Laenge;
        }
    }

    // Runs only after the kept surfaces carry the new generation, so the focus can pass to one of
    // them. Going backwards keeps the remaining indices valid.
    for (std::size_t i = m_flaechen.size(); i-- > 0;) {
        if (m_flaechen[i]->m_generation != m_generation)
            EntferneFlaeche(i);
    }
    // List and visual children change at the same index. From B alone to A and B, A is inserted at
    // 0 and B then already matches. A surface that has to move leaves both places before it is
    // inserted again.
    for (std::size_t i = 0; i < m_neueFlaechen.size(); ++i) {
        const auto& f = m_neueFlaechen[i];
        if (i < m_flaechen.size() && m_flaechen[i] == f)
            continue;
        const auto alt = std::find(m_flaechen.begin(), m_flaechen.end(), f);
        if (alt != m_flaechen.end()) {
            m_flaechen.erase(alt);
            RemoveVisualChild(f.get());
        }
        m_flaechen.insert(m_flaechen.begin() + static_cast<std::ptrdiff_t>(i), f);
        InsertVisualChild(static_cast<std::int32_t>(i), f);
    }
    for (const auto& f : m_flaechen) {
        // Without hit rectangles there is no area to place, so such a surface is neither measured
        // nor arranged.
        if (f->m_treffer.empty())
            continue;
        const Graphics::Rect& g = f->m_grenzen;
        f->Measure(g.Width, g.Height);
        f->Arrange(g.X, g.Y, g.Width, g.Height);
    }
    // Drops the second set of references, so that a surface removed later is not kept alive by
    // this buffer.
    m_neueFlaechen.clear();
    m_flaechenLayout = m_layout;
    m_flaechenGroesse = groesse;
    if (gekappt && !m_kappeGemeldet) {
        m_kappeGemeldet = true;
        // The exception is handed over as an object and not thrown, so arranging still completes.
        // It comes once until InlinesGeaendert resets the flag.
        Anwendung::Melde(std::make_exception_ptr(InvalidOperationException(fmt::format(
            "Der TextBlock hat mehr als {} Links; die weiteren sind Text ohne Verweisfläche.", kGroessteVerweise))));
    }
}

void TextBlock::SchreibrichtungGeaendert(UI::FlowDirection, UI::FlowDirection)
{
    // The direction is an input of the formatter and decides what Anfang means, so the text has to
    // be laid out again.
    InvalidateMeasure();
    InvalidateVisual();
}

}
