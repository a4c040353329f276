#pragma once
// Stand-in until the lists arrive: the list the completion drop-down shows,
// a selector whose containers' IsSelected reaches the selection.

#include "ui/controls/items/Selector.h"

namespace Zerant::UI {

class ListBox : public Selector {
    ZERANT_TYP(ListBox, Selector)

protected:
    bool FolgtContainern() const override { return true; }
};

}
