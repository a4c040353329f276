#pragma once
// One spin button of a spin field: it keeps stepping while held. Only
// its type and default style exist so far.

#include "ui/controls/basic/RepeatButton.h"

namespace Zerant::UI {

class Drehknopf : public RepeatButton {
    ZERANT_TYP(Drehknopf, RepeatButton)
};

}
