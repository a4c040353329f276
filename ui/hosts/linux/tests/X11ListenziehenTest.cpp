// List rows dragged out of a real X11 window and text dragged in, through
// the real start-up on a private Xvfb, against the GTK 3 peer: the rows
// arrive as lines of text, and the peer's text is refused by the list.
#include "ui/controls/basic/Window.h"
#include "ui/controls/items/ListBox.h"
#include "ui/core/Dispatcher.h"
#include "ui/core/DispatcherTimer.h"
#include "ui/core/ObservableCollection.h"
#include "ui/hosts/FensterVerbindung.h"
#include "ui/hosts/linux/Libc.h"
#include "ui/hosts/linux/ZerantApp.h"
#include "ui/hosts/linux/tests/Szenenfall.h"
#include "ui/hosts/linux/tests/X11Testserver.h"
#include "ui/hosts/linux/x11/X11Fenster.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/wait.h>

using namespace Zerant;
using namespace Zerant::UI;
using namespace Zerant::UI::Linux;

namespace {

const std::string kGtk = std::string(ZERANT_SOURCE_DIR) + "/ui/hosts/linux/tests/gtk_ziehen.py";

// Reads the whole file afresh on each call. A file that cannot be opened gives an empty string, so
// a peer that has written nothing yet looks just like one that is not ready.
std::string Lies(const std::string& pfad)
{
    std::ifstream datei(pfad, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(datei), {});
}

// A reorderable list of "a", "b", "c" in a 200 x 150 window at the origin.
class Listenszene final : public Zerant::UI::Test::Szene {
public:
    // Fills the three members below. They are null until the start-up has called this, so the test
    // touches them only from the callback that runs once the window shows.
    std::shared_ptr<Window> Hauptfenster() override
    {
        fenster = Neu<Window>();
        fenster->SetWidth(200);
        fenster->SetHeight(150);
        quelle = std::make_shared<ObservableCollection>();
        for (const char* t : {"a", "b", "c"})
            quelle->Add(Objekt::Von(std::string(t)));
        liste = Neu<ListBox>();
        // The list shows this very collection, so a row moved or inserted through it would turn up
        // in Inhalt().
        liste->SetItemsSource(quelle);
        liste->SetSelectionMode(SelectionMode::Extended);
        liste->SetCanReorderItems(true);
        fenster->SetContent(Objekt(std::static_pointer_cast<UIElement>(liste)));
        return fenster;
    }
    void Gezeigt() override {}

    // The items run together in order: "abc" at the start, "bca" if "a" had moved to the end.
    std::string Inhalt() const
    {
        std::string s;
        for (std::int32_t i = 0; i < quelle->Count(); ++i)
            s += quelle->Element(i).ToString();
        return s;
    }

    std::shared_ptr<Window> fenster;
    std::shared_ptr<ObservableCollection> quelle;
    std::shared_ptr<ListBox> liste;
};

class X11ListenziehenTest : public X11Szenenfall {
protected:
    void SetUp() override
    {
        // Set before the base class starts anything. GDK_BACKEND holds GTK to X11, and
        // NO_AT_BRIDGE keeps it from loading its accessibility bridge.
        m_umgebung.Setze("GDK_BACKEND", "x11");
        m_umgebung.Setze("NO_AT_BRIDGE", "1");
        X11Szenenfall::SetUp();
    }

    void TearDown() override
    {
        // The test for p > 0 matters: kill with -1 would signal every process we are allowed to
        // reach. The wait collects each child, so none is left as a zombie.
        for (pid_t p : {m_peer, m_xdotool}) {
            if (p > 0) {
                ::kill(p, SIGTERM);
                ::waitpid(p, nullptr, 0);
            }
        }
        X11Szenenfall::TearDown();
    }

    // Starts the peer as "ziel", which takes a drop, or "quelle", which offers text. The old peer
    // is gone before the new one starts, so only one writes the report. The test waits for BEREIT
    // from each peer, so the report must not still hold the last one's.
    void StartePeer(const std::string& art)
    {
        if (m_peer > 0) {
            ::kill(m_peer, SIGTERM);
            ::waitpid(m_peer, nullptr, 0);
        }
        m_peer = StarteKlient({"/usr/bin/python3", kGtk, art, "400", "0"}, {}, m_bericht, false);
        ASSERT_GT(m_peer, 0);
    }

    // xdotool runs beside our loop: the drag needs our answers meanwhile.
    void Xdotool(const std::string& befehle)
    {
        // This blocks the loop, but only briefly: the second gesture starts after the peer has
        // reported the first drop, when that xdotool has nothing left to do.
        if (m_xdotool > 0)
            ::waitpid(m_xdotool, nullptr, 0);
        m_xdotool = StarteKlient({"/bin/sh", "-c", "xdotool " + befehle}, {}, {}, true);
        ASSERT_GT(m_xdotool, 0);
    }

    std::string Bericht() const { return Lies(m_bericht); }

