/*
 * Checks hit tests, bounds, shape factories and the path builder, first against hand-computed
 * points and then against cairo. The fixed cases pin down edge rules, point layouts and exception
 * types. The last two tests send the paths from Prueflinge through both PathGeometry and a
 * CairoPfad made from the same geometry. Random points may give different answers only where
 * cairo's own answer changes close by, and tight bounds may differ by two fixed-point steps.
 */
#include "ui/graphics/PathBuilder.h"
#include "ui/graphics/PathGeometry.h"
#include "ui/graphics/Pen.h"
#include "ui/graphics/testing/CairoPfad.h"

#include "base/Exception.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

namespace Zerant::UI::Graphics {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Opaque black pen. Tests pass .get() of the temporary straight into a call, which works because
// the shared_ptr lives until the end of that full expression.
std::shared_ptr<const Pen> Stift(double dicke, PenLineJoin join = PenLineJoin::Miter,
    PenLineCap cap = PenLineCap::Flat, double miter = 10, std::vector<double> dashes = {})
{
    return std::make_shared<Pen>(std::make_shared<SolidColorBrush>(Color { 255, 0, 0, 0 }), dicke, join, cap, miter,
        dashes, 0);
}

TEST(PathGeometry, fill_hit_test_follows_the_crossing_rule)
{
    const auto r = PathGeometry::Rectangle(0, 0, 10, 5);
    struct Fall {
        double x, y;
        bool innen;
    };
    // Left and top edges count as inside, right and bottom edges as outside, so two rectangles
    // that share an edge never both claim a point on it. NaN and infinite coordinates are outside.
    const Fall faelle[] = { { 0, 0, true }, { 5, 0, true }, { 0, 2, true }, { 10, 2, false }, { 5, 5, false },
        { 10, 5, false }, { 10.5, 2, false }, { kNaN, 1, false }, { 1, INFINITY, false } };
    for (const Fall& f : faelle)
        EXPECT_EQ(r->Contains(f.x, f.y), f.innen) << f.x << ", " << f.y;

    // A 10 by 10 square with a 6 by 6 square inside; innenGegen winds the inner one the opposite
    // way. At (5, 5) equal directions give winding 2, inside for Nonzero but not for EvenOdd.
    // Opposite directions give winding 0, outside for both.
    auto quadrate = [](bool innenGegen, FillRule regel) {
        PathBuilder b;
        b.MoveTo(0, 0).LineTo(10, 0).LineTo(10, 10).LineTo(0, 10).Close();
        if (innenGegen)
            b.MoveTo(2, 2).LineTo(2, 8).LineTo(8, 8).LineTo(8, 2).Close();
        else
            b.MoveTo(2, 2).LineTo(8, 2).LineTo(8, 8).LineTo(2, 8).Close();
        return b.Build(regel);
    };
    EXPECT_FALSE(quadrate(false, FillRule::EvenOdd)->Contains(5, 5));
    EXPECT_TRUE(quadrate(false, FillRule::Nonzero)->Contains(5, 5));
    EXPECT_FALSE(quadrate(true, FillRule::Nonzero)->Contains(5, 5));
    EXPECT_FALSE(quadrate(true, FillRule::EvenOdd)->Contains(5, 5));
    // (1, 5) lies in the ring between the squares, where winding and crossing count are both odd
    // and not zero. The check therefore asks only that the value 7 still fills, not which rule it
    // falls back to.
    EXPECT_TRUE(quadrate(true, static_cast<FillRule>(7))->Contains(1, 5));

    // An open figure is filled as if an edge ran from its last point back to its first. Here that
    // edge is the diagonal from (10, 10) to (0, 0), so (8, 2) is inside the triangle and (2, 8) is
    // not.
    const auto offen = PathBuilder().MoveTo(0, 0).LineTo(10, 0).LineTo(10, 10).Build(FillRule::EvenOdd);
    EXPECT_TRUE(offen->Contains(8, 2));
    EXPECT_FALSE(offen->Contains(2, 8));
}

TEST(PathGeometry, shapes_bounds_and_buffers)
{
    // The horizontal radius 20 is cut to half the width, 5, which puts the first point at (5, 0).
    // The 17 points are one start, four line ends and four cubics with three points each.
    const auto geklemmt = PathGeometry::RoundedRectangle(0, 0, 10, 10, 20, 3);
    ASSERT_EQ(geklemmt->Points().size(), 17u);
    EXPECT_EQ(geklemmt->Points()[0], (Point { 5, 0 }));
    EXPECT_TRUE(geklemmt->IstForm(PathGeometry::kRundesRechteck));
    // One zero radius is enough to make the corners square: the result has the four points and the
    // form of a plain rectangle.
    const auto eckig = PathGeometry::RoundedRectangle(0, 0, 10, 10, 0, 3);
    EXPECT_EQ(eckig->Points().size(), 4u);
    EXPECT_TRUE(eckig->IstForm(PathGeometry::kRechteck));
    // VerbArray compares by identity, as the builder test below shows with two equal but distinct
    // arrays. Rectangles from either factory must therefore share one array.
    EXPECT_EQ(PathGeometry::Rectangle(1, 2, 3, 4)->VerbArray(), eckig->VerbArray());
    // A NaN radius stays NaN instead of being clamped to some finite value.
    EXPECT_TRUE(std::isnan(PathGeometry::Radien(10, 10, kNaN, 1).X));

    const auto ellipse = PathGeometry::Ellipse(0, 0, 10, 5);
    EXPECT_EQ(ellipse->Grenzen(), (Rect { -10, -5, 20, 10 }));
    const Rect enge = ellipse->EngeGrenzen();
    EXPECT_NEAR(enge.X, -10, 1e-12);
    EXPECT_NEAR(enge.Height, 10, 1e-12);

    // Grenzen spans the control points, EngeGrenzen the curve itself. The control point sits at y
    // = 10, but the curve peaks at t = 0.5 with 2 * 0.5 * 0.5 * 10 = 5.
    const auto bogen = PathBuilder().MoveTo(0, 0).QuadraticTo(5, 10, 10, 0).Build(FillRule::Nonzero);
    EXPECT_EQ(bogen->Grenzen().Height, 10);
    EXPECT_EQ(bogen->EngeGrenzen().Height, 5);
    // A NaN coordinate shows up in the bounds, while a path without points has the default Rect.
    EXPECT_TRUE(std::isnan(PathBuilder().MoveTo(kNaN, 0).LineTo(1, 1).Build(FillRule::Nonzero)->Grenzen().X));
    EXPECT_EQ(PathBuilder().Build(FillRule::Nonzero)->Grenzen(), Rect {});

    // Room for two figures of 17 points each, hence 34. Figure counts and indices out of range
    // throw.
    const auto puffer = PathGeometry::EigenerPuffer(true, 2, FillRule::EvenOdd);
    EXPECT_TRUE(puffer->Veraenderlich());
    EXPECT_EQ(puffer->Points().size(), 34u);
    EXPECT_EQ(puffer->Grenzen(), Rect {});
    EXPECT_THROW(PathGeometry::EigenerPuffer(false, 3, FillRule::EvenOdd), ArgumentOutOfRangeException);
    EXPECT_THROW(puffer->SetzeRechteck(9, 0, 0, 1, 1), ArgumentOutOfRangeException);

    // The radii are x, y pairs per corner, starting top left and going on to top right. The first
    // pair puts p[0] at (2, 0), the second ends the top edge at 20 - 3 = 17.
    const double radien[8] = { 2, 2, 3, 0, 2, 2, 2, 2 };
    puffer->SetzeRund(0, 0, 0, 20, 10, radien);
    puffer->SetzeRund(1, 1, 1, 19, 9, radien);
    EXPECT_EQ(puffer->Grenzen(), Rect {});
    // Until this call the bounds stay empty although both figures are already written.
    puffer->Fertig();
    EXPECT_EQ(puffer->Grenzen(), (Rect { 0, 0, 20, 10 }));
    const auto p = puffer->Points();
    // Top-right corner with radii (3, 0) is sharp: the top edge runs on to the corner.
    EXPECT_EQ(p[1], (Point { 17, 0 }));
    for (int i = 2; i <= 4; ++i)
        EXPECT_EQ(p[i], (Point { 20, 0 }));
    EXPECT_EQ(p[5], (Point { 20, 8 }));
    // Index 17 is the start of the second figure: its left edge 1 plus the radius 2, at its top
    // edge 1.
    EXPECT_EQ(p[17], (Point { 3, 1 }));

    // The copy has its own points but the same verb array. Overwriting figure 0 in the buffer
    // afterwards must leave the copy's first point at (2, 0).
    const auto kopie = puffer->Kopie();
    EXPECT_FALSE(kopie->Veraenderlich());
    EXPECT_EQ(kopie->VerbArray(), puffer->VerbArray());
    puffer->SetzeRechteck(0, 5, 5, 6, 6);
    EXPECT_EQ(kopie->Points()[0], (Point { 2, 0 }));
}

TEST(PathBuilder, needs_an_open_figure)
{
    PathBuilder b;
    EXPECT_THROW(b.LineTo(1, 1), InvalidOperationException);
    b.MoveTo(0, 0).LineTo(1, 0).Close();
    // A closed figure is no longer open, so a curve after Close needs a new MoveTo. The try block
    // is there because the message is checked as well as the type.
    try {
        b.CubicTo(1, 1, 2, 2, 3, 3);
        FAIL();
    } catch (const InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "Vor LineTo, QuadraticTo, CubicTo und Close muss MoveTo stehen.");
    }
    // Build can be called repeatedly and gives a separate geometry with its own verb array each
    // time. The three verbs also show that the rejected CubicTo left nothing behind.
    const auto a = b.Build(FillRule::Nonzero), c = b.Build(FillRule::Nonzero);
    EXPECT_NE(a, c);
    EXPECT_NE(a->VerbArray(), c->VerbArray());
    EXPECT_EQ(a->Verbs().size(), 3u);
    EXPECT_TRUE(std::equal(a->Points().begin(), a->Points().end(), c->Points().begin(), c->Points().end()));
}

