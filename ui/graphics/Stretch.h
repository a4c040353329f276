#pragma once

#include <cstdint>

namespace Zerant::UI::Graphics {

// Used by image and shape elements; nothing in the graphics layer reads it.
enum class Stretch : std::uint8_t { None = 0, Fill = 1, Uniform = 2, UniformToFill = 3 };

}
