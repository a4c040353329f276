#pragma once
// A button in two halves: the main part presents the content, the narrow
// part beside it shows a chevron. Only its type and default style exist so
// far; neither half does anything yet.

#include "ui/framework/styling/ContentControl.h"

namespace Zerant::UI {

class SplitButton : public ContentControl {
    ZERANT_TYP(SplitButton, ContentControl)
};

}
