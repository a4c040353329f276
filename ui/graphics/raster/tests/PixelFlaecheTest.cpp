/*
 * Pins down the size limits and row order of a surface, the rounding of premultiplied colours, and
 * the half-open edges of pixel rectangles.
 */
#include "ui/graphics/raster/PixelFlaeche.h"

#include "base/Exception.h"

#include <gtest/gtest.h>

namespace Zerant::UI::Raster {
namespace {

TEST(PixelFlaeche, size_limits)
{
    // The largest size accepted here: 15360 * 8640 = 132,710,400 words, about 531 MB. One more
    // column is refused below.
    const PixelFlaeche gross(15360, 8640);
    EXPECT_EQ(gross.Pixel().size(), 132'710'400u);
    EXPECT_EQ(gross.Pixel()[132'710'399], 0u);

    const PixelFlaeche leer(0, 0);
    EXPECT_TRUE(leer.Pixel().empty());
    EXPECT_EQ(leer.Gesamt(), (PixelRechteck { 0, 0, 0, 0 }));
    EXPECT_TRUE(leer.Gesamt().IstLeer());
    EXPECT_TRUE(PixelFlaeche(0, 100000).Pixel().empty());

    struct Fall {
        int breite, hoehe;
        const char* text;
    };
    // The last two would slip through a product taken in 32 bits: 65536 * 65536 wraps to 0 and
    // 2147483647 squared to 1.
    const Fall faelle[] = {
        { 15361, 8640, "Unzulässige Flächengrösse 15361 × 8640." },
        { -1, 5, "Unzulässige Flächengrösse -1 × 5." },
        { 65536, 65536, "Unzulässige Flächengrösse 65536 × 65536." },
        { 2147483647, 2147483647, "Unzulässige Flächengrösse 2147483647 × 2147483647." },
    };
    for (const Fall& f : faelle) {
        try {
            PixelFlaeche(f.breite, f.hoehe);
            ADD_FAILURE() << f.text;
        } catch (const ArgumentOutOfRangeException& e) {
            EXPECT_STREQ(e.what(), f.text);
            EXPECT_EQ(e.ParamName(), "breite");
        }
    }
}

TEST(PixelFlaeche, premultiplies_with_rounding)
{
    // Alpha comes first. Rounding is to nearest: 1 * 128 / 255 = 0.502 becomes 1, while 127 * 1 /
    // 255 = 0.498 in the next line becomes 0.
    EXPECT_EQ(PixelFlaeche::Vormultipliziert({ 128, 255, 0, 1 }), 0x80800001u);
    EXPECT_EQ(PixelFlaeche::Vormultipliziert({ 1, 255, 128, 127 }), 0x01010100u);
    EXPECT_EQ(PixelFlaeche::Vormultipliziert({ 0, 255, 255, 255 }), 0u);
    EXPECT_EQ(PixelFlaeche::Vormultipliziert({ 255, 12, 34, 56 }), 0xff0c2238u);

    PixelFlaeche f(3, 2);
    f.Pixel()[1 * 3 + 2] = 7;
    EXPECT_EQ(f.Pixel().back(), 7u);
}

TEST(PixelRechteck, intersection_and_text_form)
{
    const PixelRechteck a { 0, 0, 10, 10 };
    // The right edge is exclusive, so rectangles that only touch at x = 10 share nothing, and the
    // result is the all-zero rectangle.
    EXPECT_EQ(a.Schnitt({ 10, 0, 5, 5 }), (PixelRechteck {}));
    EXPECT_EQ(a.Schnitt({ 5, -5, 10, 10 }), (PixelRechteck { 5, 0, 5, 5 }));
    EXPECT_EQ((PixelRechteck { 5, -5, 10, 10 }).Schnitt(a), (PixelRechteck { 5, 0, 5, 5 }));
    EXPECT_EQ(a.Schnitt({ 20, 20, 1, 1 }), (PixelRechteck {}));
    EXPECT_TRUE((PixelRechteck { 0, 0, -1, 5 }).IstLeer());
    EXPECT_EQ((PixelRechteck { 1, 2, 3, 4 }).ToString(),
        "PixelRechteck { X = 1, Y = 2, Breite = 3, Hoehe = 4, Rechts = 4, Unten = 6, IstLeer = False }");
}

}
}
