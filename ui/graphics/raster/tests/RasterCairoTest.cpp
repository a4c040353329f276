// Our rasterizer against cairo's image backend on the same scenes. Where a
// comparison fails, both images are written as PNG files next to the test
// binary's working directory for a person to look at.
#include "ui/graphics/BitmapSource.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/graphics/PathBuilder.h"
#include "ui/graphics/raster/Rasterisierer.h"
#include "base/testing/Allokationszaehler.h"
#include "ui/graphics/testing/CairoPfad.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numbers>

namespace Zerant::UI::Raster {
namespace {

using namespace Zerant::UI::Graphics;

constexpr int kW = 160, kH = 120;

// Writes both images to zerant-raster in the system's temporary directory and records a test
// failure itself, so it may be called only after a mismatch.
void SchreibePng(const std::string& name, const PixelFlaeche& unsere, cairo_surface_t* cairo)
{
    const std::filesystem::path ordner = std::filesystem::temp_directory_path() / "zerant-raster";
    std::filesystem::create_directories(ordner);
    cairo_surface_t* kopie = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
    const int schritt = cairo_image_surface_get_stride(kopie);
    // Copied row by row because cairo chooses its own stride, which need not be kW * 4. Writing
    // past cairo's back is why the surface is marked dirty afterwards.
    for (int y = 0; y < kH; ++y)
        std::memcpy(cairo_image_surface_get_data(kopie) + y * schritt, unsere.Pixel().data() + y * kW, kW * 4);
    cairo_surface_mark_dirty(kopie);
    cairo_surface_write_to_png(kopie, (ordner / (name + "-unsere.png")).c_str());
    cairo_surface_write_to_png(cairo, (ordner / (name + "-cairo.png")).c_str());
    cairo_surface_destroy(kopie);
    ADD_FAILURE() << "Bilder in " << ordner;
}

// Area of a simple polygon inside the unit pixel at (px, py), by clipping it
// against the pixel's four sides.
double ExakteDeckung(std::vector<Point> poly, double px, double py)
{
    // One pass cuts the polygon at one line. An edge going in adds the crossing and its end, one
    // staying in adds its end, one going out adds the crossing, one staying out adds nothing. The
    // result replaces poly, so the four passes build on each other; an empty polygon skips the
    // loop and with it the modulo by zero.
    auto klippe = [&](auto innen, auto schnitt) {
        std::vector<Point> aus;
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const Point a = poly[i], b = poly[(i + 1) % poly.size()];
            if (innen(b)) {
                if (!innen(a))
                    aus.push_back(schnitt(a, b));
                aus.push_back(b);
            } else if (innen(a)) {
                aus.push_back(schnitt(a, b));
            }
        }
        poly = std::move(aus);
    };
    // Called only for an edge whose ends lie on different sides of the line, so the divisor is not
    // 0. From (0, 0) to (4, 2) with x = 1 the crossing is at Y = 2 * 1 / 4 = 0.5.
    auto beiX = [](double x) {
        return [x](Point a, Point b) { return Point { x, a.Y + (b.Y - a.Y) * (x - a.X) / (b.X - a.X) }; };
    };
    auto beiY = [](double y) {
        return [y](Point a, Point b) { return Point { a.X + (b.X - a.X) * (y - a.Y) / (b.Y - a.Y), y }; };
    };
    klippe([&](Point p) { return p.X >= px; }, beiX(px));
    klippe([&](Point p) { return p.X <= px + 1; }, beiX(px + 1));
    klippe([&](Point p) { return p.Y >= py; }, beiY(py));
    klippe([&](Point p) { return p.Y <= py + 1; }, beiY(py + 1));
    double flaeche = 0;
    // The shoelace sum is twice the signed area; a fully covered pixel gives 2 or -2 depending on
    // the direction, and 1 after the last line.
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const Point a = poly[i], b = poly[(i + 1) % poly.size()];
        flaeche += a.X * b.Y - b.X * a.Y;
    }
    return std::abs(flaeche) / 2;
}

struct Form {
    std::shared_ptr<PathGeometry> geometrie;
    bool kurven;
};

