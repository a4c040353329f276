#pragma once
// The 8x8 inverse DCT in its direct separable form, in single precision with
// a fixed order of operations, so that every machine gives the same samples.

#include <array>
#include <cstddef>
#include <cstdint>

namespace Zerant::Global::Imaging {

class JpegIdct {
public:
    using Basis = std::array<std::array<float, 8>, 8>;

    // block: 64 dequantised coefficients in natural order (row x 8 + column);
    // output: 64 samples of 8 bits; precision 8 or 12.
    static void Transform(const std::int32_t* block, std::uint8_t* output, int precision) noexcept;
    // The same samples, written as 8 lines `stride` bytes apart, by the
    // variant JpegKerne chose: the sums are formed lane by lane in the same
    // order, so the samples do not change.
    static void TransformInto(
        const std::int32_t* block, std::uint8_t* output, std::size_t stride, int precision) noexcept;
    // The plain scalar form, the reference for the vector one.
    static void TransformPortabel(
        const std::int32_t* block, std::uint8_t* output, std::size_t stride, int precision) noexcept;
    static Basis BuildBasis() noexcept;
    // The basis every form uses, built once.
    static const Basis& Tabelle() noexcept;
};

}
