#pragma once
// Static instances of variable fonts with CFF2 outlines: every glyph drawn
// at the location, then written as a plain CFF font.

#include <cstddef>
#include <cstdint>
#include <span>

namespace Zerant::Global::Fonts {

class Cff2Instancer {
public:
    // The F2Dot14 value at `offset`; ArgumentOutOfRangeException when it
    // does not fit.
    static double F2Dot14(std::span<const std::uint8_t> bytes, std::size_t offset);
};

}