TEST(PathGeometry, stroke_hit_test_cases)
{
    const auto linie = PathGeometry::Linie(0, 0, 10, 0);
    struct Fall {
        PenLineCap cap;
        double x, y;
        bool treffer;
    };
    // Thickness 2 reaches 1 to each side, so y = 0.9 hits and 1.1 misses. Square and round caps
    // carry the line on to x = 11. The round cap misses (-0.9, 0.9), whose distance from the end
    // is about 1.27.
    const Fall faelle[] = {
        { PenLineCap::Flat, 5, 0.9, true },
        { PenLineCap::Flat, 5, 1.1, false },
        { PenLineCap::Flat, 10.5, 0, false },
        { PenLineCap::Square, 10.5, 0, true },
        { PenLineCap::Round, 10.5, 0, true },
        { PenLineCap::Square, -0.9, 0, true },
        { PenLineCap::Round, -0.9, 0.9, false },
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(linie->StrokeContains(Stift(2, PenLineJoin::Miter, f.cap).get(), f.x, f.y), f.treffer)
            << static_cast<int>(f.cap) << " " << f.x << ", " << f.y;

    // The outer corner's miter tip is at (11, -1), while a bevel cuts along x - y = 11. The point
    // (10.9, -0.9) has 11.8 and needs the miter; (10.4, -0.4) has 10.8 and lies within the bevel.
    // A right angle has the miter ratio 1.41, so the limit 1.2 turns it into a bevel.
    const auto ecke = PathBuilder().MoveTo(0, 0).LineTo(10, 0).LineTo(10, 10).Build(FillRule::Nonzero);
    EXPECT_TRUE(ecke->StrokeContains(Stift(2, PenLineJoin::Miter).get(), 10.9, -0.9));
    EXPECT_FALSE(ecke->StrokeContains(Stift(2, PenLineJoin::Bevel).get(), 10.9, -0.9));
    EXPECT_FALSE(ecke->StrokeContains(Stift(2, PenLineJoin::Miter, PenLineCap::Flat, 1.2).get(), 10.9, -0.9));
    EXPECT_TRUE(ecke->StrokeContains(Stift(2, PenLineJoin::Bevel).get(), 10.4, -0.4));

    // A pen of zero thickness hits nothing, even on the line itself.
    EXPECT_FALSE(linie->StrokeContains(Stift(0).get(), 5, 0));
    // x = 2.5 falls in the first gap whether dash lengths count in units (gap from 1 to 4) or in
    // pen widths (2 to 8). It still hits, because the stroke hit test ignores dashes.
    EXPECT_TRUE(linie->StrokeContains(Stift(2, PenLineJoin::Miter, PenLineCap::Flat, 10, { 1, 3 }).get(), 2.5, 0));
    EXPECT_THROW(linie->StrokeContains(nullptr, 0, 0), ArgumentNullException);

    // A lone point with round or square caps is a dot.
    const auto punkt = PathBuilder().MoveTo(3, 3).LineTo(3, 3).Build(FillRule::Nonzero);
    EXPECT_TRUE(punkt->StrokeContains(Stift(2, PenLineJoin::Miter, PenLineCap::Round).get(), 3.5, 3.5));
    EXPECT_TRUE(punkt->StrokeContains(Stift(2, PenLineJoin::Miter, PenLineCap::Square).get(), 3.9, 2.1));
    EXPECT_FALSE(punkt->StrokeContains(Stift(2, PenLineJoin::Miter, PenLineCap::Flat).get(), 3, 3));
}

// cairo as the reference: the same path and pen; a point where the two
// disagree must lie within a unit of an edge (cairo's answer changes among
// its eight neighbours at that distance).
struct CairoPfad {
    // A 1 by 1 surface is enough, since cairo's fill and stroke queries ignore the surface size.
    // It must be declared before cr, whose initializer uses it.
    cairo_surface_t* flaeche = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(flaeche);

    explicit CairoPfad(const PathGeometry& g)
    {
        // Keeps the error from flattening curves at 0.01, far below the one unit of distance that
        // the comparison tolerates.
        cairo_set_tolerance(cr, 0.01);
        SchreibeCairoPfad(cr, g);
    }
    ~CairoPfad()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(flaeche);
    }
    // Changes only the pen; the path stays in the context because cairo's queries do not consume
    // it. One CairoPfad thus serves all pens of a path.
    void SetzeStift(const Pen& pen) { SetzeCairoStift(cr, pen); }
};

