/*
 * Prepares, cuts and draws one line of cell text. SetzeText raises the version when the characters
 * differ; measure and arrange both call Bereite, which shapes again when the version, face, size
 * or library is not the one it last used. Arrange then hands its width to Kuerze, which decides
 * what stays before the ellipsis, and OnRender draws from those results without shaping. m_schnell
 * selects between the glyph and position buffers and the paragraph layouts in all of these steps.
 */
#include "ui/controls/text/Zelltext.h"

#include "base/Unicode.h"
#include "base/Utf.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/controls/text/TextElement.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/text/faces/Schrift.h"
#include "ui/text/fonts/TrueTypeFont.h"
#include "ui/text/layout/TextZeichner.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zerant::UI {

namespace {

constexpr double kUnendlich = std::numeric_limits<double>::infinity();

// Grows to the larger of twice the size and the need, never above the cap.
template <typename T>
void Wachse(std::vector<T>& feld, std::size_t bedarf)
{
    if (feld.size() >= bedarf)
        return;
    // A buffer of 10 asked for 11 grows to 20; one of 3000 asked for 3001 stops at 4096. The need
    // must not exceed the cap, which SetzeText ensures for m_anzahl.
    feld.resize(std::min(std::max(feld.size() * 2, bedarf), Zelltext::kGroessteLaenge));
}

}

Zelltext::Zelltext()
    : m_letzteBreite(std::numeric_limits<double>::quiet_NaN())
{
    TextAlignmentProperty();
}

const ZerantProperty<Text::TextAusrichtung>& Zelltext::TextAlignmentProperty()
{
    static const auto& p = ZerantProperty<Text::TextAusrichtung>::Register<Zelltext>("TextAlignment",
        {.DefaultValue = Text::TextAusrichtung::Anfang,
            .Changed = [](ZerantObject& o, const auto&, const auto&) { static_cast<Zelltext&>(o).InvalidateVisual(); },
            .Validate =
                [](Text::TextAusrichtung a) {
                    return static_cast<std::int32_t>(a) >= 0 && a <= Text::TextAusrichtung::Ende;
                }});
    return p;
}

// Filters and compares in one pass: while the filtered characters match the buffer nothing is
// written, and from the first difference on the rest is overwritten. Setting the same text again
// therefore causes no new version and no new measure. A null pointer counts as empty text.
void Zelltext::SetzeText(const char16_t* zeichen, std::size_t anzahl)
{
    PruefeZugriff();
    if (zeichen == nullptr)
        anzahl = 0;
    std::size_t j = 0;
    bool anders = false;
    for (std::size_t i = 0; i < anzahl && j < kGroessteLaenge; ++i) {
        char16_t a = zeichen[i];
        // A pair cut at the end would leave half a character behind.
        if (j == kGroessteLaenge - 1 && i + 1 < anzahl && IstHochSurrogat(a))
            break;
        // The LF is skipped while a still holds the CR, so the pair becomes one space: a, CR, LF,
        // b is stored as "a b".
        if (a == u'\r' && i + 1 < anzahl && zeichen[i + 1] == u'\n')
            ++i;
        if (a == u'\t' || a == u'\n' || a == u'\r' || a == u'\u2028' || a == u'\u2029')
            a = u' ';
        if (!anders) {
            if (j < m_anzahl && m_zeichen[j] == a) {
                ++j;
                continue;
            }
            anders = true;
            // Grows once, at the first difference, and far enough for all that follows; the
            // matching prefix before j survives the resize.
            if (m_zeichen.size() < std::min(anzahl, kGroessteLaenge))
                m_zeichen.resize(std::min(std::max(m_zeichen.size() * 2, std::min(anzahl, kGroessteLaenge)),
                    kGroessteLaenge));
        }
        m_zeichen[j++] = a;
    }
    // A text that is a prefix of the old one never sets anders: "abc" after "abcd" ends with j = 3
    // against 4 and still has to count as a change.
    if (!anders && j == m_anzahl)
        return;
    m_anzahl = j;
    ++m_version;
    m_text.reset();
    InvalidateMeasure();
    InvalidateVisual();
}

const std::string& Zelltext::Text() const
{
    if (!m_text)
        m_text = Utf16ZuUtf8(Zeichen());
    return *m_text;
}

bool Zelltext::IstEinfach(char16_t c) noexcept
{
    return (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0x24F && c != 0xAD) || (c >= 0x2010 && c <= 0x2027)
        || (c >= 0x20A0 && c <= 0x20CF);
}

