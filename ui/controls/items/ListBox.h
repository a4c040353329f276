#pragma once
// Stand-in until the lists arrive: the list the completion drop-down shows,
// an items control with nothing of its own yet.

#include "ui/controls/items/ItemsControl.h"

namespace Zerant::UI {

class ListBox : public ItemsControl {
    ZERANT_TYP(ListBox, ItemsControl)
};

}
