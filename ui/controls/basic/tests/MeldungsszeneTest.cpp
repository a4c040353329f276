// The scene program's message box scene on the headless host: the box as
// drawn, compared with its golden, and Enter answering Yes.
#include "ui/framework/testing/Meldungsszene.h"

#include "ui/controls/basic/Window.h"
#include "ui/controls/text/tests/TextSchriften.h"
#include "ui/core/Dispatcher.h"
#include "ui/graphics/testing/Golden.h"
#include "ui/hosts/Headless.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace Zerant::UI {
namespace {

TEST(Meldungsszene, the_question_matches_its_golden_and_enter_answers_yes)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    // The dispatcher outlives the inner block, so the host, the scene and their windows are
    // destroyed before Dispose runs.
    const auto dispatcher = Dispatcher::Erzeuge();
    {
        HeadlessHost host;
        ::Zerant::UI::Test::Meldungsszene szene;
        std::string antwort;
        szene.Beendet = [&](const std::string& a) { antwort = a; };
        szene.Hauptfenster()->Show(host);
        szene.Gezeigt();
        // Runs turns until one finds no work. The cap of 100 ends the loop if each turn keeps
        // queuing another.
        for (int i = 0; i < 100 && dispatcher->Abarbeiten() > 0; ++i) {
        }
        // The main window was shown first, so it has index 0 and the box index 1. The ASSERT
        // guards the index access below.
        ASSERT_EQ(host.Fenster().size(), 2u);
        const std::shared_ptr<HeadlessFenster> box = host.Fenster()[1];
        EXPECT_EQ(box->Titel(), ::Zerant::UI::Test::Meldungsszene::kTitel);
        EXPECT_TRUE(host.Fenster()[0]->Gesperrt());
        // The frame is requested before the tick, since the picture compared below has to come
        // from this tick.
        box->FordereBildAn();
        box->Takt(0);
        ASSERT_NE(box->LetzteFlaeche(), nullptr);
        Raster::PruefeGolden(*box->LetzteFlaeche(),
            std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/controls/basic/tests/golden/meldung_ja_nein_abbrechen.png");

        // Only the press is sent, with no release, so the default button has to answer on key
        // down.
        box->SendeEingabe(EingabeEreignis::Taste(true, Key::Enter, ModifierKeys::None, false, 0));
        for (int i = 0; i < 100 && dispatcher->Abarbeiten() > 0; ++i) {
        }
        EXPECT_EQ(antwort, "Yes");
        EXPECT_EQ(szene.Ergebnis(), MessageBoxResult::Yes);
        // The scene ends with its main window.
        EXPECT_TRUE(host.Fenster().empty());
    }
    dispatcher->Dispose();
}

}
}
