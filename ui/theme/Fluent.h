#pragma once
// The built-in Fluent themes. For now only the light one, with empty frozen
// resources and no styles; the theme proper replaces it.

#include "ui/framework/styling/Theme.h"

#include <memory>

namespace Zerant::UI::Fluent {

// Built once; shared by every thread.
const std::shared_ptr<const Theme>& Hell();

}
