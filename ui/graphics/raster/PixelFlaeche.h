#pragma once
// The memory the software rasterizer draws into: rows of 32-bit words
// A<<24 | R<<16 | G<<8 | B with premultiplied colour, top row first, the row
// stride exactly Breite words. A new surface is all zero (transparent).

#include "ui/graphics/Color.h"
#include "ui/graphics/raster/PixelRechteck.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

namespace Zerant::UI::Raster {

class PixelFlaeche {
public:
    // At most 15360 x 8640 pixels (about 506 MiB of words).
    static constexpr std::uint64_t kMaxPixel = 132'710'400;

    // ArgumentOutOfRangeException ("breite") for a negative size or too many
    // pixels; a size of 0 is valid.
    PixelFlaeche(std::int32_t breite, std::int32_t hoehe);
    // Over memory a host provides (shared with a display server): at least
    // breite x hoehe zeroed words, valid while besitzer lives.
    PixelFlaeche(std::int32_t breite, std::int32_t hoehe, std::uint32_t* pixel, std::shared_ptr<void> besitzer);
    PixelFlaeche(const PixelFlaeche&) = delete;
    PixelFlaeche& operator=(const PixelFlaeche&) = delete;

    std::int32_t Breite() const noexcept { return m_breite; }
    std::int32_t Hoehe() const noexcept { return m_hoehe; }
    std::span<std::uint32_t> Pixel() noexcept { return { m_daten, Anzahl() }; }
    std::span<const std::uint32_t> Pixel() const noexcept { return { m_daten, Anzahl() }; }
    PixelRechteck Gesamt() const noexcept { return { 0, 0, m_breite, m_hoehe }; }

    // A straight-alpha colour as a surface word, each channel rounded.
    static std::uint32_t Vormultipliziert(Graphics::Color color) noexcept;

private:
    std::size_t Anzahl() const noexcept
    {
        return static_cast<std::size_t>(m_breite) * static_cast<std::size_t>(m_hoehe);
    }

    struct Freigabe {
        void operator()(std::uint32_t* p) const noexcept { std::free(p); }
    };

    std::int32_t m_breite;
    std::int32_t m_hoehe;
    // calloc: large surfaces come zeroed from the system without being touched.
    std::unique_ptr<std::uint32_t[], Freigabe> m_pixel;
    std::shared_ptr<void> m_besitzer;
    std::uint32_t* m_daten = nullptr;
};

}
