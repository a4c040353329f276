/*
 * Hashes a rectangle from the same four fields that equality compares, so equal rectangles hash
 * alike, and prints it with its derived edges.
 */
#include "ui/graphics/raster/PixelRechteck.h"

#include "base/RecordText.h"

namespace Zerant::UI::Raster {

std::size_t PixelRechteck::Hash() const noexcept
{
    std::uint64_t h = static_cast<std::uint32_t>(X);
    // Multiplication binds before the XOR, so the order of the fields counts.
    h = h * 0x100000001b3u ^ static_cast<std::uint32_t>(Y);
    h = h * 0x100000001b3u ^ static_cast<std::uint32_t>(Breite);
    h = h * 0x100000001b3u ^ static_cast<std::uint32_t>(Hoehe);
    return static_cast<std::size_t>(h);
}

std::string PixelRechteck::ToString() const
{
    return RecordText("PixelRechteck")
        .Feld("X", X)
        .Feld("Y", Y)
        .Feld("Breite", Breite)
        .Feld("Hoehe", Hoehe)
        .Feld("Rechts", Rechts())
        .Feld("Unten", Unten())
        .Feld("IstLeer", IstLeer())
        .Str();
}

}
