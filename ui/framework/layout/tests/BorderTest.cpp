/*
 * Tests how Border insets its child, which points it catches, when it keeps its geometry objects
 * and how its drawing compares with cairo's. Lege runs measure and arrange in that order, because
 * hits and geometry depend on the arranged size. The drawing test builds the same shapes a second
 * time with RundPfad and compares both pictures.
 */
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/tests/WieCairo.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/framework/tree/tests/TestElemente.h"
#include "ui/graphics/PathGeometry.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <numbers>

namespace Zerant::UI::Test {
namespace {

using Graphics::Color;

std::shared_ptr<const Graphics::SolidColorBrush> Pinsel(Color c)
{
    return std::make_shared<const Graphics::SolidColorBrush>(c);
}

// Returns the border so that a new one can be created and laid out in one expression.
std::shared_ptr<Border> Lege(std::shared_ptr<Border> b, double w, double h)
{
    b->Measure(w, h);
    b->Arrange(0, 0, w, h);
    return b;
}

TEST(Border, insets_measure_and_arrange_the_child)
{
    auto b = Neu<Border>();
    b->SetBorderThickness({1, 1, 1, 1});
    b->SetPadding({4, 4, 4, 4});
    b->Measure(100, 100);
    // Without a child only the insets remain: 1 + 4 on each side, 10 in both directions.
    EXPECT_EQ(b->DesiredSize(), (Graphics::Size{10, 10}));
    auto kind = NeuerKasten(30, 20);
    b->SetChild(kind);
    b->SetPadding({4, 2, 0, 6});
    b->Measure(100, 100);
    // Width 30 + 2 of border + 4 + 0 of padding is 36; height 20 + 2 + 2 + 6 is 30.
    EXPECT_EQ(b->DesiredSize(), (Graphics::Size{36, 30}));
    b->Arrange(0, 0, 100, 50);
    // The slot starts at 1 + 4 and 1 + 2, and the insets of 6 and 10 leave 94 by 40.
    EXPECT_EQ(kind->LayoutX(), 5);
    EXPECT_EQ(kind->LayoutY(), 3);
    EXPECT_EQ(kind->RenderWidth(), 94);
    EXPECT_EQ(kind->RenderHeight(), 40);
    // A child with another parent is refused and the old one stays.
    auto fremd = NeuerKasten(1, 1);
    auto anderer = NeuerKasten(5, 5);
    anderer->Fuege(fremd);
    EXPECT_THROW(b->SetChild(fremd), InvalidOperationException);
    EXPECT_EQ(b->Child(), kind.get());
    b->SetChild(nullptr);
    EXPECT_EQ(kind->VisualParent(), nullptr);
    EXPECT_EQ(b->VisualChildrenCount(), 0);
    EXPECT_ANY_THROW(b->SetBorderThickness({-1, 0, 0, 0}));
    EXPECT_ANY_THROW(b->SetCornerRadius({0, 0, NAN, 0}));
}

TEST(Border, hits_follow_background_and_ring)
{
    // Transparent background: nothing drawn, hit anywhere inside.
    auto b = Lege(Neu<Border>(), 100, 40);
    // Without a background brush the inside catches nothing.
    EXPECT_EQ(b->HitTest(50, 20), nullptr);
    b->SetBackground(Pinsel({0, 0, 0, 0}));
    EXPECT_EQ(b->HitTest(50, 20), b);
    // The right edge is exclusive: x = 100 already lies outside a box 100 wide.
    EXPECT_EQ(b->HitTest(100, 20), nullptr);
    // Radii of 30 on a 40-high box shrink to 20: the corner misses.
    b->SetCornerRadius({30, 30, 30, 30});
    // The corner's centre is (20, 20), and (2, 2) is about 25.5 away, beyond the radius of 20.
    EXPECT_EQ(b->HitTest(2, 2), nullptr);
    // These two points show the shrinking: with a radius of 30 around (30, 30) they would lie
    // about 30.7 and 30.8 away and miss.
    EXPECT_EQ(b->HitTest(20, 1), b);
    EXPECT_EQ(b->HitTest(21, 0.5), b);
    EXPECT_EQ(b->Flaeche().Grenzen().Height, 40);
    // A ring of thickness 0 adds no hit area; one of 3 only its band.
    b->SetBackground(nullptr);
    b->SetBorderBrush(Pinsel({255, 255, 0, 0}));
    EXPECT_EQ(b->HitTest(1, 20), nullptr);
    b->SetBorderThickness({3, 3, 3, 3});
    EXPECT_EQ(b->HitTest(1, 20), b);
    EXPECT_EQ(b->HitTest(50, 20), nullptr);
}

TEST(Border, buffers_are_rewritten_in_place_while_the_roundness_stays)
{
    auto b = Lege(Neu<Border>(), 100, 40);
    b->SetCornerRadius({4, 4, 4, 4});
    b->SetBorderThickness({2, 2, 2, 2});
    // Comparing addresses tells an object rewritten in place from a newly built one.
    const Graphics::PathGeometry* flaeche = &b->Flaeche();
    const Graphics::PathGeometry* ring = &b->Ring();
    Lege(b, 80, 30);
    // Two sharp corners still leave the shape rounded, so the same objects must serve.
    b->SetCornerRadius({6, 0, 6, 0});
    EXPECT_EQ(&b->Flaeche(), flaeche);
    EXPECT_EQ(&b->Ring(), ring);
    EXPECT_EQ(b->Flaeche().Grenzen().Width, 80);
    // Zero radii on all corners end the roundness, and the ring must then be another object.
    b->SetCornerRadius({});
    EXPECT_NE(&b->Ring(), ring);
}

// cairo's side: a rounded rectangle from arcs, clockwise from the top left.
void RundPfad(cairo_t* cr, double x, double y, double w, double h, const CornerRadius& r)
{
    constexpr double pi = std::numbers::pi;
    // Keeps cairo from drawing a line from an earlier current point to the first arc. Between the
    // arcs such lines are wanted, as they form the straight edges.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + r.TopLeft, y + r.TopLeft, r.TopLeft, pi, 1.5 * pi);
    cairo_arc(cr, x + w - r.TopRight, y + r.TopRight, r.TopRight, 1.5 * pi, 2 * pi);
    cairo_arc(cr, x + w - r.BottomRight, y + h - r.BottomRight, r.BottomRight, 0, 0.5 * pi);
    cairo_arc(cr, x + r.BottomLeft, y + h - r.BottomLeft, r.BottomLeft, 0.5 * pi, pi);
    cairo_close_path(cr);
}

TEST(Border, rounded_background_and_ring_agree_with_cairo)
{
    const CornerRadius radien{20, 8, 0, 12};
    constexpr double kSkalierung = 1.5, kDicke = 4;
    auto b = Neu<Border>();
    b->SetMargin({10, 10, 10, 10});
    b->SetCornerRadius(radien);
    b->SetBackground(Pinsel({255, 40, 90, 200}));
    b->SetBorderBrush(Pinsel({255, 220, 30, 30}));
    b->SetBorderThickness({kDicke, kDicke, kDicke, kDicke});
    // 180 by 120 pixels at scale 1.5 are 120 by 80 units; the margin of 10 leaves the 100 by 60
    // box drawn below.
    TestFenster fenster(b, 180, 120, kSkalierung);
    fenster.Bild();

    cairo_t* cr = CairoFlaeche(180, 120, kSkalierung);
    RundPfad(cr, 10, 10, 100, 60, radien);
    cairo_set_source_rgb(cr, 40 / 255.0, 90 / 255.0, 200 / 255.0);
    cairo_fill(cr);
    RundPfad(cr, 10, 10, 100, 60, radien);
    // The inner radii are the outer ones less the thickness: 16, 8 - 4 = 4 and 12 - 4 = 8. The
    // sharp corner stays 0, since 0 - 4 would be negative.
    RundPfad(cr, 10 + kDicke, 10 + kDicke, 100 - 2 * kDicke, 60 - 2 * kDicke,
        {radien.TopLeft - kDicke, radien.TopRight - kDicke, 0, radien.BottomLeft - kDicke});
    // Both paths run clockwise, so the default winding rule would fill the middle too. Even-odd
    // leaves out what lies inside both and keeps the ring.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_source_rgb(cr, 220 / 255.0, 30 / 255.0, 30 / 255.0);
    cairo_fill(cr);
    ErwarteWieCairo(fenster, cr, 10000);
    fenster.PruefeGolden("rahmen_rund", std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/framework/layout/tests/golden");
}

}
}
