#pragma once
// The variants behind Mischen::Gewaehlt, each in a file of its own; a
// variant the compiler cannot build for this processor family is null.

#include "ui/graphics/raster/Mischen.h"

#include <cmath>

namespace Zerant::UI::Raster::Mischen {

const Funktionen& Referenz() noexcept;

// The table entry of pixel px, the reference form.
inline std::uint32_t Eintrag(const Zeilenverlauf& v, double px) noexcept
{
    double t;
    if (v.Radial) {
        const double gx = (px * v.M11 + v.Uy + v.Ox - v.Cx) / v.Rx;
        const double gy = (px * v.M12 + v.Vy + v.Oy - v.Cy) / v.Ry;
        t = std::sqrt(gx * gx + gy * gy);
    } else {
        t = v.Ax * px + v.Zeile + v.C;
    }
    if (std::isnan(t))
        return kKeinEintrag;
    const double w = (t - v.Start) * v.Skala + 0.5;
    return !(w > 0) ? 0 : static_cast<std::uint32_t>(w < 1023.0 ? w : 1023.0);
}
const Funktionen* Sse2() noexcept;
const Funktionen* Avx2() noexcept;

// Funktionen::Bytefeld over a row function of the form of Bytes.
template <class Zeile>
inline void JeZeile(Zeile zeile, std::uint32_t* ziel, std::ptrdiff_t zielSchritt, std::size_t breite,
    std::size_t hoehe, const std::uint8_t* bytes, std::ptrdiff_t bytesSchritt, const std::uint8_t* maske,
    std::ptrdiff_t maskenSchritt) noexcept
{
    for (std::size_t r = 0; r < hoehe; ++r, ziel += zielSchritt, bytes += bytesSchritt) {
        zeile(ziel, breite, bytes, maske);
        if (maske)
            maske += maskenSchritt;
    }
}

}
