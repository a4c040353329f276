// The backend choice, the host choice and the application start: the
// choice over stand-in connections and over a real weston and Xvfb, the
// start on the headless host, on Wayland and on a real Xvfb
// (tools/peers/x11.sh).
#include "ui/hosts/linux/LinuxHost.h"
#include "ui/hosts/linux/ZerantApp.h"

#include "ui/accessibility/AtspiDienst.h"
#include "ui/controls/basic/Window.h"
#include "ui/core/Dispatcher.h"
#include "ui/hosts/Headless.h"
#include "ui/hosts/linux/wayland/WaylandFenster.h"
#include "ui/hosts/linux/x11/X11Fenster.h"
#include "ui/hosts/linux/tests/Privatbus.h"
#include "ui/accessibility/SniTaskleiste.h"
#include "ui/framework/shell/TrayIcon.h"
#include "ui/hosts/linux/tests/Weston.h"
#include "ui/hosts/linux/tests/X11Testserver.h"
#include "testsupport/Umgebung.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

using namespace Zerant;
using namespace Zerant::UI;
using namespace Zerant::UI::Linux;

namespace {

// A connection attempt of the choice: whether it was made and disposed.
struct Probe {
    bool rahmen = false;
    // Points to a flag outside the probe, because the choice may already have released the probe
    // when the test looks. It must be set before the probe is handed over, as Dispose writes
    // through it unchecked.
    bool* entsorgt = nullptr;
    void Dispose() { *entsorgt = true; }
};

// The first five fields are the input: the wish, which displays exist, whether Wayland connects
// and whether it offers decorations. The last three are the expected attempts and the expected
// result.
struct Versuch {
    const char* backend;
    bool waylandDa;
    bool x11Da;
    bool waylandGelingt;
    bool rahmen;
    bool waylandVersucht;
    bool x11Versucht;
    LinuxWeg weg;
};

using Umgebung = Zerant::Test::GesetzteUmgebung;

// Serves both hosts: BeimStart finds out which one it was given and records what the test checks
// after the start. On the headless host it counts windows as they are created, on Linux it closes
// them to let the loop end.
class TestAnwendung final : public ZerantAnwendung {
public:
    void BeimStart(IZerantHost& host) override
    {
        ++starts;
        // Subscribed before the main window exists, so its creation is counted and its title can
        // be read.
        if (auto* headless = dynamic_cast<HeadlessHost*>(&host))
            headless->FensterErzeugt().Add([this](const std::shared_ptr<HeadlessFenster>& f) {
                ++fenster;
                titel = f->Titel();
            });
        if (auto* linux = dynamic_cast<LinuxHost*>(&host)) {
            weg = linux->Weg();
            // Closes the main window from the loop, which then ends.
            Dispatcher::Aktuell()->Post(DispatcherPrioritaet::Hintergrund, [linux, this] {
                // By the time the loop runs this job the main window is open and therefore in the
                // list. X11() is dereferenced unchecked, so this application suits only Linux
                // starts that choose X11.
                for (const auto& f : linux->X11()->AlleFenster()) {
                    ++fenster;
                    f->Dispose();
                }
            });
        }
    }
    std::shared_ptr<Window> ErzeugeHauptfenster() override
    {
        // The title is set here and nowhere else, so finding it on the host window proves that it
        // was passed on.
        auto w = Neu<Window>();
        w->SetTitle("Posteingang – Zerant");
        return w;
    }

    int starts = 0;
    int fenster = 0;
    std::string titel;
    // Stays at Keiner unless a Linux host has started.
    LinuxWeg weg = LinuxWeg::Keiner;
};

}

