#include "ui/controls/items/Badge.h"

namespace Zerant::UI {

// No badge exists yet, so no element carries one.
void Badge::Angeordnet(UIElement&) {}

}