    // Must stay above m_bericht, whose initialiser asks it for the path.
    const Zerant::Test::TempOrdner m_arbeit{"listenziehen-x11"};
    const std::string m_bericht = (m_arbeit.Pfad() / "peer.txt").string();
    // -1 stands for not started; kill and waitpid are reached only for values above 0.
    pid_t m_peer = -1;
    pid_t m_xdotool = -1;
};

// A timer walks through the steps start, hinaus, herein, abgelehnt and fertig. Each step waits for
// a word in the peer's report, takes at most one move per tick and starts the next gesture, so the
// loop stays free to answer the drag.
TEST_F(X11ListenziehenTest, rows_leave_as_lines_of_text_and_outside_text_is_refused)
{
    if (!Bereit())
        return;
    Listenszene szene;
    std::unique_ptr<DispatcherTimer> takt;
    std::string schritt = "start";
    bool markeGesehen = false;
    // Thirty seconds for the whole course. Without a limit, a word that never comes would keep the
    // loop running for good.
    const std::int64_t frist = Libc::Millisekunden() + 30000;
    // Polling stops before the window closes, so no later tick looks at a window that is gone.
    const auto ende = [&] {
        takt.reset();
        szene.fenster->Close();
    };
    const auto gezeigt = [&] {
        // Rows "a" and "c" selected, as a user's click and Ctrl+click do.
        szene.liste->Modell().Klicke(0, ModifierKeys::None);
        // Row 1, "b", stays out of the selection, so the text received shows that just the
        // selected rows travel.
        szene.liste->Modell().Klicke(2, ModifierKeys::Control);
        StartePeer("ziel");
        takt = std::make_unique<DispatcherTimer>(Dispatcher::Aktuell());
        takt->SetInterval(TimeSpan::FromMilliseconds(50));
        takt->Tick().Add([&](DispatcherTimer&) {
            const std::string bericht = Bericht();
            // Remembers a mark seen at any tick. It may stand only while the drag is over the
            // list, so asking once at the end could miss it.
            markeGesehen = markeGesehen || szene.liste->Marke().Offen();
            if (Libc::Millisekunden() > frist) {
                ADD_FAILURE() << "hängt bei " << schritt << ": " << bericht;
                ende();
            } else if (schritt == "start" && bericht.find("BEREIT") != std::string::npos) {
                schritt = "hinaus";
                const UIElement* zeile = szene.liste->ItemContainerGenerator().ContainerFromIndex(0);
                // An ASSERT leaves only this tick. The step is already "hinaus", so the loop then
                // runs on until the deadline closes the window.
                ASSERT_NE(zeile, nullptr);
                const auto* x11 = dynamic_cast<const X11Fenster*>(szene.fenster->Verbindung()->Fenster().get());
                ASSERT_NE(x11, nullptr);
                const std::string y = std::to_string(static_cast<int>(zeile->RenderHeight() / 2));
                // The first move is relative to our window, the later ones to the screen; they
                // agree because the window is at the origin. The button goes down on row "a", 10
                // pixels of movement start the drag, 300 is beyond our width of 200, and 450 is
                // over the peer at 400. The pauses let both sides answer before the button is
                // released.
                Xdotool("mousemove --window " + std::to_string(x11->Id()) + " 20 " + y
                    + " mousedown 1 sleep 0.1 mousemove 30 " + y + " sleep 0.1 mousemove 300 60 sleep 0.2"
                    + " mousemove 450 50 sleep 0.2 mousemove 460 60 sleep 0.3 mouseup 1");
            } else if (schritt == "hinaus" && bericht.find("AKTION") != std::string::npos) {
                // Rows 0 and 2 joined by a carriage return and line feed, with none after the last
                // row.
                EXPECT_NE(bericht.find("DATEN UTF8_STRING b'a\\r\\nc'"), std::string::npos) << bericht;
                EXPECT_EQ(szene.Inhalt(), "abc") << "a copy leaves the rows where they are";
                schritt = "herein";
                StartePeer("quelle");
            } else if (schritt == "herein" && bericht.find("BEREIT") != std::string::npos) {
                schritt = "abgelehnt";
                // Dragging our own rows may have shown the mark, so only what is seen from here on
                // counts.
                markeGesehen = false;
                // Screen coordinates throughout: from the peer at 450, 50 to 100, 40 and 90, 45,
                // which lie inside our 200 x 150 window.
                Xdotool("mousemove 450 50 mousedown 1 sleep 0.1 mousemove 440 60 sleep 0.1 mousemove 300 60"
                        " sleep 0.2 mousemove 100 40 sleep 0.2 mousemove 90 45 sleep 0.3 mouseup 1");
            } else if (schritt == "abgelehnt" && bericht.find("ENDE") != std::string::npos) {
                // The branch waits for any ENDE and checks the 0 here, so a drop that was accepted
                // fails with the report in view and not at the deadline.
                EXPECT_NE(bericht.find("ENDE 0"), std::string::npos) << bericht;
                EXPECT_FALSE(markeGesehen) << "text from outside shows no insertion mark";
                EXPECT_EQ(szene.Inhalt(), "abc");
                schritt = "fertig";
                ende();
            }
        });
        takt->Start();
    };
    EXPECT_EQ(ZerantApp::Starte(std::make_shared<Szenenstart>(szene, gezeigt), {true, HostArt::Linux}), 0);
    // Catches a loop that ended before the last step, for instance because the window closed
    // early.
    EXPECT_EQ(schritt, "fertig");
}

}
