#pragma once
// Decoded JPEG samples: 8 bits each, interleaved per pixel, rows from the top.

#include "ui/graphics/imaging/Bildpuffer.h"

#include <cstdint>
#include <span>

namespace Zerant::Global::Imaging {

enum class JpegColorSpace { Gray = 0, Rgb = 1, Cmyk = 2 };

class DecodedImage {
public:
    // Argument failures for a size not above 0 ("width", "height"), an unknown
    // colour space ("colorSpace") or a pixel array of the wrong length ("pixels").
    DecodedImage(int width, int height, JpegColorSpace colorSpace, Bildbytes pixels);

    static int ComponentsOf(JpegColorSpace colorSpace);

    int Width() const noexcept { return m_width; }
    int Height() const noexcept { return m_height; }
    JpegColorSpace ColorSpace() const noexcept { return m_colorSpace; }
    int Components() const noexcept { return m_components; }
    std::span<const std::uint8_t> Pixels() const noexcept { return m_pixels; }

private:
    int m_width;
    int m_height;
    JpegColorSpace m_colorSpace;
    int m_components;
    Bildbytes m_pixels;
};

}