// The first entry must stay the star, as the exact-area test repeats its corners. F0 in the third
// selects the even-odd rule: the inner figure turns the same way as the outer one and is a hole
// only because of it.
std::vector<Form> Formen()
{
    return {
        { PathGeometry::Parse("M 80 5 L 98 45 L 150 48 L 110 75 L 125 115 L 80 92 L 35 115 L 50 75 L 10 48 L 62 45 Z"), false },
        { PathGeometry::Parse("M 20.3 30.7 L 130.1 10.2 L 140.9 90.4 L 30.6 110.8 Z"), false },
        { PathGeometry::Parse("F0 M 10 10 H 150 V 110 H 10 Z M 40.5 30.3 L 120.2 35 L 110.7 90.7 L 45.5 80 Z"), false },
        { PathGeometry::Ellipse(80, 60, 70.3, 41.7), true },
        { PathGeometry::RoundedRectangle(10.5, 8.25, 140, 100, 18, 12), true },
        { PathGeometry::Parse("M 10 100 Q 80 -60 150 100 C 120 20 40 180 10 100 Z M 60 60 l 40 3 l -20 30 z"), true },
    };
}

// Draws in opaque black on an empty surface, so the alpha byte of a pixel is its coverage.
std::unique_ptr<PixelFlaeche> Fuellung(const PathGeometry& g)
{
    auto f = std::make_unique<PixelFlaeche>(kW, kH);
    DrawingContext dc;
    // The pointer's deleter does nothing: the geometry is lent by the caller and must outlive the
    // drawing list, which is gone when this function returns.
    dc.DrawGeometry(std::make_shared<SolidColorBrush>(Color { 255, 0, 0, 0 }), nullptr,
        std::shared_ptr<const PathGeometry>(&g, [](const PathGeometry*) { }));
    Rasterisierer().Zeichne(dc.Close().get(), f.get(), f->Gesamt(), 1);
    return f;
}

TEST(Raster, polygon_coverage_is_the_exact_area)
{
    const std::vector<Point> stern { { 80, 5 }, { 98, 45 }, { 150, 48 }, { 110, 75 }, { 125, 115 }, { 80, 92 },
        { 35, 115 }, { 50, 75 }, { 10, 48 }, { 62, 45 } };
    const auto f = Fuellung(*Formen()[0].geometrie);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            // Half a pixel gives 127.5, so with a tolerance of 1 both 127 and 128 pass.
            const double exakt = ExakteDeckung(stern, x, y) * 255;
            const auto unsere = static_cast<double>(f->Pixel()[static_cast<std::size_t>(y * kW + x)] >> 24);
            ASSERT_NEAR(unsere, exakt, 1.0) << x << ", " << y;
        }
    }
}

// cairo samples 15 sub-rows per pixel, so on sloped edges its masks are
// within about 16/255 of the exact area; curves are flattened to 0.1 pixel
// here, which moves edge pixels by up to another 0.1 of coverage.
TEST(RasterCairo, fill_coverage_matches_cairo_a8_masks)
{
    int nummer = 0;
    for (const Form& form : Formen()) {
        const auto unsere = Fuellung(*form.geometrie);
        cairo_surface_t* a8 = cairo_image_surface_create(CAIRO_FORMAT_A8, kW, kH);
        cairo_t* cr = cairo_create(a8);
        // Cairo flattens curves ten times finer than the rasterizer, so what is left of the
        // flattening error is almost wholly ours.
        cairo_set_tolerance(cr, 0.01);
        SchreibeCairoPfad(cr, *form.geometrie);
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_surface_flush(a8);
        const unsigned char* maske = cairo_image_surface_get_data(a8);
        const int schritt = cairo_image_surface_get_stride(a8);
        // 0.1 of coverage is 25.5 of 255, hence the 26 added for curves.
        const int toleranz = form.kurven ? 16 + 26 : 16;
        int schlimmste = 0, innen = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const int u = static_cast<int>(unsere->Pixel()[static_cast<std::size_t>(y * kW + x)] >> 24);
                const int c = maske[y * schritt + x];
                schlimmste = std::max(schlimmste, std::abs(u - c));
                // Away from edges (cairo's 3 x 3 neighbourhood all full or all
                // empty) the two agree exactly.
                bool gleich = c == 0 || c == 255;
                // Clamping repeats the border pixels, so the neighbourhood of a corner reads
                // nothing outside the mask. The loops stop at the first neighbour that differs.
                for (int dy = -1; dy <= 1 && gleich; ++dy)
                    for (int dx = -1; dx <= 1 && gleich; ++dx)
                        gleich = maske[std::clamp(y + dy, 0, kH - 1) * schritt + std::clamp(x + dx, 0, kW - 1)] == c;
                if (gleich) {
                    EXPECT_LE(std::abs(u - c), 2) << "Form " << nummer << " bei " << x << ", " << y;
                    ++innen;
                }
            }
        }
        EXPECT_LE(schlimmste, toleranz) << "Form " << nummer;
        // More than 9600 of the 19200 pixels must lie away from edges, or the strict check above
        // would have had little to look at.
        EXPECT_GT(innen, kW * kH / 2);
        cairo_surface_destroy(a8);
        ++nummer;
    }
}

