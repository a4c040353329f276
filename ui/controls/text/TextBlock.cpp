#include "ui/controls/text/TextBlock.h"

#include "base/Unicode.h"
#include "base/Utf.h"
#include "ui/controls/text/TextElement.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/text/faces/Schrift.h"
#include "ui/text/faces/Schriftbibliothek.h"
#include "ui/text/layout/TextZeichner.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
    TextProperty();
    TextWrappingProperty();
    TextTrimmingProperty();
    TextAlignmentProperty();
    Automation().SetRolle(AutomationRolle::Text);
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
    ++m_textVersion;
    Automation().SetName(neu);
    InvalidateMeasure();
    InvalidateVisual();
}

void TextBlock::InlinesGeaendert()
{
    InvalidateMeasure();
    InvalidateVisual();
}

void TextBlock::VerweisGeaendert(Hyperlink&)
{
    InvalidateVisual();
}

std::u16string TextBlock::Inhalt() const
{
    if (m_layout && m_fuerText == m_textVersion)
        return m_angezeigt;
    return m_text16;
}

std::shared_ptr<const Text::TextLayout> TextBlock::Formatiere(const Text::TextFormatierer& formatierer,
    std::u16string_view text, const std::shared_ptr<const Text::Schrift>& schrift, Text::TextAusrichtung ausrichtung,
    double groesse, double maxBreite)
{
    s_formatierungen.fetch_add(1, std::memory_order_relaxed);
    return formatierer.Formatiere(text, schrift, ausrichtung, groesse, maxBreite);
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
    Kuerzung beste{std::u16string(kEllipse), Ellipse(formatierer, schrift, groesse)};
    std::size_t unten = 0;
    std::size_t oben = text.size();
    std::u16string kandidat;
    for (int runde = 0; runde < kKuerzungsrunden; ++runde) {
        std::size_t mitte = (unten + oben + 1) / 2;
        if (mitte < text.size() && IstTiefSurrogat(text[mitte]))
            --mitte;
        if (unten >= mitte)
            break;
        std::size_t ende = mitte;
        // White space is never a surrogate, so stepping by units is safe.
        while (ende > 0 && IstLeerraum(text[ende - 1]))
            --ende;
        kandidat.assign(text.substr(0, ende));
        kandidat += kEllipse;
        auto layout = Formatiere(formatierer, kandidat, schrift, Text::TextAusrichtung::Anfang, groesse, kUnendlich);
        if (layout->Breite() <= breite) {
            beste.Text = kandidat;
            beste.Layout = std::move(layout);
            unten = mitte;
        } else {
            oben = mitte - 1;
        }
    }
    return beste;
}

bool TextBlock::LinksInKraft() const
{
    const auto a = TextAlignment();
    return a == Text::TextAusrichtung::Links
        || (a == Text::TextAusrichtung::Anfang && FlowDirection() == FlowDirection::LeftToRight);
}

void TextBlock::Lege(double breite)
{
    auto schrift = TextElement::LoeseSchrift(*this);
    if (!schrift) {
        if (m_layout)
            InvalidateVisual();
        m_layout.reset();
        m_fuerSchrift.reset();
        m_fuerBreite = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    const double groesse = TextElement::WirksameGroesse(*this);
    const auto ausrichtung = TextAlignment();
    const auto umbruch = TextWrapping();
    const auto kuerzung = TextTrimming();
    auto bibliothek = TextElement::WirksameBibliothek(*this);
    const bool rtl = FlowDirection() == FlowDirection::RightToLeft;
    if (m_layout && m_fuerText == m_textVersion && m_fuerSchrift == schrift && m_fuerGroesse == groesse
        && GleicheBreite(m_fuerBreite, breite) && m_fuerAusrichtung == ausrichtung && m_fuerUmbruch == umbruch
        && m_fuerKuerzung == kuerzung && m_fuerBibliothek == bibliothek && m_fuerRtl == rtl)
        return;

    const Text::TextFormatierer formatierer(bibliothek.get(), rtl);
    const bool umbrechen = umbruch == UI::TextWrapping::Wrap;
    auto layout = Formatiere(formatierer, m_text16, schrift, ausrichtung, groesse, umbrechen ? breite : kUnendlich);
    std::u16string_view angezeigt = m_text16;
    Kuerzung kurz;
    if (!umbrechen && std::isfinite(breite)) {
        if (layout->Breite() > breite && kuerzung == UI::TextTrimming::CharacterEllipsis) {
            kurz = KuerzeMitEllipse(formatierer, m_text16, schrift, groesse, breite);
            angezeigt = kurz.Text;
            layout = LinksInKraft() ? kurz.Layout : Formatiere(formatierer, kurz.Text, schrift, ausrichtung, groesse, breite);
        } else if (layout->Breite() <= breite && !LinksInKraft()) {
            layout = Formatiere(formatierer, m_text16, schrift, ausrichtung, groesse, breite);
        }
    }
    m_layout = std::move(layout);
    m_angezeigt.assign(angezeigt);
    m_fuerText = m_textVersion;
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
    const bool begrenzt = TextWrapping() == UI::TextWrapping::Wrap || TextTrimming() != UI::TextTrimming::None;
    Lege(begrenzt ? width : kUnendlich);
    if (!m_layout)
        return {0, 0};
    return {std::min(m_layout->Breite(), width), m_layout->Hoehe()};
}

Graphics::Size TextBlock::ArrangeOverride(double width, double height)
{
    const bool begrenzt = TextWrapping() == UI::TextWrapping::Wrap || TextTrimming() != UI::TextTrimming::None
        || !LinksInKraft();
    Lege(begrenzt ? width : kUnendlich);
    return {width, height};
}

void TextBlock::OnRender(Graphics::DrawingContext& kontext)
{
    if (!m_layout)
        return;
    Text::TextZeichner::DrawTextLayout(&kontext, TextElement::WirksamerVordergrund(*this), m_layout.get(), 0, 0);
}

void TextBlock::SchreibrichtungGeaendert(UI::FlowDirection, UI::FlowDirection)
{
    InvalidateMeasure();
    InvalidateVisual();
}

}
