#pragma once
// Source-over of one premultiplied colour onto rows of surface words. Ueber
// is the reference form of one pixel; the row functions exist as a plain
// loop over it and as SSE2 and AVX2 variants that give the same words, one
// of which is chosen once per process.

#include "ui/graphics/raster/Abtaster.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace Zerant::UI::Raster::Mischen {

// The single-precision value nearest 1/255, and the coverage below which a
// pixel is left as it is.
inline constexpr float kEinDurch255 = 0.003921569f;
inline constexpr float kSchwelle = 0.001953125f;

// A channel value back to a byte: + 0.5, toward zero, clamped to 0..255
// (NaN gives 0).
inline std::uint32_t Kanal(float v) noexcept
{
    const float w = v + 0.5f;
    if (!(w >= 1))
        return 0;
    return w >= 255 ? 255u : static_cast<std::uint32_t>(w);
}

// The colour f at coverage c over the pixel p.
inline std::uint32_t Ueber(std::uint32_t p, const Farbwert& f, float c) noexcept
{
    const float r = f.R * c, g = f.G * c, b = f.B * c, a = f.A * c;
    const float k = 1 - a;
    return Kanal(static_cast<float>(p >> 24) * k + a * 255) << 24
        | Kanal(static_cast<float>(p >> 16 & 255) * k + r * 255) << 16
        | Kanal(static_cast<float>(p >> 8 & 255) * k + g * 255) << 8 | Kanal(static_cast<float>(p & 255) * k + b * 255);
}

// One source word drawn at full coverage: opaque words replace the pixel,
// all-zero ones leave it, the others blend.
inline void KopiereWort(std::uint32_t q, std::uint32_t& ziel) noexcept
{
    if (q >> 24 == 255)
        ziel = q;
    else if (q != 0)
        ziel = Ueber(ziel, Abtaster::AlsFarbe(q), 1);
}

// The gradient positions of a row of pixels for its colour table, formed per
// pixel px (the pixel centre) in the order Abtaster::Position forms them:
// linear t = Ax px + Zeile + C; radial gx = (px M11 + Uy + Ox - Cx) / Rx and
// gy = (px M12 + Vy + Oy - Cy) / Ry, t = sqrt(gx gx + gy gy).
struct Zeilenverlauf {
    bool Radial = false;
    double Ax = 0, Zeile = 0, C = 0;
    double M11 = 0, M12 = 0, Uy = 0, Vy = 0, Ox = 0, Oy = 0, Cx = 0, Cy = 0, Rx = 1, Ry = 1;
    // Verlaufstabelle::Index of t.
    double Start = 0, Skala = 0;
};
// The entry standing for no position (t is NaN): transparent paint.
inline constexpr std::uint32_t kKeinEintrag = 1024;

struct Funktionen {
    const char* Name;
    // Coverage c over n pixels, whatever its size.
    void (*Fest)(std::uint32_t* ziel, std::size_t n, const Farbwert& farbe, float c) noexcept;
    // Coverage deckung[i] (or c for every pixel when deckung is null), times
    // maske[i] / 255 when there is a mask; pixels below kSchwelle stay.
    void (*Werte)(std::uint32_t* ziel, std::size_t n, const Farbwert& farbe, const float* deckung, float c,
        const std::uint8_t* maske) noexcept;
    // Coverage bytes[i] / 255 (a glyph mask), times maske[i] / 255 when there
    // is a mask; pixels below kSchwelle stay.
    void (*Bytes)(std::uint32_t* ziel, std::size_t n, const Farbwert& farbe, const std::uint8_t* bytes,
        const std::uint8_t* maske) noexcept;
    // As Werte with colour farben[i] for pixel i (gradients).
    void (*Farben)(std::uint32_t* ziel, std::size_t n, const Farbwert* farben, const float* deckung, float c,
        const std::uint8_t* maske) noexcept;
    // n copies of a word.
    void (*Fuelle)(std::uint32_t* ziel, std::size_t n, std::uint32_t wort) noexcept;
    // KopiereWort of quelle[i] onto ziel[i].
    void (*Kopiere)(std::uint32_t* ziel, const std::uint32_t* quelle, std::size_t n) noexcept;
    // Source-over of a layer's words at full coverage, each channel times f
    // (1/255 times the layer's opacity); empty words leave the pixel.
    void (*Ebene)(std::uint32_t* ziel, const std::uint32_t* quelle, std::size_t n, float f) noexcept;
    // The table entries of the pixels px, px + 1, ..., px + n - 1.
    void (*Eintraege)(std::uint32_t* k, std::size_t n, const Zeilenverlauf& v, double px) noexcept;
    // Bytes over the rows of a glyph mask, in one call: row r blends
    // bytes + r * bytesSchritt (and maske + r * maskenSchritt) onto
    // ziel + r * zielSchritt, as Bytes does.
    void (*Bytefeld)(std::uint32_t* ziel, std::ptrdiff_t zielSchritt, std::size_t breite, std::size_t hoehe,
        const Farbwert& farbe, const std::uint8_t* bytes, std::ptrdiff_t bytesSchritt, const std::uint8_t* maske,
        std::ptrdiff_t maskenSchritt) noexcept;
};

// The fastest variant this processor runs.
const Funktionen& Gewaehlt() noexcept;
// Every variant this processor runs, the reference first: what the tests
// hold against each other.
std::span<const Funktionen* const> Lauffaehig() noexcept;

}