std::vector<std::shared_ptr<PathGeometry>> Prueflinge()
{
    std::vector<std::shared_ptr<PathGeometry>> alle;
    // A star with sharp and shallow corners, open at the end.
    alle.push_back(PathBuilder()
                       .MoveTo(100, 10)
                       .LineTo(125, 80)
                       .LineTo(195, 85)
                       .LineTo(140, 125)
                       .LineTo(160, 195)
                       .LineTo(100, 150)
                       .LineTo(40, 195)
                       .LineTo(60, 125)
                       .LineTo(5, 85)
                       .LineTo(75, 80)
                       .Build(FillRule::Nonzero));
    // Curves of both kinds in two figures, one closed, one open, even-odd.
    alle.push_back(PathBuilder()
                       .MoveTo(20, 20)
                       .CubicTo(180, 0, 0, 180, 180, 180)
                       .QuadraticTo(100, 40, 30, 150)
                       .Close()
                       .MoveTo(60, 60)
                       .LineTo(150, 70)
                       .QuadraticTo(190, 120, 120, 110)
                       .Build(FillRule::EvenOdd));
    // A closed polygon that crosses itself, then continues after its Close.
    using V = PathVerb;
    // Built from raw verbs because PathBuilder refuses a LineTo right after Close. Close takes no
    // point, so six verbs go with five points.
    alle.push_back(std::make_shared<PathGeometry>(
        std::make_shared<const PathVerbs>(PathVerbs { V::MoveTo, V::LineTo, V::LineTo, V::LineTo, V::Close, V::LineTo }),
        std::vector<Point> { { 20, 100 }, { 180, 30 }, { 180, 170 }, { 20, 40 }, { 100, 190 } }, FillRule::Nonzero));
    alle.push_back(PathGeometry::RoundedRectangle(20, 30, 150, 120, 40, 25));
    alle.push_back(PathGeometry::Ellipse(100, 100, 80, 50));
    return alle;
}

