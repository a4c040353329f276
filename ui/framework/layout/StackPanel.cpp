/*
 * Places children in one line, downwards or sideways. The measure pass offers each child unlimited
 * length along that line and adds up the desired sizes. The arrange pass walks the children again
 * and puts each one at a running position taken from those sizes, so it relies on the measure
 * having run first. Both passes read Orientation and Spacing afresh, and changing either property
 * invalidates the measure.
 */
#include "ui/framework/layout/StackPanel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zerant::UI {

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
}

const ZerantProperty<Orientation>& StackPanel::OrientationProperty()
{
    // Only the numbers 0 and 1 pass, so both passes can treat whatever is not Vertical as
    // horizontal.
    static const auto& p = ZerantProperty<UI::Orientation>::Register<StackPanel>("Orientation",
        {.DefaultValue = UI::Orientation::Vertical,
            .Changed = [](ZerantObject& o, const auto&, const auto&) { static_cast<StackPanel&>(o).InvalidateMeasure(); },
            .Validate = [](const UI::Orientation& v) { return static_cast<std::uint8_t>(v) < 2; }});
    return p;
}

const ZerantProperty<double>& StackPanel::SpacingProperty()
{
    // isfinite also refuses NaN, which would otherwise spread into every later position.
    static const auto& p = ZerantProperty<double>::Register<StackPanel>("Spacing",
        {.Changed = [](ZerantObject& o, const auto&, const auto&) { static_cast<StackPanel&>(o).InvalidateMeasure(); },
            .Validate = [](const double& v) { return std::isfinite(v) && v >= 0; }});
    return p;
}

StackPanel::StackPanel()
{
    // Calling the accessors runs their static initialisers, so both properties are registered once
    // the first panel exists.
    OrientationProperty();
    SpacingProperty();
}

Graphics::Size StackPanel::MeasureOverride(double width, double height)
{
    const bool senkrecht = Orientation() == UI::Orientation::Vertical;
    double summe = 0, quer = 0;
    std::int32_t n = 0;
    JedesKind([&](UIElement& kind) {
        if (senkrecht)
            kind.Measure(width, kInf);
        else
            kind.Measure(kInf, height);
        // A collapsed child is still measured but adds neither length nor a gap.
        if (IstZusammengeklappt(kind))
            return;
        const Graphics::Size d = kind.DesiredSize();
        summe += senkrecht ? d.Height : d.Width;
        quer = std::max(quer, senkrecht ? d.Width : d.Height);
        ++n;
    });
    // Gaps lie between children only: three children at spacing 4 add 8. The guard keeps an empty
    // panel from adding a negative gap.
    if (n >= 2)
        summe += Spacing() * (n - 1);
    summe = Endlich(summe);
    return senkrecht ? Graphics::Size{quer, summe} : Graphics::Size{summe, quer};
}

Graphics::Size StackPanel::ArrangeOverride(double width, double height)
{
    const bool senkrecht = Orientation() == UI::Orientation::Vertical;
    const double abstand = Spacing();
    double p = 0;
    JedesKind([&](UIElement& kind) {
        if (IstZusammengeklappt(kind)) {
            kind.Arrange(0, 0, 0, 0);
            return;
        }
        const Graphics::Size d = kind.DesiredSize();
        if (senkrecht) {
            kind.Arrange(0, p, width, d.Height);
            // The gap added after the last child has no effect, because nothing is placed behind
            // it.
            p = Endlich(p + d.Height + abstand);
        } else {
            kind.Arrange(p, 0, d.Width, height);
            p = Endlich(p + d.Width + abstand);
        }
    });
    return {width, height};
}

}
