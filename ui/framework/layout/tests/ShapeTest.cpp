/*
 * Checks how an ellipse measures, is hit and reports its ink bounds, compares its drawn strokes
 * with cairo's, and follows its dash list through observation and posted steps. The first tests
 * lay the shape out directly, while the cairo tests draw it in a window at scale 1.5. For the dash
 * tests a list change only marks the shape and posts a step to the dispatcher; the new dashes
 * reach the pen when that step runs or when Measure applies them first. The last test makes the
 * changes on a second thread.
 */
#include "ui/core/Anwendung.h"
#include "ui/core/Dispatcher.h"
#include "ui/framework/layout/Shape.h"
#include "ui/framework/layout/tests/WieCairo.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/graphics/PathGeometry.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <thread>
#include <vector>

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

// Lays an element out without a window. Measure has to come before Arrange, and both get the same
// size.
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
    // Without a stroke the ellipse asks for no space, whatever is offered.
    EXPECT_EQ(e->DesiredSize(), (Size{0, 0}));
    e->SetStroke(Pinsel({255, 0, 0, 0}));
    e->SetStrokeThickness(2);
    Lege(*e, 100, 50);
    EXPECT_EQ(e->DesiredSize(), (Size{2, 2}));
    ASSERT_NE(e->Geometrie(), nullptr);
    // A stroke of 2 is centred on the outline, so the geometry is inset by 1 on each side: 100 - 2
    // = 98 and 50 - 2 = 48.
    EXPECT_EQ(e->Geometrie()->Grenzen(), (Rect{1, 1, 98, 48}));
    // No fill: only the stroke is hit.
    EXPECT_EQ(e->HitTest(50, 25), nullptr);
    EXPECT_EQ(e->HitTest(1, 25), e);
    e->SetFill(Pinsel({255, 0, 200, 0}));
    EXPECT_EQ(e->HitTest(50, 25), e);
    // This point lies inside the bounding box but outside the curve, so the hit test follows the
    // ellipse and not its box.
    EXPECT_EQ(e->HitTest(2, 2), nullptr);
    e->SetStretch(Stretch::None);
    Lege(*e, 100, 50);
    // With Stretch::None the ellipse has no size of its own, so there is no geometry and nothing
    // to hit, despite the fill.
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
    // Kept as a copy, since both joins below are compared with the same outline.
    const Rect g = e->Geometrie()->Grenzen();
    // With the default join the margin is ten times the half stroke: 10 * 2 = 20 on each side, so
    // 40 in width.
    EXPECT_NEAR(e->Tinte().X, g.X - 20, 1e-9);
    EXPECT_NEAR(e->Tinte().Width, g.Width + 40, 1e-9);
    e->SetStrokeLineJoin(PenLineJoin::Round);
    // With a round join the miter limit no longer counts, and the margin shrinks to 2 * sqrt(2),
    // about 2.83.
    EXPECT_NEAR(e->Tinte().X, g.X - 2 * std::numbers::sqrt2, 1e-9);
    // UniformToFill: a circle of the long side, clipped, no ink bounds.
    e->SetStretch(Stretch::UniformToFill);
    Lege(*e, 100, 50);
    // The long side decides: 100 - 4 = 96. The circle is taller than the 50 units available, hence
    // the clipping.
    EXPECT_EQ(e->Geometrie()->Grenzen().Width, 96);
    EXPECT_EQ(e->Tinte(), Rect{});
}

