#pragma once
// How many items a list lets the user select: one, any set by toggling, or
// ranges with Shift and single additions with Ctrl.

#include <cstdint>

namespace Zerant::UI {

enum class SelectionMode : std::uint8_t { Single = 0, Multiple = 1, Extended = 2 };

}
