#pragma once
// Stand-in until the basic controls bring the button: the base of buttons
// as far as the visual states read it, whether it is pressed.

#include "ui/framework/styling/ContentControl.h"

namespace Zerant::UI {

class ButtonBase : public ContentControl {
    ZERANT_TYP(ButtonBase, ContentControl)

    ButtonBase() = default;

    static const ZerantProperty<bool>& IsPressedProperty()
    {
        static const auto& p = ZerantProperty<bool>::Register<ButtonBase>("IsPressed");
        return p;
    }
    bool IsPressed() const { return GetValue(IsPressedProperty()); }
    void SetIsPressed(bool value) { SetValue(IsPressedProperty(), value); }
};

}