// cairo draws the same ellipse from its definition: an arc under a scale,
// stroked with the join, cap and dashes (in stroke widths) given.
void VergleicheMitCairo(TestFenster& fenster, int join, int cap, const std::vector<double>& striche)
{
    constexpr double kSkalierung = 1.5, kDicke = 5;
    fenster.Bild();
    cairo_t* cr = CairoFlaeche(150, 90, kSkalierung);
    // Box 8, 6, 84 x 48; the geometry inset by half a stroke.
    const double cx = 8 + 42, cy = 6 + 24, rx = (84 - kDicke) / 2, ry = (48 - kDicke) / 2;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
    // The path keeps its scaled points, but the scale must be gone before the stroke, or the pen
    // would be stretched along with the ellipse.
    cairo_restore(cr);
    cairo_set_source_rgb(cr, 250 / 255.0, 200 / 255.0, 40 / 255.0);
    // Preserve keeps the path for the stroke that follows, which is drawn over the fill.
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, kDicke);
    cairo_set_line_join(cr, static_cast<cairo_line_join_t>(join == 0 ? CAIRO_LINE_JOIN_MITER
                : join == 1 ? CAIRO_LINE_JOIN_BEVEL : CAIRO_LINE_JOIN_ROUND));
    cairo_set_line_cap(cr, cap == 0 ? CAIRO_LINE_CAP_BUTT : cap == 1 ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_ROUND);
    // cairo wants dash lengths in user units, so {3, 2} becomes 15 and 10 at a thickness of 5. An
    // empty list turns dashing off.
    std::vector<double> laengen;
    for (double d : striche)
        laengen.push_back(d * kDicke);
    cairo_set_dash(cr, laengen.data(), static_cast<int>(laengen.size()), 0);
    cairo_set_source_rgb(cr, 30 / 255.0, 60 / 255.0, 160 / 255.0);
    cairo_stroke(cr);
    // This call also destroys the context. At least 8000 of the 13500 pixels must have been
    // compared, so an almost empty comparison cannot pass.
    ErwarteWieCairo(fenster, cr, 8000);
}

std::shared_ptr<Ellipse> Prueffigur(int join, int cap)
{
    auto e = Neu<Ellipse>();
    e->SetMargin({8, 6, 8, 6});
    e->SetFill(Pinsel({255, 250, 200, 40}));
    e->SetStroke(Pinsel({255, 30, 60, 160}));
    e->SetStrokeThickness(5);
    e->SetStrokeLineJoin(static_cast<PenLineJoin>(join));
    e->SetStrokeLineCap(static_cast<PenLineCap>(cap));
    return e;
}

