/*
 * Checks how an image is sized, placed, drawn and hit-tested under the stretch rules. The scale
 * factors are tested first as plain numbers, since layout and drawing both follow from them. The
 * other tests put an Image in a test window, let it lay out and draw, and then read back the
 * target rectangle, the hit tests and the pixels. Expected results come from hand-worked tables,
 * from the same picture drawn by cairo, and for a folder of PNG files from rules that hold for any
 * picture size.
 */
#include "base/Datei.h"
#include "ui/framework/layout/Image.h"
#include "ui/framework/layout/tests/WieCairo.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/graphics/imaging/Bilddatei.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <vector>

namespace Zerant::UI::Test {
namespace {

using Graphics::Rect;
using Graphics::Size;

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Streckung, factors_by_stretch_and_direction)
{
    // Each row gives the content size (cw, ch), the available size (aw, ah) and the expected
    // factors. For 200 x 100 in 100 x 100 the ratios are 0.5 and 1: Uniform takes the smaller for
    // both axes, UniformToFill the larger, and Fill keeps one per axis. UpOnly raises factors
    // below 1 to 1, so 20 x 10 in 100 x 5 gives 5 and 1 instead of 5 and 0.5. An empty content
    // width gives factor 0 on that axis alone, while a NaN or negative infinite size turns both
    // factors into 1.
    const struct {
        Stretch s;
        StretchDirection r;
        double cw, ch, aw, ah;
        double x, y;
    } faelle[] = {
        {Stretch::Uniform, StretchDirection::Both, 200, 100, 100, 100, 0.5, 0.5},
        {Stretch::UniformToFill, StretchDirection::Both, 200, 100, 100, 100, 1, 1},
        {Stretch::Fill, StretchDirection::Both, 200, 100, 100, 100, 0.5, 1},
        {Stretch::None, StretchDirection::Both, 200, 100, 100, 100, 1, 1},
        {Stretch::Uniform, StretchDirection::UpOnly, 200, 100, 100, 100, 1, 1},
        {Stretch::Uniform, StretchDirection::DownOnly, 20, 10, 100, 100, 1, 1},
        {Stretch::Fill, StretchDirection::UpOnly, 20, 10, 100, 5, 5, 1},
        // Infinite width: the height decides both.
        {Stretch::Uniform, StretchDirection::Both, 20, 10, kInf, 30, 3, 3},
        {Stretch::Uniform, StretchDirection::Both, 20, 10, kInf, kInf, 1, 1},
        {Stretch::Fill, StretchDirection::Both, 0, 10, 100, 30, 0, 3},
        {Stretch::Fill, StretchDirection::Both, NAN, 10, 100, 30, 1, 1},
        {Stretch::Fill, StretchDirection::Both, 20, 10, -kInf, 30, 1, 1},
    };
    for (const auto& f : faelle) {
        // The factors can be compared exactly because the quotients in the table, such as 100 /
        // 200 or 30 / 10, have exact binary values.
        const Streckung::Faktoren r = Streckung::Faktor(f.s, f.r, f.cw, f.ch, f.aw, f.ah);
        EXPECT_EQ(r.X, f.x) << static_cast<int>(f.s) << " " << static_cast<int>(f.r) << " " << f.aw;
        EXPECT_EQ(r.Y, f.y) << static_cast<int>(f.s) << " " << static_cast<int>(f.r) << " " << f.aw;
    }
}

std::shared_ptr<Graphics::BitmapSource> Bitmap(int w, int h, std::uint32_t farbe)
{
    // One colour throughout means that scaling cannot change a pixel's value. At 96 dpi a bitmap
    // pixel is one layout unit, so the natural size of the image is w x h.
    const std::vector<std::uint32_t> pixel(static_cast<std::size_t>(w * h), farbe);
    return Graphics::BitmapSource::Create(w, h, pixel, 96, 96);
}

TEST(Image, uniform_centres_and_up_only_overhangs_clipped)
{
    auto bild = Neu<Image>();
    EXPECT_EQ(bild->StretchDirection(), StretchDirection::Both);
    bild->SetSource(Bitmap(200, 100, 0xff2050c0u));
    TestFenster fenster(bild, 100, 100);
    fenster.Bild();
    // The factor is min(100 / 200, 100 / 100) = 0.5, which gives 100 x 50. The 50 units left over
    // in height are split evenly, so the target starts at y 25.
    EXPECT_EQ(bild->DesiredSize(), (Size{100, 50}));
    EXPECT_EQ(bild->Ziel(), (Rect{0, 25, 100, 50}));
    // A point at y 10 lies in the window but above the target, so the empty strip does not count
    // as part of the image.
    EXPECT_EQ(bild->HitTest(50, 10), nullptr);
    EXPECT_EQ(bild->HitTest(50, 30), bild);
    // Pixels are stored row by row, so this is row 10, column 50, where the white window shows
    // through.
    EXPECT_EQ(fenster.Flaeche().Pixel()[10 * 100 + 50], 0xffffffffu);
    EXPECT_EQ(fenster.Flaeche().Pixel()[50 * 100 + 50], 0xff2050c0u);
    // A box of its own size keeps the overhang inside the element.
    bild->SetWidth(100);
    bild->SetHeight(100);
    // UpOnly raises the factor from 0.5 to 1, so the image keeps its 200 x 100 and is centred at x
    // (100 - 200) / 2 = -50.
    bild->SetStretchDirection(StretchDirection::UpOnly);
    fenster.Bild();
    EXPECT_EQ(bild->Ziel(), (Rect{-50, 0, 200, 100}));
    // Clipped to its box: the window's pixels all show the image.
    EXPECT_EQ(fenster.Flaeche().Pixel()[0], 0xff2050c0u);
    EXPECT_EQ(fenster.Flaeche().Pixel()[99 * 100 + 99], 0xff2050c0u);
    // Without a source there is no target to hit, even in the middle of the box.
    bild->SetSource(nullptr);
    EXPECT_EQ(bild->HitTest(50, 50), nullptr);
}

// Blocks of one colour each, so that any sampling filter agrees inside them.
std::vector<std::uint32_t> Kacheln(int w, int h, int seite)
{
    std::vector<std::uint32_t> pixel;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The block's column and row give k, and each channel is a different remainder of k.
            // The remainders are taken before the offset is added, so a channel reaches at most
            // 239 and cannot spill into the next one. Block (1, 0) has k = 7 and gets red 40 + 59
            // = 99, green 30 + 161 = 191 and blue 20 + 57 = 77.
            const auto k = static_cast<std::uint32_t>((x / seite) * 7 + (y / seite) * 13);
            pixel.push_back(0xff000000u | (40 + k * 37 % 200) << 16 | (30 + k * 53 % 210) << 8 | (20 + k * 71 % 220));
        }
    }
    return pixel;
}

