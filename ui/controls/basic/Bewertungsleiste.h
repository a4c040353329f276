#pragma once
// A row of rating stars. Only its type and default style exist so far.

#include "ui/framework/styling/Control.h"

namespace Zerant::UI {

class Bewertungsleiste : public Control {
    ZERANT_TYP(Bewertungsleiste, Control)
};

}
