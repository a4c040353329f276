/*
 * Counts the clicks of a held repeat button while frames with chosen times stand in for the clock.
 * Aufbau puts the button in a window and adds a handler that raises klicks. Each case presses,
 * draws frames and sometimes releases, then compares the count. The press starts nothing by
 * itself: the first frame after it fixes the time from which the delay runs, so the cases draw a
 * frame at 100 before the frames that matter.
 */
#include "ui/controls/basic/RepeatButton.h"
#include "ui/core/Anwendung.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/graphics/Brush.h"

#include "base/Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace Zerant::UI::Test {
namespace {

// One 100 x 40 repeat button at the top left of a 200 x 100 window.
struct Aufbau {
    std::shared_ptr<RepeatButton> knopf = Neu<RepeatButton>();
    std::unique_ptr<TestFenster> fenster;
    int klicks = 0;

    Aufbau()
    {
        knopf->SetWidth(100);
        knopf->SetHeight(40);
        knopf->SetHorizontalAlignment(HorizontalAlignment::Left);
        knopf->SetVerticalAlignment(VerticalAlignment::Top);
        auto flaeche = Neu<Border>();
        flaeche->SetBackground(std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{255, 200, 200, 200}));
        knopf->SetContent(Objekt(flaeche));
        // The handler holds a pointer to this object, so an Aufbau has to stay where it was built;
        // a copy would leave the clicks counting on the original.
        knopf->AddHandler(ButtonBase::ClickEvent(), [this](UIElement&, RoutedEventArgs&) { ++klicks; });
        fenster = std::make_unique<TestFenster>(knopf, 200, 100);
        fenster->Bild(0);
    }
};

TEST(RepeatButton, ticks_repeat_the_click_after_the_delay)
{
    struct Fall {
        const char* name;
        std::function<void(Aufbau&)> schritte;
        int klicks;
    };
    const std::vector<Fall> faelle = {
        {"held: one on the press, then every interval after the delay",
            [](Aufbau& a) {
                a.fenster->Druecke(10, 10);
                a.fenster->Bild(100);
                // 399 ms after the first frame at 100, one short of the delay of 400. The repeat
                // comes due at 500, the next at 550, and the frame at 560 adds nothing.
                a.fenster->Bild(499);
                EXPECT_EQ(a.klicks, 1);
                a.fenster->Bild(500);
                a.fenster->Bild(550);
                a.fenster->Bild(560);
            },
            3},
        {"a frame 1 s late clicks four times, the next is due 50 ms after it",
            [](Aufbau& a) {
                a.fenster->Druecke(10, 10);
                a.fenster->Bild(100);
                // The first repeat was due at 500, so at one per 50 ms 21 would be owed by now.
                // Four are made up and the rest dropped, which gives 1 + 4 = 5 and keeps a stall
                // from releasing a burst of clicks.
                a.fenster->Bild(1500);
                EXPECT_EQ(a.klicks, 5);
                a.fenster->Bild(1549);
                EXPECT_EQ(a.klicks, 5);
                a.fenster->Bild(1550);
            },
            6},
        {"delay 0: the first repeat on the second tick",
            [](Aufbau& a) {
                a.knopf->SetDelay(0);
                a.fenster->Druecke(10, 10);
                // Even without a delay the first frame only sets the start, so the repeat waits
                // for the next one.
                a.fenster->Bild(100);
                EXPECT_EQ(a.klicks, 1);
                a.fenster->Bild(101);
            },
            2},
        {"released between two ticks",
            [](Aufbau& a) {
                a.fenster->Druecke(10, 10);
                a.fenster->Bild(100);
                a.fenster->LasseLos(10, 10);
                a.fenster->Bild(600);
                a.fenster->Bild(700);
            },
            1},
        {"disabled while pressed",
            [](Aufbau& a) {
                a.fenster->Druecke(10, 10);
                a.fenster->Bild(100);
                a.knopf->SetIsEnabled(false);
                a.fenster->Bild(600);
                EXPECT_FALSE(a.knopf->IsPressed());
            },
            1},
        {"click mode release: the repeat still starts, the release adds one",
            [](Aufbau& a) {
                a.knopf->SetClickMode(ClickMode::Release);
                a.fenster->Druecke(10, 10);
                // In this mode the press itself does not click. The repeat at 500 is the first
                // click and the release the second.
                a.fenster->Bild(100);
                a.fenster->Bild(500);
                a.fenster->LasseLos(10, 10);
            },
            2},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        Aufbau a;
        f.schritte(a);
        EXPECT_EQ(a.klicks, f.klicks);
    }
}

TEST(RepeatButton, validates_its_times_and_survives_a_failure_the_application_takes)
{
    auto k = Neu<RepeatButton>();
    EXPECT_EQ(k->ClickMode(), ClickMode::Press);
    EXPECT_THROW(k->SetDelay(-1), ArgumentException);
    EXPECT_THROW(k->SetInterval(0), ArgumentException);
    EXPECT_THROW(k->SetInterval(60001), ArgumentException);
    EXPECT_EQ(k->Delay(), 400);
    EXPECT_EQ(k->Interval(), 50);

    Aufbau a;
    bool nehmen = true;
    // The handler reads nehmen by reference, so the test can switch later from taking failures to
    // letting them through.
    const auto token = Anwendung::UnhandledException().Add([&](UnbehandelteAusnahmeEventArgs& e) { e.SetHandled(nehmen); });
    // Added after the counting handler, which has already run when this one throws. Clicks that
    // fail are therefore counted too.
    a.knopf->AddHandler(ButtonBase::ClickEvent(), [](UIElement&, RoutedEventArgs&) { throw InvalidOperationException("kaputt"); });
    a.fenster->Druecke(10, 10);
    a.fenster->Bild(100);
    a.fenster->Bild(500);
    a.fenster->Bild(550);
    // The press, 500 and 550 each clicked and threw.
    EXPECT_EQ(a.klicks, 3) << "taken failures do not stop the repeat";
    // Not taken: it reaches the frame and the repeat ends.
    nehmen = false;
    try {
        a.fenster->Bild(600);
    } catch (const InvalidOperationException&) {
    }
    a.fenster->Bild(650);
    a.fenster->Bild(700);
    // The click at 600 was counted before its failure got through; the frames at 650 and 700 add
    // none.
    EXPECT_EQ(a.klicks, 4);
    // The event belongs to the application and outlives this test, while the handler refers to a
    // local variable, so it has to be taken off before the function returns.
    Anwendung::UnhandledException().Remove(token);
}

}
}