// cairo draws each source scaled into the target rectangle that the
// stretch rules give (sizes worked out by hand for the 100 x 60 box),
// centred and clipped to the box; ours agrees away from edges.
TEST(Image, every_stretch_and_direction_agrees_with_cairo)
{
    constexpr double kSkalierung = 1.5;
    // The first source is smaller than the box on both axes and so can only grow, the second is
    // larger and can only shrink; that way each direction is seen both acting and holding back.
    // For 64 x 32 the ratios are 1.5625 and 1.875, so UniformToFill gives 120 x 60 and Uniform 100
    // x 50.
    const struct Quelle {
        int w, h, seite;
        // Target size per stretch (None, Fill, Uniform, UniformToFill) and
        // direction (UpOnly, DownOnly, Both).
        double ziel[4][3][2];
    } quellen[] = {
        {64, 32, 6,
            {{{64, 32}, {64, 32}, {64, 32}}, {{100, 60}, {64, 32}, {100, 60}}, {{100, 50}, {64, 32}, {100, 50}},
                {{120, 60}, {64, 32}, {120, 60}}}},
        {300, 120, 12,
            {{{300, 120}, {300, 120}, {300, 120}}, {{300, 120}, {100, 60}, {100, 60}},
                {{300, 120}, {100, 40}, {100, 40}}, {{300, 120}, {150, 60}, {150, 60}}}},
    };
    for (const Quelle& q : quellen) {
        std::vector<std::uint32_t> pixel = Kacheln(q.w, q.h, q.seite);
        const auto quelle = Graphics::BitmapSource::Create(q.w, q.h, pixel, 96, 96);
        // cairo does not copy these pixels, so the vector must outlive the surface and must not be
        // resized. A row takes w * 4 bytes without padding. With full alpha, cairo's premultiplied
        // format has the same values as the plain one.
        cairo_surface_t* bild = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixel.data()),
            CAIRO_FORMAT_ARGB32, q.w, q.h, q.w * 4);
        for (int s = 0; s < 4; ++s) {
            for (int r = 0; r < 3; ++r) {
                SCOPED_TRACE(std::to_string(q.w) + " Stretch " + std::to_string(s) + " Richtung " + std::to_string(r));
                auto element = Neu<Image>();
                element->SetSource(quelle);
                // The loop indexes are cast straight to the enums, so the order of the table's
                // rows and columns has to match the order of the enum values.
                element->SetStretch(static_cast<Stretch>(s));
                element->SetStretchDirection(static_cast<StretchDirection>(r));
                element->SetWidth(100);
                element->SetHeight(60);
                // 150 x 90 device pixels at scale 1.5 are exactly the 100 x 60 units of the box.
                TestFenster fenster(element, 150, 90, kSkalierung);
                fenster.Bild();
                const double w = q.ziel[s][r][0], h = q.ziel[s][r][1];
                EXPECT_EQ(element->Ziel(), (Rect{(100 - w) / 2, (60 - h) / 2, w, h}));

                cairo_t* cr = CairoFlaeche(150, 90, kSkalierung);
                // The clip is set before the translation and scaling, so it is measured in box
                // units. After them the coordinates are source pixels, which is why the fill below
                // covers w x h of the source.
                cairo_rectangle(cr, 0, 0, 100, 60);
                cairo_clip(cr);
                cairo_translate(cr, (100 - w) / 2, (60 - h) / 2);
                cairo_scale(cr, w / q.w, h / q.h);
                cairo_set_source_surface(cr, bild, 0, 0);
                cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
                cairo_rectangle(cr, 0, 0, q.w, q.h);
                cairo_fill(cr);
                ErwarteWieCairo(fenster, cr, 1000);
            }
        }
        cairo_surface_destroy(bild);
    }
}