TEST(Ellipse, strokes_agree_with_cairo_for_every_join_and_cap)
{
    for (int join = 0; join < 3; ++join) {
        for (int cap = 0; cap < 3; ++cap) {
            SCOPED_TRACE(std::to_string(join) + " " + std::to_string(cap));
            auto e = Prueffigur(join, cap);
            TestFenster fenster(e, 150, 90, 1.5);
            VergleicheMitCairo(fenster, join, cap, {});
            // One golden picture is enough here, as the other combinations are held by cairo.
            if (join == 0 && cap == 0)
                fenster.PruefeGolden(
                    "ellipse", std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/framework/layout/tests/golden");
        }
    }
}

TEST(Ellipse, dashes_agree_with_cairo)
{
    // The pattern {0, 2} has dashes of length zero: with round caps they show as dots, with butt
    // caps they leave nothing.
    const std::vector<std::vector<double>> muster{{3, 2}, {1, 0.5, 2, 1}, {0, 2}};
    for (const auto& striche : muster) {
        for (int cap : {0, 2}) {
            SCOPED_TRACE(std::to_string(striche.size()) + " " + std::to_string(cap));
            auto e = Prueffigur(2, cap);
            auto liste = std::make_shared<DoubleCollection>();
            liste->Ersetze(striche);
            e->SetStrokeDashArray(liste);
            TestFenster fenster(e, 150, 90, 1.5);
            VergleicheMitCairo(fenster, 2, cap, striche);
        }
    }
}

// A dispatcher for the test's thread, disposed at the end.
struct MitDispatcher : ::testing::Test {
    // gtest builds a fixture for each test, so each one starts with its own empty queue.
    std::shared_ptr<Dispatcher> d = Dispatcher::Erzeuge();
    ~MitDispatcher() override
    {
        if (!d->Beendet())
            d->Dispose();
    }
};

using Strichmuster = MitDispatcher;

// Reads the dashes through the shape's pen, which is what gets drawn, and returns a copy. An empty
// result means a solid pen or no pen at all.
std::vector<double> Striche(Shape& s)
{
    const auto& stift = s.HoleStift();
    if (!stift)
        return {};
    return {stift->DashArray().begin(), stift->DashArray().end()};
}

TEST_F(Strichmuster, list_changes_reach_the_pen_after_the_posted_step)
{
    auto e = Neu<Ellipse>();
    e->SetStroke(Pinsel({255, 0, 0, 0}));
    auto liste = std::make_shared<DoubleCollection>(std::initializer_list<double>{2, 1});
    e->SetStrokeDashArray(liste);
    EXPECT_EQ(liste->Beobachtende(), 1);
    EXPECT_EQ(Striche(*e), (std::vector<double>{2, 1}));
    liste->Add(4);
    // Only the flag is set and the step posted, once for both changes.
    liste->Set(0, 3);
    EXPECT_EQ(Striche(*e), (std::vector<double>{2, 1}));
    // The count is the number of steps run: two changes, one step. The result {3, 1, 4} holds both
    // the added 4 and the replaced first entry.
    EXPECT_EQ(d->Abarbeiten(), 1);
    EXPECT_EQ(Striche(*e), (std::vector<double>{3, 1, 4}));
    // Measure applies a pending change itself.
    liste->Clear();
    e->Measure(50, 50);
    EXPECT_EQ(Striche(*e), std::vector<double>{});
    // The step posted by Clear is still in the queue and runs, although Measure has already done
    // its work.
    EXPECT_EQ(d->Abarbeiten(), 1);
    // A new list replaces the observed one.
    auto andere = std::make_shared<DoubleCollection>(std::initializer_list<double>{1, 1});
    e->SetStrokeDashArray(andere);
    EXPECT_EQ(liste->Beobachtende(), 0);
    EXPECT_EQ(andere->Beobachtende(), 1);
    liste->Add(7);
    // The old list has no observer left, so changing it posts nothing.
    EXPECT_EQ(d->Anzahl(), 0);
    // A shape gone before its step ran is left alone.
    andere->Add(2);
    // The shape dies while its step is queued. The step still runs and is counted, so it must cope
    // with a shape that no longer exists.
    e.reset();
    EXPECT_EQ(andere->Beobachtende(), 0);
    EXPECT_EQ(d->Abarbeiten(), 1);
}

// A zero entry is valid. One negative, NaN or infinite entry discards the whole pattern rather
// than just that entry.
TEST_F(Strichmuster, negative_or_unending_entries_give_a_solid_stroke_and_a_report)
{
    constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const struct {
        std::vector<double> werte;
        std::vector<double> striche;
        int meldungen;
    } faelle[] = {
        {{}, {}, 0},
        {{2, 0}, {2, 0}, 0},
        {{2, -1}, {}, 1},
        {{kNan, 1}, {}, 1},
        {{1, kInf}, {}, 1},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.werte.size());
        auto e = Neu<Ellipse>();
        e->SetStroke(Pinsel({255, 0, 0, 0}));
        auto liste = std::make_shared<DoubleCollection>();
        liste->Ersetze(f.werte);
        e->SetStrokeDashArray(liste);
        // The report counter is shared by the whole process, so differences are compared. It is
        // read after the list is set, because the report comes from building the pen.
        const std::int32_t vorher = Anwendung::Meldungen();
        EXPECT_EQ(Striche(*e), f.striche);
        EXPECT_EQ(Anwendung::Meldungen(), vorher + f.meldungen);
        // Reported again on every rebuild, not on a cached pen.
        e->HoleStift();
        // Changing the offset makes the cached pen stale, so the next HoleStift builds it anew and
        // reports a second time.
        e->SetStrokeDashOffset(1);
        e->HoleStift();
        EXPECT_EQ(Anwendung::Meldungen(), vorher + 2 * f.meldungen);
    }
}

