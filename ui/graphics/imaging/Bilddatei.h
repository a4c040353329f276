#pragma once
// The one entry from image file bytes to a drawable bitmap: recognises PNG and
// JPEG by their first bytes and converts the decoded samples to premultiplied
// words at 96 DPI. Stateless; safe on any thread.

#include "ui/graphics/BitmapSource.h"
#include "ui/graphics/imaging/DecodedImage.h"
#include "ui/graphics/imaging/RgbaImage.h"

#include <cstdint>
#include <memory>
#include <span>

namespace Zerant::UI::Graphics {

class Bilddatei {
public:
    // InvalidDataException for unknown or damaged data, NotSupportedException
    // for a valid variant the decoders do not read.
    static std::shared_ptr<BitmapSource> Dekodiere(std::span<const std::uint8_t> data);
    static std::shared_ptr<BitmapSource> AusRgba(const Global::Imaging::RgbaImage& image);
    static std::shared_ptr<BitmapSource> AusJpeg(const Global::Imaging::DecodedImage& image);
};

}
