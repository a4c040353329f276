/*
 * Tests the range controls from the inside out: coercion of minimum, maximum and value, then the
 * geometry of the track, the drag reports of the thumb, and at last whole scroll bars driven by
 * pointer input in a test window. The scroll bar tests in a viewer share one scene, whose sizes
 * are chosen so that each expected value can be worked out by hand. Most tests run their steps in
 * sequence on the same control, so a step's expected value depends on those before it.
 */
#include "ui/controls/basic/ProgressBar.h"
#include "ui/controls/basic/ScrollBar.h"
#include "ui/controls/basic/Thumb.h"
#include "ui/controls/basic/Track.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/ScrollViewer.h"
#include "ui/framework/testing/SchlichtesTheme.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/graphics/Brush.h"

#include "base/Exception.h"
#include "base/testing/Allokationszaehler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace Zerant::UI::Test {
namespace {

// Stands for a viewport size that is not set, and for a number the setters must refuse.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// An opaque block of fixed size, so that the scroll range around it is known.
std::shared_ptr<Border> Flaeche(double w, double h)
{
    auto b = Neu<Border>();
    b->SetWidth(w);
    b->SetHeight(h);
    b->SetBackground(std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{255, 40, 90, 200}));
    return b;
}

TEST(RangeBase, coercion_keeps_the_requested_value_through_a_narrower_range)
{
    auto bar = Neu<ScrollBar>();
    auto fortschritt = Neu<ProgressBar>();
    EXPECT_EQ(bar->Maximum(), 1);
    EXPECT_EQ(fortschritt->Maximum(), 100) << "the concrete type's default";
    // The cast gives both controls one element type; these defaults are shared, unlike the
    // maximum.
    for (RangeBase* r : {static_cast<RangeBase*>(bar.get()), static_cast<RangeBase*>(fortschritt.get())}) {
        EXPECT_EQ(r->Minimum(), 0);
        EXPECT_EQ(r->Value(), 0);
        EXPECT_EQ(r->SmallChange(), 0.1);
        EXPECT_EQ(r->LargeChange(), 1);
    }

    std::vector<std::pair<double, double>> gemeldet;
    bar->ValueChanged().Add([&](RangeBase&, const WertGeaendertArgs& a) { gemeldet.emplace_back(a.OldValue, a.NewValue); });
    // The table stores setters as member pointers and runs them in order on one bar. The requested
    // 200 is kept throughout: it shows as 100 under maximum 100, as 200 under 250, as 10 when the
    // minimum pushes the maximum up to 10, and as 5 once the minimum is back at 0.
    struct Schritt {
        const char* name;
        void (RangeBase::*setze)(double);
        double wert;
        double minimum, maximum, value;
    };
    const std::vector<Schritt> schritte = {
        {"maximum 100", &RangeBase::SetMaximum, 100, 0, 100, 0},
        {"value 40", &RangeBase::SetValue, 40, 0, 100, 40},
        {"value 200 shows the maximum", &RangeBase::SetValue, 200, 0, 100, 100},
        {"maximum 250 lets it back", &RangeBase::SetMaximum, 250, 0, 250, 200},
        {"maximum 5 below minimum 10", &RangeBase::SetMinimum, 10, 10, 250, 200},
        {"", &RangeBase::SetMaximum, 5, 10, 10, 10},
        {"minimum 0 again", &RangeBase::SetMinimum, 0, 0, 5, 5},
        {"the same value", &RangeBase::SetValue, 200, 0, 5, 5},
    };
    for (const Schritt& s : schritte) {
        SCOPED_TRACE(s.name);
        ((*bar).*s.setze)(s.wert);
        EXPECT_EQ(bar->Minimum(), s.minimum);
        EXPECT_EQ(bar->Maximum(), s.maximum);
        EXPECT_EQ(bar->Value(), s.value);
    }
    // Five reports for eight steps. Setting the first maximum, raising the minimum to 10 and
    // repeating 200 leave the effective value as it was.
    const std::vector<std::pair<double, double>> erwartet = {{0, 40}, {40, 100}, {100, 200}, {200, 10}, {10, 5}};
    EXPECT_EQ(gemeldet, erwartet) << "effective values, one report per real change";

    // Zero is the smallest step allowed.
    bar->SetSmallChange(0);
    for (double falsch : {-1.0, kNaN, std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(bar->SetSmallChange(falsch), ArgumentException);
        EXPECT_THROW(bar->SetLargeChange(falsch), ArgumentException);
        // A minimum may lie below zero, so the round with -1 tries NaN here instead.
        EXPECT_THROW(bar->SetMinimum(falsch == -1 ? kNaN : falsch), ArgumentException);
    }
    // The refused calls must leave the earlier values in place.
    EXPECT_EQ(bar->SmallChange(), 0);
    EXPECT_EQ(bar->LargeChange(), 1);
}

TEST(Track, masse_and_arrangement)
{
    // Thumb length is track * viewport / (range + viewport), at least 8 but not longer than the
    // track. The offset is the value's share of the range times the free length, with the value
    // held within the range. First row: 100 * 25 / (75 + 25) = 25, then 25 / 75 * (100 - 25) = 25.
    // Viewport 0 gives the least length 8, and 0.5 * 92 = 46. On the 5 long track even 8 does not
    // fit, so the thumb fills it.
    struct Fall {
        const char* name;
        double minimum, maximum, value, viewport;
        double laenge;
        bool umgekehrt;
        double griff, versatz;
    };
    // A vertical track 20 wide; the thumb's desired height is 12.
    const std::vector<Fall> faelle = {
        {"a quarter visible", 0, 75, 25, 25, 100, false, 25, 25},
        {"minimum = maximum: the whole track", 5, 5, 5, 10, 100, false, 100, 0},
        {"viewport 0: at least 8", 0, 1, 0.5, 0, 100, false, 8, 46},
        {"5 long: all of it", 0, 1, 0, 1, 5, false, 5, 0},
        {"viewport NaN keeps the desired size", 0, 10, 10, kNaN, 100, false, 12, 88},
        {"value above maximum sits at the far end", 0, 10, 20, 10, 100, false, 50, 50},
        {"reversed: at the near end", 0, 10, 20, 10, 100, true, 50, 0},
        {"value below minimum", 0, 10, -3, 10, 100, false, 50, 0},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        auto track = Neu<Track>();
        Schlicht(*track);
        auto griff = Neu<Thumb>();
        // The desired height matters in the NaN row; the others get their length from the
        // viewport.
        if (std::isnan(f.viewport))
            griff->SetHeight(12);
        track->SetGriff(griff);
        auto zurueck = Neu<RepeatButton>();
        auto vor = Neu<RepeatButton>();
        track->SetSeiteZurueck(zurueck);
        track->SetSeiteVor(vor);
        track->SetMinimum(f.minimum);
        track->SetMaximum(f.maximum);
        track->SetValue(f.value);
        track->SetViewportSize(f.viewport);
        track->SetIsDirectionReversed(f.umgekehrt);
        // There is no window here, so layout is run by hand before the sizes and offsets are read.
        track->Measure(20, f.laenge);
        track->Arrange(0, 0, 20, f.laenge);
        const Track::Abmessungen m = track->Masse(20, f.laenge);
        EXPECT_DOUBLE_EQ(m.Griff, f.griff);
        EXPECT_DOUBLE_EQ(griff->RenderHeight(), f.griff);
        EXPECT_DOUBLE_EQ(griff->LokalZuEltern().OffsetY, f.versatz);
        // Reversal swaps the page areas: the forward one then lies above the thumb. Together with
        // the thumb they fill the track without a gap, in the first row 25 + 25 + 50 = 100.
        UIElement* erster = f.umgekehrt ? vor.get() : zurueck.get();
        UIElement* letzter = f.umgekehrt ? zurueck.get() : vor.get();
        EXPECT_DOUBLE_EQ(erster->RenderHeight(), f.versatz);
        EXPECT_DOUBLE_EQ(letzter->RenderHeight(), f.laenge - f.versatz - f.griff);
        // Value per unit of drag, or 0 when the thumb has no room to move. A reversed row of range
        // 10 with 50 units free gives 0.2, so dragging down by 10 changes the value by -2.
        const double proPunkt = m.Laenge > m.Griff && m.Bereich > 0 ? m.Bereich / (m.Laenge - m.Griff) : 0;
        // The track is vertical, so the sideways distance of 99 must have no effect.
        EXPECT_DOUBLE_EQ(track->WertFuerVerschiebung(99, 10), (f.umgekehrt ? -10 : 10) * proPunkt);
    }

    // A page area replaced after the thumb keeps the thumb on top.
    auto track = Neu<Track>();
    auto griff = Neu<Thumb>();
    track->SetGriff(griff);
    track->SetSeiteVor(Neu<RepeatButton>());
    track->SetSeiteVor(Neu<RepeatButton>());
    // The replaced page area must be gone. ASSERT, because the next line reads the child at index
    // 1.
    ASSERT_EQ(track->VisualChildrenCount(), 2);
    EXPECT_EQ(track->GetVisualChild(1), griff.get());
    EXPECT_THROW(track->SetViewportSize(-1), ArgumentException);
}

// A 40 x 40 thumb at the top left of a 200 x 100 window.
TEST(Thumb, drags_report_totals_since_the_press)
{
    auto griff = Neu<Thumb>();
    griff->SetWidth(40);
    griff->SetHeight(40);
    griff->SetHorizontalAlignment(HorizontalAlignment::Left);
    griff->SetVerticalAlignment(VerticalAlignment::Top);
    griff->SetBackground(std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{255, 138, 138, 138}));
    std::string verlauf;
    // Builds a handler that appends one event as text: its letter, both distances cut to whole
    // numbers, and an x if cancelled. art is captured by value because the handler outlives this
    // call.
    const auto merke = [&](char art) {
        return [&verlauf, art](UIElement&, ZiehArgs& a) {
            verlauf += art + std::to_string(static_cast<int>(a.HorizontalChange)) + ","
                + std::to_string(static_cast<int>(a.VerticalChange)) + (a.Canceled ? "x" : "") + " ";
        };
    };
    griff->AddHandler(Thumb::DragStartedEvent(), merke('S'));
    griff->AddHandler(Thumb::DragDeltaEvent(), merke('D'));
    griff->AddHandler(Thumb::DragCompletedEvent(), merke('E'));
    TestFenster fenster(griff, 200, 100);
    // Lays the thumb out, so that the presses below can hit it.
    fenster.Bild();

    // The right button neither starts a drag nor counts as handled.
    EXPECT_FALSE(fenster.Druecke(10, 10, ZeigerTasten::Rechts));
    fenster.LasseLos(10, 10, ZeigerTasten::Rechts);
    EXPECT_EQ(verlauf, "");

    EXPECT_TRUE(fenster.Druecke(10, 10));
    EXPECT_TRUE(griff->IsDragging());
    fenster.Bewege(40, 15, ZeigerTasten::Links);
    // Ten back from the last position, yet reported as 20,5: the distance from the press at 10,10,
    // not from the previous move.
    fenster.Bewege(30, 15, ZeigerTasten::Links);
    fenster.LasseLos(30, 15);
    EXPECT_FALSE(griff->IsDragging());
    EXPECT_EQ(verlauf, "S0,0 D30,5 D20,5 E20,5 ");

    verlauf.clear();
    fenster.Druecke(10, 10);
    fenster.Bewege(20, 10, ZeigerTasten::Links);
    // Cancelling reports the end at once, with zero distances. The move and the release that
    // follow must add nothing.
    griff->CancelDrag();
    fenster.Bewege(30, 10, ZeigerTasten::Links);
    fenster.LasseLos(30, 10);
    EXPECT_EQ(verlauf, "S0,0 D10,0 E0,0x ");
}

