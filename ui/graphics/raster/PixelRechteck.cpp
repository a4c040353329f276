#include "ui/graphics/raster/PixelRechteck.h"

#include "base/RecordText.h"

#include <algorithm>

namespace Zerant::UI::Raster {

PixelRechteck PixelRechteck::Schnitt(const PixelRechteck& other) const noexcept
{
    const std::int32_t links = std::max(X, other.X);
    const std::int32_t rechts = std::min(Rechts(), other.Rechts());
    const std::int32_t oben = std::max(Y, other.Y);
    const std::int32_t unten = std::min(Unten(), other.Unten());
    if (links < rechts && oben < unten)
        return { links, oben, Summe(rechts, -links), Summe(unten, -oben) };
    return {};
}

std::size_t PixelRechteck::Hash() const noexcept
{
    std::uint64_t h = static_cast<std::uint32_t>(X);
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
