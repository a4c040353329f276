#pragma once
// The copy of rendered pixels into a host's buffer, with red and blue
// exchanged for displays that want them the other way round.

#include "ui/graphics/raster/PixelRechteck.h"

#include <cstdint>
#include <span>

namespace Zerant::UI {

namespace Raster {
class PixelFlaeche;
}

class Pixelkopie {
public:
    Pixelkopie() = delete;
    // Copies a rectangle of the surface into a buffer of the same layout,
    // red and blue exchanged on request; the pixels copied.
    // ArgumentNullException "quelle".
    static std::int64_t Kopiere(const Raster::PixelFlaeche* quelle, Raster::PixelRechteck rechteck,
        std::span<std::uint32_t> ziel, std::int32_t zielbreite, std::int32_t zielhoehe, bool tauschen);
    // The smallest rectangle holding both; an empty one gives the other.
    static Raster::PixelRechteck Huelle(const Raster::PixelRechteck& a, const Raster::PixelRechteck& b) noexcept;
    // Red and blue exchanged; the spans must be of one length.
    static void Tausche(std::span<const std::uint32_t> quelle, std::span<std::uint32_t> ziel) noexcept;
};

}
