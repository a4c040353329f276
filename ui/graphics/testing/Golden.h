#pragma once
// The one comparison of a drawn surface with its golden PNG. With
// ZERANT_GOLDEN_NEU=1 the surface becomes the golden and the check passes
// with a note; otherwise a missing golden or a difference fails and leaves
// the surface (<name>-ist.png) and a map of the differing pixels
// (<name>-differenz.png) in <temp>/zerant-golden/ for a person to look at.

#include "ui/graphics/raster/PixelFlaeche.h"

#include <cstdint>
#include <filesystem>

namespace Zerant::UI::Raster {

struct GoldenRegeln {
    // The largest difference per channel that still counts as equal.
    int Toleranz = 0;
    // The channels compared; 0x00FFFFFF leaves out alpha, which a screen lacks.
    std::uint32_t Kanaele = 0xFFFFFFFFu;
};

void PruefeGolden(const PixelFlaeche& flaeche, const std::filesystem::path& golden, GoldenRegeln regeln = {});

}
