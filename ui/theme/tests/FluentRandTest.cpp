// The ring and the marks drawn by the toolkit and by cairo from the same
// ring, gradient and paths; the caches that spare a redraw its allocations.

#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/graphics/GradientStop.h"
#include "ui/graphics/PathBuilder.h"
#include "ui/graphics/testing/CairoPfad.h"
#include "ui/theme/FluentGlyphe.h"
#include "ui/theme/FluentRand.h"

#include <gtest/gtest.h>

#include <cairo.h>

namespace Zerant::UI::Test {
namespace {

using Graphics::Color;
using Pinsel = std::shared_ptr<const Graphics::Brush>;

// Coverage of an anti-aliased edge differs between the two rasterizers by
// up to this much per channel, most at the corners of the round caps of the
// stroked marks (75 measured); interior pixels must agree exactly.
constexpr int kKantentoleranz = 80;

// The path is built on the first call from the source directory that the build passes in as a
// macro, so the images are found whatever the working directory is.
const std::filesystem::path& Goldens()
{
    static const std::filesystem::path p = std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/theme/tests/golden";
    return p;
}

// Each call makes a new brush, so two calls with one colour give different objects. The test case
// with equal colours relies on this.
std::shared_ptr<const Graphics::SolidColorBrush> Solid(Color c)
{
    return std::make_shared<const Graphics::SolidColorBrush>(c);
}

// Left and top alignment with a margin puts the element's corner exactly at x, y. The cairo
// drawing uses the same coordinates, so any stretching or centring would shift one picture against
// the other.
template <typename T>
std::shared_ptr<T> Platziere(Grid& grid, double x, double y, double w, double h)
{
    auto e = Neu<T>();
    e->SetHorizontalAlignment(HorizontalAlignment::Left);
    e->SetVerticalAlignment(VerticalAlignment::Top);
    e->SetMargin({x, y, 0, 0});
    e->SetWidth(w);
    e->SetHeight(h);
    grid.FuegeHinzu(e);
    return e;
}

// Cairo takes its channels from 0 to 1 with alpha last, while Color is written with alpha first.
void CairoFarbe(cairo_t* cr, Color c)
{
    cairo_set_source_rgba(cr, c.R / 255.0, c.G / 255.0, c.B / 255.0, c.A / 255.0);
}

struct Marke {
    GlyphenForm form;
    std::vector<Graphics::Point> punkte;
    bool gestrichen;
};

// The marks written down again in their 20 x 20 design box.
const std::vector<Marke>& Marken()
{
    // Stroked marks stay open lines, and filled ones are closed when they are drawn. The test
    // draws cairo's marks from these points, so a wrong point in the glyph shows up as a
    // difference.
    static const std::vector<Marke> m = {
        {GlyphenForm::Haken, {{5.5, 10.5}, {8.5, 13.5}, {14.5, 6.5}}, true},
        {GlyphenForm::Strich, {{6, 10}, {14, 10}}, true},
        {GlyphenForm::DreieckOben, {{10, 7.5}, {14, 12.5}, {6, 12.5}}, false},
        {GlyphenForm::DreieckUnten, {{10, 12.5}, {6, 7.5}, {14, 7.5}}, false},
        {GlyphenForm::DreieckLinks, {{7.5, 10}, {12.5, 6}, {12.5, 14}}, false},
        {GlyphenForm::DreieckRechts, {{12.5, 10}, {7.5, 14}, {7.5, 6}}, false},
    };
    return m;
}

const Color kWeiss{255, 255, 255, 255}, kOben{255, 30, 90, 200}, kUnten{255, 10, 20, 40}, kMarke{255, 40, 40, 40};
// The ring takes y 8 to 40 and the marks y 52 to 92, so both fit the window of 100 without
// touching. Marks of 40 are twice the design box of 20.
constexpr double kRandX = 8, kRandY = 8, kRandB = 120, kRandH = 32, kDicke = 4;
constexpr double kMarkeY = 52, kMarkeGroesse = 40;

TEST(FluentElemente, ring_and_marks_match_cairo)
{
    auto grid = Neu<Grid>();
    grid->SetBackground(Solid(kWeiss));
    auto rand = Platziere<FluentRand>(*grid, kRandX, kRandY, kRandB, kRandH);
    rand->SetRand(Solid(kOben));
    rand->SetUnten(Solid(kUnten));
    rand->SetDicke(kDicke);
    // Four different radii, so that two corners exchanged by mistake would change the picture.
    const CornerRadius radien{8, 4, 6, 2};
    rand->SetCornerRadius(radien);
    // The marks stand 44 apart: the sixth begins at 228 and ends at 268, inside the width of 280.
    for (std::size_t i = 0; i < Marken().size(); ++i) {
        auto g = Platziere<FluentGlyphe>(*grid, 8 + 44.0 * static_cast<double>(i), kMarkeY, kMarkeGroesse, kMarkeGroesse);
        g->SetForm(Marken()[i].form);
        g->SetFuellung(Solid(kMarke));
    }
    const int breite = 280, hoehe = 100;
    TestFenster fenster(grid, breite, hoehe);
    fenster.Bild();
    fenster.PruefeGolden("ring_und_marken", Goldens());

    cairo_surface_t* flaeche = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, breite, hoehe);
    cairo_t* cr = cairo_create(flaeche);
    CairoFarbe(cr, kWeiss);
    cairo_paint(cr);

