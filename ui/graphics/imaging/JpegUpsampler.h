#pragma once
// Brings a subsampled JPEG plane to the image size with the triangle filter:
// copy (4:4:4), horizontal doubling (4:2:2), doubling in both directions (4:2:0).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Zerant::Global::Imaging {

class JpegUpsampler {
public:
    enum class Art { Kopie, Waagrecht, Beide };

    // NotSupportedException for any other ratio.
    static std::vector<std::uint8_t> Upsample(std::span<const std::uint8_t> source, int stride, int width,
        int height, int targetWidth, int targetHeight);
    static void TriangleRow(const std::uint8_t* near, const std::uint8_t* far, int nearWeight, int farWeight,
        int divisor, int evenRounding, int oddRounding, int sourceWidth, std::uint8_t* target, int count) noexcept;

    // How a plane of width x height reaches the target size; NotSupportedException when it cannot.
    static Art Pruefe(int width, int height, int targetWidth, int targetHeight);
    // Output line i of targetWidth bytes; for Art::Kopie it is source line i.
    static void Zeile(Art art, const std::uint8_t* source, std::size_t stride, int width, int height, int i,
        std::uint8_t* target, int targetWidth) noexcept;
};

}