TEST_F(Strichmuster, a_list_is_observed_by_at_most_1024_shapes)
{
    auto liste = std::make_shared<DoubleCollection>(std::initializer_list<double>{1, 1});
    std::vector<std::shared_ptr<Ellipse>> formen;
    for (int i = 0; i < DoubleCollection::kBeobachtergrenze; ++i) {
        formen.push_back(Neu<Ellipse>());
        formen.back()->SetStrokeDashArray(liste);
    }
    EXPECT_EQ(liste->Beobachtende(), 1024);
    const std::int32_t vorher = Anwendung::Meldungen();
    auto zuviel = Neu<Ellipse>();
    zuviel->SetStroke(Pinsel({255, 0, 0, 0}));
    // One shape too many: the list refuses it as an observer and a single report is made.
    zuviel->SetStrokeDashArray(liste);
    EXPECT_EQ(Anwendung::Meldungen(), vorher + 1);
    EXPECT_EQ(liste->Beobachtende(), 1024);
    // It still draws the list's values, but follows no change.
    EXPECT_EQ(Striche(*zuviel), (std::vector<double>{1, 1}));
    liste->Add(3);
    d->Abarbeiten();
    EXPECT_EQ(Striche(*zuviel), (std::vector<double>{1, 1}));
    // One leaving makes room.
    formen.pop_back();
    auto nachzuegler = Neu<Ellipse>();
    nachzuegler->SetStrokeDashArray(liste);
    EXPECT_EQ(liste->Beobachtende(), 1024);
    EXPECT_EQ(Anwendung::Meldungen(), vorher + 1);
}

// Run by hand under the tsan preset as well: the list is changed on another
// thread while the owner thread draws and applies.
TEST_F(Strichmuster, a_change_from_another_thread_reaches_the_shape_once)
{
    auto e = Neu<Ellipse>();
    e->SetStroke(Pinsel({255, 0, 0, 0}));
    auto liste = std::make_shared<DoubleCollection>(std::initializer_list<double>{1});
    e->SetStrokeDashArray(liste);
    Lege(*e, 40, 40);
    std::atomic<bool> fertig{false};
    std::thread fremd([&] {
        for (int i = 0; i < 2000; ++i)
            liste->Set(0, 1 + i % 7);
        liste->Ersetze({5, 6});
        // Set after the last change, so when the loop below ends, {5, 6} is already in the list.
        fertig = true;
    });
    std::int32_t gelaufen = 0;
    while (!fertig) {
        gelaufen += d->Abarbeiten();
        // Pen and hit test are read between the passes so that they overlap with the other
        // thread's changes.
        Striche(*e);
        e->HitTest(20, 1);
    }
    fremd.join();
    // Picks up a step posted after the loop's last pass. How many steps ran in total depends on
    // the timing, so just a lower bound is checked.
    gelaufen += d->Abarbeiten();
    EXPECT_GE(gelaufen, 1);
    EXPECT_EQ(Striche(*e), (std::vector<double>{5, 6}));
    // Everything applied: nothing more is queued and the pen stays.
    EXPECT_EQ(d->Abarbeiten(), 0);
    const auto* stift = e->HoleStift().get();
    EXPECT_EQ(e->HoleStift().get(), stift);

    // Many changes between two passes are one posted step.
    std::thread([&] {
        for (int i = 0; i < 100; ++i)
            liste->Add(1);
    }).join();
    EXPECT_EQ(d->Anzahl(), 1);
    EXPECT_EQ(d->Abarbeiten(), 1);
    EXPECT_EQ(liste->Count(), 102);
    EXPECT_EQ(Striche(*e).size(), 102U);
}

}
}
