/*
 * Draws a hollow frame along the element's edge, in one brush or, when both brushes are solid and
 * differ, in a gradient towards the bottom colour. A property change only requests a redraw;
 * OnRender then picks the brush and refills the ring geometry if its measurements changed.
 * Gradients and ring are cached in the element and matched by exact values.
 */
#include "ui/theme/FluentRand.h"

#include "ui/graphics/DrawingContext.h"
#include "ui/graphics/GradientStop.h"

#include <cmath>

namespace Zerant::UI {

namespace {

void Neuzeichnen(ZerantObject& o)
{
    // The cast is unchecked and relies on the properties being registered for FluentRand.
    static_cast<FluentRand&>(o).InvalidateVisual();
}

// The result is borrowed from the brush and must not outlive it. Null covers both a missing brush
// and one that is not solid.
const Graphics::SolidColorBrush* Einfarbig(const FluentRand::Pinsel& p) noexcept
{
    return p && p->Art() == Graphics::BrushArt::Solid ? static_cast<const Graphics::SolidColorBrush*>(p.get())
                                                      : nullptr;
}

}

const ZerantProperty<FluentRand::Pinsel>& FluentRand::RandProperty()
{
    static const auto& p = ZerantProperty<Pinsel>::Register<FluentRand>(
        "Rand", {.Changed = [](ZerantObject& o, const auto&, const auto&) { Neuzeichnen(o); }});
    return p;
}

const ZerantProperty<FluentRand::Pinsel>& FluentRand::UntenProperty()
{
    static const auto& p = ZerantProperty<Pinsel>::Register<FluentRand>(
        "Unten", {.Changed = [](ZerantObject& o, const auto&, const auto&) { Neuzeichnen(o); }});
    return p;
}

const ZerantProperty<CornerRadius>& FluentRand::CornerRadiusProperty()
{
    static const auto& p = ZerantProperty<UI::CornerRadius>::Register<FluentRand>("CornerRadius",
        {.Changed = [](ZerantObject& o, const auto&, const auto&) { Neuzeichnen(o); },
            .Validate = [](const UI::CornerRadius& r) { return r.IstGueltig(); }});
    return p;
}

const ZerantProperty<double>& FluentRand::DickeProperty()
{
    // Zero is a valid thickness and simply draws nothing; negative and non-finite values are
    // refused.
    static const auto& p = ZerantProperty<double>::Register<FluentRand>("Dicke",
        {.DefaultValue = 1.0,
            .Changed = [](ZerantObject& o, const auto&, const auto&) { Neuzeichnen(o); },
            .Validate = [](const double& d) { return std::isfinite(d) && d >= 0; }});
    return p;
}

FluentRand::FluentRand()
{
    // These calls run the static registrations, so the properties exist once the first element
    // does.
    RandProperty();
    UntenProperty();
    CornerRadiusProperty();
    DickeProperty();
}

// Searches the slots and, on a miss, overwrites them in turn, so the oldest gradient goes first.
// The height belongs to the key because the gradient's end points are absolute: it spans the last
// kVerlaufshoehe units above the bottom edge.
std::shared_ptr<const Graphics::LinearGradientBrush> FluentRand::Verlauf(
    Graphics::Color oben, Graphics::Color unten, double hoehe)
{
    for (const Verlaufsplatz& p : m_verlaufsplaetze)
        if (p.Pinsel && p.Oben == oben && p.Unten == unten && p.Hoehe == hoehe)
            return p.Pinsel;
    const Graphics::GradientStop stops[] = {{0, oben}, {1, unten}};
    auto pinsel = std::make_shared<const Graphics::LinearGradientBrush>(
        stops, Graphics::Point{0, hoehe - kVerlaufshoehe}, Graphics::Point{0, hoehe});
    m_verlaufsplaetze[static_cast<std::size_t>(m_naechsterPlatz)] = {pinsel, hoehe, oben, unten};
    m_naechsterPlatz = (m_naechsterPlatz + 1) % kVerlaufsplaetze;
    ++m_verlaeufe;
    return pinsel;
}

void FluentRand::OnRender(Graphics::DrawingContext& kontext)
{
    Pinsel fuellung = Rand();
    const double dicke = Dicke(), w = RenderWidth(), h = RenderHeight();
    // Written as negated comparisons so that NaN also ends here.
    if (!fuellung || !(dicke > 0) || !(w > 0) || !(h > 0))
        return;
    const auto* oben = Einfarbig(fuellung);
    const auto* unten = Einfarbig(Unten());
    // If either brush is not solid, or both have the same colour, the edge brush is used
    // unchanged.
    if (oben && unten && oben->Color() != unten->Color())
        fuellung = Verlauf(oben->Color(), unten->Color(), h);

    const UI::CornerRadius r = CornerRadius();
    const bool rund = !r.IstEckig();
    // The buffer is made for either round or square corners, so a switch needs a new one. It
    // starts empty, hence the reset of the valid flag.
    if (!m_ring || m_rund != rund) {
        m_ring = Graphics::PathGeometry::EigenerPuffer(rund, 2, Graphics::FillRule::EvenOdd);
        m_rund = rund;
        m_ringGueltig = false;
    }
    const std::array<double, 7> fuer{dicke, w, h, r.TopLeft, r.TopRight, r.BottomRight, r.BottomLeft};
    // Colours are not part of the comparison, so a brush change redraws with the existing ring,
    // while a new size, thickness or radius refills it.
    if (!m_ringGueltig || fuer != m_ringFuer) {
        r.FuelleRing(*m_ring, rund, {0, 0, w, h}, {dicke, dicke, dicke, dicke});
        m_ringFuer = fuer;
        m_ringGueltig = true;
        ++m_ringe;
    }
    kontext.DrawGeometry(std::move(fuellung), nullptr, m_ring);
}

}
