#include "base/Datei.h"
#include "ui/framework/layout/Image.h"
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
        const Streckung::Faktoren r = Streckung::Faktor(f.s, f.r, f.cw, f.ch, f.aw, f.ah);
        EXPECT_EQ(r.X, f.x) << static_cast<int>(f.s) << " " << static_cast<int>(f.r) << " " << f.aw;
        EXPECT_EQ(r.Y, f.y) << static_cast<int>(f.s) << " " << static_cast<int>(f.r) << " " << f.aw;
    }
}

std::shared_ptr<Graphics::BitmapSource> Bitmap(int w, int h, std::uint32_t farbe)
{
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
    EXPECT_EQ(bild->DesiredSize(), (Size{100, 50}));
    EXPECT_EQ(bild->Ziel(), (Rect{0, 25, 100, 50}));
    EXPECT_EQ(bild->HitTest(50, 10), nullptr);
    EXPECT_EQ(bild->HitTest(50, 30), bild);
    EXPECT_EQ(fenster.Flaeche().Pixel()[10 * 100 + 50], 0xffffffffu);
    EXPECT_EQ(fenster.Flaeche().Pixel()[50 * 100 + 50], 0xff2050c0u);
    // A box of its own size keeps the overhang inside the element.
    bild->SetWidth(100);
    bild->SetHeight(100);
    bild->SetStretchDirection(StretchDirection::UpOnly);
    fenster.Bild();
    EXPECT_EQ(bild->Ziel(), (Rect{-50, 0, 200, 100}));
    // Clipped to its box: the window's pixels all show the image.
    EXPECT_EQ(fenster.Flaeche().Pixel()[0], 0xff2050c0u);
    EXPECT_EQ(fenster.Flaeche().Pixel()[99 * 100 + 99], 0xff2050c0u);
    bild->SetSource(nullptr);
    EXPECT_EQ(bild->HitTest(50, 50), nullptr);
}

// Every decodable PNG of the fixtures, in every stretch mode: layout stays
// inside the space and a point outside the target rectangle misses.
TEST(Image, fixture_pngs_in_every_stretch_mode)
{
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
            EXPECT_EQ(bild->HitTest(z.X + z.Width / 2, z.Y + z.Height / 2) != nullptr,
                z.Width > 0 && z.Height > 0 && z.X + z.Width / 2 >= 0 && z.Y + z.Height / 2 >= 0 &&
                    z.X + z.Width / 2 < bild->RenderWidth() && z.Y + z.Height / 2 < bild->RenderHeight());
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
