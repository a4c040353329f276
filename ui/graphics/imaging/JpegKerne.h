#pragma once
// The per-pixel work of JPEG reconstruction: the inverse DCT of a block, the
// colour conversion of a line (to samples or to words) and the upsampling
// filter of a line. Each has a
// scalar reference form and SSE2 and AVX2 variants that give the same bytes,
// one of which is chosen once per process.

#include <cstddef>
#include <cstdint>
#include <span>

namespace Zerant::Global::Imaging::JpegKerne {

struct Funktionen {
    const char* Name;
    // JpegIdct::TransformPortabel.
    void (*Idct)(const std::int32_t* block, std::uint8_t* output, std::size_t stride, int precision) noexcept;
    // count pixels of JpegDecoder::YCbCrToRgb: form 3 or 4 gives R, G, B bytes
    // that far apart (4 leaves the fourth byte alone), form 0 opaque words
    // 0xFF << 24 | R << 16 | G << 8 | B.
    void (*Farben)(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* out,
        int count, int form) noexcept;
    // anzahl pixels of n samples each (gray, R G B, or inverted C M Y K) to
    // opaque words 0xFF << 24 | R << 16 | G << 8 | B.
    void (*Worte)(const std::uint8_t* s, int n, std::uint32_t* out, std::size_t anzahl) noexcept;
    // JpegUpsampler::TriangleRow.
    void (*Dreieck)(const std::uint8_t* near, const std::uint8_t* far, int nearWeight, int farWeight, int divisor,
        int evenRounding, int oddRounding, int sourceWidth, std::uint8_t* target, int count) noexcept;
};

const Funktionen& Gewaehlt() noexcept;
// The reference first: what the tests hold against each other.
std::span<const Funktionen* const> Lauffaehig() noexcept;

}
