#pragma once
// Source-over of one premultiplied colour eight pixels at a time where the
// processor has AVX2: the same single-precision steps, in the same order, as
// the four-channel path of the row blender, so the words come out the same.
// Each function returns how many pixels it did (a multiple of 8, 0 without
// AVX2); the caller does the rest.

#include "ui/graphics/raster/Abtaster.h"

#include <cstddef>
#include <cstdint>

namespace Zerant::UI::Raster::Mischen8 {

// The single-precision value nearest 1/255, and the coverage below which a
// pixel is left as it is.
inline constexpr float kEinDurch255 = 0.003921569f;
inline constexpr float kSchwelle = 0.001953125f;

bool Verfuegbar() noexcept;

// Coverage c over n pixels.
std::size_t Fest(std::uint32_t* ziel, std::size_t n, const Farbwert& farbe, float c) noexcept;

// Coverage deckung[i] (or c for every pixel when deckung is null), times
// maske[i] / 255 when there is a mask; pixels below the threshold stay.
std::size_t Werte(std::uint32_t* ziel, std::size_t n, const Farbwert& farbe, const float* deckung, float c,
    const std::uint8_t* maske) noexcept;

// Coverage bytes[i] / 255 (a glyph mask), times maske[i] / 255 when there
// is a mask; pixels below the threshold stay.
std::size_t Bytes(std::uint32_t* ziel, std::size_t n, const Farbwert& farbe, const std::uint8_t* bytes,
    const std::uint8_t* maske) noexcept;

}
