// The picker scene through the real start-up on a private Xvfb: the
// date-time picker's calendar drops down over the window as in the golden,
// and a click on a day answers with the new value, its time kept.
#include "ui/controls/basic/Window.h"
#include "ui/controls/basic/date/Calendar.h"
#include "ui/controls/basic/date/DateTimePicker.h"
#include "ui/controls/basic/date/Kalenderdienst.h"
#include "ui/controls/basic/date/tests/KalenderTestHilfe.h"
#include "ui/controls/text/tests/TextSchriften.h"
#include "ui/core/Dispatcher.h"
#include "ui/core/DispatcherTimer.h"
#include "ui/framework/testing/Datumswahlszene.h"
#include "ui/hosts/FensterVerbindung.h"
#include "ui/hosts/linux/ZerantApp.h"
#include "ui/hosts/linux/tests/Szenenfall.h"
#include "ui/hosts/linux/tests/X11Bildschirm.h"
#include "ui/hosts/linux/tests/X11Testserver.h"
#include "ui/hosts/linux/x11/X11Fenster.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using namespace Zerant;
using namespace Zerant::UI;
using namespace Zerant::UI::Linux;

namespace {

using Zerant::UI::Test::Datumswahlszene;

// One test runs the real application loop and steers it from timers inside that loop. Starte
// returns only after the loop has ended, so the callback offen arms two one-shot timers
// beforehand: the first checks the picture and sends the click, the second ends a run in which the
// click had no effect. The answer travels back through the antwort string in Ablauf and is
// compared once Starte has returned. The calendar's clock is exchanged around the whole run.
class X11DatumswahlTest : public X11Szenenfall {
protected:
    X11DatumswahlTest()
        : X11Szenenfall("1024x600x24")
    {
    }
};

TEST_F(X11DatumswahlTest, the_open_calendar_shows_as_in_its_golden_and_a_day_keeps_the_time)
{
    if (!Bereit())
        return;
    // Today is 13 December 2026 for the shot.
    const auto alt = Kalenderdienst::ErsetzeZeitquelle(
        std::make_shared<Zerant::UI::Test::FesteZeit>(DateTime(2026, 12, 13, 10, 0, 0, 0, DateTimeKind::Utc)));
    // The scene is built after the clock is replaced, so whatever it reads as today is already the
    // fixed date.
    Datumswahlszene szene;
    Ablauf ablauf(szene);
    std::string& antwort = ablauf.antwort;
    std::unique_ptr<DispatcherTimer>& pruefung = ablauf.pruefung;
    std::unique_ptr<DispatcherTimer>& notbremse = ablauf.notbremse;
    const std::string display = m_server->display;
    const auto offen = [&] {
        pruefung = Einmal(600, [&] {
            // A failed ASSERT leaves only this lambda, not the test. The loop then keeps running
            // until notbremse closes the window.
            ASSERT_TRUE(szene.DatumZeit()->KalenderOffen());
            const auto* x11 = dynamic_cast<const X11Fenster*>(szene.Fenster()->Verbindung()->Fenster().get());
            ASSERT_NE(x11, nullptr);
            PruefeX11Bildschirm(display, x11->Id(), *szene.Fenster()->Verbindung()->Bindung().Darstellung().Flaeche(),
                std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/controls/basic/date/tests/golden/datumswahl.png");
            const auto kalender = szene.DatumZeit()->GetTemplateChild<Calendar>("PART_Kalender");
            ASSERT_NE(kalender, nullptr);
            const CalendarDayButton* tag = nullptr;
            for (const auto& z : kalender->Bloecke()[0].Tagesknoepfe)
                if (z->HatDatum() && z->Datum() == DateTime(2026, 12, 23))
                    tag = z.get();
            ASSERT_NE(tag, nullptr);
            // A point 8 units inside the button is mapped to the root and cut to whole numbers. It
            // serves directly as a window pixel, which fits while one unit is one pixel.
            const Graphics::Point p = tag->LokalZuWurzel().Transform(8, 8);
            const std::string id = std::to_string(x11->Id());
            // std::system blocks the loop until xdotool has finished. The click waits on the
            // connection and is handled after this callback returns.
            EXPECT_EQ(std::system(("xdotool mousemove --window " + id + " " + std::to_string(int(p.X)) + " "
                                      + std::to_string(int(p.Y)) + " click 1")
                                      .c_str()),
                0);
        });
        notbremse = Einmal(10000, [&] {
            ADD_FAILURE() << "Der Klick kam nicht an";
            szene.Fenster()->Close();
        });
    };
    EXPECT_EQ(ZerantApp::Starte(std::make_shared<Szenenstart>(szene, offen), {true, HostArt::Linux}), 0);
    // Only the day comes from the click; 09:30 is the time the scene started with.
    EXPECT_EQ(antwort, "2026-12-23 09:30");
    Kalenderdienst::ErsetzeZeitquelle(alt);
}

}
