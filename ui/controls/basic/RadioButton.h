#pragma once
// The radio button's part in the element tree's clean-up: after a subtree
// left its parent, radio groups and tab stops inside it are re-evaluated.

namespace Zerant::UI {

class Visual;

class RadioButton {
public:
    static void NachEntfernen(Visual& kind, Visual& eltern);
};

}
