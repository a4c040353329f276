// The combo box scene through the real start-up on a private Xvfb: the
// open drop-down shows on the screen as we drew it and as in its golden,
// and Down and Return choose the folder below the selected one.
#include "ui/controls/basic/Popup.h"
#include "ui/core/Dispatcher.h"
#include "ui/core/DispatcherTimer.h"
#include "ui/hosts/FensterVerbindung.h"
#include "ui/hosts/linux/ZerantApp.h"
#include "ui/framework/testing/Kombinationsszene.h"
#include "ui/hosts/linux/tests/Szenenfall.h"
#include "ui/hosts/linux/tests/X11Bildschirm.h"
#include "ui/hosts/linux/tests/X11Testserver.h"
#include "ui/hosts/linux/x11/X11Fenster.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

using namespace Zerant;
using namespace Zerant::UI;
using namespace Zerant::UI::Linux;

namespace {

using Zerant::UI::Test::Kombinationsszene;

class X11KombinationsfeldTest : public X11Szenenfall {
};

TEST_F(X11KombinationsfeldTest, the_open_drop_down_shows_as_in_its_golden_and_the_keys_choose)
{
    if (!Bereit())
        return;
    const std::filesystem::path golden
        = std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/controls/items/tests/golden/kombinationsfeld_szene.png";
    Kombinationsszene szene;
    Ablauf ablauf(szene);
    std::string& antwort = ablauf.antwort;
    std::unique_ptr<DispatcherTimer>& pruefung = ablauf.pruefung;
    std::unique_ptr<DispatcherTimer>& notbremse = ablauf.notbremse;
    const std::string display = m_server->display;
    const auto gezeigt = [&] {
        pruefung = Einmal(600, [&] {
            const auto haupt = szene.Fenster();
            const auto* x11 = dynamic_cast<const X11Fenster*>(haupt->Verbindung()->Fenster().get());
            ASSERT_NE(x11, nullptr);
            ASSERT_TRUE(szene.Liste()->IsDropDownOpen());
            ASSERT_NE(szene.Liste()->GetTemplateChild<Popup>("PART_Popup")->Eintrag(), nullptr);
            PruefeX11Bildschirm(display, x11->Id(), *haupt->Verbindung()->Bindung().Darstellung().Flaeche(), golden);
            // Without a window manager the keyboard follows the pointer.
            const std::string id = std::to_string(x11->Id());
            EXPECT_EQ(
                std::system(("xdotool mousemove --window " + id + " 300 230 key --delay 40 Down Return").c_str()), 0);
        });
        notbremse = Einmal(10000, [&] {
            ADD_FAILURE() << "Die Tasten kamen nicht an";
            szene.Fenster()->Close();
        });
    };
    EXPECT_EQ(ZerantApp::Starte(std::make_shared<Szenenstart>(szene, gezeigt), { true, HostArt::Linux }), 0);
    EXPECT_EQ(antwort, "Gesendet");
}

}
