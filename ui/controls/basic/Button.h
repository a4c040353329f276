#pragma once
// Stand-in until the basic controls bring the button: the clear button of
// the search box needs only content, padding and focusability, which the
// base classes carry.

#include "ui/controls/basic/ButtonBase.h"

namespace Zerant::UI {

class Button : public ButtonBase {
    ZERANT_TYP(Button, ButtonBase)

    Button() = default;
};

}
