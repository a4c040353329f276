/*
 * Takes over a pixel buffer and throws unless its length fits the positive dimensions.
 */
#include "ui/graphics/imaging/RgbaImage.h"

#include "base/Exception.h"

#include <string>

namespace Zerant::Global::Imaging {

RgbaImage::RgbaImage(int width, int height, std::vector<std::uint8_t> rgba)
    : m_width(width), m_height(height), m_rgba(std::move(rgba))
{
    if (width <= 0)
        throw ArgumentOutOfRangeException("width");
    if (height <= 0)
        throw ArgumentOutOfRangeException("height");
    // Widened before multiplying, since 30000 x 30000 x 4 = 3,600,000,000 overflows a 32-bit int.
    const auto expected = std::uint64_t(width) * std::uint64_t(height) * 4;
    // Measures the member because the parameter has already been moved from.
    if (m_rgba.size() != expected)
        throw ArgumentException("Erwartet " + std::to_string(expected) + " RGBA-Bytes, erhalten "
                + std::to_string(m_rgba.size()) + ".",
            "rgba");
}

}
