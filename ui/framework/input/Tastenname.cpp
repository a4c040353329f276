/*
 * Maps a key value to its name by using the value as an index into a constant table. The returned
 * views point at string literals, so they stay valid for the whole run and nothing is allocated.
 */
#include "ui/framework/input/Tastenname.h"

#include <iterator>

namespace Zerant::UI {

namespace {

// In the enumeration's order; the size check below keeps it complete.
constexpr std::string_view kTastennamen[] = {
// clang-format off
    "None", "Back", "Tab", "Enter", "Escape", "Space", "PageUp", "PageDown", "End", "Home", "Left", "Up", "Right", "Down", "Insert", "Delete",
    "PrintScreen", "Pause", "CapsLock", "NumLock", "Scroll", "Apps",
    "D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "D8", "D9",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "NumPad0", "NumPad1", "NumPad2", "NumPad3", "NumPad4", "NumPad5", "NumPad6", "NumPad7", "NumPad8", "NumPad9",
    "Multiply", "Add", "Separator", "Subtract", "Decimal", "Divide",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24",
    "LeftShift", "RightShift", "LeftCtrl", "RightCtrl", "LeftAlt", "RightAlt", "LWin", "RWin",
    "OemSemicolon", "OemPlus", "OemComma", "OemMinus", "OemPeriod", "OemQuestion", "OemTilde", "OemOpenBrackets", "OemPipe",
    "OemCloseBrackets", "OemQuotes", "Oem8", "OemBackslash",
// clang-format on
};
// Only the count is compared. Two swapped names would still compile, so a new key needs its name
// at the same place as in the enumeration.
static_assert(std::size(kTastennamen) == static_cast<std::size_t>(Key::OemBackslash) + 1);

}

std::string_view Tastenname(Key key) noexcept
{
    // Back has the value 1 and finds the second entry; an index past the end gives an empty view.
    const auto i = static_cast<std::size_t>(key);
    return i < std::size(kTastennamen) ? kTastennamen[i] : std::string_view{};
}

}
