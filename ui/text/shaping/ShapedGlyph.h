#pragma once
// One positioned glyph of a shaping result: advances and offsets in font
// units with y upwards, the cluster the index of the source code point.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Zerant::Global::Text::Satz {

struct ShapedGlyph {
    std::int32_t Glyph = 0;
    std::int32_t XAdvance = 0;
    std::int32_t XOffset = 0;
    std::int32_t YOffset = 0;
    std::int32_t Cluster = 0;

    bool operator==(const ShapedGlyph&) const = default;
    std::string ToString() const;
};

}

template <>
struct std::hash<Zerant::Global::Text::Satz::ShapedGlyph> {
    std::size_t operator()(const Zerant::Global::Text::Satz::ShapedGlyph& g) const noexcept;
};