// Every decodable PNG of the fixtures, in every stretch mode: layout stays
// inside the space and a point outside the target rectangle misses.
TEST(Image, fixture_pngs_in_every_stretch_mode)
{
    // Counts the files that were decoded. Without the check at the end, a wrong folder or a
    // decoder that rejects everything would pass with nothing tested.
    int gelesen = 0;
    const std::filesystem::path ordner = std::filesystem::path(ZERANT_FIXTURES_DIR) / "png/png";
    for (const auto& eintrag : std::filesystem::directory_iterator(ordner)) {
        if (eintrag.path().extension() != ".png")
            continue;
        std::shared_ptr<Graphics::BitmapSource> quelle;
        try {
            const std::string daten = LiesDatei(eintrag.path());
            quelle = Graphics::Bilddatei::Dekodiere(
                {reinterpret_cast<const std::uint8_t*>(daten.data()), daten.size()});
        } catch (const Exception&) {
            continue;
        }
        ++gelesen;
        for (std::uint8_t s = 0; s < 4; ++s) {
            SCOPED_TRACE(eintrag.path().filename().string() + " Stretch " + std::to_string(s));
            auto bild = Neu<Image>();
            bild->SetSource(quelle);
            bild->SetStretch(static_cast<Stretch>(s));
            TestFenster fenster(bild, 48, 20);
            fenster.Bild();
            const Rect z = bild->Ziel();
            EXPECT_TRUE(std::isfinite(z.X) && std::isfinite(z.Width));
            EXPECT_LE(bild->DesiredSize().Width, 48);
            // The centre of the target is hit exactly when the target has an area and that centre
            // lies within the element. The upper bounds are exclusive: a point at RenderWidth is
            // already outside.
            EXPECT_EQ(bild->HitTest(z.X + z.Width / 2, z.Y + z.Height / 2) != nullptr,
                z.Width > 0 && z.Height > 0 && z.X + z.Width / 2 >= 0 && z.Y + z.Height / 2 >= 0 &&
                    z.X + z.Width / 2 < bild->RenderWidth() && z.Y + z.Height / 2 < bild->RenderHeight());
            // The probe sits half a unit outside the target and is made only where that much free
            // space exists, so it stays inside the window. The other coordinate, 10 or 24, is the
            // middle of the 48 x 20 window.
            if (z.X > 0.5) {
                EXPECT_EQ(bild->HitTest(z.X - 0.5, 10), nullptr);
            }
            if (z.Y > 0.5) {
                EXPECT_EQ(bild->HitTest(24, z.Y - 0.5), nullptr);
            }
        }
    }
    EXPECT_GT(gelesen, 100);
}

}
}
