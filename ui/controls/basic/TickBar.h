#pragma once
// The tick marks of a slider: one filled line of 1 unit per TickFrequency
// from Minimum, at most 1000 of them, spread over the length less the
// reserved space at both ends. It never takes pointer input.

#include "ui/framework/layout/Panel.h"
#include "ui/framework/tree/FrameworkElement.h"

#include <memory>
#include <optional>

namespace Zerant::UI {

class TickBar : public FrameworkElement {
    ZERANT_TYP(TickBar, FrameworkElement)

    TickBar();

    static constexpr double kMaxStriche = 1000;

    static const ZerantProperty<double>& MinimumProperty();
    static const ZerantProperty<double>& MaximumProperty();
    static const ZerantProperty<double>& TickFrequencyProperty();
    static const ZerantProperty<double>& ReservedSpaceProperty();
    static const ZerantProperty<UI::Orientation>& OrientationProperty();
    static const ZerantProperty<bool>& IsDirectionReversedProperty();
    static const ZerantProperty<std::shared_ptr<const Graphics::Brush>>& FillProperty();

    double Minimum() const { return GetValue(MinimumProperty()); }
    void SetMinimum(double v) { SetValue(MinimumProperty(), v); }
    double Maximum() const { return GetValue(MaximumProperty()); }
    void SetMaximum(double v) { SetValue(MaximumProperty(), v); }
    double TickFrequency() const { return GetValue(TickFrequencyProperty()); }
    void SetTickFrequency(double v) { SetValue(TickFrequencyProperty(), v); }
    double ReservedSpace() const { return GetValue(ReservedSpaceProperty()); }
    void SetReservedSpace(double v) { SetValue(ReservedSpaceProperty(), v); }
    UI::Orientation Orientation() const { return GetValue(OrientationProperty()); }
    void SetOrientation(UI::Orientation v) { SetValue(OrientationProperty(), v); }
    bool IsDirectionReversed() const { return GetValue(IsDirectionReversedProperty()); }
    void SetIsDirectionReversed(bool v) { SetValue(IsDirectionReversedProperty(), v); }
    std::shared_ptr<const Graphics::Brush> Fill() const { return GetValue(FillProperty()); }
    void SetFill(std::shared_ptr<const Graphics::Brush> v) { SetValue(FillProperty(), std::move(v)); }

protected:
    void OnRender(Graphics::DrawingContext& kontext) override;
    bool HitTestCore(double x, double y) override;
};

// A rounded bar of thickness Dicke along the slider's axis, or along the
// longer side when no slider encloses it.
class Schiene : public FrameworkElement {
    ZERANT_TYP(Schiene, FrameworkElement)

    Schiene();

    static const ZerantProperty<std::shared_ptr<const Graphics::Brush>>& FuellungProperty();
    static const ZerantProperty<double>& DickeProperty();

    std::shared_ptr<const Graphics::Brush> Fuellung() const { return GetValue(FuellungProperty()); }
    void SetFuellung(std::shared_ptr<const Graphics::Brush> v) { SetValue(FuellungProperty(), std::move(v)); }
    double Dicke() const { return GetValue(DickeProperty()); }
    void SetDicke(double v) { SetValue(DickeProperty(), v); }

    // The enclosing slider's axis, at most 32 levels up; none without one.
    std::optional<UI::Orientation> Achse() const;

protected:
    void OnRender(Graphics::DrawingContext& kontext) override;
};

}