bool Zelltext::FormeEinfach(const Text::Schrift& schrift, std::u16string_view text, double groesse,
    std::span<std::int32_t> glyphen, std::span<Graphics::Point> positionen, double& gesamt,
    double& natuerlich) noexcept
{
    const auto& font = *schrift.Font();
    if (glyphen.size() < text.size() || positionen.size() < text.size() || font.UnitsPerEm() <= 0)
        return false;
    const double massstab = groesse / font.UnitsPerEm();
    double x = 0;
    natuerlich = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (!IstEinfach(c))
            return false;
        const std::int32_t glyph = font.GidForCodepoint(c);
        // Glyph 0 is the face's missing glyph; giving up hands the whole text to the formatter.
        // The output buffers may be partly filled by then.
        if (glyph == 0)
            return false;
        glyphen[i] = glyph;
        positionen[i] = Graphics::Point{x, 0};
        x += font.AdvanceWidth(glyph) * massstab;
        // Only a plain space leaves natuerlich behind: with advances of 10, "ab " gives gesamt 30
        // and natuerlich 20.
        if (c != u' ')
            natuerlich = x;
    }
    gesamt = x;
    return true;
}

Text::TextFormatierer Zelltext::Formatierer() const
{
    return Text::TextFormatierer(m_bibliothek.get(), FlowDirection() == FlowDirection::RightToLeft);
}

void Zelltext::Leere()
{
    m_schrift.reset();
    m_layout.reset();
    m_kurzLayout.reset();
    m_ellipse.reset();
    m_gekuerzt = false;
    m_behalten = 0;
    m_bereitetFuer = -1;
}

bool Zelltext::Bereite()
{
    auto schrift = TextElement::LoeseSchrift(*this);
    if (!schrift) {
        Leere();
        return false;
    }
    const double groesse = TextElement::WirksameGroesse(*this);
    auto bibliothek = TextElement::WirksameBibliothek(*this);
    // The ellipsis depends on face, size and library but not on the text, so a mere text change
    // keeps it.
    if (schrift != m_schrift || groesse != m_groesse || bibliothek != m_bibliothek)
        m_ellipse.reset();
    else if (m_bereitetFuer == m_version)
        return true;
    m_schrift = std::move(schrift);
    m_groesse = groesse;
    m_bibliothek = std::move(bibliothek);
    m_bereitetFuer = m_version;
    // NaN marks the cut as not yet made for this shaping, so that an unchanged arrange width does
    // not keep the old cut.
    m_letzteBreite = std::numeric_limits<double>::quiet_NaN();
    m_gekuerzt = false;
    m_behalten = 0;
    m_kurzLayout.reset();

    // Half the line gap goes above the ascent, and the descent counts as negative. With 0.8, -0.2
    // and a gap of 0.1 at size 10 the baseline lies at 8.5 and the line is 11 high.
    m_grundlinie = (m_schrift->Aufstieg() + m_schrift->Zeilenabstand() / 2) * groesse;
    m_zeilenhoehe = (m_schrift->Aufstieg() - m_schrift->Abstieg() + m_schrift->Zeilenabstand()) * groesse;
    m_schnell = FlowDirection() == FlowDirection::LeftToRight && BereiteSchnell();
    if (m_schnell) {
        m_layout.reset();
    } else {
        m_layout = TextBlock::Formatiere(Formatierer(), Zeichen(), m_schrift, Text::TextAusrichtung::Anfang, groesse,
            kUnendlich);
        m_natuerlich = m_layout->Breite();
        m_zeilenhoehe = m_layout->Hoehe();
    }
    InvalidateVisual();
    return true;
}

bool Zelltext::BereiteSchnell()
{
    Wachse(m_glyphen, m_anzahl);
    Wachse(m_positionen, m_anzahl);
    return FormeEinfach(*m_schrift, Zeichen(), m_groesse, m_glyphen, m_positionen, m_gesamt, m_natuerlich);
}

Graphics::Size Zelltext::MeasureOverride(double width, double)
{
    if (!Bereite())
        return {0, 0};
    return {std::min(m_natuerlich, width), m_zeilenhoehe};
}

Graphics::Size Zelltext::ArrangeOverride(double width, double height)
{
    // Asks again because face or size may have changed since the measure; if nothing did, no
    // shaping happens.
    if (Bereite())
        Kuerze(width);
    else
        m_gekuerzt = false;
    return {width, height};
}

