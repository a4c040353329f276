#pragma once
// The buttons in the title and tab of a docking pane: close it, dock it
// back, hide it automatically. Only their types and default styles exist so
// far.

#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/ButtonBase.h"

namespace Zerant::UI {

class Andockschliessknopf : public ButtonBase {
    ZERANT_TYP(Andockschliessknopf, ButtonBase)
};

class Andockknopf : public ButtonBase {
    ZERANT_TYP(Andockknopf, ButtonBase)
};

class Ausblendknopf : public Button {
    ZERANT_TYP(Ausblendknopf, Button)
};

}
