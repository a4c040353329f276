#pragma once
// An integer rectangle of the pixel surface: dirty areas, clip bounds, copy areas.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Zerant::UI::Raster {

struct PixelRechteck {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Breite = 0;
    std::int32_t Hoehe = 0;

    // Exclusive edges in 32-bit arithmetic, wrapping instead of overflowing.
    std::int32_t Rechts() const noexcept { return Summe(X, Breite); }
    std::int32_t Unten() const noexcept { return Summe(Y, Hoehe); }
    bool IstLeer() const noexcept { return Breite <= 0 || Hoehe <= 0; }

    // The intersection, or (0, 0, 0, 0) when the two share no pixel. Inline:
    // every glyph drawn is clipped by it.
    PixelRechteck Schnitt(const PixelRechteck& other) const noexcept
    {
        const std::int32_t links = std::max(X, other.X);
        const std::int32_t rechts = std::min(Rechts(), other.Rechts());
        const std::int32_t oben = std::max(Y, other.Y);
        const std::int32_t unten = std::min(Unten(), other.Unten());
        if (links < rechts && oben < unten)
            return { links, oben, Summe(rechts, -links), Summe(unten, -oben) };
        return {};
    }

    bool operator==(const PixelRechteck&) const = default;
    std::size_t Hash() const noexcept;
    std::string ToString() const;

private:
    static std::int32_t Summe(std::int32_t a, std::int32_t b) noexcept
    {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
    }
};

}