// A scroll viewer in its own window with one visible bar, vertical or horizontal, laid out and
// ready for pointer input.
struct Leistenszene {
    std::shared_ptr<ScrollViewer> viewer = Neu<ScrollViewer>();
    std::unique_ptr<TestFenster> fenster;

    // A 100 x 200 viewer over content 1000 long on the bar's axis.
    explicit Leistenszene(bool waagrecht, bool rechtsNachLinks = false)
    {
        if (waagrecht) {
            // With the vertical bar disabled, Leiste() finds the horizontal one.
            viewer->SetHorizontalScrollBarVisibility(ScrollBarVisibility::Visible);
            viewer->SetVerticalScrollBarVisibility(ScrollBarVisibility::Disabled);
        }
        // The bars' own template: the theme's thin bar is checked with the theme.
        Schlicht(*viewer);
        viewer->SetContent(waagrecht ? Flaeche(1000, 50) : Flaeche(50, 1000));
        // Set before the first frame, so that the bar is laid out mirrored from the start.
        if (rechtsNachLinks)
            viewer->SetFlowDirection(FlowDirection::RightToLeft);
        fenster = std::make_unique<TestFenster>(viewer, waagrecht ? 200 : 100, waagrecht ? 100 : 200);
        fenster->Bild();
    }
    // Takes the vertical bar if there is one, which works because a scene has a single bar. The
    // reference is good for as long as the viewer keeps that bar.
    ScrollBar& Leiste() const { return viewer->VertikaleLeiste() ? *viewer->VertikaleLeiste() : *viewer->WaagrechteLeiste(); }
    // The thumb's middle in window coordinates.
    Graphics::Point Griffmitte() const
    {
        // The part exists once the template has been applied, which the constructor's frame has
        // seen to.
        const auto bahn = Leiste().GetTemplateChild<Track>("PART_Track");
        const Thumb& g = *bahn->Griff();
        // Going through the transform to the root takes in scroll position and mirroring, so the
        // point can be used for a press as it is.
        return g.LokalZuWurzel().Transform(g.RenderWidth() / 2, g.RenderHeight() / 2);
    }
    void Klicke(double x, double y)
    {
        fenster->Druecke(x, y);
        fenster->LasseLos(x, y);
        // The frame moves the thumb to its new place before the next click is aimed.
        fenster->Bild();
    }
};

