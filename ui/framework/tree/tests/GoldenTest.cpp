// Every scene is one description, built as a tree of boxes for TestFenster
// and drawn by cairo on its own: the two must agree away from edges, and our
// frame must match its golden pixel for pixel.

#include "ui/framework/testing/TestFenster.h"
#include "ui/framework/tree/FrameworkElement.h"
#include "ui/framework/tree/tests/TestElemente.h"
#include "ui/graphics/PathGeometry.h"
#include "ui/graphics/testing/CairoPfad.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <set>
#include <vector>

namespace Zerant::UI::Test {
namespace {

using Graphics::Color;
using Graphics::Matrix;

// Device pixels per layout unit. As it is not a whole number, fractional positions really need
// rounding: 5.2 * 1.5 = 7.8 becomes pixel 8.
constexpr double kSkalierung = 1.5;
// In layout units; the frame has 180 x 120 device pixels.
constexpr double kBreite = 120, kHoehe = 80;

// One box of a scene, placed in the coordinates of its parent. Baue turns it into elements and
// ZeichneCairo draws it directly, so a new field has to be handled in both, or the pictures drift
// apart.
struct Knoten {
    double x = 0, y = 0, w = 0, h = 0;
    Color farbe{};
    Matrix transform{};
    double deckkraft = 1;
    Visibility sichtbar = Visibility::Visible;
    bool grenzClip = false;
    std::shared_ptr<const Graphics::PathGeometry> clip{};
    // The box's own direction, not a wish to mirror: a mirror appears where it differs from the
    // parent's.
    bool rtl = false;
    std::vector<Knoten> kinder{};
};

struct Szene {
    const char* name;
    // No transforms, opacity or curved clips: every pixel is one of the colours.
    bool nurVolleFarben;
    std::vector<Knoten> kinder{};
};

Matrix Drehung(double grad)
{
    const double r = grad * std::numbers::pi / 180, c = std::cos(r), s = std::sin(r);
    // Turns about the origin by the angle given in degrees. At 30 degrees the point (10, 0) goes
    // to about (8.66, 5), which is clockwise on a screen whose y axis points down.
    return {c, s, -s, c, 0, 0};
}

std::shared_ptr<Kasten> Baue(const Knoten& k)
{
    auto e = NeuerKasten(k.w, k.h, k.farbe);
    e->SetRenderTransform(k.transform);
    e->SetOpacity(k.deckkraft);
    e->SetVisibility(k.sichtbar);
    e->SetClipToBounds(k.grenzClip);
    e->SetClip(k.clip);
    e->RechtsNachLinks = k.rtl;
    // The children keep the order of the description. Platziere relies on it when it pairs child i
    // with node i.
    for (const Knoten& kind : k.kinder)
        e->Fuege(Baue(kind));
    return e;
}

// After the window set the Skalierung, so the slots round to its pixels.
void Platziere(Kasten& e, const Knoten& k)
{
    // The qualified name picks the helper that places a single element; the function here walks
    // the tree. The casts hold because Baue adds nothing but Kasten elements.
    Test::Platziere(e, k.x, k.y);
    for (std::int32_t i = 0; i < e.VisualChildrenCount(); ++i)
        Platziere(static_cast<Kasten&>(*e.GetVisualChild(i)), k.kinder[static_cast<std::size_t>(i)]);
}

// cairo's side: the slot rounded to device pixels like any layout, the
// mirror where the direction differs from the parent's.
void ZeichneCairo(cairo_t* cr, const Knoten& k, bool elternRtl)
{
    // Drops the whole subtree, not just the box. The negated test also catches an opacity of NaN.
    if (k.sichtbar != Visibility::Visible || !(k.deckkraft > 0))
        return;
    const auto rund = [](double v) { return std::round(v * kSkalierung) / kSkalierung; };
    // The two edges are rounded and the size is their difference, so neighbours with a common edge
    // still meet. From 2.1 with width 8.3, the edges 3.15 and 15.6 become 3 and 16, 13 pixels
    // wide; rounding the width alone would give 12.
    const double x = rund(k.x), y = rund(k.y), w = rund(k.x + k.w) - x, h = rund(k.y + k.h) - y;
    cairo_save(cr);
    cairo_translate(cr, x, y);
    // Both matrix types keep the x axis first, then the y axis, then the offset, so the fields
    // carry over in order.
    const cairo_matrix_t t{k.transform.M11, k.transform.M12, k.transform.M21, k.transform.M22, k.transform.OffsetX,
        k.transform.OffsetY};
    cairo_transform(cr, &t);
    // Flips the box within its own width, x to w - x: in a box 30 wide, 0 to 10 lands on 20 to 30.
    // The step comes after the box's transform, so it is the content that flips, not the
    // transform. With equal directions the ancestor's mirror is still in force and a second one
    // would cancel it.
    if (k.rtl != elternRtl) {
        const cairo_matrix_t spiegel{-1, 0, 0, 1, w, 0};
        cairo_transform(cr, &spiegel);
    }
    // Opacity belongs to the box and its children as one picture, so they are first drawn together
    // in a group and blended afterwards.
    if (k.deckkraft < 1)
        cairo_push_group(cr);
    // Clips are set after the transform and the mirror, so they are in the box's own coordinates.
    // They intersect, and they hold for the children as well.
    if (k.clip) {
        Graphics::SchreibeCairoPfad(cr, *k.clip);
        cairo_clip(cr);
    }
    if (k.grenzClip) {
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_clip(cr);
    }
    cairo_set_source_rgba(cr, k.farbe.R / 255.0, k.farbe.G / 255.0, k.farbe.B / 255.0, k.farbe.A / 255.0);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    // The children come after the fill and so lie above it; this box's direction becomes the
    // parent direction for them.
    for (const Knoten& kind : k.kinder)
        ZeichneCairo(cr, kind, k.rtl);
    if (k.deckkraft < 1) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, k.deckkraft);
    }
    // Takes back position, mirror and clips, so that the next sibling starts from the parent's
    // state.
    cairo_restore(cr);
}

