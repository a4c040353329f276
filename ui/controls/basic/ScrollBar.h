#pragma once
// Stand-in until the basic controls bring the scroll bar: the values a
// scroll viewer writes and observes, drawing nothing.

#include "ui/framework/layout/Panel.h"
#include "ui/framework/styling/Control.h"

#include <cmath>

namespace Zerant::UI {

class ScrollBar : public Control {
    ZERANT_TYP(ScrollBar, Control)

    ScrollBar()
    {
        OrientationProperty();
        ValueProperty();
    }

    static const ZerantProperty<UI::Orientation>& OrientationProperty()
    {
        static const auto& p = ZerantProperty<UI::Orientation>::Register<ScrollBar>(
            "Orientation", {.DefaultValue = UI::Orientation::Vertical});
        return p;
    }
    static const ZerantProperty<double>& MinimumProperty() { return Zahl<0>("Minimum", 0); }
    static const ZerantProperty<double>& MaximumProperty() { return Zahl<1>("Maximum", 1); }
    static const ZerantProperty<double>& ValueProperty() { return Zahl<2>("Value", 0); }
    static const ZerantProperty<double>& SmallChangeProperty() { return Zahl<3>("SmallChange", 0.1); }
    static const ZerantProperty<double>& LargeChangeProperty() { return Zahl<4>("LargeChange", 1); }
    static const ZerantProperty<double>& ViewportSizeProperty() { return Zahl<5>("ViewportSize", 0); }

    UI::Orientation Orientation() const { return GetValue(OrientationProperty()); }
    void SetOrientation(UI::Orientation v) { SetValue(OrientationProperty(), v); }
    double Minimum() const { return GetValue(MinimumProperty()); }
    double Maximum() const { return GetValue(MaximumProperty()); }
    void SetMaximum(double v) { SetValue(MaximumProperty(), v); }
    double Value() const { return GetValue(ValueProperty()); }
    void SetValue(double v) { Control::SetValue(ValueProperty(), v); }
    double SmallChange() const { return GetValue(SmallChangeProperty()); }
    void SetSmallChange(double v) { Control::SetValue(SmallChangeProperty(), v); }
    double LargeChange() const { return GetValue(LargeChangeProperty()); }
    void SetLargeChange(double v) { Control::SetValue(LargeChangeProperty(), v); }
    double ViewportSize() const { return GetValue(ViewportSizeProperty()); }
    void SetViewportSize(double v) { Control::SetValue(ViewportSizeProperty(), v); }

    using Control::SetValue;

private:
    template <int N>
    static const ZerantProperty<double>& Zahl(const char* name, double standard)
    {
        static const auto& p = ZerantProperty<double>::Register<ScrollBar>(
            name, {.DefaultValue = standard, .Validate = [](const double& v) { return std::isfinite(v); }});
        return p;
    }
};

}
