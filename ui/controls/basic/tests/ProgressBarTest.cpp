/*
 * Checks a progress bar's indicator inside a test window whose frames carry explicit times. Aufbau
 * joins border, bar and window and draws a first frame; the tests then look up the template parts.
 * A test changes properties, draws a frame with Bild and reads the indicator's width or horizontal
 * offset. Schritt is also called directly, because its result tells whether the animation goes on.
 */
#include "ui/controls/basic/ProgressBar.h"
#include "ui/framework/animation/Bewegung.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/testing/TestFenster.h"

#include <gtest/gtest.h>

#include <memory>

namespace Zerant::UI::Test {
namespace {

// A bar 200 wide at the top of a 200 x 50 window.
struct Aufbau {
    std::shared_ptr<Border> huelle = Neu<Border>();
    std::shared_ptr<ProgressBar> bar = Neu<ProgressBar>();
    std::unique_ptr<TestFenster> fenster;

    explicit Aufbau(bool ruhig = false)
    {
        bar->SetVerticalAlignment(VerticalAlignment::Top);
        // Reduced motion is set on the border, not on the bar, so the bar has to pick it up from
        // its ancestor.
        if (ruhig)
            Bewegung::SetReduziert(huelle.get(), true);
        huelle->SetChild(bar);
        fenster = std::make_unique<TestFenster>(huelle, 200, 50);
        fenster->Bild(0);
    }
    FrameworkElement& Anzeige() const { return *bar->GetTemplateChild<FrameworkElement>("PART_Indicator"); }
    double Links() const { return Anzeige().RenderTransform().OffsetX; }
};

TEST(ProgressBar, determinate_shows_the_share_of_the_range)
{
    Aufbau a;
    a.bar->SetValue(30);
    a.fenster->Bild();
    EXPECT_EQ(a.Anzeige().RenderWidth(), 60);
    // The same value over a doubled range halves the share: 30 of 200 on a bar 200 wide is 30,
    // where 30 of 100 gave 60.
    a.bar->SetMaximum(200);
    a.fenster->Bild();
    EXPECT_EQ(a.Anzeige().RenderWidth(), 30);
    a.bar->SetMinimum(200);
    a.fenster->Bild();
    EXPECT_EQ(a.Anzeige().RenderWidth(), 0) << "minimum = maximum";
}

TEST(ProgressBar, indeterminate_slides_on_frame_ticks_and_stops_when_hidden)
{
    Aufbau a;
    a.bar->SetIsIndeterminate(true);
    a.fenster->Bild(1000);
    a.fenster->Bild(1000);
    EXPECT_EQ(a.Anzeige().Width(), 80);
    EXPECT_DOUBLE_EQ(a.Links(), -80);
    a.fenster->Bild(1500);
    a.fenster->Bild(1500);
    // 500 ms into the run the phase is 0.25, so a pass takes 2000 ms. The offset travels 1.4 bar
    // widths, from -0.4 to 1: 200 * (0.35 - 0.4) = -10.
    EXPECT_DOUBLE_EQ(a.Links(), 200 * (0.25 * 1.4 - 0.4));
    EXPECT_NE(a.bar->GetTemplateChild<FrameworkElement>("PART_Track")->Clip(), nullptr);

    // A clock that steps back still gives a phase in [0, 1).
    EXPECT_TRUE(a.bar->Schritt(400));
    a.fenster->Bild(400);
    // 400 lies 600 ms before the start at 1000, a raw phase of -0.3. Unwrapped, that would put the
    // indicator at 200 * (-0.42 - 0.4) = -164, outside these bounds.
    EXPECT_GE(a.Links(), -80);
    EXPECT_LT(a.Links(), 200);

    // Hidden: the next tick ends the run; shown again, it starts at phase 0.
    a.huelle->SetVisibility(Visibility::Hidden);
    EXPECT_FALSE(a.bar->Schritt(2000));
    a.huelle->SetVisibility(Visibility::Visible);
    a.fenster->Bild(3000);
    a.fenster->Bild(3000);
    EXPECT_DOUBLE_EQ(a.Links(), -80);

    // Back to determinate: no clip, the indicator at the left edge.
    a.bar->SetValue(50);
    a.bar->SetIsIndeterminate(false);
    a.fenster->Bild(3100);
    EXPECT_EQ(a.bar->GetTemplateChild<FrameworkElement>("PART_Track")->Clip(), nullptr);
    EXPECT_EQ(a.Links(), 0);
    EXPECT_EQ(a.Anzeige().RenderWidth(), 100);
    EXPECT_FALSE(a.bar->Schritt(3200));
}

TEST(ProgressBar, reduced_motion_stands_still_in_the_middle_without_frames)
{
    Aufbau a(true);
    a.bar->SetIsIndeterminate(true);
    a.fenster->Bild(10);
    const int anforderungen = a.fenster->Anforderungen();
    a.fenster->Bild(500);
    a.fenster->Bild(1000);
    // The indicator keeps its 80 of 200, so centring leaves (200 - 80) / 2 = 60 on either side.
    // The request count must not grow over the two later frames, or the still picture would keep
    // the window drawing.
    EXPECT_DOUBLE_EQ(a.Links(), 60);
    EXPECT_DOUBLE_EQ(a.Links() + a.Anzeige().RenderWidth(), 140);
    EXPECT_EQ(a.fenster->Anforderungen(), anforderungen);
}

}
}