TEST(ScrollBar, line_and_page_clicks_and_thumb_drags_in_a_scroll_viewer)
{
    Leistenszene s(false);
    ScrollBar& bar = s.Leiste();
    // The track runs from 16 to 184: 168 long, a thumb of 168 * 200 / 1000.
    EXPECT_EQ(bar.Maximum(), 800);
    EXPECT_EQ(bar.RenderWidth(), ScrollBar::kDicke);
    // Each click starts from the value the last one left. A line is 16 and a page is the viewport
    // of 200: 0, 16, 216, 16. At 216 the thumb begins near 52, so y = 17 falls in the page area
    // above it.
    struct Schritt {
        const char* name;
        double y;
        double value;
    };
    const std::vector<Schritt> klicks = {
        {"line back at the minimum", 5, 0},
        {"line forward", 195, 16},
        {"page forward", 170, 216},
        {"page back", 17, 16},
    };
    for (const Schritt& k : klicks) {
        SCOPED_TRACE(k.name);
        // x = 92 is the middle of the 16 wide bar at the right edge of the 100 wide window.
        s.Klicke(92, k.y);
        EXPECT_DOUBLE_EQ(bar.Value(), k.value);
        EXPECT_DOUBLE_EQ(s.viewer->Offset().Y, k.value);
    }

    const Graphics::Point mitte = s.Griffmitte();
    // Free length is 168 - 33.6 = 134.4, so value 16 moves the thumb by 2.688 and its middle lies
    // at 35.488. The tolerance covers the rounding to pixels.
    EXPECT_NEAR(mitte.Y, 16 + 134.4 * 16 / 800 + 16.8, 0.5) << "placed on whole pixels";
    s.fenster->Druecke(mitte.X, mitte.Y);
    // Far outside the window; the drag goes on because the thumb holds the pointer.
    s.fenster->Bewege(mitte.X, mitte.Y + 1000, ZeigerTasten::Links);
    EXPECT_EQ(bar.Value(), 800) << "beyond the end stops at the maximum";
    // 67.2 is half the free length, so half of 800 is added to the starting value: 16 + 400. The
    // overshoot before it leaves no trace, as distances count from the press.
    s.fenster->Bewege(mitte.X, mitte.Y + 67.2, ZeigerTasten::Links);
    EXPECT_DOUBLE_EQ(bar.Value(), 416) << "and back in proportion from the start value";
#ifndef ZERANT_KEIN_EIGENES_NEW
    // Straight to the manager: the test window's stamping allocates.
    const EingabeEreignis zug = EingabeEreignis::Zeiger(EingabeArt::ZeigerBewegt, 1, ZeigerArt::Maus, ZeigerTasten::Links,
        ZeigerTasten::Keine, ModifierKeys::None, 0, mitte.X, mitte.Y + 33.6, 0.5f);
    // Taken after the event is built, so that just the handling of the move is measured. The count
    // covers this thread alone.
    const long vorher = Zerant::Test::AllokationenDiesesThreads();
    s.fenster->Eingabe().Verarbeite(zug);
    EXPECT_EQ(Zerant::Test::AllokationenDiesesThreads() - vorher, 0) << "a drag move allocates nothing";
#else
    // The same move without the count, so the checks below see the same position in both builds.
    s.fenster->Bewege(mitte.X, mitte.Y + 33.6, ZeigerTasten::Links);
#endif
    s.fenster->LasseLos(mitte.X, mitte.Y + 33.6);
    s.fenster->Bild();
    // 33.6 is a quarter of the free length: 16 + 200.
    EXPECT_DOUBLE_EQ(s.viewer->Offset().Y, 216);
    // The default bar draws its thumb in the fallback grey.
    const Graphics::Point jetzt = s.Griffmitte();
    // One value per pixel, row by row, in a window 100 wide. The middle is asked for again because
    // the thumb has moved since the press.
    EXPECT_EQ(s.fenster->Flaeche().Pixel()[static_cast<std::size_t>(jetzt.Y) * 100 + static_cast<std::size_t>(jetzt.X)],
        0xff8a8a8au);
    // The picture shows the bar at offset 216, so changing the steps above changes what is
    // compared.
    s.fenster->PruefeGolden("scrollbar_senkrecht", std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/controls/basic/tests/golden");
}

TEST(ScrollBar, a_right_to_left_bar_follows_the_pointer)
{
    Leistenszene s(true, true);
    ScrollBar& bar = s.Leiste();
    EXPECT_EQ(bar.Maximum(), 800);
    const Graphics::Point mitte = s.Griffmitte();
    // At value 0 the thumb's middle is 16 + 16.8 = 32.8 from the bar's start, which mirrored in a
    // window of 200 is 167.2.
    EXPECT_GT(mitte.X, 150) << "mirrored: the minimum lies at the right";
    s.fenster->Druecke(mitte.X, mitte.Y);
    // Leftwards in the window is forwards on the mirrored track: 168 - 33.6
    // units hold the range of 800.
    s.fenster->Bewege(mitte.X - 67.2, mitte.Y, ZeigerTasten::Links);
    // 67.2 of 134.4 units is half the range, starting from 0.
    EXPECT_DOUBLE_EQ(bar.Value(), 400);
    s.fenster->LasseLos(mitte.X - 67.2, mitte.Y);
}

TEST(ScrollBar, orientation_at_run_time_swaps_the_layout)
{
    auto bar = Neu<ScrollBar>();
    Schlicht(*bar);
    bar->SetMaximum(10);
    bar->SetViewportSize(10);
    TestFenster fenster(bar, 120, 120);
    fenster.Bild();
    // Root and buttons are fetched once and measured before and after the switch, so the test also
    // needs the template to be kept rather than built anew.
    const UIElement& flaeche = *bar->VorlagenWurzel();
    EXPECT_EQ(flaeche.RenderWidth(), 16);
    EXPECT_EQ(flaeche.RenderHeight(), 120);
    auto zurueck = bar->GetTemplateChild<RepeatButton>("PART_ZeileZurueck");
    auto vor = bar->GetTemplateChild<RepeatButton>("PART_ZeileVor");
    // The forward button sits at the far end: 120 - 16 = 104.
    EXPECT_EQ(vor->LokalZuEltern().OffsetY, 104);
    EXPECT_EQ(zurueck->RenderHeight(), 16);
    bar->SetOrientation(Orientation::Horizontal);
    // The new orientation shows in the sizes after another layout pass.
    fenster.Bild();
    EXPECT_EQ(flaeche.RenderWidth(), 120);
    EXPECT_EQ(flaeche.RenderHeight(), 16);
    EXPECT_EQ(zurueck->RenderWidth(), 16);
    EXPECT_EQ(vor->LokalZuEltern().OffsetX, 104);
    // The old vertical offset of 104 must not be left behind.
    EXPECT_EQ(vor->LokalZuEltern().OffsetY, 0);
    EXPECT_THROW(ScrollBar::Bahn(nullptr), ArgumentNullException);
}

}
}
