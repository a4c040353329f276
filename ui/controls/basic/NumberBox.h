#pragma once
// A number inside a range, typed into a text box with an up and a down
// button beside it. So far it has only its look; stepping and parsing come
// with its first use.

#include "ui/controls/basic/RangeBase.h"

namespace Zerant::UI {

class NumberBox : public RangeBase {
    ZERANT_TYP(NumberBox, RangeBase)
};

}
