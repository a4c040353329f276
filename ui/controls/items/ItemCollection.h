#pragma once
// Stand-in until the items controls arrive: the items of an items control as
// a list that announces its changes, so bindings and menus see them.

#include "ui/core/ObservableCollection.h"

namespace Zerant::UI {

class ItemCollection : public ObservableCollection {};

}