TEST(LinuxWahl, the_backend_is_tried_and_chosen_by_the_environment_and_the_decorations)
{
    // The wish is compared without regard to case, and an unknown one such as "quartz" counts as
    // none. A wish sets the order but does not exclude the other backend when its own display is
    // missing.
    const std::vector<Versuch> faelle = {
        // Asked for X11 with both displays: Wayland is not tried at all.
        { "X11", true, true, true, true, false, true, LinuxWeg::X11 },
        // Asked for Wayland without decorations: X11 is not tried.
        { "wayland", true, true, true, false, true, false, LinuxWeg::Wayland },
        // Nothing asked, no decorations: both tried, X11 wins.
        { "", true, true, true, false, true, true, LinuxWeg::X11 },
        // Decorations offered: Wayland alone.
        { "", true, true, true, true, true, false, LinuxWeg::Wayland },
        // Wayland fails: X11.
        { "", true, true, false, false, true, true, LinuxWeg::X11 },
        // Asked for X11 without DISPLAY: Wayland still serves.
        { "x11", true, false, true, false, true, false, LinuxWeg::Wayland },
        { "quartz", false, true, false, false, false, true, LinuxWeg::X11 },
    };
    for (const Versuch& f : faelle) {
        SCOPED_TRACE(std::string(f.backend) + " " + std::to_string(f.waylandDa) + std::to_string(f.x11Da));
        // Declared anew for each case, so no flag carries over into the next one.
        bool waylandVersucht = false;
        bool x11Versucht = false;
        bool waylandWeg = false;
        bool x11Weg = false;
        auto e = LinuxWahl::Verbinde<Probe, Probe>(f.backend, f.waylandDa, f.x11Da,
            [&]() -> std::shared_ptr<Probe> {
                waylandVersucht = true;
                // Null stands for an attempt that finds no server. A successful one carries the
                // case's decorations and the flag that records its disposal.
                return f.waylandGelingt ? std::make_shared<Probe>(Probe{ f.rahmen, &waylandWeg }) : nullptr;
            },
            [&] {
                x11Versucht = true;
                return std::make_shared<Probe>(Probe{ false, &x11Weg });
            },
            [](const Probe& p) { return p.rahmen; });
        // Whether an attempt was made matters as much as the result: a backend that need not be
        // asked must not be connected to.
        EXPECT_EQ(waylandVersucht, f.waylandVersucht);
        EXPECT_EQ(x11Versucht, f.x11Versucht);
        EXPECT_EQ(e.Weg, f.weg);
        // The connection not chosen is disposed.
        EXPECT_EQ(waylandWeg, waylandVersucht && f.waylandGelingt && f.weg != LinuxWeg::Wayland);
        // In the third case both attempts succeed and X11 wins, so waylandWeg becomes true and
        // x11Weg stays false. X11 has no failing case in this table, so having been tried is
        // enough here.
        EXPECT_EQ(x11Weg, x11Versucht && f.weg != LinuxWeg::X11);
        EXPECT_EQ(e.Wayland != nullptr, f.weg == LinuxWeg::Wayland);
    }
}

TEST(LinuxWahl, no_backend_fails_naming_each_failed_attempt_by_type)
{
    // Caught by hand because the text is checked too, not just the type.
    try {
        // Each exception is held back until both attempts are over. Its type name and message are
        // then appended to the general sentence, Wayland first.
        LinuxWahl::Verbinde<Probe, Probe>(
            "", true, true, []() -> std::shared_ptr<Probe> { throw BibliothekFehltException("libwayland-client"); },
            []() -> std::shared_ptr<Probe> { throw NotSupportedException("Farbtiefe 8"); },
            [](const Probe&) { return false; });
        FAIL();
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(std::string(e.what()),
            "Weder Wayland noch X11 ist erreichbar (WAYLAND_DISPLAY, DISPLAY)."
            " Wayland: BibliothekFehltException: Die Bibliothek „libwayland-client“ ist nicht installiert."
            " X11: NotSupportedException: Farbtiefe 8");
    }
    // Attempts that merely find no server add nothing.
    try {
        // Only X11 is available and its attempt returns null without throwing, so the message is
        // exactly the general sentence.
        LinuxWahl::Verbinde<Probe, Probe>(
            "", false, true, [] { return std::shared_ptr<Probe>(); }, [] { return std::shared_ptr<Probe>(); },
            [](const Probe&) { return false; });
        FAIL();
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(std::string(e.what()), LinuxWahl::kKeiner);
    }
    // Running out of memory is not an attempt's failure.
    EXPECT_THROW((LinuxWahl::Verbinde<Probe, Probe>(
                     "", true, false, []() -> std::shared_ptr<Probe> { throw std::bad_alloc(); },
                     [] { return std::shared_ptr<Probe>(); }, [](const Probe&) { return false; })),
        std::bad_alloc);
}

