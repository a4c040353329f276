#include "ui/controls/basic/RadioButton.h"

namespace Zerant::UI {

// No radio button exists yet, so no group can be inside a removed subtree.
void RadioButton::NachEntfernen(Visual&, Visual&) {}

}
