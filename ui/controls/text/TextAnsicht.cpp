/*
 * Keeps a layout of a text box's content and draws it with selection, composition underline and
 * caret. Measuring and arranging both go through Setze, which compares the box's current inputs
 * and display stamp with those of the stored layout and then reuses, patches or rebuilds it. Each
 * change raises m_satzStand, the key under which BaueAuswahl keeps its shape. Rendering draws the
 * layout Setze left behind, while AktuellerSatz refreshes it for queries between layout passes.
 * Once Trenne has cleared the owner pointer, measuring, arranging and drawing return early.
 */
#include "ui/controls/text/TextAnsicht.h"

#include "ui/controls/text/TextBoxBase.h"
#include "ui/controls/text/TextElement.h"
#include "ui/framework/layout/ScrollViewer.h"
#include "ui/graphics/Brush.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/graphics/PathBuilder.h"
#include "ui/graphics/PathGeometry.h"
#include "ui/text/faces/Schriftbibliothek.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zerant::UI {

namespace {

constexpr double kUnendlich = std::numeric_limits<double>::infinity();
using Pinsel = TextBoxBase::Pinsel;

}

void TextAnsicht::CaretStrich::SetPinsel(std::shared_ptr<const Graphics::Brush> pinsel)
{
    // OnRender of the view hands over a brush on each pass; without this check each pass would
    // invalidate the caret again.
    if (pinsel == m_pinsel)
        return;
    m_pinsel = std::move(pinsel);
    InvalidateVisual();
}

void TextAnsicht::CaretStrich::OnRender(Graphics::DrawingContext& kontext)
{
    if (m_pinsel)
        kontext.DrawRectangle(m_pinsel, nullptr, 0, 0, RenderWidth(), RenderHeight());
}

// NaN as the limit means that no layout has been made yet; AktuellerSatz tests for it before it
// refreshes.
TextAnsicht::TextAnsicht(TextBoxBase* besitzer)
    : m_besitzer(besitzer), m_fuerGrenze(std::numeric_limits<double>::quiet_NaN())
{
}

TextAnsicht::~TextAnsicht() = default;

void TextAnsicht::NachErzeugung()
{
    FrameworkElement::NachErzeugung();
    // Measuring and arranging use m_caret without a null check, so it has to exist before the
    // first layout pass.
    m_caret = Neu<CaretStrich>();
    AddVisualChild(m_caret);
}

// Anfang counts as left unless the box runs right to left. Any other alignment needs a width to
// align within, which is why ArrangeOverride asks.
bool TextAnsicht::LinksAusgerichtet() const
{
    const auto a = m_besitzer->TextAlignment();
    return a == Text::TextAusrichtung::Links
        || (a == Text::TextAusrichtung::Anfang && m_besitzer->FlowDirection() != FlowDirection::RightToLeft);
}

void TextAnsicht::Setze(double grenze)
{
    if (m_besitzer == nullptr)
        return;
    auto schrift = TextElement::LoeseSchrift(*m_besitzer);
    if (!schrift) {
        // Without a face both layouts go, and the raised counter keeps BaueAuswahl from reusing a
        // shape of the dropped one. m_fuerGrenze stays, so AktuellerSatz can try again with the
        // last limit.
        if (m_satz)
            InvalidateVisual();
        m_satz.reset();
        m_zweiter.reset();
        ++m_satzStand;
        return;
    }
    // Callers pass the width less one unit, so a width of 0.4 arrives as -0.6 and becomes 0.
    if (!std::isnan(grenze))
        grenze = std::max(grenze, 0.0);
    Absatzsatz::Eingaben eingaben{TextElement::WirksameBibliothek(*m_besitzer), std::move(schrift),
                                  TextElement::WirksameGroesse(*m_besitzer), grenze, m_besitzer->TextAlignment(),
                                  m_besitzer->FlowDirection() == FlowDirection::RightToLeft};
    const std::int64_t stand = m_besitzer->AnzeigeStand();
    const TextPuffer& puffer = m_besitzer->Puffer();
    // A box that measures without a limit and arranges with one (centred,
    // say) keeps a layout for each and brings each up to date by itself.
    const bool getauscht = m_satz && !(m_satz->Fuer() == eingaben) && m_zweiter && m_zweiter->Fuer() == eingaben;
    if (getauscht) {
        // Stamp and buffer version travel with their layout; otherwise the change range below
        // would be taken from the wrong version.
        std::swap(m_satz, m_zweiter);
        std::swap(m_fuerStand, m_zweiterStand);
        std::swap(m_fuerVersion, m_zweiterVersion);
    }
    if (m_satz && m_satz->Fuer() == eingaben) {
        // After a swap even a matching stamp must not return here: another layout is now on show,
        // so the counter has to rise and the view be redrawn.
        if (stand == m_fuerStand && !getauscht)
            return;
        // The shown text follows the buffer unit for unit (a mask too) as
        // long as nothing but the buffer's version moved its stamp.
        std::int32_t anfang = 0, altesEnde = 0, neuesEnde = 0;
        if (stand != m_fuerStand) {
            // The XOR takes the version out of the stamp and compares the rest. Stamp 13 at
            // version 5 and stamp 14 at version 6 both leave 8, so only the changed range is laid
            // out; a different rest means the whole text is set again.
            if ((stand ^ puffer.Version()) == (m_fuerStand ^ m_fuerVersion)
                && puffer.GeaendertSeit(m_fuerVersion, anfang, altesEnde, neuesEnde))
                m_satz->Aendere(m_besitzer->AnzeigeText(), anfang, altesEnde, neuesEnde);
            else
                m_satz->Setze(m_besitzer->AnzeigeText());
        }
    } else {
        auto neu = std::make_unique<Absatzsatz>(eingaben, m_besitzer->AnzeigeText());
        // With the old limit put into the new inputs, the comparison covers everything but the
        // limit. The old layout is kept as the second one only if nothing else differs.
        auto nurGrenze = eingaben;
        if (m_satz)
            nurGrenze.Grenze = m_satz->Fuer().Grenze;
        if (m_satz && m_satz->Fuer() == nurGrenze) {
            m_zweiter = std::move(m_satz);
            m_zweiterStand = m_fuerStand;
            m_zweiterVersion = m_fuerVersion;
        } else {
            m_zweiter.reset();
        }
        m_satz = std::move(neu);
    }
    ++s_formatierungen;
    ++m_satzStand;
    m_fuerStand = stand;
    m_fuerVersion = puffer.Version();
    m_fuerGrenze = grenze;
    InvalidateVisual();
}

