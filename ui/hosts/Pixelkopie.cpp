/*
 * Moves 32-bit pixels from a rendered surface into a host's buffer, row by row and at the same
 * coordinates in both. Kopiere first clips the rectangle to both sides, and its row offsets rely
 * on that. Each row is then copied plainly or handed to Tausche.
 */
#include "ui/hosts/Pixelkopie.h"

#include "base/Exception.h"
#include "ui/graphics/raster/PixelFlaeche.h"

#include <algorithm>
#include <cstring>

namespace Zerant::UI {

std::int64_t Pixelkopie::Kopiere(const Raster::PixelFlaeche* quelle, Raster::PixelRechteck rechteck,
    std::span<std::uint32_t> ziel, std::int32_t zielbreite, std::int32_t zielhoehe, bool tauschen)
{
    if (!quelle)
        throw ArgumentNullException("quelle");
    if (zielbreite <= 0 || zielhoehe <= 0)
        return 0;
    // Counts only whole rows that the span really holds: 1000 elements at width 300 give 3 rows,
    // even if zielhoehe says 4.
    const auto zeilen = static_cast<std::int32_t>(
        std::min<std::size_t>(ziel.size() / static_cast<std::size_t>(zielbreite), static_cast<std::size_t>(zielhoehe)));
    const Raster::PixelRechteck r
        = rechteck.Schnitt(quelle->Gesamt()).Schnitt(Raster::PixelRechteck{ 0, 0, zielbreite, zeilen });
    if (r.IstLeer())
        return 0;
    const auto pixel = quelle->Pixel();
    const auto breite = static_cast<std::size_t>(r.Breite);
    for (std::int32_t y = r.Y; y < r.Unten(); ++y) {
        const auto von = pixel.subspan(
            static_cast<std::size_t>(y) * static_cast<std::size_t>(quelle->Breite()) + static_cast<std::size_t>(r.X), breite);
        const auto nach = ziel.subspan(
            static_cast<std::size_t>(y) * static_cast<std::size_t>(zielbreite) + static_cast<std::size_t>(r.X), breite);
        if (tauschen)
            Tausche(von, nach);
        else
            std::memcpy(nach.data(), von.data(), breite * sizeof(std::uint32_t));
    }
    // Widened before the multiplication, so the product is not formed in 32 bits.
    return static_cast<std::int64_t>(r.Breite) * r.Hoehe;
}

Raster::PixelRechteck Pixelkopie::Huelle(const Raster::PixelRechteck& a, const Raster::PixelRechteck& b) noexcept
{
    if (a.IstLeer())
        return b;
    if (b.IstLeer())
        return a;
    // Columns 10 to 15 and 20 to 30 give X 10 and width 20; the gap between them is included.
    const std::int32_t l = std::min(a.X, b.X), o = std::min(a.Y, b.Y);
    const std::int32_t r = std::max(a.Rechts(), b.Rechts()), u = std::max(a.Unten(), b.Unten());
    return { l, o, r - l, u - o };
}

void Pixelkopie::Tausche(std::span<const std::uint32_t> quelle, std::span<std::uint32_t> ziel) noexcept
{
    const std::size_t n = std::min(quelle.size(), ziel.size());
    const std::uint32_t* q = quelle.data();
    std::uint32_t* z = ziel.data();
    const auto eins = [](std::uint32_t v) noexcept {
        // Bits 8 to 15 and 24 to 31 stay, the other two bytes change places: 0x11223344 becomes
        // 0x11443322.
        return (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
    };
    std::size_t i = 0;
    // Four at a time: the compiler turns this into vector shuffles.
    for (; i + 4 <= n; i += 4) {
        z[i] = eins(q[i]);
        z[i + 1] = eins(q[i + 1]);
        z[i + 2] = eins(q[i + 2]);
        z[i + 3] = eins(q[i + 3]);
    }
    // The up to three pixels left over.
    for (; i < n; ++i)
        z[i] = eins(q[i]);
}

}
