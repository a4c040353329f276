#include "ui/controls/text/TextAnsicht.h"

#include "ui/controls/text/TextBoxBase.h"
#include "ui/controls/text/TextElement.h"
#include "ui/graphics/Brush.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/graphics/PathBuilder.h"
#include "ui/graphics/PathGeometry.h"
#include "ui/text/faces/Schriftbibliothek.h"
#include "ui/text/layout/TextZeichner.h"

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

TextAnsicht::TextAnsicht(TextBoxBase* besitzer)
    : m_besitzer(besitzer), m_fuerGrenze(std::numeric_limits<double>::quiet_NaN())
{
}

TextAnsicht::~TextAnsicht() = default;

void TextAnsicht::NachErzeugung()
{
    FrameworkElement::NachErzeugung();
    m_caret = Neu<CaretStrich>();
    AddVisualChild(m_caret);
}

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
        if (m_layout)
            InvalidateVisual();
        m_layout.reset();
        m_fuerSchrift.reset();
        return;
    }
    const std::int64_t stand = m_besitzer->AnzeigeStand();
    const double groesse = TextElement::WirksameGroesse(*m_besitzer);
    const auto ausrichtung = m_besitzer->TextAlignment();
    if (!std::isnan(grenze))
        grenze = std::max(grenze, 0.0);
    const bool rtl = m_besitzer->FlowDirection() == FlowDirection::RightToLeft;
    if (m_layout && stand == m_fuerStand && schrift == m_fuerSchrift && groesse == m_fuerGroesse
        && TextBlock::GleicheBreite(grenze, m_fuerGrenze) && ausrichtung == m_fuerAusrichtung && rtl == m_fuerRtl)
        return;
    auto bibliothek = TextElement::WirksameBibliothek(*m_besitzer);
    const Text::TextFormatierer formatierer(bibliothek.get(), rtl);
    ++s_formatierungen;
    m_layout = formatierer.Formatiere(m_besitzer->AnzeigeText(), schrift, ausrichtung, groesse, grenze);
    m_fuerStand = stand;
    m_fuerSchrift = std::move(schrift);
    m_fuerGroesse = groesse;
    m_fuerGrenze = grenze;
    m_fuerAusrichtung = ausrichtung;
    m_fuerRtl = rtl;
    InvalidateVisual();
}

const std::shared_ptr<const Text::TextLayout>& TextAnsicht::AktuellesLayout()
{
    if (!std::isnan(m_fuerGrenze))
        Setze(m_fuerGrenze);
    return m_layout;
}

double TextAnsicht::ZeilenHoehe() const noexcept
{
    return m_layout && !m_layout->Zeilen().empty() ? m_layout->Zeilen().front().Hoehe : 0;
}

Graphics::Rect TextAnsicht::CaretBei(std::int32_t i) const
{
    if (!m_layout || m_layout->Zeilen().empty())
        return {};
    const Graphics::Rect c = m_layout->Caret(std::clamp(i, 0, m_layout->Laenge()));
    return {std::max(c.X - 0.5, 0.0), c.Y, 1, c.Height};
}

std::int32_t TextAnsicht::ZeileVon(std::int32_t i) const
{
    if (!m_layout || m_layout->Zeilen().empty())
        return -1;
    const auto& d = m_layout->Werte();
    return m_layout->ZeileVonCp(d.Utf16ZuCp[static_cast<std::size_t>(std::clamp(i, 0, m_layout->Laenge()))]);
}

bool TextAnsicht::ZeileRechtsNachLinks(std::int32_t i) const
{
    const std::int32_t zeile = ZeileVon(i);
    return zeile >= 0 && m_layout->Zeilen()[static_cast<std::size_t>(zeile)].RechtsNachLinks;
}

Graphics::Size TextAnsicht::MeasureOverride(double width, double)
{
    if (m_besitzer == nullptr)
        return {0, 0};
    Setze(m_besitzer->TextWrapping() == UI::TextWrapping::Wrap ? width - 1 : kUnendlich);
    m_caret->Measure(1, ZeilenHoehe());
    if (!m_layout)
        return {0, 0};
    return {m_layout->Breite() + 1, m_layout->Hoehe()};
}

Graphics::Size TextAnsicht::ArrangeOverride(double width, double height)
{
    if (m_besitzer == nullptr)
        return {width, height};
    const bool begrenzt = m_besitzer->TextWrapping() == UI::TextWrapping::Wrap || !LinksAusgerichtet();
    Setze(begrenzt ? width - 1 : kUnendlich);
    const Graphics::Rect c = CaretBei(m_besitzer->Puffer().Caret());
    m_caret->Arrange(c.X, c.Y, c.Width, c.Height);
    return {width, height};
}

void TextAnsicht::BaueAuswahl(std::int32_t anfang, std::int32_t ende)
{
    if (m_auswahlLayout == m_layout.get() && m_auswahlAnfang == anfang && m_auswahlEnde == ende)
        return;
    m_auswahlLayout = m_layout.get();
    m_auswahlAnfang = anfang;
    m_auswahlEnde = ende;
    m_rechtecke.clear();
    m_layout->Auswahl(anfang, ende, &m_rechtecke);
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
    m_auswahl = pfad.Build(Graphics::FillRule::Nonzero);
}

void TextAnsicht::OnRender(Graphics::DrawingContext& kontext)
{
    if (m_besitzer == nullptr || !m_layout)
        return;
    TextBoxBase& box = *m_besitzer;
    const auto vorne = TextElement::WirksamerVordergrund(box);

    auto caret = box.CaretBrush();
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
        m_layout->Auswahl(anfang, anfang + laenge, &m_unterstrich);
        for (const Graphics::Rect& r : m_unterstrich)
            kontext.DrawRectangle(vorne, nullptr, r.X, r.Y + r.Height - 1, r.Width, 1);
    }

    if (!auswahl) {
        Text::TextZeichner::DrawTextLayout(&kontext, vorne, m_layout.get(), 0, 0);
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
    kontext.DrawGeometry(hinten, nullptr, auswahl);
    Text::TextZeichner::DrawTextLayout(&kontext, vorne, m_layout.get(), 0, 0);
    kontext.PushClip(auswahl);
    Text::TextZeichner::DrawTextLayout(&kontext, ausgewaehlt, m_layout.get(), 0, 0);
    kontext.Pop();
}

void TextAnsicht::SchreibrichtungGeaendert(UI::FlowDirection, UI::FlowDirection)
{
    InvalidateMeasure();
    InvalidateVisual();
}

}
