#pragma once
// An integer rectangle of the pixel surface: dirty areas, clip bounds, copy areas.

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

    // The intersection, or (0, 0, 0, 0) when the two share no pixel.
    PixelRechteck Schnitt(const PixelRechteck& other) const noexcept;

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