TEST(PathGeometry, hit_tests_agree_with_cairo_away_from_edges)
{
    std::mt19937_64 zufall(7);
    std::uniform_real_distribution<double> koordinate(-20, 220);
    const PenLineJoin joins[] = { PenLineJoin::Miter, PenLineJoin::Bevel, PenLineJoin::Round };
    const PenLineCap caps[] = { PenLineCap::Flat, PenLineCap::Square, PenLineCap::Round };
    constexpr double kAbstand = 1.0;
    for (const auto& g : Prueflinge()) {
        CairoPfad cairo(*g);
        // True when the test gives the same answer at the point and at eight neighbours, 45
        // degrees apart at distance kAbstand. False means that an edge runs nearby, which excuses
        // a disagreement.
        auto eindeutig = [&](auto&& test, double x, double y) {
            const bool mitte = test(x, y);
            for (int i = 0; i < 8; ++i) {
                const double w = i * std::numbers::pi / 4;
                if (test(x + kAbstand * std::cos(w), y + kAbstand * std::sin(w)) != mitte)
                    return false;
            }
            return true;
        };
        auto cairoFuellung = [&](double x, double y) { return cairo_in_fill(cairo.cr, x, y) != 0; };
        // Where the two disagree, the point must lie near an edge.
        for (int i = 0; i < 10000; ++i) {
            const double x = koordinate(zufall), y = koordinate(zufall);
            const bool erwartet = cairoFuellung(x, y);
            if (g->Contains(x, y) != erwartet) {
                ASSERT_FALSE(eindeutig(cairoFuellung, x, y)) << x << ", " << y;
            }
        }

        for (PenLineJoin join : joins) {
            for (PenLineCap cap : caps) {
                // The miter limit 3 splits the star's tips: the one at (195, 85) has a ratio of
                // about 2.92 and keeps its miter, the one at (160, 195) has about 3.14 and is
                // bevelled.
                const auto stift = Stift(14, join, cap, 3);
                cairo.SetzeStift(*stift);
                auto cairoStrich = [&](double x, double y) { return cairo_in_stroke(cairo.cr, x, y) != 0; };
                int treffer = 0;
                for (int i = 0; i < 10000; ++i) {
                    const double x = koordinate(zufall), y = koordinate(zufall);
                    const bool erwartet = cairoStrich(x, y);
                    treffer += erwartet;
                    if (g->StrokeContains(stift.get(), x, y) != erwartet) {
                        ASSERT_FALSE(eindeutig(cairoStrich, x, y))
                            << x << ", " << y << " join " << static_cast<int>(join) << " cap " << static_cast<int>(cap);
                    }
                }
                // Guards against an empty comparison: if cairo reported hardly any hits, both
                // sides could agree without testing the stroke.
                EXPECT_GT(treffer, 500);
            }
        }
    }
}

TEST(PathGeometry, tight_bounds_agree_with_cairo_extents)
{
    for (const auto& g : Prueflinge()) {
        CairoPfad cairo(*g);
        double x1, y1, x2, y2;
        // Measures the bare path, without pen or fill rule, which is what EngeGrenzen covers too.
        cairo_path_extents(cairo.cr, &x1, &y1, &x2, &y2);
        const Rect enge = g->EngeGrenzen();
        constexpr double kFest = 2.0 / 256; // cairo keeps coordinates in 24.8 fixed point
        EXPECT_NEAR(enge.X, x1, kFest);
        EXPECT_NEAR(enge.Y, y1, kFest);
        EXPECT_NEAR(enge.Right(), x2, kFest);
        EXPECT_NEAR(enge.Bottom(), y2, kFest);
    }
}

}
}