// Alpha comes first. All five are opaque, so half tones in a scene come from opacity or from
// covered edges.
const Color kGrau{255, 220, 220, 220}, kRot{255, 200, 30, 30}, kGruen{255, 30, 160, 60}, kBlau{255, 40, 60, 200},
    kGelb{255, 240, 200, 20};

std::vector<Szene> Szenen()
{
    std::vector<Szene> szenen;
    // A transformed box inside a transformed box: the yellow one is stretched to 15 x 4 and then
    // turned along with its red parent. The blue one grows from 20 x 16 to 25 x 24 and is shifted
    // by (-3, 2).
    szenen.push_back({"drehung_skalierung", false,
        {{.x = 10.3, .y = 8.7, .w = 90, .h = 60, .farbe = kGrau,
            .kinder = {{.x = 20, .y = 5, .w = 30, .h = 20, .farbe = kRot, .transform = Drehung(30),
                           .kinder = {{.x = 4, .y = 4, .w = 10, .h = 8, .farbe = kGelb,
                               .transform = Matrix::CreateScale(1.5, 0.5)}}},
                {.x = 55, .y = 30, .w = 20, .h = 16, .farbe = kBlau, .transform = Matrix{1.25, 0, 0, 1.5, -3, 2}}}}}});
    // Opacities multiply down the tree: the red box ends up at 0.5 * 0.5 = 0.25. It reaches 10
    // units past its blue parent, so the group must not be cut to the parent's box. The box with
    // opacity 0 also hides its yellow child.
    szenen.push_back({"deckkraft", false,
        {{.x = 6, .y = 6, .w = 60, .h = 50, .farbe = kBlau, .deckkraft = 0.5,
             .kinder = {{.x = 20, .y = 15, .w = 50, .h = 30, .farbe = kRot, .deckkraft = 0.5}}},
            {.x = 80, .y = 6, .w = 30, .h = 30, .farbe = kGruen, .deckkraft = 0,
                .kinder = {{.x = 2, .y = 2, .w = 10, .h = 10, .farbe = kGelb}}},
            {.x = 80, .y = 45, .w = 30, .h = 25, .farbe = kGruen}}});
    // The hidden box takes its child with it. Neither colour is among the allowed ones, so a
    // single red or yellow pixel fails the check for plain colours; the collapsed scene works the
    // same way.
    szenen.push_back({"verborgen", true,
        {{.x = 5.2, .y = 5.2, .w = 40, .h = 30, .farbe = kRot, .sichtbar = Visibility::Hidden,
             .kinder = {{.x = 2, .y = 2, .w = 10, .h = 10, .farbe = kGelb}}},
            {.x = 50.4, .y = 5.6, .w = 40.3, .h = 30.3, .farbe = kBlau}}});
    szenen.push_back({"zusammengeklappt", true,
        {{.x = 5.2, .y = 40.7, .w = 40, .h = 30, .farbe = kGruen, .sichtbar = Visibility::Collapsed,
             .kinder = {{.x = 2, .y = 2, .w = 10, .h = 10, .farbe = kGelb}}},
            {.x = 50.4, .y = 40.1, .w = 40.3, .h = 30.3, .farbe = kRot}}});
    // The blue box sticks out of its grey parent by 20 on the right and at the bottom and is cut
    // there by the parent's bounds, and by its own curved clip besides.
    szenen.push_back({"grenzclip", false,
        {{.x = 10.1, .y = 10.4, .w = 60, .h = 40, .farbe = kGrau, .grenzClip = true,
            .kinder = {{.x = 30, .y = 20, .w = 50, .h = 40, .farbe = kBlau,
                .clip = Graphics::PathGeometry::Ellipse(20, 15, 22, 14)}}}}});
    // Right-to-left under left-to-right: mirrored once, its right-to-left
    // child not again, a left-to-right child back.
    szenen.push_back({"rechts_nach_links", true,
        {{.x = 10.2, .y = 10.2, .w = 80.2, .h = 50.6, .farbe = kGrau, .rtl = true,
            .kinder = {{.x = 5.3, .y = 5.3, .w = 30.3, .h = 20.4, .farbe = kBlau, .rtl = true,
                           .kinder = {{.x = 2.1, .y = 2.1, .w = 8.3, .h = 8.3, .farbe = kGelb, .rtl = true}}},
                {.x = 5.3, .y = 30.3, .w = 12.2, .h = 12.2, .farbe = kRot}}}}});
    return szenen;
}

