#include "ui/framework/testing/TestFenster.h"
#include "ui/framework/tree/tests/TestElemente.h"

#include <gtest/gtest.h>

namespace Zerant::UI::Test {
namespace {

TEST(TestFenster, frames_paint_only_where_dirty_and_count_requests)
{
    auto wurzel = NeuerKasten(40, 30, {255, 0, 0, 255});
    auto kind = NeuerKasten(10, 10, {255, 255, 0, 0});
    wurzel->Fuege(kind);
    TestFenster fenster(wurzel, 60, 45, 1.5);
    Platziere(*kind, 0, 0);
    EXPECT_EQ(fenster.Bild().Breite, 60);
    // Blue box at 40 x 30 units = 60 x 45 pixels; the red child at the origin.
    EXPECT_EQ(fenster.Flaeche().Pixel()[0], 0xffff0000u);
    EXPECT_EQ(fenster.Flaeche().Pixel()[59], 0xff0000ffu);
    EXPECT_EQ(fenster.Bild().Breite, 0);
    const int vorher = fenster.Anforderungen();
    kind->InvalidateVisual();
    EXPECT_EQ(fenster.Anforderungen(), vorher + 1);
    // The child's 15 x 15 pixels and a pixel of margin, cut at the surface.
    const Raster::PixelRechteck neu = fenster.Bild();
    EXPECT_EQ(neu.X, 0);
    EXPECT_EQ(neu.Breite, 16);
    EXPECT_EQ(neu.Hoehe, 16);
}

TEST(TestFenster, frames_and_input_go_through_the_headless_window)
{
    auto wurzel = NeuerKasten(40, 30, {255, 0, 0, 255});
    TestFenster fenster(wurzel, 40, 30);
    HeadlessFenster& h = fenster.Fenster();
    const Raster::PixelRechteck erstes = fenster.Bild();
    EXPECT_EQ(h.GezeigteBereiche(), std::vector<Raster::PixelRechteck>{erstes});
    EXPECT_EQ(h.LetzteFlaeche().get(), &fenster.Flaeche());
    // Nothing dirty: a tick, but nothing presented.
    EXPECT_TRUE(fenster.Bild().IstLeer());
    EXPECT_TRUE(h.GezeigteBereiche().empty());

    fenster.Bewege(5, 5);
    EXPECT_EQ(fenster.Eingabe().BelegteSlots(), 1);
    fenster.Deaktiviere();
    EXPECT_EQ(fenster.Eingabe().BelegteSlots(), 0);
    // Blocked input never reaches the tree.
    h.SetGesperrt(true);
    EXPECT_FALSE(fenster.Bewege(5, 5));
    EXPECT_EQ(fenster.Eingabe().BelegteSlots(), 0);
}

}
}