const std::shared_ptr<const Text::TextLayout>& TextAnsicht::Layout() const
{
    // Layout returns a reference, so the empty case needs a pointer that outlives the call.
    static const std::shared_ptr<const Text::TextLayout> kKeins;
    return m_satz ? m_satz->Gesamt() : kKeins;
}

const std::shared_ptr<const Text::TextLayout>& TextAnsicht::AktuellesLayout()
{
    AktuellerSatz();
    return Layout();
}

const Absatzsatz* TextAnsicht::AktuellerSatz()
{
    if (!std::isnan(m_fuerGrenze))
        Setze(m_fuerGrenze);
    return m_satz.get();
}

double TextAnsicht::ZeilenHoehe() const noexcept
{
    return m_satz ? m_satz->ZeileNr(0).Hoehe : 0;
}

Graphics::Rect TextAnsicht::CaretBei(std::int32_t i) const
{
    if (!m_satz)
        return {};
    const Graphics::Rect c = m_satz->Caret(i);
    return {std::max(c.X - 0.5, 0.0), c.Y, 1, c.Height};
}

std::int32_t TextAnsicht::ZeileVon(std::int32_t i) const
{
    return m_satz ? m_satz->ZeileVon(i) : -1;
}

bool TextAnsicht::ZeileRechtsNachLinks(std::int32_t i) const
{
    const std::int32_t zeile = ZeileVon(i);
    return zeile >= 0 && m_satz->ZeileNr(zeile).RechtsNachLinks;
}

// At offset 300 with a viewport of 200, a rand of 1 gives 100 to 700 and a rand of 0 gives 300 to
// 500.
std::pair<double, double> TextAnsicht::Zeichenband(double rand) const
{
    const auto* bildlauf = dynamic_cast<const ScrollViewer*>(VisualParent());
    if (bildlauf == nullptr || bildlauf->Content() != this)
        return {-kUnendlich, kUnendlich};
    const double oben = bildlauf->Offset().Y;
    const double hoehe = bildlauf->Viewport().Height;
    // Written as a negation so that a NaN height also falls back to the unlimited band.
    if (!(hoehe > 0) || !std::isfinite(hoehe) || !std::isfinite(oben))
        return {-kUnendlich, kUnendlich};
    return {oben - rand * hoehe, oben + hoehe + rand * hoehe};
}

Graphics::Size TextAnsicht::MeasureOverride(double width, double)
{
    if (m_besitzer == nullptr)
        return {0, 0};
    // One unit is held back for the caret and added again to the desired width below: a width of
    // 200 wraps at 199.
    Setze(m_besitzer->TextWrapping() == UI::TextWrapping::Wrap ? width - 1 : kUnendlich);
    m_caret->Measure(1, ZeilenHoehe());
    if (!m_satz)
        return {0, 0};
    return {m_satz->Breite() + 1, m_satz->Hoehe()};
}

