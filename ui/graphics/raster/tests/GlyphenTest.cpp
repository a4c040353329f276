// Text through the glyph cache against FreeType's own anti-aliased rendering
// of the same outlines.
#include "ui/graphics/DrawingContext.h"
#include "ui/graphics/GlyphRun.h"
#include "ui/graphics/raster/Rasterisierer.h"
#include "ui/graphics/raster/tests/FreeTypeSchrift.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace Zerant::UI::Raster {
namespace {

using namespace Zerant::UI::Graphics;

TEST(Glyphen, cached_text_matches_freetype)
{
    if (!std::filesystem::exists(kDejaVu))
        GTEST_SKIP() << "fonts-dejavu-core fehlt";
    FT_Library bibliothek;
    ASSERT_EQ(FT_Init_FreeType(&bibliothek), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(bibliothek, kDejaVu, 0, &face), 0);
    const auto schrift = std::make_shared<FreeTypeSchrift>(face);

    constexpr int kEm = 16, kW = 200, kH = 40, kGrundX = 6, kGrundY = 28;
    const std::u32string text = U"Hamburg Quäxt, Wolke 9 @&";
    std::vector<std::int32_t> glyphen;
    std::vector<Point> positionen;
    double x = 0;
    for (char32_t c : text) {
        const FT_UInt g = FT_Get_Char_Index(face, c);
        glyphen.push_back(static_cast<std::int32_t>(g));
        positionen.push_back({ std::floor(x), 0 });
        FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE);
        x += face->glyph->advance.x * static_cast<double>(kEm) / face->units_per_EM;
    }
    const auto run = std::make_shared<GlyphRun>(schrift, glyphen, positionen, kEm, kGrundX, kGrundY);
    DrawingContext dc;
    dc.DrawGlyphRun(std::make_shared<SolidColorBrush>(Color { 255, 0, 0, 0 }), run);
    PixelFlaeche unsere(kW, kH);
    Rasterisierer r;
    r.Zeichne(dc.Close().get(), &unsere, unsere.Gesamt(), 1);
    EXPECT_EQ(r.Cache()->Anzahl(), 21u); // one mask per distinct glyph, the blank included

    // FreeType draws the same outlines, scaled to 16 pixels and not hinted.
    std::vector<int> referenz(static_cast<std::size_t>(kW * kH));
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, kEm, kEm), 0);
    for (std::size_t i = 0; i < glyphen.size(); ++i) {
        ASSERT_EQ(FT_Load_Glyph(face, static_cast<FT_UInt>(glyphen[i]), FT_LOAD_NO_HINTING), 0);
        ASSERT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), 0);
        const FT_Bitmap& b = face->glyph->bitmap;
        const int ox = kGrundX + static_cast<int>(positionen[i].X) + face->glyph->bitmap_left;
        const int oy = kGrundY - face->glyph->bitmap_top;
        for (unsigned row = 0; row < b.rows; ++row)
            for (unsigned col = 0; col < b.width; ++col) {
                const int px = ox + static_cast<int>(col), py = oy + static_cast<int>(row);
                if (px >= 0 && px < kW && py >= 0 && py < kH)
                    referenz[static_cast<std::size_t>(py * kW + px)] = std::min(255,
                        referenz[static_cast<std::size_t>(py * kW + px)] + b.buffer[row * static_cast<unsigned>(b.pitch) + col]);
            }
    }
    int schlimmste = 0, tinte = 0, ueber3 = 0;
    for (int i = 0; i < kW * kH; ++i) {
        const int u = static_cast<int>(unsere.Pixel()[static_cast<std::size_t>(i)] >> 24);
        const int d = std::abs(u - referenz[static_cast<std::size_t>(i)]);
        schlimmste = std::max(schlimmste, d);
        ueber3 += d > 3;
        tinte += u > 128;
    }
    // FreeType splits conics more coarsely than the 0.1 pixel used here (a
    // finer flattening on our side moves the two further apart), so curved
    // edge pixels differ by up to about 20; everything else within 3.
    EXPECT_LE(schlimmste, 20);
    EXPECT_LE(ueber3, tinte / 4);
    EXPECT_GT(tinte, 300);
    FT_Done_Face(face);
    FT_Done_FreeType(bibliothek);
}

}
}
