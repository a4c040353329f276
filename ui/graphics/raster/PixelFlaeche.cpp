/*
 * Creates pixel surfaces either on zeroed memory of their own or over host memory kept alive by a
 * shared owner, and converts colours to surface words.
 */
#include "ui/graphics/raster/PixelFlaeche.h"

#include "base/Exception.h"

#include <new>
#include <string>
#include <utility>

namespace Zerant::UI::Raster {

namespace {

void PruefeGroesse(std::int32_t breite, std::int32_t hoehe)
{
    // The sign test comes first: widened to unsigned 64 bits, -1 × -1 would wrap to 1 and pass the
    // limit.
    if (breite < 0 || hoehe < 0
        || static_cast<std::uint64_t>(breite) * static_cast<std::uint64_t>(hoehe) > PixelFlaeche::kMaxPixel) {
        throw ArgumentOutOfRangeException(
            "breite", "Unzulässige Flächengrösse " + std::to_string(breite) + " × " + std::to_string(hoehe) + ".");
    }
}

}

PixelFlaeche::PixelFlaeche(std::int32_t breite, std::int32_t hoehe)
    : m_breite(breite)
    , m_hoehe(hoehe)
{
    PruefeGroesse(breite, hoehe);
    // An empty surface allocates nothing and keeps m_daten null, so Pixel() is an empty span.
    if (Anzahl() > 0) {
        m_pixel.reset(static_cast<std::uint32_t*>(std::calloc(Anzahl(), sizeof(std::uint32_t))));
        if (!m_pixel)
            throw std::bad_alloc();
        m_daten = m_pixel.get();
    }
}

PixelFlaeche::PixelFlaeche(std::int32_t breite, std::int32_t hoehe, std::uint32_t* pixel, std::shared_ptr<void> besitzer)
    : m_breite(breite)
    , m_hoehe(hoehe)
    , m_besitzer(std::move(besitzer))
    , m_daten(pixel)
{
    PruefeGroesse(breite, hoehe);
    if (!pixel && Anzahl() > 0)
        throw ArgumentNullException("pixel");
}

std::uint32_t PixelFlaeche::Vormultipliziert(Graphics::Color color) noexcept
{
    const std::uint32_t a = color.A;
    // Adding 127 rounds to nearest: c = 3, a = 128 gives 511 / 255 = 2, where plain division gives
    // 1.
    auto kanal = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | kanal(color.R) << 16 | kanal(color.G) << 8 | kanal(color.B);
}

}
