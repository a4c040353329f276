#pragma once
// A field that shows a link target. Only its type and default style
// exist so far.

#include "ui/framework/styling/Control.h"

namespace Zerant::UI {

class Verweisfeld : public Control {
    ZERANT_TYP(Verweisfeld, Control)
};

}
