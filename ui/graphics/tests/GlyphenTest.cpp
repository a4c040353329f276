// Text through the glyph cache against FreeType's own anti-aliased rendering
// of the same outlines, with a test typeface that reads DejaVu Sans through
// FreeType (outlines in font units, y up, closed figures, nonzero rule).
#include "ui/graphics/DrawingContext.h"
#include "ui/graphics/GlyphRun.h"
#include "ui/graphics/PathBuilder.h"
#include "ui/graphics/Rasterisierer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace Zerant::UI::Raster {
namespace {

using namespace Zerant::UI::Graphics;

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Typeface over a FreeType face that it doesn't own. The face must stay open while outlines or
// units are asked for; destroying this object no longer touches it.
class FreeTypeSchrift final : public IGlyphTypeface {
public:
    explicit FreeTypeSchrift(FT_Face face)
        : m_face(face)
    {
    }

    std::int32_t EinheitenJeEm() const noexcept override { return m_face->units_per_EM; }

    // Outlines are kept per glyph after the first load, and failed loads are not stored, so they
    // are tried again. A load overwrites the face's single glyph slot, and what a caller had there
    // is lost.
    bool TryGetGlyphOutline(std::int32_t glyphe, std::shared_ptr<const PathGeometry>& outline) const override
    {
        outline = nullptr;
        if (auto it = m_umrisse.find(glyphe); it != m_umrisse.end()) {
            outline = it->second;
            return outline != nullptr;
        }
        if (FT_Load_Glyph(m_face, static_cast<FT_UInt>(glyphe), FT_LOAD_NO_SCALE) != 0
            || m_face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return false;
        Sammler s;
        FT_Outline_Funcs f {};
        // FreeType reports no end of a contour, so a new start closes the figure before it and the
        // last one is closed after the decomposition. The lambdas capture nothing, as they must
        // convert to C function pointers; the state travels through u. Returning 0 lets FreeType
        // go on.
        f.move_to = [](const FT_Vector* p, void* u) {
            auto& s = *static_cast<Sammler*>(u);
            if (s.offen)
                s.b.Close();
            s.b.MoveTo(p->x, p->y);
            s.offen = true;
            return 0;
        };
        f.line_to = [](const FT_Vector* p, void* u) {
            static_cast<Sammler*>(u)->b.LineTo(p->x, p->y);
            return 0;
        };
        f.conic_to = [](const FT_Vector* c, const FT_Vector* p, void* u) {
            static_cast<Sammler*>(u)->b.QuadraticTo(c->x, c->y, p->x, p->y);
            return 0;
        };
        f.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* p, void* u) {
            static_cast<Sammler*>(u)->b.CubicTo(c1->x, c1->y, c2->x, c2->y, p->x, p->y);
            return 0;
        };
        FT_Outline_Decompose(&m_face->glyph->outline, &f, &s);
        if (s.offen)
            s.b.Close();
        // A blank such as the space has no contours and gets an empty path, which still counts as
        // found.
        outline = s.b.Build(FillRule::Nonzero);
        m_umrisse[glyphe] = outline;
        return true;
    }

private:
    struct Sammler {
        PathBuilder b;
        bool offen = false;
    };
    FT_Face m_face;
    mutable std::map<std::int32_t, std::shared_ptr<const PathGeometry>> m_umrisse;
};

// Draws one line of text through our rasterizer and once more with FreeType, then compares
// coverage pixel by pixel. Both sides use the same whole-pixel positions, so differences come from
// the rasterizing alone.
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
        // Only the stored position is rounded down, x keeps its fraction and rounding errors don't
        // add up. With advances of 7.8 the glyphs stand at 0, 7 and 15, not at 0, 7 and 14.
        positionen.push_back({ std::floor(x), 0 });
        FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE);
        x += face->glyph->advance.x * static_cast<double>(kEm) / face->units_per_EM;
    }
    const auto run = std::make_shared<GlyphRun>(schrift, glyphen, positionen, kEm, kGrundX, kGrundY);
    DrawingContext dc;
    dc.DrawGlyphRun(std::make_shared<SolidColorBrush>(Color { 255, 0, 0, 0 }), run);
    PixelFlaeche unsere(kW, kH);
    Rasterisierer r;
    // The list returned by Close is a temporary that lives until the end of this statement, long
    // enough for the call.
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
        // bitmap_top counts upwards from the baseline while rows run downwards. With the baseline
        // at 28 and a top of 12 the first row is 16.
        const int oy = kGrundY - face->glyph->bitmap_top;
        for (unsigned row = 0; row < b.rows; ++row)
            for (unsigned col = 0; col < b.width; ++col) {
                const int px = ox + static_cast<int>(col), py = oy + static_cast<int>(row);
                // Pixels outside the surface are skipped, and where neighboring glyphs overlap the
                // coverages add up to at most 255.
                if (px >= 0 && px < kW && py >= 0 && py < kH)
                    referenz[static_cast<std::size_t>(py * kW + px)] = std::min(255,
                        referenz[static_cast<std::size_t>(py * kW + px)] + b.buffer[row * static_cast<unsigned>(b.pitch) + col]);
            }
    }
    int schlimmste = 0, tinte = 0, ueber3 = 0;
    for (int i = 0; i < kW * kH; ++i) {
        // The text is opaque black, so the alpha byte is the coverage and compares directly with
        // FreeType's gray value.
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
    // Without a minimum of dark pixels two empty pictures would pass as equal.
    EXPECT_GT(tinte, 300);
    FT_Done_Face(face);
    FT_Done_FreeType(bibliothek);
}

}
}
