// The scene program's scenes through the real start-up on a private Xvfb:
// the message box window carries its title and wished size, Return answers
// Yes, and the screen shows what we drew, as in the golden; the calendar
// scene shows its golden too and a click on a day answers with the date.
#include "ui/controls/basic/Meldungsfenster.h"
#include "ui/controls/text/tests/TextSchriften.h"
#include "ui/core/Dispatcher.h"
#include "ui/core/DispatcherTimer.h"
#include "ui/controls/basic/date/Calendar.h"
#include "ui/controls/basic/date/Kalenderdienst.h"
#include "ui/controls/basic/date/tests/KalenderTestHilfe.h"
#include "ui/controls/items/menus/Ribbon.h"
#include "ui/framework/testing/Bandszene.h"
#include "ui/framework/testing/Kalenderszene.h"
#include "ui/framework/testing/Meldungsszene.h"
#include "ui/hosts/FensterVerbindung.h"
#include "ui/hosts/linux/ZerantApp.h"
#include "ui/hosts/linux/x11/X11Fenster.h"
#include "ui/hosts/linux/tests/Szenenfall.h"
#include "ui/hosts/linux/tests/X11Bildschirm.h"
#include "ui/hosts/linux/tests/X11Testserver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

using namespace Zerant;
using namespace Zerant::UI;
using namespace Zerant::UI::Linux;

