#pragma once
// The card that holds a dialog's content, its width kept between the
// theme's smallest and largest dialog widths, and never wider than the room
// it gets. It has no template of its own: its subclasses bring one.

#include "ui/framework/styling/Control.h"

namespace Zerant::UI {

class Dialogkarte : public Control {
    ZERANT_TYP(Dialogkarte, Control)

    static constexpr double kBreiteMin = 320;
    static constexpr double kBreiteMax = 548;

    // True while the card floats inside a larger surface; templates draw it
    // as a floating card then.
    static const ZerantProperty<bool>& SchwebendProperty();
    bool Schwebend() const { return GetValue(SchwebendProperty()); }
    void SetSchwebend(bool value) { SetValue(SchwebendProperty(), value); }

protected:
    Dialogkarte();

    Graphics::Size MeasureOverride(double width, double height) override;
};

}