std::uint32_t Vormultipliziert(Color c)
{
    // Adding 127 before the division rounds to the nearest value: 201 at alpha 128 is about 100.9
    // and gives 101. At alpha 255 the value stays as it is.
    const auto m = [&](std::uint8_t v) { return static_cast<std::uint32_t>((v * c.A + 127) / 255); };
    return static_cast<std::uint32_t>(c.A) << 24 | m(c.R) << 16 | m(c.G) << 8 | m(c.B);
}

// Gathers the colours that may appear in the frame. Opacity is not looked at, so this fits only
// scenes marked as having plain colours.
void Sammle(const Knoten& k, std::set<std::uint32_t>& farben)
{
    if (k.sichtbar != Visibility::Visible)
        return;
    farben.insert(Vormultipliziert(k.farbe));
    for (const Knoten& kind : k.kinder)
        Sammle(kind, farben);
}

TEST(Golden, scenes_match_their_golden_and_cairo)
{
    for (const Szene& szene : Szenen()) {
        SCOPED_TRACE(szene.name);
        auto wurzel = NeuerKasten(kBreite, kHoehe, {255, 255, 255, 255});
        for (const Knoten& k : szene.kinder)
            wurzel->Fuege(Baue(k));
        const auto breite = static_cast<std::int32_t>(kBreite * kSkalierung),
                   hoehe = static_cast<std::int32_t>(kHoehe * kSkalierung);
        // Has to come before the placing below, because the window sets the scale by which the
        // slots are rounded.
        TestFenster fenster(wurzel, breite, hoehe, kSkalierung);
        for (std::size_t i = 0; i < szene.kinder.size(); ++i)
            Platziere(static_cast<Kasten&>(*wurzel->GetVisualChild(static_cast<std::int32_t>(i))), szene.kinder[i]);
        fenster.Bild();
        fenster.PruefeGolden(szene.name);

        cairo_surface_t* flaeche = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, breite, hoehe);
        cairo_t* cr = cairo_create(flaeche);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        // From here on cairo takes layout units like the elements do; the white background is
        // painted before.
        cairo_scale(cr, kSkalierung, kSkalierung);
        // The root box is left to right, hence false as the outer direction.
        for (const Knoten& k : szene.kinder)
            ZeichneCairo(cr, k, false);
        cairo_destroy(cr);
        const Raster::Vergleich v = Raster::Vergleiche(fenster.Flaeche(), flaeche, 2, true);
        cairo_surface_destroy(flaeche);
        EXPECT_EQ(v.abweichend, 0) << "schlimmste " << v.schlimmste;
        // Pixels near edges are left out of the comparison. More than half of the 21600 must have
        // been compared, so that "no difference" cannot come from having looked at almost nothing.
        EXPECT_GT(v.geprueft, breite * hoehe / 2);

        if (szene.nurVolleFarben) {
            // Layout rounding puts every edge on a whole device pixel: no
            // pixel is a blend of two colours.
            std::set<std::uint32_t> farben{0xffffffffu};
            for (const Knoten& k : szene.kinder)
                Sammle(k, farben);
            int gemischt = 0;
            for (std::uint32_t p : fenster.Flaeche().Pixel())
                gemischt += !farben.contains(p);
            EXPECT_EQ(gemischt, 0);
        }
    }
}

