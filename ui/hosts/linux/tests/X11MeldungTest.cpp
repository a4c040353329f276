// The scene program's message box scene through the real start-up on a
// private Xvfb: the box window carries its title and wished size, Return
// answers Yes, and the screen shows what we drew, as in the golden.
#include "ui/controls/basic/Meldungsfenster.h"
#include "ui/controls/text/tests/TextSchriften.h"
#include "ui/core/Dispatcher.h"
#include "ui/core/DispatcherTimer.h"
#include "ui/framework/testing/Meldungsszene.h"
#include "ui/hosts/FensterVerbindung.h"
#include "ui/hosts/linux/ZerantApp.h"
#include "ui/hosts/linux/x11/X11Fenster.h"
#include "ui/hosts/linux/tests/X11Bildschirm.h"
#include "ui/hosts/linux/tests/X11Testserver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

using namespace Zerant;
using namespace Zerant::UI;
using namespace Zerant::UI::Linux;

namespace {

// The command's standard output; the loop waits meanwhile, which the
// server does not need: it answers these clients itself.
std::string Ausgabe(const std::string& befehl)
{
    std::string text;
    if (FILE* rohr = ::popen(befehl.c_str(), "r")) {
        char puffer[512];
        while (std::size_t n = std::fread(puffer, 1, sizeof puffer, rohr))
            text.append(puffer, n);
        ::pclose(rohr);
    }
    return text;
}

class Szenenstart final : public ZerantAnwendung {
public:
    Szenenstart(Zerant::UI::Test::Meldungsszene& szene, std::function<void()> offen)
        : m_szene(szene)
        , m_offen(std::move(offen))
    {
    }
    void BeimStart(IZerantHost&) override {}
    std::shared_ptr<Window> ErzeugeHauptfenster() override
    {
        Dispatcher::Aktuell()->Post(DispatcherPrioritaet::Normal, [this] {
            m_szene.Gezeigt();
            m_offen();
        });
        return m_szene.Hauptfenster();
    }

private:
    Zerant::UI::Test::Meldungsszene& m_szene;
    std::function<void()> m_offen;
};

class X11MeldungTest : public X11Testfall {
protected:
    X11MeldungTest()
        : X11Testfall("800x600x24", Verbindung::VomTest)
    {
    }

    void SetUp() override
    {
        ZERANT_BRAUCHT_SCHRIFTEN();
        m_umgebung.Setze("WAYLAND_DISPLAY", nullptr);
        m_umgebung.Setze("ZERANT_UI_BACKEND", nullptr);
        X11Testfall::SetUp();
    }

    void TearDown() override
    {
        ZerantApp::Beende();
        X11Testfall::TearDown();
    }
};

TEST_F(X11MeldungTest, the_box_shows_its_title_and_size_and_return_answers_yes)
{
    if (!Bereit())
        return;
    Zerant::UI::Test::Meldungsszene szene;
    std::string antwort;
    std::unique_ptr<DispatcherTimer> pruefung;
    std::unique_ptr<DispatcherTimer> notbremse;
    // The timers go while their dispatcher still runs.
    szene.Beendet = [&](const std::string& a) {
        antwort = a;
        pruefung.reset();
        notbremse.reset();
    };
    const std::string display = m_server->display;
    const auto offen = [&] {
        // Once the box has drawn and presented a few frames.
        pruefung = std::make_unique<DispatcherTimer>(Dispatcher::Aktuell());
        pruefung->SetInterval(TimeSpan::FromMilliseconds(600));
        pruefung->Tick().Add([&](DispatcherTimer& t) {
            t.Stop();
            const std::shared_ptr<Meldungsfenster> box = szene.Meldung();
            ASSERT_NE(box, nullptr);
            const auto* x11 = dynamic_cast<const X11Fenster*>(box->Verbindung()->Fenster().get());
            ASSERT_NE(x11, nullptr);
            const std::string id = std::to_string(x11->Id());
            EXPECT_NE(Ausgabe("xprop -display " + display + " -id " + id + " WM_NAME _NET_WM_NAME")
                          .find(Zerant::UI::Test::Meldungsszene::kTitel),
                std::string::npos);
            const Graphics::Size groesse = box->Wunschgroesse();
            const std::string info = Ausgabe("xwininfo -display " + display + " -id " + id);
            EXPECT_NE(info.find("Width: " + std::to_string(static_cast<int>(groesse.Width)) + "\n"), std::string::npos)
                << info;
            EXPECT_NE(info.find("Height: " + std::to_string(static_cast<int>(groesse.Height)) + "\n"), std::string::npos)
                << info;
            PruefeX11Bildschirm(display, x11->Id(), *box->Verbindung()->Bindung().Darstellung().Flaeche(),
                std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/controls/basic/tests/golden/meldung_ja_nein_abbrechen.png");
            // Without a window manager the keyboard follows the pointer.
            EXPECT_EQ(std::system(("xdotool mousemove --window " + id + " 5 5 key --delay 40 Return").c_str()), 0);
        });
        pruefung->Start();
        // Should Return never arrive, the scene still ends.
        notbremse = std::make_unique<DispatcherTimer>(Dispatcher::Aktuell());
        notbremse->SetInterval(TimeSpan::FromMilliseconds(10000));
        notbremse->Tick().Add([&](DispatcherTimer& t) {
            t.Stop();
            ADD_FAILURE() << "Return kam nicht an";
            if (const auto box = szene.Meldung())
                box->Waehle(MessageBoxResult::None);
        });
        notbremse->Start();
    };
    EXPECT_EQ(ZerantApp::Starte(std::make_shared<Szenenstart>(szene, offen), { true, HostArt::Linux }), 0);
    EXPECT_EQ(antwort, "Yes");
}

}