Graphics::Size TextAnsicht::ArrangeOverride(double width, double height)
{
    if (m_besitzer == nullptr)
        return {width, height};
    // Text that is not left aligned needs the real width here although it was measured without
    // one. These are the two limits for which Setze keeps two layouts.
    const bool begrenzt = m_besitzer->TextWrapping() == UI::TextWrapping::Wrap || !LinksAusgerichtet();
    Setze(begrenzt ? width - 1 : kUnendlich);
    const Graphics::Rect c = CaretBei(m_besitzer->Puffer().Caret());
    m_caret->Arrange(c.X, c.Y, c.Width, c.Height);
    // A scroll moves the view: lines drawn so far may no longer cover it.
    const auto [oben, unten] = Zeichenband(0);
    // m_band is what the last render covered. If that was 100 to 700, a view of 400 to 600 needs
    // nothing, while 550 to 750 has to be drawn again.
    if (m_satz && !(oben >= m_band.first && unten <= m_band.second))
        InvalidateVisual();
    return {width, height};
}

void TextAnsicht::BaueAuswahl(std::int32_t anfang, std::int32_t ende)
{
    // The counter stands in for the layout itself, so equal ends over a changed layout still
    // rebuild the shape.
    if (m_auswahlSatz == m_satzStand && m_auswahlAnfang == anfang && m_auswahlEnde == ende)
        return;
    m_auswahlSatz = m_satzStand;
    m_auswahlAnfang = anfang;
    m_auswahlEnde = ende;
    m_rechtecke.clear();
    m_satz->Auswahl(anfang, ende, &m_rechtecke);
    m_auswahl.reset();
    if (m_rechtecke.empty())
        return;
    Graphics::PathBuilder pfad;
    for (const Graphics::Rect& r : m_rechtecke) {
        pfad.MoveTo(r.X, r.Y);
        pfad.LineTo(r.X + r.Width, r.Y);
        pfad.LineTo(r.X + r.Width, r.Y + r.Height);
        pfad.LineTo(r.X, r.Y + r.Height);
        pfad.Close();
    }
    // The rectangles are all traced in the same direction, so with the nonzero rule overlapping
    // ones join instead of cutting holes.
    m_auswahl = pfad.Build(Graphics::FillRule::Nonzero);
}

void TextAnsicht::OnRender(Graphics::DrawingContext& kontext)
{
    if (m_besitzer == nullptr || !m_satz)
        return;
    TextBoxBase& box = *m_besitzer;
    m_band = Zeichenband(1);
    const auto zeichne = [&](const Pinsel& pinsel) { m_satz->Zeichne(kontext, pinsel, m_band.first, m_band.second); };
    const auto vorne = TextElement::WirksamerVordergrund(box);

    auto caret = box.CaretBrush();
    // The order is the box's own brush, then the resource, then the text colour.
    if (!caret && !(TryFindResource(TextBoxBase::CaretPinsel(), caret) && caret))
        caret = vorne;
    m_caret->SetPinsel(caret);

    std::shared_ptr<const Graphics::PathGeometry> auswahl;
    if (box.HatTastaturfokus() && box.SelectionLength() > 0) {
        BaueAuswahl(box.Puffer().AuswahlAnfang(), box.Puffer().AuswahlEnde());
        auswahl = m_auswahl;
    }

    if (const auto [anfang, laenge] = box.KompositionsBereich(); laenge > 0) {
        m_unterstrich.clear();
        m_satz->Auswahl(anfang, anfang + laenge, &m_unterstrich);
        for (const Graphics::Rect& r : m_unterstrich)
            kontext.DrawRectangle(vorne, nullptr, r.X, r.Y + r.Height - 1, r.Width, 1);
    }

    if (!auswahl) {
        zeichne(vorne);
        return;
    }
    static const Pinsel kAuswahl = std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{255, 0, 0x78, 0xD4});
    static const Pinsel kAuswahlText
        = std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{255, 255, 255, 255});
    auto hinten = box.SelectionBrush();
    if (!hinten && !(TryFindResource(TextBoxBase::AuswahlPinsel(), hinten) && hinten))
        hinten = kAuswahl;
    Pinsel ausgewaehlt;
    if (!(TryFindResource(TextBoxBase::AuswahlTextPinsel(), ausgewaehlt) && ausgewaehlt))
        ausgewaehlt = kAuswahlText;
    // The text is drawn twice, first whole and then clipped to the selection in its own colour, so
    // a glyph that straddles the edge changes colour exactly there. The Pop has to match the
    // PushClip.
    kontext.DrawGeometry(hinten, nullptr, auswahl);
    zeichne(vorne);
    kontext.PushClip(auswahl);
    zeichne(ausgewaehlt);
    kontext.Pop();
}

void TextAnsicht::SchreibrichtungGeaendert(UI::FlowDirection, UI::FlowDirection)
{
    InvalidateMeasure();
    InvalidateVisual();
}

}
