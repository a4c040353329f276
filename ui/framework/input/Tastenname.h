#pragma once
// The names of the key enumeration's members, for code that matches keys
// by name (the ribbon's key tips).

#include "ui/framework/input/EingabeEreignis.h"

#include <string_view>

namespace Zerant::UI {

// "A", "D5", "NumPad5", "LeftAlt"; empty for a value outside the enumeration.
std::string_view Tastenname(Key key) noexcept;

}
