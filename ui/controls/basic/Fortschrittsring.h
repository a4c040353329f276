#pragma once
// Progress shown as a ring. Only its type and default style exist so
// far.

#include "ui/controls/basic/RangeBase.h"

namespace Zerant::UI {

class Fortschrittsring : public RangeBase {
    ZERANT_TYP(Fortschrittsring, RangeBase)
};

}
