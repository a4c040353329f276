#pragma once
// The 8x8 inverse DCT in its direct separable form, in single precision with
// a fixed order of operations, so that every machine gives the same samples.

#include <array>
#include <cstdint>

namespace Zerant::Global::Imaging {

class JpegIdct {
public:
    using Basis = std::array<std::array<float, 8>, 8>;

    // block: 64 dequantised coefficients in natural order (row x 8 + column);
    // output: 64 samples of 8 bits; precision 8 or 12.
    static void Transform(const std::int32_t* block, std::uint8_t* output, int precision) noexcept;
    static Basis BuildBasis() noexcept;
};

}
