/*
 * Checks the three drag cursors pixel by pixel against drawings kept as text in this file.
 * Erwartet turns a style and a coordinate into the expected 32-bit colour, and the test walks the
 * whole 32 by 32 bitmap of each cursor against it. The test also covers the hotspot, the
 * horizontal DPI, the reuse of the cursor object and the exception for a style number out of
 * range.
 */
#include "ui/framework/input/Cursor.h"
#include "ui/framework/input/Ziehzeiger.h"

#include "base/Exception.h"
#include "ui/graphics/BitmapSource.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace Zerant::UI {
namespace {

// The arrow as the drawing gives it, then the box of each style drawn out
// in full: "#" black, "." white, anything else transparent.
const std::array<std::string, 19> kPfeil = { "#", "##", "#.#", "#..#", "#...#", "#....#", "#.....#", "#......#",
    "#.......#", "#........#", "#.........#", "#......#####", "#...#..#", "#..##..#", "#.#  #..#", "##   #..#",
    "#     #..#", "      #..#", "       ##" };

// The first index is the style, so the three boxes must stay in the order of the cursors listed in
// the test: move, copy, link.
const std::array<std::array<std::string, 13>, 3> kKaesten = { {
    {
        "##.##.##.##.#",
        "#...........#",
        ".............",
        "#...........#",
        "#...........#",
        ".............",
        "#...........#",
        "#...........#",
        ".............",
        "#...........#",
        "#...........#",
        ".............",
        "##.##.##.##.#",
    },
    {
        "#############",
        "#...........#",
        "#...........#",
        "#.....#.....#",
        "#.....#.....#",
        "#.....#.....#",
        "#..#######..#",
        "#.....#.....#",
        "#.....#.....#",
        "#.....#.....#",
        "#...........#",
        "#...........#",
        "#############",
    },
    {
        "#############",
        "#...........#",
        "#...........#",
        "#.....####..#",
        "#.......##..#",
        "#......#.#..#",
        "#.....#..#..#",
        "#....#......#",
        "#...#.......#",
        "#..#........#",
        "#...........#",
        "#...........#",
        "#############",
    },
} };

// The arrow owns rows 0 to 18; the box owns rows 19 to 31 in columns 12 to 24. For style 1 at (18,
// 25) the box is read at row 6, column 6, which is "#", so black is expected.
std::uint32_t Erwartet(int stil, int x, int y)
{
    char c = ' ';
    // Arrow rows differ in length. A column past the end of its row leaves c as a space, which
    // means transparent.
    if (y < 19 && x < static_cast<int>(kPfeil[static_cast<std::size_t>(y)].size()))
        c = kPfeil[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
    else if (y >= 19 && x >= 12 && x <= 24)
        c = kKaesten[static_cast<std::size_t>(stil)][static_cast<std::size_t>(y - 19)][static_cast<std::size_t>(x - 12)];
    return c == '#' ? 0xFF000000u : c == '.' ? 0xFFFFFFFFu : 0u;
}

TEST(Ziehzeiger, GleichDerZeichnung)
{
    const std::shared_ptr<const Cursor> zeiger[] = { Cursors::ZiehenVerschieben(), Cursors::ZiehenKopieren(),
        Cursors::ZiehenVerknuepfen() };
    for (int stil = 0; stil < 3; ++stil) {
        const auto& bild = zeiger[stil]->Bild();
        // The ASSERT forms end the test at once, so the pixel loop never reads a missing bitmap or
        // one of another size.
        ASSERT_TRUE(bild);
        ASSERT_EQ(bild->PixelWidth(), 32);
        ASSERT_EQ(bild->PixelHeight(), 32);
        EXPECT_EQ(bild->DpiX(), 96);
        EXPECT_EQ(zeiger[stil]->HotspotX(), 0);
        EXPECT_EQ(zeiger[stil]->HotspotY(), 0);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                ASSERT_EQ(bild->Pixels()[static_cast<std::size_t>(y * 32 + x)], Erwartet(stil, x, y))
                    << "Stil " << stil << " bei (" << x << ", " << y << ")";
            }
        }
    }
    // This compares shared pointers, so it passes only if both calls return the same object, not
    // just equal pictures.
    EXPECT_EQ(Cursors::ZiehenKopieren(), Cursors::ZiehenKopieren());
    EXPECT_THROW(Ziehzeiger::Erzeuge(3), ArgumentOutOfRangeException);
}

}
}
