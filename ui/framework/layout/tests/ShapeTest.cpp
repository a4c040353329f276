#include "ui/framework/layout/Shape.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/graphics/PathGeometry.h"
#include "ui/graphics/testing/CairoPfad.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <numbers>

namespace Zerant::UI::Test {
namespace {

using Graphics::Color;
using Graphics::PenLineCap;
using Graphics::PenLineJoin;
using Graphics::Rect;
using Graphics::Size;

std::shared_ptr<const Graphics::SolidColorBrush> Pinsel(Color c)
{
    return std::make_shared<const Graphics::SolidColorBrush>(c);
}

void Lege(UIElement& e, double w, double h)
{
    e.Measure(w, h);
    e.Arrange(0, 0, w, h);
}

TEST(Ellipse, measures_by_stroke_and_fills_its_box)
{
    auto e = Neu<Ellipse>();
    EXPECT_EQ(e->Stretch(), Stretch::Fill);
    EXPECT_EQ(e->Automation().Rolle(), AutomationRolle::Bild);
    e->Measure(100, 50);
    EXPECT_EQ(e->DesiredSize(), (Size{0, 0}));
    e->SetStroke(Pinsel({255, 0, 0, 0}));
    e->SetStrokeThickness(2);
    Lege(*e, 100, 50);
    EXPECT_EQ(e->DesiredSize(), (Size{2, 2}));
    ASSERT_NE(e->Geometrie(), nullptr);
    EXPECT_EQ(e->Geometrie()->Grenzen(), (Rect{1, 1, 98, 48}));
    // No fill: only the stroke is hit.
    EXPECT_EQ(e->HitTest(50, 25), nullptr);
    EXPECT_EQ(e->HitTest(1, 25), e);
    e->SetFill(Pinsel({255, 0, 200, 0}));
    EXPECT_EQ(e->HitTest(50, 25), e);
    EXPECT_EQ(e->HitTest(2, 2), nullptr);
    e->SetStretch(Stretch::None);
    Lege(*e, 100, 50);
    EXPECT_EQ(e->Geometrie(), nullptr);
    EXPECT_EQ(e->HitTest(50, 25), nullptr);
    EXPECT_ANY_THROW(e->SetStrokeThickness(10001));
    EXPECT_ANY_THROW(e->SetStrokeMiterLimit(0.5));
}

TEST(Ellipse, ink_bounds_follow_join_and_miter_limit)
{
    auto e = Neu<Ellipse>();
    e->SetStroke(Pinsel({255, 0, 0, 0}));
    e->SetStrokeThickness(4);
    Lege(*e, 100, 50);
    const Rect g = e->Geometrie()->Grenzen();
    EXPECT_NEAR(e->Tinte().X, g.X - 20, 1e-9);
    EXPECT_NEAR(e->Tinte().Width, g.Width + 40, 1e-9);
    e->SetStrokeLineJoin(PenLineJoin::Round);
    EXPECT_NEAR(e->Tinte().X, g.X - 2 * std::numbers::sqrt2, 1e-9);
    // UniformToFill: a circle of the long side, clipped, no ink bounds.
    e->SetStretch(Stretch::UniformToFill);
    Lege(*e, 100, 50);
    EXPECT_EQ(e->Geometrie()->Grenzen().Width, 96);
    EXPECT_EQ(e->Tinte(), Rect{});
}

// cairo draws the same ellipse from its definition: an arc under a scale,
// stroked with each join and cap; ours agrees away from the edges.
TEST(Ellipse, strokes_agree_with_cairo_for_every_join_and_cap)
{
    constexpr double kSkalierung = 1.5, kDicke = 5;
    for (int join = 0; join < 3; ++join) {
        for (int cap = 0; cap < 3; ++cap) {
            SCOPED_TRACE(std::to_string(join) + " " + std::to_string(cap));
            auto e = Neu<Ellipse>();
            e->SetMargin({8, 6, 8, 6});
            e->SetFill(Pinsel({255, 250, 200, 40}));
            e->SetStroke(Pinsel({255, 30, 60, 160}));
            e->SetStrokeThickness(kDicke);
            e->SetStrokeLineJoin(static_cast<PenLineJoin>(join));
            e->SetStrokeLineCap(static_cast<PenLineCap>(cap));
            TestFenster fenster(e, 150, 90, kSkalierung);
            fenster.Bild();

            cairo_surface_t* flaeche = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 150, 90);
            cairo_t* cr = cairo_create(flaeche);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_paint(cr);
            cairo_scale(cr, kSkalierung, kSkalierung);
            // Box 8, 6, 84 x 48; the geometry inset by half a stroke.
            const double cx = 8 + 42, cy = 6 + 24, rx = (84 - kDicke) / 2, ry = (48 - kDicke) / 2;
            cairo_save(cr);
            cairo_translate(cr, cx, cy);
            cairo_scale(cr, rx, ry);
            cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
            cairo_restore(cr);
            cairo_set_source_rgb(cr, 250 / 255.0, 200 / 255.0, 40 / 255.0);
            cairo_fill_preserve(cr);
            cairo_set_line_width(cr, kDicke);
            cairo_set_line_join(cr, static_cast<cairo_line_join_t>(join == 0 ? CAIRO_LINE_JOIN_MITER
                        : join == 1 ? CAIRO_LINE_JOIN_BEVEL : CAIRO_LINE_JOIN_ROUND));
            cairo_set_line_cap(cr, cap == 0 ? CAIRO_LINE_CAP_BUTT : cap == 1 ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_ROUND);
            cairo_set_source_rgb(cr, 30 / 255.0, 60 / 255.0, 160 / 255.0);
            cairo_stroke(cr);
            cairo_destroy(cr);
            cairo_surface_flush(flaeche);
            const Raster::Vergleich v = Raster::Vergleiche(fenster.Flaeche(), flaeche, 2, true);
            cairo_surface_destroy(flaeche);
            EXPECT_EQ(v.abweichend, 0) << "schlimmste Abweichung " << v.schlimmste;
            EXPECT_GT(v.geprueft, 8000);
            if (join == 0 && cap == 0)
                fenster.PruefeGolden(
                    "ellipse", std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/framework/layout/tests/golden");
        }
    }
}

}
}