namespace {

// The command's standard output; the loop waits meanwhile, which the
// server does not need: it answers these clients itself.
std::string Ausgabe(const std::string& befehl)
{
    std::string text;
    // A command that cannot be started leaves the text empty, so the callers' searches miss and
    // the test fails there. The exit status is dropped by pclose; only the text counts.
    if (FILE* rohr = ::popen(befehl.c_str(), "r")) {
        char puffer[512];
        // fread gives 0 at the end of the output or on an error, and either ends the loop. 700
        // bytes come as 512, then 188, then 0.
        while (std::size_t n = std::fread(puffer, 1, sizeof puffer, rohr))
            text.append(puffer, n);
        ::pclose(rohr);
    }
    return text;
}

// The X11 window of a connection; fails the test without one.
const X11Fenster* X11Von(FensterVerbindung& verbindung)
{
    // The cast gives null for a window of another host. EXPECT is used because ASSERT cannot
    // return from a function with a result, so callers assert again before they dereference. The
    // pointer is borrowed from the connection.
    const auto* x11 = dynamic_cast<const X11Fenster*>(verbindung.Fenster().get());
    EXPECT_NE(x11, nullptr);
    return x11;
}

bool HatTitel(const std::string& display, const std::string& id, const std::string& titel)
{
    // One search covers the output for both properties, so the title in either of them is enough.
    // It is a substring match: a longer title that contains the wanted one passes too.
    return Ausgabe("xprop -display " + display + " -id " + id + " WM_NAME _NET_WM_NAME").find(titel)
        != std::string::npos;
}

// The inherited constructors let the fixtures below ask for a screen of their own size.
class X11MeldungTest : public X11Szenenfall {
protected:
    using X11Szenenfall::X11Szenenfall;
};

TEST_F(X11MeldungTest, the_box_shows_its_title_and_size_and_return_answers_yes)
{
    if (!Bereit())
        return;
    Zerant::UI::Test::Meldungsszene szene;
    Ablauf ablauf(szene);
    // The names refer to the members of ablauf itself: a timer assigned in offen is stored there
    // and outlives the lambda, and antwort shows what the run left behind.
    auto& [antwort, pruefung, notbremse] = ablauf;
    const std::string display = m_server->display;
    // Captures by reference, which holds because the scene, ablauf and display are locals that
    // live until Starte has returned.
    const auto offen = [&] {
        // Once the box has drawn and presented a few frames.
        pruefung = Einmal(600, [&] {
            const std::shared_ptr<Meldungsfenster> box = szene.Meldung();
            // A failed ASSERT leaves only this lambda, not the test. The loop then runs on until
            // notbremse ends the scene.
            ASSERT_NE(box, nullptr);
            const X11Fenster* x11 = X11Von(*box->Verbindung());
            ASSERT_NE(x11, nullptr);
            const std::string id = std::to_string(x11->Id());
            EXPECT_TRUE(HatTitel(display, id, Zerant::UI::Test::Meldungsszene::kTitel));
            const Graphics::Size groesse = box->Wunschgroesse();
            const std::string info = Ausgabe("xwininfo -display " + display + " -id " + id);
            // The line break ends the number, so a wished width of 420 does not match "Width:
            // 4200". The cast cuts fractions: 420.6 is looked up as 420.
            EXPECT_NE(info.find("Width: " + std::to_string(static_cast<int>(groesse.Width)) + "\n"), std::string::npos)
                << info;
            EXPECT_NE(info.find("Height: " + std::to_string(static_cast<int>(groesse.Height)) + "\n"), std::string::npos)
                << info;
            // Compared before Return is sent, since the answer closes the box and leaves nothing
            // to capture.
            PruefeX11Bildschirm(display, x11->Id(), *box->Verbindung()->Bindung().Darstellung().Flaeche(),
                std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/controls/basic/tests/golden/meldung_ja_nein_abbrechen.png");
            // Without a window manager the keyboard follows the pointer.
            EXPECT_EQ(std::system(("xdotool mousemove --window " + id + " 5 5 key --delay 40 Return").c_str()), 0);
        });
        // Should Return never arrive, the scene still ends.
        notbremse = Einmal(10000, [&] {
            ADD_FAILURE() << "Return kam nicht an";
            // The box may be gone by now, hence the check. None ends the scene with an answer
            // other than the expected Yes.
            if (const auto box = szene.Meldung())
                box->Waehle(MessageBoxResult::None);
        });
    };
    EXPECT_EQ(ZerantApp::Starte(std::make_shared<Szenenstart>(szene, offen), { true, HostArt::Linux }), 0);
    EXPECT_EQ(antwort, "Yes");
}

}

namespace {

class X11KalenderTest : public X11MeldungTest {
protected:
    X11KalenderTest()
        : X11MeldungTest("1280x720x24")
    {
    }
};

TEST_F(X11KalenderTest, the_calendars_show_as_in_their_golden_and_a_click_answers_with_the_day)
{
    if (!Bereit())
        return;
    // Today is 13 December 2026 for the shot.
    const auto alt = Kalenderdienst::ErsetzeZeitquelle(
        std::make_shared<Zerant::UI::Test::FesteZeit>(DateTime(2026, 12, 13, 10, 0, 0, 0, DateTimeKind::Utc)));
    // Built after the time source is replaced, so the scene sees the fixed day from the start.
    Zerant::UI::Test::Kalenderszene szene;
    Ablauf ablauf(szene);
    auto& [antwort, pruefung, notbremse] = ablauf;
    const std::string display = m_server->display;
    const auto offen = [&] {
        pruefung = Einmal(600, [&] {
            const std::shared_ptr<Window> haupt = szene.Fenster();
            const X11Fenster* x11 = X11Von(*haupt->Verbindung());
            ASSERT_NE(x11, nullptr);
            const std::string id = std::to_string(x11->Id());
            EXPECT_TRUE(HatTitel(display, id, Zerant::UI::Test::Kalenderszene::kTitel));
            PruefeX11Bildschirm(display, x11->Id(), *haupt->Verbindung()->Bindung().Darstellung().Flaeche(),
                std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/controls/basic/date/tests/golden/kalender_szene.png");
            const CalendarDayButton* neunter = nullptr;
            // Searches the first block of the second calendar. HatDatum comes first, so Datum is
            // not asked of a button without a date.
            for (const auto& z : szene.Kalender()[1]->Bloecke()[0].Tagesknoepfe)
                if (z->HatDatum() && z->Datum() == DateTime(2026, 12, 9))
                    neunter = z.get();
            ASSERT_NE(neunter, nullptr);
            // A point 8 units inside the button, taken to root coordinates, which xdotool gets as
            // window coordinates. Cutting the fraction below shifts it by less than a pixel.
            const Graphics::Point p = neunter->LokalZuWurzel().Transform(8, 8);
            EXPECT_EQ(std::system(("xdotool mousemove --window " + id + " " + std::to_string(int(p.X)) + " "
                                      + std::to_string(int(p.Y)) + " click 1")
                                      .c_str()),
                0);
        });
        notbremse = Einmal(10000, [&] {
            ADD_FAILURE() << "Der Klick kam nicht an";
            // Closing without a click leaves the answer unset, so the run ends and the date check
            // fails as well.
            szene.Fenster()->Close();
        });
    };
    EXPECT_EQ(ZerantApp::Starte(std::make_shared<Szenenstart>(szene, offen), { true, HostArt::Linux }), 0);
    EXPECT_EQ(antwort, "2026-12-09");
    // The time source is set through a static call and would otherwise carry over to later tests
    // in this process. The checks after Starte are EXPECTs, so a failure there still reaches this
    // line.
    Kalenderdienst::ErsetzeZeitquelle(alt);
}

}

namespace {

// The ribbon at three window widths, and with the tabs' key tips.
class X11BandTest : public X11MeldungTest, public ::testing::WithParamInterface<std::pair<int, bool>> {
protected:
    // Wider than the widest ribbon window below, 1600, so the whole window fits on the screen.
    X11BandTest()
        : X11MeldungTest("1700x400x24")
    {
    }
};

TEST_P(X11BandTest, the_ribbon_shows_as_in_its_golden)
{
    if (!Bereit())
        return;
    const int breite = GetParam().first;
    const bool keyTips = GetParam().second;
    Zerant::UI::Test::Bandszene szene(breite, keyTips);
    Ablauf ablauf(szene);
    const std::string display = m_server->display;
    // Keeps the two runs at 1600 apart: band_1600 without key tips, band_1600_keytips with them.
    const std::string name = "band_" + std::to_string(breite) + (keyTips ? "_keytips" : "");
    const auto offen = [&] {
        ablauf.pruefung = Einmal(600, [&] {
            const std::shared_ptr<Window> haupt = szene.Fenster();
            const X11Fenster* x11 = X11Von(*haupt->Verbindung());
            ASSERT_NE(x11, nullptr);
            EXPECT_EQ(szene.Band().KeyTipStufe(), keyTips ? 0 : -1);
            PruefeX11Bildschirm(display, x11->Id(), *haupt->Verbindung()->Bindung().Darstellung().Flaeche(),
                std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/controls/items/menus/tests/golden" / (name + ".png"));
            // Ended after this tick, which the answer's reset must not cut short.
            Dispatcher::Aktuell()->Post(DispatcherPrioritaet::Normal, [&szene] {
                // No input ends this scene, so the test gives the answer itself. It is posted
                // after the checks: if the window assertion fails, "gesehen" never arrives and the
                // last expectation fails too.
                szene.Beendet("gesehen");
                szene.Fenster()->Close();
            });
        });
        ablauf.notbremse = Einmal(10000, [&] {
            ADD_FAILURE() << "Die Aufnahme kam nicht zustande";
            szene.Fenster()->Close();
        });
    };
    EXPECT_EQ(ZerantApp::Starte(std::make_shared<Szenenstart>(szene, offen), { true, HostArt::Linux }), 0);
    EXPECT_EQ(ablauf.antwort, "gesehen");
}

// Window width and whether key tips show. A new pair needs a golden under the name built from it.
INSTANTIATE_TEST_SUITE_P(Breiten, X11BandTest,
    ::testing::Values(std::pair{1600, false}, std::pair{900, false}, std::pair{500, false}, std::pair{1600, true}));

}