// A framework element that fills its slot with one colour.
class Flaeche : public FrameworkElement {
    ZERANT_TYP(Flaeche, FrameworkElement)

    Flaeche() = default;

    Color Farbe{};
    // Makes the element show left to right although its direction may be right to left; layout
    // then has to mirror the slots of its children.
    bool Ungespiegelt = false;

    void Fuege(const std::shared_ptr<Visual>& kind) { AddVisualChild(kind); }

protected:
    bool BleibtUngespiegelt() const override { return Ungespiegelt; }
    void OnRender(Graphics::DrawingContext& dc) override
    {
        dc.DrawRectangle(std::make_shared<const Graphics::SolidColorBrush>(Farbe), nullptr, 0, 0, RenderWidth(),
            RenderHeight());
    }
};

// A box described by the properties that layout reads, together with the place where it must end
// up. The elements get the former and cairo the latter, so the two sides share no layout
// arithmetic.
struct Rahmenknoten {
    Color farbe;
    // NaN leaves the size to the alignment.
    double width, height;
    Thickness margin;
    HorizontalAlignment h;
    VerticalAlignment v;
    std::optional<FlowDirection> richtung{};
    bool ungespiegelt = false;
    // Where the sizing model puts it in the window, worked out by hand.
    Graphics::Rect erwartet{};
    std::vector<Rahmenknoten> kinder{};
};

std::shared_ptr<Flaeche> Baue(const Rahmenknoten& k)
{
    auto e = Neu<Flaeche>();
    e->Farbe = k.farbe;
    e->Ungespiegelt = k.ungespiegelt;
    e->SetWidth(k.width);
    e->SetHeight(k.height);
    e->SetMargin(k.margin);
    e->SetHorizontalAlignment(k.h);
    e->SetVerticalAlignment(k.v);
    // Left unset, the direction is inherited, which most of this scene is about.
    if (k.richtung)
        e->SetFlowDirection(*k.richtung);
    for (const Rahmenknoten& kind : k.kinder)
        e->Fuege(Baue(kind));
    return e;
}