    // With the even-odd rule the inner outline cuts a hole into the outer one, whichever way the
    // two run.
    auto ring = Graphics::PathGeometry::EigenerPuffer(true, 2, Graphics::FillRule::EvenOdd);
    radien.FuelleRing(*ring, true, {0, 0, kRandB, kRandH}, {kDicke, kDicke, kDicke, kDicke});
    cairo_save(cr);
    // The ring and its gradient are given in the element's own coordinates from 0, 0. Save and
    // restore keep the shift away from the marks, whose points are already in window coordinates.
    cairo_translate(cr, kRandX, kRandY);
    // The gradient covers the lowest 3 units, y 29 to 32. Above that cairo extends the first stop,
    // so the rest of the ring has the plain upper colour.
    cairo_pattern_t* verlauf = cairo_pattern_create_linear(0, kRandH - 3, 0, kRandH);
    cairo_pattern_add_color_stop_rgba(verlauf, 0, kOben.R / 255.0, kOben.G / 255.0, kOben.B / 255.0, 1);
    cairo_pattern_add_color_stop_rgba(verlauf, 1, kUnten.R / 255.0, kUnten.G / 255.0, kUnten.B / 255.0, 1);
    cairo_set_source(cr, verlauf);
    Graphics::SchreibeCairoPfad(cr, *ring);
    cairo_fill(cr);
    cairo_pattern_destroy(verlauf);
    cairo_restore(cr);

    for (std::size_t i = 0; i < Marken().size(); ++i) {
        const Marke& m = Marken()[i];
        // The scale is 40 / 20 = 2. The first point of the check mark, 5.5 by 10.5, lands at 8 +
        // 11 = 19 and 52 + 21 = 73. The pen of 1.5 grows with it to 3.
        const double x0 = 8 + 44.0 * static_cast<double>(i), s = kMarkeGroesse / 20;
        Graphics::PathBuilder b;
        b.MoveTo(x0 + m.punkte[0].X * s, kMarkeY + m.punkte[0].Y * s);
        for (std::size_t k = 1; k < m.punkte.size(); ++k)
            b.LineTo(x0 + m.punkte[k].X * s, kMarkeY + m.punkte[k].Y * s);
        if (!m.gestrichen)
            b.Close();
        Graphics::SchreibeCairoPfad(cr, *b.Build(Graphics::FillRule::EvenOdd));
        CairoFarbe(cr, kMarke);
        if (m.gestrichen) {
            Graphics::SetzeCairoStift(
                cr, Graphics::Pen(Solid(kMarke), 1.5 * s, Graphics::PenLineJoin::Round, Graphics::PenLineCap::Round, 10));
            cairo_stroke(cr);
        } else {
            cairo_fill(cr);
        }
    }
    cairo_destroy(cr);

