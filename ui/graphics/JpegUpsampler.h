#pragma once
// Brings a subsampled JPEG plane to the image size with the triangle filter:
// copy (4:4:4), horizontal doubling (4:2:2), doubling in both directions (4:2:0).

#include <cstdint>
#include <span>
#include <vector>

namespace Zerant::Global::Imaging {

class JpegUpsampler {
public:
    // NotSupportedException for any other ratio.
    static std::vector<std::uint8_t> Upsample(std::span<const std::uint8_t> source, int stride, int width,
        int height, int targetWidth, int targetHeight);
    static void TriangleRow(const std::uint8_t* near, const std::uint8_t* far, int nearWeight, int farWeight,
        int divisor, int evenRounding, int oddRounding, int sourceWidth, std::uint8_t* target, int count) noexcept;
};

}
