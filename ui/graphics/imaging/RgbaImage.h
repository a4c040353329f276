#pragma once
// Decoded PNG pixels: 8-bit R, G, B, A per pixel, not premultiplied, rows
// from the top.

#include <cstdint>
#include <span>
#include <vector>

namespace Zerant::Global::Imaging {

class RgbaImage {
public:
    // ArgumentOutOfRangeException for a size not above 0 ("width", "height"),
    // ArgumentException ("rgba") when the array is not 4 x width x height bytes.
    RgbaImage(int width, int height, std::vector<std::uint8_t> rgba);

    int Width() const noexcept { return m_width; }
    int Height() const noexcept { return m_height; }
    std::span<const std::uint8_t> Rgba() const noexcept { return m_rgba; }

private:
    int m_width;
    int m_height;
    std::vector<std::uint8_t> m_rgba;
};

}