// One picture described twice, once for our drawing list and once for cairo. The two functions
// must be changed together; name also goes into the PNG file names.
struct Szene {
    const char* name;
    std::function<void(DrawingContext&)> unsere;
    std::function<void(cairo_t*)> cairo;
    int toleranz;
    // Gradients change everywhere, so they are compared at every pixel.
    bool kantenfrei = true;
    // Share of the compared pixels that may differ by more than toleranz:
    // cairo offsets curves where we flatten them first.
    double anteil = 0;
};

// Takes alpha first, like Color, and channels from 0 to 255; cairo wants them from 0 to 1, alpha
// last and not premultiplied.
void CairoFarbe(cairo_t* cr, double a, double r, double g, double b)
{
    cairo_set_source_rgba(cr, r / 255, g / 255, b / 255, a / 255);
}

// The functions run after this one has returned, so they capture by value. The number in a failure
// message is the position in this list: 0 to 44 are the strokes (5 * 3 * 3), 45 to 47 the
// gradients, 48 and 49 the image, 50 the layers.
std::vector<Szene> Szenen()
{
    std::vector<Szene> s;
    const auto blau = std::make_shared<SolidColorBrush>(Color { 255, 30, 60, 200 });
    const auto rot = std::make_shared<SolidColorBrush>(Color { 200, 220, 20, 20 });
    const auto zickzack = PathGeometry::Parse("M 15 100 L 45 20 L 75 100 L 105 30 L 115 100 Q 150 60 140 15");
    // These arrays run in step with cairoJoins and cairoCaps: j and c index both sides, so their
    // order must match.
    const PenLineJoin joins[] = { PenLineJoin::Miter, PenLineJoin::Bevel, PenLineJoin::Round };
    const PenLineCap caps[] = { PenLineCap::Flat, PenLineCap::Square, PenLineCap::Round };
    const cairo_line_join_t cairoJoins[] = { CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_BEVEL, CAIRO_LINE_JOIN_ROUND };
    const cairo_line_cap_t cairoCaps[] = { CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_SQUARE, CAIRO_LINE_CAP_ROUND };
    // Curves with tight turns and a cusp, open and closed, so that dash ends
    // fall inside curves, near corners and across a closed figure's start.
    const auto bogen = PathGeometry::Parse("M 15 105 C 15 -20 150 130 145 20 Q 80 60 110 110 M 30 40 C 60 10 90 70 60 75 C 40 80 40 55 30 40 Z");
    struct Strich {
        std::shared_ptr<PathGeometry> pfad;
        std::vector<double> muster;
        double breite;
        double versatz;
    };
    const Strich striche[] = {
        { zickzack, {}, 9, 0 },
        { zickzack, { 2, 1.5, 0.5, 1 }, 9, 0.75 },
        { bogen, {}, 9, 0 },
        { bogen, { 2, 1.5, 0.5, 1 }, 9, 0.75 },
        { bogen, { 1.2, 0.8 }, 14, 0.4 },
    };
    for (const Strich& strich : striche) {
        for (int j = 0; j < 3; ++j) {
            for (int c = 0; c < 3; ++c) {
                const auto pen = std::make_shared<Pen>(blau, strich.breite, joins[j], caps[c], 4, strich.muster, strich.versatz);
                std::vector<double> d;
                // The pen measures dashes and offset in pen widths, cairo in user units: 2, 1.5,
                // 0.5, 1 at width 9 become 18, 13.5, 4.5, 9, and the offset 0.75 becomes 6.75. An
                // empty pattern leaves d empty, which turns dashing off in cairo.
                for (double l : strich.muster)
                    d.push_back(l * strich.breite);
                // Compares pointers, not shapes. Only strokes along bogen get the wider tolerance
                // and the 0.1 % of outliers; zickzack is held to the strict limit although it ends
                // in a curve.
                const bool kurven = strich.pfad == bogen;
                const auto pfad = strich.pfad;
                const double breite = strich.breite, versatz = strich.versatz;
                s.push_back({ "strich", [=](DrawingContext& dc) { dc.DrawGeometry(nullptr, pen, pfad); },
                    [=](cairo_t* cr) {
                        SchreibeCairoPfad(cr, *pfad);
                        CairoFarbe(cr, 255, 30, 60, 200);
                        cairo_set_line_width(cr, breite);
                        cairo_set_line_join(cr, cairoJoins[j]);
                        cairo_set_line_cap(cr, cairoCaps[c]);
                        cairo_set_miter_limit(cr, 4);
                        cairo_set_dash(cr, d.data(), static_cast<int>(d.size()), versatz * breite);
                        cairo_stroke(cr);
                    },
                    kurven ? 16 : 2, true, kurven ? 0.001 : 0 });
            }
        }
    }
    const std::vector<GradientStop> stops { { 0, { 255, 255, 0, 0 } }, { 0.4, { 255, 0, 200, 40 } }, { 1, { 255, 20, 20, 255 } } };
    // Padding continues the end colours beyond the gradient, which the scenes need because they
    // fill the whole surface and the gradients do not reach its corners.
    auto cairoStops = [stops](cairo_pattern_t* p) {
        for (const auto& st : stops)
            cairo_pattern_add_color_stop_rgba(p, st.Offset, st.Color.R / 255.0, st.Color.G / 255.0, st.Color.B / 255.0, 1);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    };
    const auto linear = std::make_shared<LinearGradientBrush>(stops, Point { 20, 10 }, Point { 140, 90 });
    s.push_back({ "linear", [=](DrawingContext& dc) { dc.DrawRectangle(linear, nullptr, 0, 0, kW, kH); },
        [=](cairo_t* cr) {
            cairo_pattern_t* p = cairo_pattern_create_linear(20, 10, 140, 90);
            cairoStops(p);
            cairo_set_source(cr, p);
            cairo_paint(cr);
            cairo_pattern_destroy(p);
        },
        2, false });
    const auto radial = std::make_shared<RadialGradientBrush>(stops, Point { 80, 60 }, 60, 60, Point { 80, 60 });
    s.push_back({ "radial", [=](DrawingContext& dc) { dc.DrawRectangle(radial, nullptr, 0, 0, kW, kH); },
        [=](cairo_t* cr) {
            cairo_pattern_t* p = cairo_pattern_create_radial(80, 60, 0, 80, 60, 60);
            cairoStops(p);
            cairo_set_source(cr, p);
            cairo_paint(cr);
            cairo_pattern_destroy(p);
        },
        2, false });
    // The focus lies about 22 from the centre, well inside the radius of 55. In cairo the same
    // gradient runs from a circle of radius 0 at the focus to the outer circle.
    const auto fokal = std::make_shared<RadialGradientBrush>(stops, Point { 80, 60 }, 55, 55, Point { 60, 50 });
    s.push_back({ "fokal", [=](DrawingContext& dc) { dc.DrawRectangle(fokal, nullptr, 0, 0, kW, kH); },
        [=](cairo_t* cr) {
            cairo_pattern_t* p = cairo_pattern_create_radial(60, 50, 0, 80, 60, 55);
            cairoStops(p);
            cairo_set_source(cr, p);
            cairo_paint(cr);
            cairo_pattern_destroy(p);
        },
        2, false });
    // An 8 x 6 checkerboard of premultiplied colours, magnified 10 times.
    std::vector<std::uint32_t> pixel(48);
    // i / 8 is the row, so the sum has the parity of row plus column: pixel 0 is even and pixel 8,
    // right below it, odd. Neighbours therefore differ in both directions.
    for (int i = 0; i < 48; ++i)
        pixel[static_cast<std::size_t>(i)] = (i + i / 8) % 2 ? 0xff2040c0u : 0x80400000u;
    const auto bild = BitmapSource::Create(8, 6, pixel, 96, 96);
    for (bool bilinear : { false, true }) {
        s.push_back({ "bild",
            [=](DrawingContext& dc) {
                dc.DrawImage(bild, bilinear ? BitmapScalingMode::Linear : BitmapScalingMode::NearestNeighbor, 0, 0, 80, 60);
            },
            [=](cairo_t* cr) {
                // Cairo reads the words in place, 8 * 4 = 32 bytes a row. The captured bild keeps
                // them alive for as long as the scene exists.
                cairo_surface_t* q = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(
                                                                             const_cast<std::uint32_t*>(bild->Pixels().data())),
                    CAIRO_FORMAT_ARGB32, 8, 6, 32);
                // The clip is set before scaling, so it is 80 x 60 surface pixels; cairo_paint
                // would otherwise spread the padded border over the whole surface.
                cairo_rectangle(cr, 0, 0, 80, 60);
                cairo_clip(cr);
                cairo_scale(cr, 10, 10);
                cairo_set_source_surface(cr, q, 0, 0);
                // Filter and extend belong to the source pattern, so they can be set only after
                // the surface has become the source. Padding keeps the bilinear filter from mixing
                // transparency in at the image's border.
                cairo_pattern_set_filter(cairo_get_source(cr), bilinear ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
                cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
                cairo_paint(cr);
                cairo_surface_destroy(q);
            },
            2 });
    }
    s.push_back({ "ebenen",
        [=](DrawingContext& dc) {
            dc.PushClip(PathGeometry::Ellipse(80, 60, 60, 45));
            dc.DrawRectangle(blau, nullptr, 0, 0, kW, kH);
            // The rectangles overlap from (50, 40) to (110, 60) and must be combined before they
            // are faded. With alpha 200 the overlap covers 0.95, times 0.6 is 0.57; fading each on
            // its own would give 0.72.
            dc.PushOpacity(0.6);
            dc.DrawRectangle(rot, nullptr, 30, 20, 100, 40);
            dc.DrawRectangle(rot, nullptr, 50, 40, 60, 60);
            dc.Pop();
            dc.Pop();
        },
        [=](cairo_t* cr) {
            cairo_new_path(cr);
            // Cairo has no ellipse, so a unit circle is drawn under a scaled matrix. Restoring
            // brings the matrix back but keeps the path, so the clip is an ellipse and later
            // coordinates are unscaled.
            cairo_save(cr);
            cairo_translate(cr, 80, 60);
            cairo_scale(cr, 60, 45);
            cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
            cairo_restore(cr);
            cairo_clip(cr);
            CairoFarbe(cr, 255, 30, 60, 200);
            cairo_paint(cr);
            cairo_push_group(cr);
            CairoFarbe(cr, 200, 220, 20, 20);
            cairo_rectangle(cr, 30, 20, 100, 40);
            cairo_fill(cr);
            cairo_rectangle(cr, 50, 40, 60, 60);
            cairo_fill(cr);
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, 0.6);
        },
        2 });
    return s;
}