void Zelltext::Kuerze(double breite)
{
    if (TextBlock::GleicheBreite(breite, m_letzteBreite))
        return;
    m_letzteBreite = breite;
    const bool warGekuerzt = m_gekuerzt;
    const std::size_t warBehalten = m_behalten;
    if (!(breite < m_natuerlich)) {
        m_gekuerzt = false;
        m_behalten = 0;
        m_kurzLayout.reset();
    } else if (m_schnell) {
        if (!m_ellipse)
            m_ellipse = TextBlock::Ellipse(Formatierer(), m_schrift, m_groesse);
        const double e = m_ellipse->Breite();
        std::size_t behalten = 0;
        double kante = 0;
        // Walks the right edges until edge plus ellipsis passes the width. Take "ab cd" at 10 per
        // character, an ellipsis of 12 and a width of 45: b ends at 20 and needs 32, the space is
        // skipped, c would need 52, so two characters stay. If not even the first one fits, only
        // the ellipsis is left.
        for (std::size_t i = 1; i <= m_anzahl; ++i) {
            if (IstLeerraum(m_zeichen[i - 1]))
                continue;
            const double rechts = i < m_anzahl ? m_positionen[i].X : m_gesamt;
            if (breite < rechts + e)
                break;
            behalten = i;
            kante = rechts;
        }
        m_gekuerzt = true;
        m_behalten = behalten;
        m_behalteneBreite = kante;
    } else {
        auto kurz = TextBlock::KuerzeMitEllipse(Formatierer(), Zeichen(), m_schrift, m_groesse, breite);
        m_kurzLayout = std::move(kurz.Layout);
        m_behalteneBreite = m_kurzLayout->Breite();
        m_gekuerzt = true;
    }
    // On the fast path the same count gives the same picture; the formatter's layouts are not
    // compared, so a new width repaints them.
    if (m_gekuerzt != warGekuerzt || m_behalten != warBehalten || !m_schnell)
        InvalidateVisual();
}

void Zelltext::OnRender(Graphics::DrawingContext& kontext)
{
    // A text set after the last preparation has no matching glyphs yet; nothing is drawn until
    // layout has run again.
    if (!m_schrift || m_bereitetFuer != m_version)
        return;
    const auto pinsel = TextElement::WirksamerVordergrund(*this);
    double textbreite = m_natuerlich;
    // m_kurzLayout already includes its ellipsis; on the fast path that width has to be added.
    if (m_gekuerzt)
        textbreite = m_behalteneBreite + (m_schnell && m_ellipse ? m_ellipse->Breite() : 0);
    const Text::TextLayout* layout = m_schnell ? nullptr : (m_gekuerzt ? m_kurzLayout.get() : m_layout.get());
    // Start and end follow the direction of the first laid-out line; without a layout the text
    // runs left to right.
    const bool rtl = layout != nullptr && !layout->Zeilen().empty() && layout->Zeilen().front().RechtsNachLinks;
    const double frei = RenderWidth() - textbreite;
    double x = 0;
    switch (TextAlignment()) {
    case Text::TextAusrichtung::Mitte: x = frei * 0.5; break;
    case Text::TextAusrichtung::Rechts: x = frei; break;
    case Text::TextAusrichtung::Anfang: x = rtl ? frei : 0; break;
    case Text::TextAusrichtung::Ende: x = rtl ? 0 : frei; break;
    default: break;
    }
    const double y = (RenderHeight() - m_zeilenhoehe) * 0.5;
    if (layout != nullptr) {
        Text::TextZeichner::DrawTextLayout(&kontext, pinsel, layout, x, y);
        return;
    }
    const std::size_t n = m_gekuerzt ? m_behalten : m_anzahl;
    if (n > 0) {
        if (!m_lauf)
            m_lauf = std::make_shared<Graphics::GlyphRun>(static_cast<int>(m_glyphen.size()));
        m_lauf->Setze(m_schrift, std::span<const std::int32_t>(m_glyphen).first(n),
            std::span<const Graphics::Point>(m_positionen).first(n), m_groesse, x, y + m_grundlinie);
        kontext.DrawGlyphRun(pinsel, m_lauf);
    }
    if (m_gekuerzt && m_ellipse && !m_ellipse->Zeilen().empty()) {
        const auto& zeile = m_ellipse->Zeilen().front();
        if (m_ellipsenLaeufe.size() < zeile.Laeufe.size())
            m_ellipsenLaeufe.resize(zeile.Laeufe.size());
        for (std::size_t i = 0; i < zeile.Laeufe.size(); ++i) {
            const auto& lauf = *zeile.Laeufe[i];
            auto& run = m_ellipsenLaeufe[i];
            if (!run)
                run = std::make_shared<Graphics::GlyphRun>(static_cast<int>(lauf.Glyphen().size()));
            run->Setze(lauf.Schrift(), lauf.Glyphen(), lauf.Positionen(), lauf.Groesse(),
                x + m_behalteneBreite + zeile.X + lauf.X(), y + zeile.Grundlinie);
            kontext.DrawGlyphRun(pinsel, run);
        }
    }
}

void Zelltext::SchreibrichtungGeaendert(UI::FlowDirection, UI::FlowDirection)
{
    // Bereite does not compare the direction, so the preparation has to be marked stale here.
    m_bereitetFuer = -1;
    InvalidateMeasure();
    InvalidateVisual();
}

}