void ZeichneCairo(cairo_t* cr, const Rahmenknoten& k)
{
    cairo_set_source_rgba(cr, k.farbe.R / 255.0, k.farbe.G / 255.0, k.farbe.B / 255.0, k.farbe.A / 255.0);
    // The expected places are in window coordinates, so no offset or mirror is carried down to the
    // children.
    cairo_rectangle(cr, k.erwartet.X, k.erwartet.Y, k.erwartet.Width, k.erwartet.Height);
    cairo_fill(cr);
    for (const Rahmenknoten& kind : k.kinder)
        ZeichneCairo(cr, kind);
}

// A right-to-left frame in a left-to-right window: "Left" lands on the
// right, a left-to-right child is mirrored back with its own child, and an
// element that stays unmirrored has its child's slot mirrored by layout.
TEST(Golden, a_right_to_left_layout_with_margins_and_alignments_matches_its_golden_and_cairo)
{
    using HA = HorizontalAlignment;
    using VA = VerticalAlignment;
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const Color kLila{255, 110, 40, 140};
    // The frame takes 10 off each side of 120 x 80. Inside its 100 units the blue box lies at 6 to
    // 36, mirrored 64 to 94, in the window from 74. Green is centred in 8 to 100, at 42 to 66,
    // mirrored 34 to 58, so from 44; its own child counts from the left again, 44 + 2 = 46. The
    // unmirrored box starts at 40, and its child at 4 to 12 of 40 is mirrored to 28 to 36, so from
    // 68.
    const Rahmenknoten rahmen{kGrau, kNaN, kNaN, {10, 10, 10, 10}, HA::Stretch, VA::Stretch,
        FlowDirection::RightToLeft, false, {10, 10, 100, 60},
        {
            {kBlau, 30, 20, {6, 4, 0, 0}, HA::Left, VA::Top, {}, false, {74, 14, 30, 20}},
            {kRot, 20, 16, {0, 0, 6, 4}, HA::Right, VA::Bottom, {}, false, {16, 50, 20, 16}},
            {kGruen, 24, 12, {8, 0, 0, 0}, HA::Center, VA::Center, FlowDirection::LeftToRight, false,
                {44, 34, 24, 12}, {{kGelb, 6, 6, {2, 2, 0, 0}, HA::Left, VA::Top, {}, false, {46, 36, 6, 6}}}},
            {kLila, 40, 14, {30, 0, 0, 2}, HA::Left, VA::Bottom, {}, true, {40, 54, 40, 14},
                {{kGelb, 8, 6, {4, 2, 0, 0}, HA::Left, VA::Top, {}, false, {68, 56, 8, 6}}}},
        }};

    auto wurzel = NeuerKasten(kBreite, kHoehe, {255, 255, 255, 255});
    auto element = Baue(rahmen);
    wurzel->Fuege(element);
    const auto breite = static_cast<std::int32_t>(kBreite * kSkalierung),
               hoehe = static_cast<std::int32_t>(kHoehe * kSkalierung);
    TestFenster fenster(wurzel, breite, hoehe, kSkalierung);
    // Laid out by hand with the whole window as its slot, after the window has set the scale, as
    // in the other scenes.
    element->Measure(kBreite, kHoehe);
    element->Arrange(0, 0, kBreite, kHoehe);
    fenster.Bild();
    fenster.PruefeGolden("rechts_nach_links_rahmen");

    cairo_surface_t* flaeche = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, breite, hoehe);
    cairo_t* cr = cairo_create(flaeche);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, kSkalierung, kSkalierung);
    ZeichneCairo(cr, rahmen);
    cairo_destroy(cr);
    const Raster::Vergleich v = Raster::Vergleiche(fenster.Flaeche(), flaeche, 2, true);
    cairo_surface_destroy(flaeche);
    EXPECT_EQ(v.abweichend, 0) << "schlimmste " << v.schlimmste;
    EXPECT_GT(v.geprueft, breite * hoehe / 2);
}

}
}
