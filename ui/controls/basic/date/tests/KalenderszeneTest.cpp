// The scene program's calendar scene on the headless host: the window as
// drawn, compared with its golden, and a click on a day answering with it.
#include "ui/framework/testing/Kalenderszene.h"

#include "ui/controls/basic/Window.h"
#include "ui/controls/basic/date/Calendar.h"
#include "ui/controls/basic/date/Kalenderdienst.h"
#include "ui/controls/basic/date/tests/KalenderTestHilfe.h"
#include "ui/controls/text/tests/TextSchriften.h"
#include "ui/core/Dispatcher.h"
#include "ui/graphics/testing/Golden.h"
#include "ui/hosts/Headless.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace Zerant::UI {
namespace {

TEST(Kalenderszene, the_four_calendars_match_their_golden_and_a_day_click_answers)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    // Created before the host and the scene, and disposed only after the inner block has destroyed
    // both.
    const auto dispatcher = Dispatcher::Erzeuge();
    // Today is 13 December 2026 for the shot.
    const auto alt = Kalenderdienst::ErsetzeZeitquelle(
        std::make_shared<::Zerant::UI::Test::FesteZeit>(DateTime(2026, 12, 13, 10, 0, 0, 0, DateTimeKind::Utc)));
    {
        // Declared before the scene, so the scene is destroyed first and the host outlives it.
        HeadlessHost host;
        ::Zerant::UI::Test::Kalenderszene szene;
        std::string antwort;
        szene.Beendet = [&](const std::string& a) { antwort = a; };
        szene.Hauptfenster()->Show(host);
        szene.Gezeigt();
        // Runs the queue until a pass finds nothing to do. The limit of 100 passes ends the loop
        // even if work keeps posting new work.
        for (int i = 0; i < 100 && dispatcher->Abarbeiten() > 0; ++i) {
        }
        ASSERT_EQ(host.Fenster().size(), 1u);
        const std::shared_ptr<HeadlessFenster> fenster = host.Fenster()[0];
        EXPECT_EQ(fenster->Titel(), ::Zerant::UI::Test::Kalenderszene::kTitel);
        // The picture is requested first and produced by the tick, so both must come before the
        // surface is read.
        fenster->FordereBildAn();
        fenster->Takt(0);
        ASSERT_NE(fenster->LetzteFlaeche(), nullptr);
        Raster::PruefeGolden(*fenster->LetzteFlaeche(),
            std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/controls/basic/date/tests/golden/kalender_szene.png");

        const auto& kalender = szene.Kalender();
        EXPECT_EQ(kalender[1]->Anzahl(), 3);
        EXPECT_EQ(kalender[1]->Zeitraum(), "Dezember 2026 \u2013 Februar 2027");
        // The decade containing 2026 without the neighbouring years: 2026 - 6 = 2020, up to 2029.
        EXPECT_EQ(kalender[3]->Zeitraum(), "2020\u20132029");
        // A click on the 9th of the three-panel calendar answers.
        CalendarDayButton* neunter = nullptr;
        // Searches the first panel, December. HatDatum is asked before Datum because a cell can be
        // without a date.
        for (const auto& z : kalender[1]->Bloecke()[0].Tagesknoepfe)
            if (z->HatDatum() && z->Datum() == DateTime(2026, 12, 9))
                neunter = z.get();
        ASSERT_NE(neunter, nullptr);
        // Input is sent in window coordinates, so a point just inside the button is converted
        // first. Press and release use the same point to make one click.
        const Graphics::Point p = neunter->LokalZuWurzel().Transform(8, 8);
        fenster->SendeEingabe(EingabeEreignis::Zeiger(EingabeArt::ZeigerGedrueckt, 1, ZeigerArt::Maus,
            ZeigerTasten::Links, ZeigerTasten::Links, ModifierKeys::None, 0, p.X, p.Y, 0.5f));
        fenster->SendeEingabe(EingabeEreignis::Zeiger(EingabeArt::ZeigerLosgelassen, 1, ZeigerArt::Maus,
            ZeigerTasten::Keine, ZeigerTasten::Links, ModifierKeys::None, 1, p.X, p.Y, 0.5f));
        for (int i = 0; i < 100 && dispatcher->Abarbeiten() > 0; ++i) {
        }
        EXPECT_EQ(antwort, "2026-12-09");
        // The answer also closes the window. The local pointer keeps the window object alive until
        // the block ends.
        EXPECT_TRUE(host.Fenster().empty());
    }
    Kalenderdienst::ErsetzeZeitquelle(alt);
    dispatcher->Dispose();
}

}
}