    const Raster::Vergleich innen = Raster::Vergleiche(fenster.Flaeche(), flaeche, 0, true);
    EXPECT_EQ(innen.abweichend, 0) << "schlimmste " << innen.schlimmste;
    // The exact comparison must cover more than half of the 28000 pixels, or it could pass because
    // hardly any were looked at.
    EXPECT_GT(innen.geprueft, breite * hoehe / 2);
    const Raster::Vergleich alle = Raster::Vergleiche(fenster.Flaeche(), flaeche, kKantentoleranz, false);
    EXPECT_EQ(alle.abweichend, 0) << "schlimmste " << alle.schlimmste;
    cairo_surface_destroy(flaeche);
}

// Reads one packed pixel, rows laid end to end, with alpha in the top byte and blue in the lowest.
// x and y must lie inside the surface.
Color Pixel(const TestFenster& f, int x, int y)
{
    const std::uint32_t p = f.Flaeche().Pixel()[static_cast<std::size_t>(y * f.Flaeche().Breite() + x)];
    return {static_cast<std::uint8_t>(p >> 24), static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
        static_cast<std::uint8_t>(p)};
}

TEST(FluentElemente, bottom_three_rows_of_a_32_high_ring_carry_the_gradient)
{
    auto grid = Neu<Grid>();
    auto rand = Platziere<FluentRand>(*grid, 0, 0, 40, 32);
    rand->SetRand(Solid(kOben));
    rand->SetUnten(Solid(kUnten));
    rand->SetDicke(4);
    TestFenster fenster(grid, 40, 32);
    fenster.Bild();
    // The left side of the ring spans every row.
    for (int y = 0; y < 29; ++y)
        EXPECT_EQ(Pixel(fenster, 1, y), kOben) << y;
    // Blue falls from 200 to 40 over three rows. At the row centres, 1/6, 1/2 and 5/6 of the way,
    // that is about 173, 120 and 67, so each row is darker than the one above and none reaches the
    // end colour.
    int vorher = kOben.B;
    for (int y = 29; y < 32; ++y) {
        const Color c = Pixel(fenster, 1, y);
        EXPECT_LT(c.B, vorher) << y;
        EXPECT_GT(c.B, kUnten.B) << y;
        vorher = c.B;
    }
}

// `verlauf` says whether the ring is expected to build a gradient of its own for this lower brush.
struct Randfall {
    const char* name;
    Pinsel unten;
    bool verlauf;
};

TEST(FluentElemente, ring_is_filled_with_rand_itself_unless_two_solid_colours_differ)
{
    const Graphics::GradientStop stops[] = {{0, kOben}, {1, kUnten}};
    const Pinsel verlauf = std::make_shared<const Graphics::LinearGradientBrush>(
        stops, Graphics::Point{0, 0}, Graphics::Point{0, 1});
    // "gleich" uses two brush objects of one colour, so the colours must be compared and not the
    // pointers. A gradient as the lower brush, or none, leaves nothing to blend from. Each case
    // has a fresh element, so its counters start at zero.
    for (const Randfall& f : {Randfall{"gleich", Solid(kOben), false}, {"anders", Solid(kUnten), true},
             {"Verlauf", verlauf, false}, {"keiner", nullptr, false}}) {
        auto rand = Neu<FluentRand>();
        rand->SetRand(Solid(kOben));
        rand->SetUnten(f.unten);
        TestFenster fenster(rand, 20, 20);
        fenster.Bild();
        EXPECT_EQ(rand->Verlaeufe(), f.verlauf ? 1 : 0) << f.name;
        EXPECT_EQ(rand->Ringe(), 1) << f.name;
    }
}

TEST(FluentElemente, colour_changes_reuse_the_ring_and_alternating_states_two_gradients)
{
    auto rand = Neu<FluentRand>();
    rand->SetRand(Solid(kOben));
    rand->SetUnten(Solid(kUnten));
    TestFenster fenster(rand, 60, 32);
    fenster.Bild();
    EXPECT_EQ(rand->Ringe(), 1);
    const auto ueber = Solid({255, 200, 0, 0}), gedrueckt = Solid({255, 0, 200, 0});
    // The two colours alternate, three times each. Every change must still lead to a redraw,
    // although the ring's shape is reused.
    for (int i = 0; i < 6; ++i) {
        rand->SetRand(i % 2 ? gedrueckt : ueber);
        EXPECT_FALSE(fenster.Bild().IstLeer()) << i;
    }
    EXPECT_EQ(rand->Ringe(), 1);
    // Six changes add just two gradients. A cache of a single gradient would rebuild at each
    // change and reach 7.
    EXPECT_EQ(rand->Verlaeufe(), 3);  // the first colours and the two states
    // The last frame used the other state, so this asks for the gradient that was not drawn last.
    // Both calls must give the same object, and the count must not move.
    EXPECT_EQ(rand->Verlauf(ueber->Color(), kUnten, 32), rand->Verlauf(ueber->Color(), kUnten, 32));
    EXPECT_EQ(rand->Verlaeufe(), 3);
    // A frame follows each change, so each one is drawn on its own: one ring at the start, one for
    // the thickness, one for the radii, 3 in all.
    rand->SetDicke(2);
    fenster.Bild();
    rand->SetCornerRadius({4, 4, 4, 4});
    fenster.Bild();
    EXPECT_EQ(rand->Ringe(), 3);
    // Refused values leave the old ones.
    EXPECT_ANY_THROW(rand->SetDicke(-1));
    EXPECT_ANY_THROW(rand->SetDicke(std::numeric_limits<double>::infinity()));
    EXPECT_ANY_THROW(rand->SetCornerRadius({-1, 0, 0, 0}));
    EXPECT_EQ(rand->Dicke(), 2);
    auto glyphe = Neu<FluentGlyphe>();
    // The cast makes a value that names no form. It must be refused before it is stored, so the
    // new glyph still has its initial form.
    EXPECT_ANY_THROW(glyphe->SetForm(static_cast<GlyphenForm>(7)));
    EXPECT_EQ(glyphe->Form(), GlyphenForm::Keine);
}

// Columns of the mark's pixels in a 40 x 20 glyph: those that differ from
// the window's background in the corner.
std::pair<int, int> Spalten(const TestFenster& f)
{
    const Color grund = Pixel(f, 0, 0);
    int links = f.Flaeche().Breite(), rechts = -1;
    for (int y = 0; y < f.Flaeche().Hoehe(); ++y)
        for (int x = 0; x < f.Flaeche().Breite(); ++x)
            if (Pixel(f, x, y) != grund) {
                links = std::min(links, x);
                rechts = std::max(rechts, x);
            }
    return {links, rechts};
}

TEST(FluentElemente, check_mark_of_a_40_by_20_glyph_is_centred_at_scale_one)
{
    auto glyphe = Neu<FluentGlyphe>();
    glyphe->SetForm(GlyphenForm::Haken);
    glyphe->SetFuellung(Solid(kMarke));
    TestFenster fenster(glyphe, 40, 20);
    fenster.Bild();
    // The shorter side sets the scale, 20 / 20 = 1, and the box is centred at (40 - 20) / 2 = 10.
    // The stroke runs from 14.75 to 25.25 and so touches columns 14 to 25.
    const auto [links, rechts] = Spalten(fenster);
    // 5.5 - 0.75 to 14.5 + 0.75 of the design box, which starts at x 10.
    EXPECT_EQ(links, 14);
    EXPECT_EQ(rechts, 25);
    // Columns mirrored about the middle of a surface 40 wide add up to 39.
    EXPECT_EQ(links + rechts, 39);

    glyphe->SetWidth(0);
    fenster.Bild();
    EXPECT_EQ(Spalten(fenster).second, -1) << "a glyph 0 wide draws nothing";
}

TEST(FluentElemente, presses_pass_through_to_the_element_below)
{
    auto grid = Neu<Grid>();
    auto unten = Neu<Border>();
    unten->SetBackground(Solid(kWeiss));
    grid->FuegeHinzu(unten);
    // The ring and the glyph are added after the border, so they lie above it. A thickness of 20
    // fills the whole square of 40, which puts the press at 10, 10 on painted ring.
    auto rand = Platziere<FluentRand>(*grid, 0, 0, 40, 40);
    rand->SetRand(Solid(kOben));
    rand->SetDicke(20);
    auto glyphe = Platziere<FluentGlyphe>(*grid, 40, 0, 40, 40);
    glyphe->SetForm(GlyphenForm::DreieckOben);
    glyphe->SetFuellung(Solid(kMarke));
    // The source of each press is recorded, not just its arrival. A press that hit the ring or the
    // glyph would name that element instead of the border.
    std::vector<const UIElement*> getroffen;
    unten->AddHandler<PointerEventArgs>(UIElement::PointerPressedEvent(),
        [&getroffen](UIElement&, PointerEventArgs& e) { getroffen.push_back(dynamic_cast<const UIElement*>(e.Source())); });
    TestFenster fenster(grid, 80, 40);
    fenster.Bild();
    fenster.Druecke(10, 10);
    fenster.LasseLos(10, 10);
    // The triangle at twice its design size has its tip at 60, 15 and its base at y 25, so this
    // press lands on the filled mark.
    fenster.Druecke(60, 20);
    fenster.LasseLos(60, 20);
    ASSERT_EQ(getroffen.size(), 2u);
    EXPECT_EQ(getroffen[0], unten.get());
    EXPECT_EQ(getroffen[1], unten.get());
}

}
}
