/*
 * Declares a panel that keeps its direction and gap as registered properties instead of fields,
 * and overrides both layout passes to use them.
 */
#pragma once
// Children one after another along Orientation, Spacing between them.

#include "ui/framework/layout/Panel.h"

namespace Zerant::UI {

class StackPanel : public Panel {
    ZERANT_TYP(StackPanel, Panel)

    static const ZerantProperty<UI::Orientation>& OrientationProperty();
    // Finite and not negative; other values are refused when set.
    static const ZerantProperty<double>& SpacingProperty();

    UI::Orientation Orientation() const { return GetValue(OrientationProperty()); }
    void SetOrientation(UI::Orientation value) { SetValue(OrientationProperty(), value); }
    double Spacing() const { return GetValue(SpacingProperty()); }
    void SetSpacing(double value) { SetValue(SpacingProperty(), value); }

    StackPanel();

protected:
    // The result leaves out collapsed children and their gaps.
    Graphics::Size MeasureOverride(double width, double height) override;
    Graphics::Size ArrangeOverride(double width, double height) override;
};

}
