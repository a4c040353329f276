#pragma once
// The value levels of a property. A higher number wins; 0 has no member and is
// never set.

#include <cstdint>

namespace Zerant::UI {

enum class Vorrang : std::uint8_t {
    Geerbt = 1,    // inherited, managed by the tree
    Theme = 2,     // theme style setters and triggers
    Style = 3,     // element style setters
    Trigger = 4,   // element style triggers
    Animation = 5, // settable, written by nothing in the toolkit
    Lokal = 6,     // local values, template bindings
};

inline constexpr int kStufen = 7; // slots 0 to 6

}
