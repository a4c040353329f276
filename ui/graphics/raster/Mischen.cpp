#include "ui/graphics/raster/Mischen.h"

#include "ui/graphics/raster/Mischen_p.h"

#include "base/Prozessor.h"

#include <array>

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

void Eintraege(std::uint32_t* k, std::size_t n, const Zeilenverlauf& v, double px) noexcept
{
    for (std::size_t i = 0; i < n; ++i, px += 1)
        k[i] = Eintrag(v, px);
}

constexpr Funktionen kReferenz { "Referenz", Fest, Werte, Bytes, Farben, Fuelle, Kopiere, Eintraege };

struct Auswahl {
    std::array<const Funktionen*, 3> Alle {};
    std::size_t Anzahl = 0;

    Auswahl() noexcept
    {
        Alle[Anzahl++] = &kReferenz;
        if (Sse2() && HatSse2())
            Alle[Anzahl++] = Sse2();
        if (Avx2() && HatAvx2())
            Alle[Anzahl++] = Avx2();
    }
};

const Auswahl& Waehle() noexcept
{
    static const Auswahl auswahl;
    return auswahl;
}

}

const Funktionen& Referenz() noexcept
{
    return kReferenz;
}

const Funktionen& Gewaehlt() noexcept
{
    static const Funktionen& gewaehlt = *Waehle().Alle[Waehle().Anzahl - 1];
    return gewaehlt;
}

std::span<const Funktionen* const> Lauffaehig() noexcept
{
    const Auswahl& a = Waehle();
    return { a.Alle.data(), a.Anzahl };
}

}
