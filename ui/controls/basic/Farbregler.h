#pragma once
// A slider along one colour channel of a colour picker. Only its type
// and default style exist so far.

#include "ui/controls/basic/Slider.h"

namespace Zerant::UI {

class Farbregler : public Slider {
    ZERANT_TYP(Farbregler, Slider)
};

}
