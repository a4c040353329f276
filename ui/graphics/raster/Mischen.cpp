/*
 * Plain one-pixel-at-a-time loops that blend, fill and copy rows of surface words and look up
 * gradient entries, gathered in one constant table of function pointers. The blending loops all
 * end in Ueber, Kopiere by way of KopiereWort, and Bytefeld runs Bytes over each row of a glyph
 * mask. Gewaehlt and Lauffaehig hand this table and the SSE2 and AVX2 ones to the same selection
 * helper.
 */
#include "ui/graphics/raster/Mischen.h"

#include "ui/graphics/raster/Mischen_p.h"

#include "ui/graphics/Varianten.h"

namespace Zerant::UI::Raster::Mischen {

namespace {

void Fest(std::uint32_t* ziel, std::size_t n, const Farbwert& farbe, float c) noexcept
{
    for (std::size_t i = 0; i < n; ++i)
        ziel[i] = Ueber(ziel[i], farbe, c);
}

void Werte(std::uint32_t* ziel, std::size_t n, const Farbwert& farbe, const float* deckung, float c,
    const std::uint8_t* maske) noexcept
{
    for (std::size_t i = 0; i < n; ++i) {
        float w = deckung ? deckung[i] : c;
        if (maske)
            w = static_cast<float>(maske[i]) * kEinDurch255 * w;
        // Negated so that a NaN coverage passes, as in the unordered compare of the AVX2 variant;
        // Kanal then makes the channels 0.
        if (!(w < kSchwelle))
            ziel[i] = Ueber(ziel[i], farbe, w);
    }
}

void Bytes(std::uint32_t* ziel, std::size_t n, const Farbwert& farbe, const std::uint8_t* bytes,
    const std::uint8_t* maske) noexcept
{
    for (std::size_t i = 0; i < n; ++i) {
        float w = static_cast<float>(bytes[i]) * kEinDurch255;
        if (maske)
            w = static_cast<float>(maske[i]) * kEinDurch255 * w;
        // Without a mask only byte 0 is skipped, since byte 1 already gives about 0.0039.
        if (!(w < kSchwelle))
            ziel[i] = Ueber(ziel[i], farbe, w);
    }
}

void Farben(std::uint32_t* ziel, std::size_t n, const Farbwert* farben, const float* deckung, float c,
    const std::uint8_t* maske) noexcept
{
    for (std::size_t i = 0; i < n; ++i) {
        float w = deckung ? deckung[i] : c;
        if (maske)
            w = static_cast<float>(maske[i]) * kEinDurch255 * w;
        if (!(w < kSchwelle))
            ziel[i] = Ueber(ziel[i], farben[i], w);
    }
}

void Fuelle(std::uint32_t* ziel, std::size_t n, std::uint32_t wort) noexcept
{
    for (std::size_t i = 0; i < n; ++i)
        ziel[i] = wort;
}

void Kopiere(std::uint32_t* ziel, const std::uint32_t* quelle, std::size_t n) noexcept
{
    for (std::size_t i = 0; i < n; ++i)
        KopiereWort(quelle[i], ziel[i]);
}

void Ebene(std::uint32_t* ziel, const std::uint32_t* quelle, std::size_t n, float f) noexcept
{
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t s = quelle[i];
        // Blending a zero word would give the same pixel back, so this only saves work.
        if (s == 0)
            continue;
        // Colour and alpha scale together, which keeps them premultiplied: alpha 128 at half
        // opacity becomes about 0.25.
        const Farbwert farbe { static_cast<float>(s >> 16 & 255) * f, static_cast<float>(s >> 8 & 255) * f,
            static_cast<float>(s & 255) * f, static_cast<float>(s >> 24) * f };
        ziel[i] = Ueber(ziel[i], farbe, 1);
    }
}

void Eintraege(std::uint32_t* k, std::size_t n, const Zeilenverlauf& v, double px) noexcept
{
    for (std::size_t i = 0; i < n; ++i, px += 1)
        k[i] = Eintrag(v, px);
}

void Bytefeld(std::uint32_t* ziel, std::ptrdiff_t zielSchritt, std::size_t breite, std::size_t hoehe,
    const Farbwert& farbe, const std::uint8_t* bytes, std::ptrdiff_t bytesSchritt, const std::uint8_t* maske,
    std::ptrdiff_t maskenSchritt) noexcept
{
    JeZeile([&](std::uint32_t* z, std::size_t n, const std::uint8_t* b,
                const std::uint8_t* m) { Bytes(z, n, farbe, b, m); },
        ziel, zielSchritt, breite, hoehe, bytes, bytesSchritt, maske, maskenSchritt);
}

// The entries follow the field order of Funktionen; a new field needs its function at the same
// place in each table.
constexpr Funktionen kReferenz { "Referenz", Fest, Werte, Bytes, Farben, Fuelle, Kopiere, Ebene, Eintraege, Bytefeld };

}

const Funktionen& Referenz() noexcept
{
    return kReferenz;
}

const Funktionen& Gewaehlt() noexcept
{
    // Avx2 gives null on builds other than x86-64.
    return Graphics::Einmal(kReferenz, Sse2, Avx2).Gewaehlt();
}

std::span<const Funktionen* const> Lauffaehig() noexcept
{
    return Graphics::Einmal(kReferenz, Sse2, Avx2).Lauffaehig();
}

}