TEST(Hostwahl, headless_in_any_case_and_padding_within_32_characters_wins)
{
    struct Fall {
        // In the table 1 leads to Windows, 3 to Linux and 7 to the browser. 4 has no host of its
        // own and is accepted only with the headless wish.
        std::int32_t plattform;
        std::optional<std::string_view> wert;
        // The first value says whether the platform can be served. If it is false, the host named
        // beside it has no meaning.
        Hostwahl erwartet;
    };
    // 2 blanks + 8 letters + 23 blanks = 33 characters. Dropping the first blank leaves 32, the
    // longest text still accepted, so the length is measured before the padding is removed. Both
    // strings must outlive the table, which holds only views of them.
    const std::string lang = "  headless" + std::string(23, ' ');
    const std::string knapp = lang.substr(1);
    ASSERT_EQ(lang.size(), 33u);
    const std::vector<Fall> faelle = {
        { 3, std::nullopt, { true, HostArt::Linux } },
        { 3, " HeadLess ", { true, HostArt::Headless } },
        { 3, lang, { true, HostArt::Linux } },
        { 3, knapp, { true, HostArt::Headless } },
        { 3, "x11", { true, HostArt::Linux } },
        { 3, "wayland", { true, HostArt::Linux } },
        { 1, "", { true, HostArt::Windows } },
        { 7, std::nullopt, { true, HostArt::Browser } },
        { 4, std::nullopt, { false, HostArt::Windows } },
        { 4, "headless", { true, HostArt::Headless } },
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(Hostwahl::Waehle(f.plattform, f.wert), f.erwartet) << f.plattform << " " << f.wert.value_or("-");
}

TEST(ZerantApp, starts_headless_and_refuses_unknown_or_switched_off_hosts)
{
    auto app = std::make_shared<TestAnwendung>();
    {
        // The variable is needed only while Aktuell() reads the choice and the start runs, hence
        // the block of its own.
        Umgebung u("ZERANT_UI_HOST", " HeadLess ");
        EXPECT_EQ(ZerantApp::Starte(app, Hostwahl::Aktuell()), 0);
    }
    EXPECT_EQ(app->starts, 1);
    EXPECT_EQ(app->fenster, 1);
    // The main window opens with the window's own title.
    EXPECT_EQ(app->titel, "Posteingang – Zerant");
    // The headless start returns while the application stays connected; only Beende ends that.
    EXPECT_TRUE(ZerantApp::Verbunden());
    EXPECT_EQ(ZerantApp::Art(), HostArt::Headless);

    // Without this the application would still be connected from the first start, and the check
    // after the refused one would prove nothing.
    ZerantApp::Beende();
    try {
        ZerantApp::Starte(app, Hostwahl::Waehle(4, std::nullopt));
        FAIL();
    } catch (const NotSupportedException& e) {
        // Only the hint at the way out is looked for, so the rest of the message may change.
        EXPECT_NE(std::string(e.what()).find("ZERANT_UI_HOST=headless"), std::string::npos);
    }
    // Before any handler: the choice is refused first.
    EXPECT_FALSE(ZerantApp::Verbunden());

    // The switch applies to the whole process and overrides the platform's own answer until it is
    // set to nullopt again.
    Laufzeitschalter::Setze(Laufzeitschalter::kLinux, false);
    try {
        // The choice is passed in ready-made, so it is Starte itself that consults the switch.
        ZerantApp::Starte(app, { true, HostArt::Linux });
        FAIL();
    } catch (const NotSupportedException& e) {
        EXPECT_EQ(std::string(e.what()),
            "Der Host Linux läuft nicht auf dieser Plattform (oder ist für diese RuntimeIdentifier abgeschaltet).");
    }
    // Taking the override away lets the later tests start the Linux host; nullopt from Lies
    // confirms that none is left.
    Laufzeitschalter::Setze(Laufzeitschalter::kLinux, std::nullopt);
    EXPECT_EQ(Laufzeitschalter::Lies(Laufzeitschalter::kLinux), std::nullopt);
    EXPECT_THROW(ZerantApp::Starte(nullptr, { true, HostArt::Headless }), ArgumentNullException);
}

TEST(ZerantApp, without_a_display_the_linux_start_fails_with_the_choice)
{
    // A null value removes the variable, so a display of the session running the tests cannot be
    // picked up.
    Umgebung u({ { "DISPLAY", nullptr }, { "WAYLAND_DISPLAY", nullptr }, { "ZERANT_UI_BACKEND", nullptr } });
    auto app = std::make_shared<TestAnwendung>();
    try {
        ZerantApp::Starte(app, { true, HostArt::Linux });
        FAIL();
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(std::string(e.what()), LinuxWahl::kKeiner);
    }
    // The application is called only once a backend has been found, so a failed choice leaves it
    // untouched.
    EXPECT_EQ(app->starts, 0);
}

TEST(ZerantApp, on_x11_the_main_window_opens_and_the_loop_ends_with_it)
{
    const char* display = std::getenv("ZERANT_TEST_X11_DISPLAY");
    if (!display)
        GTEST_SKIP() << "ZERANT_TEST_X11_DISPLAY ist nicht gesetzt (tools/test startet Xvfb).";
    // WAYLAND_DISPLAY is removed so that X11 is the only backend on offer, even when the tests run
    // inside a Wayland session.
    Umgebung u({ { "DISPLAY", display }, { "WAYLAND_DISPLAY", nullptr }, { "ZERANT_UI_BACKEND", nullptr } });
    auto app = std::make_shared<TestAnwendung>();
    // Blocks in the loop until the job posted by BeimStart has closed the main window; 0 is the
    // normal end.
    EXPECT_EQ(ZerantApp::Starte(app, { true, HostArt::Linux }), 0);
    EXPECT_EQ(app->starts, 1);
    EXPECT_EQ(app->weg, LinuxWeg::X11);
    EXPECT_EQ(app->fenster, 1);
}

TEST(LinuxWahl, a_running_compositor_and_an_x_server_give_the_backend_the_environment_asks_for)
{
    Zerant::Test::Weston weston;
    if (!weston.Laeuft())
        GTEST_SKIP() << "weston läuft nicht";
    // Without a reset between clients: the cases connect one after another.
    Xvfb x;
    if (x.display.empty())
        GTEST_SKIP() << "Xvfb fehlt";
    struct Fall {
        const char* backend;
        const char* wayland;
        const char* display;
        LinuxWeg weg;
    };
    // Copied, because the cases below change and remove this variable, after which the pointer
    // from getenv could no longer be used. The table points into this copy, so it has to outlive
    // the loop.
    const std::string wl = std::getenv("WAYLAND_DISPLAY");
    const char* sockel = wl.c_str();
    const std::vector<Fall> faelle = {
        { nullptr, sockel, nullptr, LinuxWeg::Wayland },
        // weston offers no server-side decorations: X11 draws the frame.
        { nullptr, sockel, x.display.c_str(), LinuxWeg::X11 },
        { "Wayland", sockel, x.display.c_str(), LinuxWeg::Wayland },
        { nullptr, nullptr, x.display.c_str(), LinuxWeg::X11 },
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(std::string(f.backend ? f.backend : "-") + " " + (f.wayland ? f.wayland : "-") + " " +
            (f.display ? f.display : "-"));
        // Set before the host is created and held for the whole pass, so that the host sees
        // exactly this case's variables.
        Umgebung u({ { "ZERANT_UI_BACKEND", f.backend }, { "WAYLAND_DISPLAY", f.wayland }, { "DISPLAY", f.display } });
        LinuxHost host;
        FensterOptionen o;
        o.Breite = 200;
        o.Hoehe = 100;
        // Creating a window without Starte is enough for the host to have chosen its connection,
        // as the checks below show.
        auto fenster = host.ErzeugeFenster(o);
        ASSERT_NE(fenster, nullptr);
        EXPECT_EQ(host.Weg(), f.weg);
        // The connection not chosen is gone.
        EXPECT_EQ(host.Wayland() != nullptr, f.weg == LinuxWeg::Wayland);
        EXPECT_EQ(host.X11() != nullptr, f.weg == LinuxWeg::X11);
        // The window's type must match the chosen backend too, not only what the host reports.
        EXPECT_EQ(dynamic_cast<WaylandFenster*>(fenster.get()) != nullptr, f.weg == LinuxWeg::Wayland);
        // The window goes before the host, whose connection it uses.
        fenster->Dispose();
        host.Dispose();
    }
}

TEST(LinuxHost, on_wayland_the_loop_runs_while_a_window_is_open)
{
    Zerant::Test::Weston weston;
    if (!weston.Laeuft())
        GTEST_SKIP() << "weston läuft nicht";
    Umgebung u({ { "DISPLAY", nullptr }, { "ZERANT_UI_BACKEND", nullptr } });
    LinuxHost host;
    // Declared outside the callback: the handler and the posted job refer to these variables after
    // the callback has returned.
    std::shared_ptr<IHostWindow> fenster;
    bool geschlossen = false;
    // Runs the callback, then the loop, and returns once no window is open.
    host.Starte([&] {
        FensterOptionen o;
        o.Titel = "Zerant";
        fenster = host.ErzeugeFenster(o);
        fenster->Geaendert().Add([&](const FensterAenderung& a) {
            if (a.Art == FensterAenderungsArt::Geschlossen)
                geschlossen = true;
        });
        fenster->Zeige();
        // Posted rather than called, so that the window closes from within the running loop.
        // Without this job the loop would have no reason to end.
        Dispatcher::Aktuell()->Post(DispatcherPrioritaet::Hintergrund, [&] { fenster->Dispose(); });
    });
    EXPECT_EQ(host.Weg(), LinuxWeg::Wayland);
    EXPECT_TRUE(geschlossen);
    // The connection outlives the loop with no windows left; only Dispose gives it up.
    EXPECT_EQ(host.Wayland()->Fensterzahl(), 0u);
    host.Dispose();
    EXPECT_EQ(host.Wayland(), nullptr);
}

TEST(LinuxHost, the_portal_connection_joins_the_loop_as_the_desktop_connection)
{
    Zerant::Test::Privatbus bus;
    if (!bus.Laeuft())
        GTEST_SKIP() << "dbus-daemon fehlt";
    auto dispatcher = Dispatcher::Erzeuge();
    LinuxSchleife schleife;
    // No address and an address nobody answers are both ordinary cases: the result is null, no
    // exception is thrown, and neither a source in the loop nor a desktop connection is left
    // behind.
    EXPECT_EQ(LinuxHost::StartePortal(schleife, std::nullopt), nullptr);
    EXPECT_EQ(LinuxHost::StartePortal(schleife, "unix:path=/nonexistent/zerant/bus"), nullptr);
    EXPECT_EQ(schleife.Quellen(), 0u);
    EXPECT_EQ(DBusVerbindung::Desktop(), nullptr);

    const auto portal = LinuxHost::StartePortal(schleife, bus.Adresse());
    ASSERT_NE(portal, nullptr);
    EXPECT_EQ(schleife.Quellen(), 1u);
    EXPECT_EQ(DBusVerbindung::Desktop(), portal);
    // The name arrives with the bus's answer, which only rounds of the loop can bring in. The
    // count ends the waiting after 100 rounds if no answer comes.
    for (int i = 0; i < 100 && !portal->EigenerName(); ++i)
        schleife.Runde(*dispatcher);
    EXPECT_TRUE(portal->EigenerName().has_value());
    // The desktop connection is shared by the whole process, so it is taken back before closing;
    // otherwise later tests would find a closed one.
    DBusVerbindung::SetzeDesktop(nullptr);
    portal->Schliesse();
    dispatcher->Dispose();
}

TEST(LinuxHost, the_bridge_has_a_session_connection_of_its_own_unless_switched_off)
{
    Zerant::Test::Privatbus bus;
    if (!bus.Laeuft())
        GTEST_SKIP() << "dbus-daemon fehlt";
    auto dispatcher = Dispatcher::Erzeuge();
    LinuxSchleife schleife;
    const std::string adresse = bus.Adresse();
    struct Fall {
        const char* aus;
        const char* adresse;
        bool bruecke;
    };
    // "1" switches the bridge off even with a reachable bus, while "0" does not. Without an
    // address, or with one that does not answer, there is no bridge either, and again no
    // exception.
    for (const Fall& f : { Fall{ "1", adresse.c_str(), false }, Fall{ nullptr, nullptr, false },
             Fall{ nullptr, "unix:path=/nonexistent/zerant/bus", false }, Fall{ "0", adresse.c_str(), true } }) {
        // The environment is passed in as a function, so the cases need not touch the variables of
        // the process; other names are answered with null.
        const auto dienst = LinuxHost::StarteAtspi(schleife, [&](const char* name) -> const char* {
            return std::string_view(name) == "NO_AT_BRIDGE" ? f.aus
                : std::string_view(name) == "DBUS_SESSION_BUS_ADDRESS" ? f.adresse
                                                                       : nullptr;
        });
        EXPECT_EQ(dienst != nullptr, f.bruecke) << (f.aus ? f.aus : "-");
        // Covers both outcomes: the registered bridge is the returned service, and both are null
        // when there is none.
        EXPECT_EQ(Hosts::Barriere::AtspiDienst::Bruecke(), dienst);
        EXPECT_EQ(schleife.Quellen(), f.bruecke ? 1u : 0u);
        if (dienst) {
            // Disposing also withdraws the registration, so no later user reaches an ended
            // service.
            dienst->Dispose();
            EXPECT_EQ(Hosts::Barriere::AtspiDienst::Bruecke(), nullptr);
        }
    }
    dispatcher->Dispose();
}

TEST(LinuxHost, on_wayland_the_desktop_connection_lives_while_the_host_runs)
{
    Zerant::Test::Weston weston;
    if (!weston.Laeuft())
        GTEST_SKIP() << "weston läuft nicht";
    Zerant::Test::Privatbus bus;
    if (!bus.Laeuft())
        GTEST_SKIP() << "dbus-daemon fehlt";
    const std::string adresse = bus.Adresse();
    Umgebung u({ { "DISPLAY", nullptr }, { "ZERANT_UI_BACKEND", nullptr }, { "DBUS_SESSION_BUS_ADDRESS", adresse.c_str() } });
    LinuxHost host;
    std::shared_ptr<IHostWindow> fenster;
    std::shared_ptr<DBusVerbindung> desktop;
    // An icon shown before the start moves onto the tray and leaves it at the end.
    auto symbol = std::make_shared<TrayIcon>();
    // Shown while there is no tray service yet; the start has to pick it up afterwards.
    symbol->Zeige();
    std::shared_ptr<SniTaskleiste> taskleiste;
    host.Starte([&] {
        desktop = DBusVerbindung::Desktop();
        // An assertion inside a lambda leaves only the lambda, not the test. The pointers are
        // therefore asserted again after Starte, before they are used there.
        ASSERT_NE(desktop, nullptr);
        taskleiste = std::dynamic_pointer_cast<SniTaskleiste>(TrayIcon::Dienst());
        ASSERT_NE(taskleiste, nullptr);
        // A bus name for this icon shows that it was already moved to the tray when the callback
        // runs.
        EXPECT_TRUE(taskleiste->Busname(symbol).has_value());
        fenster = host.ErzeugeFenster(FensterOptionen{});
        fenster->Zeige();
        // The window stays until the loop has brought the Hello answer in.
        desktop->BereitGeworden().Add([&] { fenster->Dispose(); });
        // If the bus goes away before answering, the window closes as well; otherwise the loop
        // would keep running with it.
        desktop->Zugemacht().Add([&] { fenster->Dispose(); });
    });
    ASSERT_NE(desktop, nullptr);
    EXPECT_TRUE(desktop->EigenerName().has_value());
    // The local pointer keeps the object alive beyond the host's run, so its closed state can be
    // seen. The name it received stays readable.
    EXPECT_TRUE(desktop->Geschlossen());
    EXPECT_EQ(DBusVerbindung::Desktop(), nullptr);
    EXPECT_EQ(TrayIcon::Dienst(), nullptr);
    ASSERT_NE(taskleiste, nullptr);
    EXPECT_TRUE(taskleiste->Entsorgt());
    EXPECT_EQ(taskleiste->Symbole(), 0u);
    // Ending the service takes the icon off the tray but leaves its own wish to be shown, so it
    // has to be hidden explicitly.
    EXPECT_TRUE(symbol->Sichtbar());
    symbol->Verberge();
    host.Dispose();
}

TEST(ThreadWaechter, the_first_thread_keeps_the_host)
{
    ThreadWaechter w;
    // The first call binds the guard to this thread; the later ones only compare.
    w.Pruefe();
    std::string fehler;
    // The exception is caught inside the thread, since one that leaves a thread's function ends
    // the process. The join comes before the text is read, so the two threads do not touch it at
    // the same time.
    std::thread([&] {
        try {
            w.Pruefe();
        } catch (const InvalidOperationException& e) {
            fehler = e.what();
        }
    }).join();
    EXPECT_EQ(fehler, "Der Host gehört dem Thread, der ihn zuerst benutzt hat.");
    // The refused call must not have moved the ownership: the first thread still passes.
    w.Pruefe();
}
