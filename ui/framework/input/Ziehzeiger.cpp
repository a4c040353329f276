/*
 * Paints a drag cursor by hand into a 32 × 32 pixel buffer and wraps it as a Cursor whose hotspot
 * is the arrow's tip at (0, 0). The arrow and the box below it are common to all styles; the style
 * changes only the box's frame and the sign inside.
 */
#include "ui/framework/input/Ziehzeiger.h"

#include "base/Exception.h"
#include "ui/graphics/BitmapSource.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace Zerant::UI {

namespace {

constexpr int kSeite = 32;
constexpr std::uint32_t kSchwarz = 0xFF000000;
constexpr std::uint32_t kWeiss = 0xFFFFFFFF;

// A space, or a column past the end of a row, leaves the pixel at 0. Rows 0 to 18 and columns 0 to
// 11 are used, so the box never covers the arrow.
constexpr std::array<std::string_view, 19> kPfeil = { "#", "##", "#.#", "#..#", "#...#", "#....#", "#.....#",
    "#......#", "#.......#", "#........#", "#.........#", "#......#####", "#...#..#", "#..##..#", "#.#  #..#",
    "##   #..#", "#     #..#", "      #..#", "       ##" };

}

std::shared_ptr<const Cursor> Ziehzeiger::Erzeuge(int stil)
{
    if (stil < 0 || stil > 2)
        throw ArgumentOutOfRangeException("stil");
    std::array<std::uint32_t, kSeite * kSeite> pixel {};
    // Has no bounds check: x and y must stay within 0 to 31.
    auto setze = [&](int x, int y, std::uint32_t farbe) { pixel[static_cast<std::size_t>(y * kSeite + x)] = farbe; };

    for (int y = 0; y < static_cast<int>(kPfeil.size()); ++y) {
        const std::string_view zeile = kPfeil[static_cast<std::size_t>(y)];
        for (int x = 0; x < static_cast<int>(zeile.size()); ++x) {
            const char c = zeile[static_cast<std::size_t>(x)];
            if (c == '#' || c == '.')
                setze(x, y, c == '#' ? kSchwarz : kWeiss);
        }
    }
    for (int y = 19; y <= 31; ++y) {
        for (int x = 12; x <= 24; ++x) {
            const bool rand = y == 19 || y == 31 || x == 12 || x == 24;
            // Style 0 leaves every third frame pixel white: in row 19 these are x = 14, 17, 20 and
            // 23.
            const bool luecke = stil == 0 && (y + x) % 3 == 0;
            setze(x, y, rand && !luecke ? kSchwarz : kWeiss);
        }
    }
    // Both strokes cross at (18, 25), the centre of the box.
    if (stil == 1) {
        for (int i = 0; i <= 6; ++i) {
            setze(15 + i, 25, kSchwarz);
            setze(18, 22 + i, kSchwarz);
        }
    } else if (stil == 2) {
        for (int i = 0; i <= 6; ++i)
            setze(15 + i, 28 - i, kSchwarz);
        // Two short strokes meet at (21, 22), where the diagonal ends, and form the arrowhead.
        for (int i = 0; i <= 3; ++i) {
            setze(18 + i, 22, kSchwarz);
            setze(21, 22 + i, kSchwarz);
        }
    }
    return Cursor::AusBild(Graphics::BitmapSource::Create(kSeite, kSeite, pixel, 96, 96), 0, 0);
}

}
