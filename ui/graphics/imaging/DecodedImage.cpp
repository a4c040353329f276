/*
 * Checks size, colour space and sample count of a decoded image once, at construction, so the
 * accessors can return them unchecked.
 */
#include "ui/graphics/imaging/DecodedImage.h"

#include "base/Exception.h"

#include <string>

namespace Zerant::Global::Imaging {

DecodedImage::DecodedImage(int width, int height, JpegColorSpace colorSpace, Bildbytes pixels)
    : m_width(width), m_height(height), m_colorSpace(colorSpace), m_components(0), m_pixels(std::move(pixels))
{
    if (width <= 0)
        throw ArgumentOutOfRangeException("width");
    if (height <= 0)
        throw ArgumentOutOfRangeException("height");
    m_components = ComponentsOf(colorSpace);
    // Widened before multiplying: the largest int sizes with four components still stay below
    // 2^64. A 2 by 3 Rgb image needs exactly 2 * 3 * 3 = 18 bytes.
    const auto expected = std::uint64_t(width) * std::uint64_t(height) * std::uint64_t(m_components);
    if (m_pixels.size() != expected)
        throw ArgumentException("Erwartet " + std::to_string(expected) + " Sample-Bytes, erhalten "
                + std::to_string(m_pixels.size()) + ".",
            "pixels");
}

int DecodedImage::ComponentsOf(JpegColorSpace colorSpace)
{
    switch (colorSpace) {
    case JpegColorSpace::Gray: return 1;
    case JpegColorSpace::Rgb: return 3;
    case JpegColorSpace::Cmyk: return 4;
    }
    throw ArgumentOutOfRangeException("colorSpace");
}

}