TEST(RasterCairo, scenes_match_cairo_away_from_edges)
{
    int nummer = 0;
    for (const Szene& szene : Szenen()) {
        PixelFlaeche unsere(kW, kH);
        // Both sides start from the same opaque grey: 0xf0 is the 240 given to cairo below.
        std::fill(unsere.Pixel().begin(), unsere.Pixel().end(), 0xfff0f0f0u);
        DrawingContext dc;
        szene.unsere(dc);
        Rasterisierer().Zeichne(dc.Close().get(), &unsere, unsere.Gesamt(), 1);

        cairo_surface_t* flaeche = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
        cairo_t* cr = cairo_create(flaeche);
        cairo_set_tolerance(cr, 0.02);
        cairo_set_source_rgb(cr, 240 / 255.0, 240 / 255.0, 240 / 255.0);
        cairo_paint(cr);
        szene.cairo(cr);
        cairo_destroy(cr);
        const Vergleich v = Vergleiche(unsere, flaeche, szene.toleranz, szene.kantenfrei);
        // More than 6400 pixels must have been compared, so that leaving out edges cannot make a
        // scene pass unseen.
        EXPECT_GT(v.geprueft, kW * kH / 3) << szene.name << " " << nummer;
        // With a share of 0 a single deviating pixel fails the scene; at 0.001 and 15,000 compared
        // pixels, 15 are tolerated and the 16th is not.
        if (v.abweichend > v.geprueft * szene.anteil) {
            ADD_FAILURE() << szene.name << " " << nummer << ": " << v.abweichend << " von " << v.geprueft
                          << " Pixeln weichen ab, höchstens " << v.schlimmste;
            SchreibePng(std::string(szene.name) + std::to_string(nummer), unsere, flaeche);
        }
        cairo_surface_destroy(flaeche);
        ++nummer;
    }
}

}
}
