// The file chooser against a real bus and a scripted portal service that
// logs what it was sent.

#include "ui/accessibility/Fensterportal.h"
#include "ui/accessibility/PortalDateiauswahl.h"
#include "ui/hosts/linux/wayland/WaylandFenster.h"
#include "ui/hosts/linux/wayland/WaylandVerbindung.h"
#include "ui/hosts/linux/x11/X11Fenster.h"
#include "ui/hosts/linux/x11/X11Verbindung.h"
#include "ui/hosts/linux/tests/Portalbus.h"
#include "ui/hosts/linux/tests/Weston.h"
#include "ui/hosts/linux/tests/Xvfb.h"

#include "testsupport/Umgebung.h"

#include "base/Exception.h"
#include "ui/core/Anwendung.h"
#include "ui/framework/shell/Dateityp.h"

#include <asio/co_spawn.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <stop_token>

namespace Zerant::UI::Linux {
namespace {

using Test::Portalbus;

// Where a spawned coroutine leaves its result or its exception. The test reads it after fertig has
// turned true; after a failure wert is just a default-constructed T.
template <typename T>
struct Ausgang {
    bool fertig = false;
    T wert {};
    std::exception_ptr fehler;

    // Makes a failure comparable as a string. Cancellation is caught ahead of std::exception, as
    // the more general handler would otherwise take it and return its message.
    std::string Fehlertext() const
    {
        if (!fehler)
            return "(kein Fehler)";
        try {
            std::rethrow_exception(fehler);
        } catch (const OperationCanceledException&) {
            return "abgebrochen";
        } catch (const std::exception& e) {
            return e.what();
        }
    }
};

// Starts a coroutine on the bus's context and returns at once. The completion handler runs when
// that context is pumped, so a test follows up with Fertig or Pumpe. The handler shares ownership
// of the outcome, which keeps it valid even if the test has already let go of it.
template <typename T>
std::shared_ptr<Ausgang<T>> Los(Portalbus& bus, asio::awaitable<T> aufgabe)
{
    auto aus = std::make_shared<Ausgang<T>>();
    asio::co_spawn(bus.Kontext(), std::move(aufgabe), [aus](std::exception_ptr f, T wert) {
        aus->fertig = true;
        aus->fehler = f;
        aus->wert = std::move(wert);
    });
    return aus;
}

// The title does double duty: the scripted portal reads its orders from it, such as "wahl:" with
// the URIs to answer, "abbruch" or "warte".
DateiOeffnenOptionen Oeffnen(std::string titel, bool mehrfach = false)
{
    DateiOeffnenOptionen o;
    o.Titel = std::move(titel);
    o.Mehrfach = mehrfach;
    return o;
}

class Portal : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the tests may rely on the
        // members being set.
        if (!m_bus.Laeuft())
            GTEST_SKIP() << "dbus-daemon oder python3-dbus fehlt";
        m_verbindung = m_bus.Verbinde();
        ASSERT_TRUE(m_verbindung);
        // A fixed parent name, so that it can be found again word for word in the portal's log.
        m_auswahl = PortalDateiauswahl::Erzeuge(m_verbindung, [] { return std::string("x11:4a0001f"); });
    }

    template <typename T>
    bool Fertig(const std::shared_ptr<Ausgang<T>>& a)
    {
        return m_bus.Pumpe([&] { return a->fertig; });
    }

    // Declared first and so destroyed last, after the connection and the chooser that use it.
    Portalbus m_bus;
    std::shared_ptr<DBusVerbindung> m_verbindung;
    std::shared_ptr<PortalDateiauswahl> m_auswahl;
};

TEST_F(Portal, open_and_save_send_their_options_and_return_local_paths)
{
    // Not Mehrfach: one of three.
    bool fortgesetzt = false;
    // Stands in for a caller that awaits the chooser. The flag shows at which moment it was
    // resumed.
    auto warte = [&]() -> asio::awaitable<std::vector<std::string>> {
        auto aufgabe = m_auswahl->OeffneAsync(Oeffnen("wahl:file:///tmp/a.pst,file:///tmp/b.pst,file:///tmp/c.pst"), {});
        auto pfade = co_await std::move(aufgabe);
        fortgesetzt = true;
        co_return pfade;
    };
    auto eins = Los(m_bus, warte());
    // Handlers run in order: this one sees the signal right after the chooser took it.
    int signale = 0;
    // Becomes true if the caller had already gone on when this later handler saw the same signal,
    // that is, if the chooser resumed it from within the dispatch.
    bool inDerAntwortFertig = false;
    const auto token = m_verbindung->Signal().Add([&](const Global::DBus::DBusNachricht& n) {
        if (n.Mitglied == "Response") {
            ++signale;
            inDerAntwortFertig = fortgesetzt;
        }
    });
    ASSERT_TRUE(Fertig(eins));
    // The handler refers to locals and sits on the fixture's connection, which outlives them.
    m_verbindung->Signal().Remove(token);
    EXPECT_EQ(signale, 1);
    EXPECT_FALSE(inDerAntwortFertig) << "the caller went on inside the dispatch";
    EXPECT_EQ(eins->Fehlertext(), "(kein Fehler)");
    EXPECT_EQ(eins->wert, (std::vector<std::string> { "/tmp/a.pst" }));

    // Mehrfach: the portal's order, other hosts and schemes dropped, escapes decoded.
    auto o = Oeffnen("wahl:file:///tmp/K%C3%A4se.pst,https://example.org/x,file://fremd/tmp/y,file://LOCALHOST/tmp/z",
        true);
    o.Startpfad = "/tmp";
    auto viele = Los(m_bus, m_auswahl->OeffneAsync(o, {}));
    ASSERT_TRUE(Fertig(viele));
    // Two of four remain. The host LOCALHOST counts as this machine whatever its case, while
    // "fremd" does not.
    EXPECT_EQ(viele->wert, (std::vector<std::string> { "/tmp/K\xC3\xA4se.pst", "/tmp/z" }));

    DateiSpeichernOptionen s;
    s.Titel = "wahl:file:///tmp/Konto.pst";
    // Name and default ending are joined, and the log below shows "Konto.pst" as the proposed
    // name.
    s.Vorschlag = "Konto";
    s.Standardendung = "pst";
    s.Dateitypen = std::make_shared<const std::vector<std::shared_ptr<const Dateityp>>>(
        std::vector<std::shared_ptr<const Dateityp>> { std::make_shared<const Dateityp>("Datendatei",
            std::vector<std::string> { "*.pst", "*.*" }, std::vector<std::string> { "application/x-zerant-datendatei", "*/*" }) });
    auto speichern = Los(m_bus, m_auswahl->SpeichereAsync(s, {}));
    ASSERT_TRUE(Fertig(speichern));
    EXPECT_EQ(speichern->wert, std::optional<std::string>("/tmp/Konto.pst"));

    // One entry for each call, in the order of the three dialogs above.
    const auto log = m_bus.Protokoll();
    ASSERT_EQ(log.size(), 3U);
    // The token at the end of the handle counts up with each request, from zerant1 to zerant3,
    // which keeps their request paths apart.
    EXPECT_EQ(log[0],
        "OpenFile eltern='x11:4a0001f' titel='wahl:file:///tmp/a.pst,file:///tmp/b.pst,file:///tmp/c.pst' "
        "optionen={handle_token='zerant1',modal=true,multiple=false}");
    // The folder travels as bytes with a closing zero byte, not as a string.
    EXPECT_NE(log[1].find("optionen={current_folder=b'/tmp\\0',handle_token='zerant2',modal=true,multiple=true}"),
        std::string::npos)
        << log[1];
    const std::string filter = "('Datendatei',[(0,'*.[pP][sS][tT]'),(0,'*'),(1,'application/x-zerant-datendatei')])";
    EXPECT_EQ(log[2],
        "SaveFile eltern='x11:4a0001f' titel='wahl:file:///tmp/Konto.pst' optionen={current_filter=" + filter
            + ",current_name='Konto.pst',filters=[" + filter + "],handle_token='zerant3',modal=true}");
}

TEST_F(Portal, cancelled_failed_refused_and_moved_requests)
{
    // One scripted answer: the title that orders it, the paths expected and the failure text
    // expected.
    struct Fall {
        std::string titel;
        std::vector<std::string> pfade;
        std::string fehler;
    };
    // A cancelled dialog, a failed one and a choice without any local file all end as an empty
    // list without an exception. Only a refused call throws, with the D-Bus error name in its
    // message.
    for (const Fall& f : std::vector<Fall> {
             { "abbruch", {}, "(kein Fehler)" },
             { "fehler", {}, "(kein Fehler)" },
             { "wahl:https://example.org/nur-fremd", {}, "(kein Fehler)" },
             { "verweigere", {}, "xdg-desktop-portal ist nicht erreichbar (org.freedesktop.portal.Error.Failed)." },
             // The portal filed the request under a path of its own; the answer there still counts.
             { "woanders:file:///tmp/dort.pst", { "/tmp/dort.pst" }, "(kein Fehler)" },
         }) {
        auto a = Los(m_bus, m_auswahl->OeffneAsync(Oeffnen(f.titel), {}));
        ASSERT_TRUE(Fertig(a)) << f.titel;
        EXPECT_EQ(a->Fehlertext(), f.fehler) << f.titel;
        EXPECT_EQ(a->wert, f.pfade) << f.titel;
    }
    // Each of these endings must give its place back; otherwise they would use up the limit on
    // open dialogs.
    EXPECT_EQ(m_auswahl->OffeneAnfragen(), 0U);

    DateiSpeichernOptionen s;
    s.Titel = "abbruch";
    auto leer = Los(m_bus, m_auswahl->SpeichereAsync(s, {}));
    ASSERT_TRUE(Fertig(leer));
    // Saving has one path or none, so a cancelled dialog gives nullopt where opening gives an
    // empty list.
    EXPECT_EQ(leer->wert, std::nullopt);
}

TEST_F(Portal, a_response_from_anyone_but_the_portal_is_ignored)
{
    // Another connection answers on the predicted path before the portal's
    // reply and again after it, each time to us and to everyone.
    int signale = 0;
    // Counts the answers that reach this connection, whoever sent them; the chooser has to do its
    // own sorting by sender.
    const auto token = m_verbindung->Signal().Add([&](const Global::DBus::DBusNachricht& n) {
        if (n.Mitglied == "Response")
            ++signale;
    });
    auto a = Los(m_bus, m_auswahl->OeffneAsync(Oeffnen("gefaelscht:file:///tmp/echt.pst"), {}));
    ASSERT_TRUE(Fertig(a));
    EXPECT_EQ(a->Fehlertext(), "(kein Fehler)");
    EXPECT_EQ(a->wert, (std::vector<std::string> { "/tmp/echt.pst" }));
    // The condition is never true, so this just keeps the bus running for 100 ms and lets answers
    // that come late still be counted.
    m_bus.Pumpe([] { return false; }, std::chrono::milliseconds(100));
    m_verbindung->Signal().Remove(token);
    // The match rule names the portal, so only the two sent to us arrive
    // besides the real one.
    EXPECT_EQ(signale, 3);
}

TEST_F(Portal, a_cancelled_token_closes_the_request_once_and_ignores_its_answer)
{
    std::stop_source quelle;
    // The portal answers after 20 ms; the token is cancelled before that.
    auto a = Los(m_bus, m_auswahl->OeffneAsync(Oeffnen("wahl:file:///tmp/spaet.pst"), quelle.get_token()));
    // Waits until the portal has logged the call. A token cancelled earlier would stop the request
    // before there was anything to close.
    ASSERT_TRUE(m_bus.Pumpe([&] { return m_bus.Protokoll().size() == 1; }));
    quelle.request_stop();
    // A stop source takes effect once; the repeat must not lead to a second Close.
    quelle.request_stop();
    ASSERT_TRUE(Fertig(a));
    EXPECT_EQ(a->Fehlertext(), "abgebrochen");
    EXPECT_EQ(m_auswahl->OffeneAnfragen(), 0U);
    // Long enough for the answer due after 20 ms to arrive and be ignored.
    m_bus.Pumpe([] { return false; }, std::chrono::milliseconds(200));
    const auto log = m_bus.Protokoll();
    // The OpenFile call and a single Close.
    ASSERT_EQ(log.size(), 2U);
    // The request path contains the connection's unique name without its colon and with dots
    // turned into underscores, so ":1.42" becomes "1_42".
    std::string name = m_verbindung->EigenerName()->substr(1);
    std::replace(name.begin(), name.end(), '.', '_');
    EXPECT_EQ(log[1], "Close /org/freedesktop/portal/desktop/request/" + name + "/zerant1");

    // Already cancelled: no call at all.
    auto vorher = Los(m_bus, m_auswahl->OeffneAsync(Oeffnen("wahl:file:///tmp/x"), quelle.get_token()));
    ASSERT_TRUE(Fertig(vorher));
    EXPECT_EQ(vorher->Fehlertext(), "abgebrochen");
    // Still the two entries from before, so the cancelled request did not reach the portal.
    EXPECT_EQ(m_bus.Protokoll().size(), 2U);
}

TEST_F(Portal, sixteen_dialogs_at_most_and_dispose_cancels_them)
{
    std::vector<std::shared_ptr<Ausgang<std::vector<std::string>>>> offen;
    for (int i = 0; i < 16; ++i)
        offen.push_back(Los(m_bus, m_auswahl->OeffneAsync(Oeffnen("warte"), {})));
    // All sixteen have to be open at the portal before the next one can test the limit.
    ASSERT_TRUE(m_bus.Pumpe([&] { return m_bus.Protokoll().size() == 16; }));
    auto siebzehn = Los(m_bus, m_auswahl->OeffneAsync(Oeffnen("warte"), {}));
    ASSERT_TRUE(Fertig(siebzehn));
    EXPECT_EQ(siebzehn->Fehlertext(), "Zu viele offene Dateidialoge.");

    m_auswahl->Dispose();
    // Dispose does not have to finish the callers on the spot; their outcomes arrive while the bus
    // is pumped.
    ASSERT_TRUE(m_bus.Pumpe([&] { return std::all_of(offen.begin(), offen.end(), [](auto& a) { return a->fertig; }); }));
    for (auto& a : offen)
        EXPECT_EQ(a->Fehlertext(), "abgebrochen");
    EXPECT_FALSE(m_auswahl->KannSpeichern());
    // A disposed chooser still answers through the awaitable, with the same message as when there
    // is no bus.
    auto danach = Los(m_bus, m_auswahl->OeffneAsync(Oeffnen("wahl:file:///tmp/x"), {}));
    ASSERT_TRUE(Fertig(danach));
    EXPECT_EQ(danach->Fehlertext(), "Ohne Sitzungsbus gibt es kein xdg-desktop-portal.");
}

TEST_F(Portal, a_closed_bus_releases_waiting_callers_and_the_window_takes_a_new_one)
{
    std::shared_ptr<DBusVerbindung> aktuell = m_verbindung;
    // Both arguments are asked when needed: the first for the parent's name, here empty, the
    // second for the current connection. It reads the local by reference, so the test can swap the
    // bus underneath the window.
    Fensterportal fenster([] { return std::string(); }, [&] { return aktuell; });
    auto erste = fenster.Auswahl();
    ASSERT_TRUE(erste);
    EXPECT_TRUE(fenster.KannSpeichern());
    // As long as the connection stays the same, so does the chooser.
    EXPECT_EQ(fenster.Auswahl(), erste);

    auto wartet = Los(m_bus, fenster.OeffneAsync(Oeffnen("warte"), {}));
    ASSERT_TRUE(m_bus.Pumpe([&] { return m_bus.Protokoll().size() == 1; }));
    // Losing the bus ends the waiting call with the message for a missing bus, not as a
    // cancellation, which is how a disposed chooser ends its calls.
    m_verbindung->Dispose();
    ASSERT_TRUE(Fertig(wartet));
    EXPECT_EQ(wartet->Fehlertext(), "Ohne Sitzungsbus gibt es kein xdg-desktop-portal.");

    aktuell = m_bus.Verbinde();
    ASSERT_TRUE(aktuell);
    // The new connection is noticed on this call: a second chooser is made and the first one is
    // disposed.
    auto zweite = fenster.Auswahl();
    ASSERT_TRUE(zweite);
    EXPECT_NE(zweite, erste);
    EXPECT_TRUE(erste->Entsorgt());
    auto wieder = Los(m_bus, fenster.OeffneAsync(Oeffnen("wahl:file:///tmp/neu.pst"), {}));
    ASSERT_TRUE(Fertig(wieder));
    EXPECT_EQ(wieder->wert, (std::vector<std::string> { "/tmp/neu.pst" }));
    // The empty parent name is passed on as it is.
    EXPECT_NE(m_bus.Protokoll().back().find("eltern=''"), std::string::npos);

    aktuell.reset();
    fenster.Dispose();
    EXPECT_FALSE(fenster.KannSpeichern());
    // With neither a connection nor a live window the failure still comes out of the awaited call,
    // so callers have one place to catch it.
    auto ohne = Los(m_bus, fenster.SpeichereAsync({}, {}));
    ASSERT_TRUE(Fertig(ohne));
    EXPECT_EQ(ohne->Fehlertext(), "Ohne Sitzungsbus gibt es kein xdg-desktop-portal.");
}

TEST_F(Portal, an_x11_window_names_itself_as_parent_and_ends_its_chooser)
{
    Zerant::Test::Xvfb x;
    if (x.display.empty())
        GTEST_SKIP() << "Xvfb fehlt";
    ::setenv("DISPLAY", x.display.c_str(), 1);
    auto verbindung = X11Verbindung::Verbinde();
    ASSERT_TRUE(verbindung);
    // The window is not handed a connection; it finds the desktop's one, which is set here for the
    // whole process.
    DBusVerbindung::SetzeDesktop(m_verbindung);
    FensterOptionen o;
    o.Breite = 200;
    o.Hoehe = 100;
    auto fenster = verbindung->ErzeugeFenster(o);
    // The window itself is the file chooser, reached by a cast from what ErzeugeFenster returns.
    auto dialoge = std::dynamic_pointer_cast<IDateiauswahl>(fenster);
    ASSERT_TRUE(dialoge);
    EXPECT_TRUE(dialoge->KannSpeichern());
    auto a = Los(m_bus, dialoge->OeffneAsync(Oeffnen("wahl:file:///tmp/x11.pst"), {}));
    ASSERT_TRUE(Fertig(a));
    EXPECT_EQ(a->wert, (std::vector<std::string> { "/tmp/x11.pst" }));
    char hex[32];
    // The parent name is the window's id in lowercase hex without a prefix. With 64 bits that is
    // at most 4 + 16 characters and the closing zero, well within the buffer.
    std::snprintf(hex, sizeof hex, "x11:%lx", fenster->Id());
    ASSERT_EQ(m_bus.Protokoll().size(), 1U);
    EXPECT_NE(m_bus.Protokoll()[0].find(std::string("eltern='") + hex + "'"), std::string::npos) << m_bus.Protokoll()[0];

    // Closing the window ends a dialog still open.
    auto offen = Los(m_bus, dialoge->OeffneAsync(Oeffnen("warte"), {}));
    // The dialog has to be open at the portal, or closing the window would not test the end of a
    // running request.
    ASSERT_TRUE(m_bus.Pumpe([&] { return m_bus.Protokoll().size() == 2; }));
    fenster->Dispose();
    ASSERT_TRUE(Fertig(offen));
    EXPECT_EQ(offen->Fehlertext(), "abgebrochen");
    EXPECT_FALSE(dialoge->KannSpeichern());
    // Takes the process-wide connection back before the fixture drops its own.
    DBusVerbindung::SetzeDesktop(nullptr);
}

TEST_F(Portal, a_wayland_window_asks_without_a_parent)
{
    Zerant::Test::Weston weston;
    if (!weston.Laeuft())
        GTEST_SKIP() << "weston läuft nicht";
    auto verbindung = WaylandVerbindung::Verbinde();
    ASSERT_TRUE(verbindung);
    DBusVerbindung::SetzeDesktop(m_verbindung);
    FensterOptionen o;
    o.Breite = 200;
    o.Hoehe = 100;
    auto fenster = verbindung->ErzeugeFenster(o);
    auto dialoge = std::dynamic_pointer_cast<IDateiauswahl>(fenster);
    ASSERT_TRUE(dialoge);
    DateiSpeichernOptionen s;
    s.Titel = "wahl:file:///tmp/wl.pst";
    auto a = Los(m_bus, dialoge->SpeichereAsync(s, {}));
    ASSERT_TRUE(Fertig(a));
    EXPECT_EQ(a->wert, std::optional<std::string>("/tmp/wl.pst"));
    ASSERT_EQ(m_bus.Protokoll().size(), 1U);
    // rfind with position 0 compares just the beginning. The space after the quotes makes sure
    // that the parent name is really empty.
    EXPECT_EQ(m_bus.Protokoll()[0].rfind("SaveFile eltern='' ", 0), 0U) << m_bus.Protokoll()[0];
    fenster->Dispose();
    EXPECT_FALSE(dialoge->KannSpeichern());
    verbindung->Dispose();
    DBusVerbindung::SetzeDesktop(nullptr);
}

TEST(PortalOhneDienst, a_bus_without_the_portal_gives_no_dialog)
{
    // Starts the bus without the scripted service, so nobody owns the portal's name.
    Portalbus bus(false);
    if (!bus.Laeuft())
        GTEST_SKIP() << "dbus-daemon fehlt";
    auto verbindung = bus.Verbinde();
    ASSERT_TRUE(verbindung);
    // Without a function for the parent's name the call is still made; the failure below comes
    // from the bus.
    auto auswahl = PortalDateiauswahl::Erzeuge(verbindung, nullptr);
    auto a = Los(bus, auswahl->OeffneAsync(Oeffnen("wahl:file:///tmp/x"), {}));
    ASSERT_TRUE(bus.Pumpe([&] { return a->fertig; }));
    EXPECT_EQ(a->Fehlertext(), "xdg-desktop-portal ist nicht erreichbar (org.freedesktop.DBus.Error.ServiceUnknown).");
    // A call that failed at once must not stay behind as an open request.
    EXPECT_EQ(auswahl->OffeneAnfragen(), 0U);
}

}
}

namespace Zerant::UI::Linux {
namespace {

// The desktop's own file chooser: the permission store, the GTK dialogs and
// the portal on a bus of the test's own, the dialog answered with xdotool.
class EchtesPortal : public ::testing::Test {
protected:
    // Builds the desktop from the bottom up: bus, X server, home folder, services, then a window
    // of our own. Each service has to be up before the part that talks to it, and a missing
    // program skips the test instead of failing it.
    void SetUp() override
    {
        for (const char* p : {"/usr/libexec/xdg-desktop-portal", "/usr/libexec/xdg-desktop-portal-gtk",
                 "/usr/libexec/xdg-permission-store"}) {
            if (!std::filesystem::exists(p))
                GTEST_SKIP() << p << " fehlt";
        }
        if (!m_bus.Laeuft())
            GTEST_SKIP() << "dbus-daemon fehlt";
        m_xvfb = Zerant::Test::StarteXvfb({}, m_display);
        if (m_xvfb < 0)
            GTEST_SKIP() << "Xvfb fehlt";
        m_heim = m_bus.Ordner() / "heim";
        std::filesystem::create_directories(m_heim / "Post");
        // The folder also serves as XDG_RUNTIME_DIR, which has to be accessible to its owner
        // alone.
        std::filesystem::permissions(m_heim, std::filesystem::perms::owner_all);
        for (const char* name : {"Bericht ä 1.pst", "zwei.pst"})
            std::ofstream(m_heim / "Post" / name) << "x";
        m_dienste.push_back(Starte("/usr/libexec/xdg-permission-store"));
        m_dienste.push_back(Starte("/usr/libexec/xdg-desktop-portal-gtk"));
        // The GTK backend must own its name before the portal is started, so that the portal finds
        // it on the bus.
        ASSERT_TRUE(Warte("org.freedesktop.impl.portal.desktop.gtk"));
        m_dienste.push_back(Starte("/usr/libexec/xdg-desktop-portal"));
        ASSERT_TRUE(Warte("org.freedesktop.portal.Desktop"));
        m_verbindung = m_bus.Verbinde();
        ASSERT_TRUE(m_verbindung);
        // An X11 window of ours asks, as the mail client's windows do.
        m_umgebung.Setze("DISPLAY", m_display.c_str());
        m_x11 = X11Verbindung::Verbinde();
        ASSERT_TRUE(m_x11);
        DBusVerbindung::SetzeDesktop(m_verbindung);
        FensterOptionen o;
        o.Breite = 300;
        o.Hoehe = 200;
        m_fenster = m_x11->ErzeugeFenster(o);
        m_fenster->Zeige();
        m_auswahl = std::dynamic_pointer_cast<IDateiauswahl>(m_fenster);
        ASSERT_TRUE(m_auswahl);
    }
    // Also runs when SetUp has skipped or stopped halfway, hence the checks for what was not
    // created. The window goes before its connection, and both before the services and the X
    // server.
    void TearDown() override
    {
        if (m_fenster)
            m_fenster->Dispose();
        if (m_x11)
            m_x11->Dispose();
        DBusVerbindung::SetzeDesktop(nullptr);
        // Last started, first stopped, so the portal ends before the backend it uses. waitpid
        // collects each process and leaves no zombies.
        for (auto it = m_dienste.rbegin(); it != m_dienste.rend(); ++it) {
            ::kill(*it, SIGTERM);
            ::waitpid(*it, nullptr, 0);
        }
        // The value -1 means not started, and kill with -1 would signal every process this user
        // may reach.
        if (m_xvfb > 0) {
            ::kill(m_xvfb, SIGTERM);
            ::waitpid(m_xvfb, nullptr, 0);
        }
    }

    // The front part of a command line: "env" followed by assignments, to which the program is
    // appended. The settings thus apply to the child alone. Home, configuration and data lie in
    // the test's folder and GSettings stays in memory, which keeps the user's own settings out of
    // it.
    std::vector<std::string> Umgebung() const
    {
        return {"env", "DISPLAY=" + m_display, "XDG_CURRENT_DESKTOP=GNOME", "HOME=" + m_heim.string(),
            "XDG_RUNTIME_DIR=" + m_heim.string(), "XDG_CONFIG_HOME=" + (m_heim / ".config").string(),
            "XDG_DATA_HOME=" + (m_heim / ".local").string(), "GSETTINGS_BACKEND=memory", "GTK_USE_PORTAL=0",
            "DBUS_SESSION_BUS_ADDRESS=" + m_bus.Adresse()};
    }
    pid_t Starte(const std::string& programm)
    {
        auto argumente = Umgebung();
        argumente.push_back(programm);
        return Portalbus::Starte(argumente);
    }
    // Asks the bus up to 100 times, 100 ms apart, whether the name has an owner, so it gives up
    // after somewhat more than 10 seconds. A busctl call that fails counts as not yet.
    bool Warte(const std::string& name)
    {
        for (int i = 0; i < 100; ++i) {
            const auto aus = m_bus.Fuehre({"busctl", "--address=" + m_bus.Adresse(), "call", "org.freedesktop.DBus",
                "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner", "s", name});
            if (aus && aus->find("true") != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    // xdotool on the dialog of this title, once it is there.
    void Tippe(const std::string& titel, std::vector<std::vector<std::string>> schritte)
    {
        auto suche = Umgebung();
        for (const char* a : {"xdotool", "search", "--sync", "--name"})
            suche.emplace_back(a);
        suche.push_back(titel);
        // With --sync the search itself waits for the window to appear; the 20 seconds limit that
        // wait.
        const auto fenster = m_bus.Fuehre(suche, std::chrono::seconds(20));
        // A failed assertion leaves just this method. The test goes on and fails at its own check
        // of the outcome.
        ASSERT_TRUE(fenster && !fenster->empty()) << "kein Dialog " << titel;
        // The search prints one id per line; the first one is taken.
        const std::string id = fenster->substr(0, fenster->find('\n'));
        auto fokus = Umgebung();
        for (const char* a : {"xdotool", "windowfocus", "--sync"})
            fokus.emplace_back(a);
        fokus.push_back(id);
        m_bus.Fuehre(fokus);
        for (auto& schritt : schritte) {
            auto befehl = Umgebung();
            befehl.emplace_back("xdotool");
            befehl.insert(befehl.end(), schritt.begin(), schritt.end());
            m_bus.Fuehre(befehl);
            // Gives the dialog 300 ms to react before the next key, while our side of the bus
            // keeps running.
            m_bus.Pumpe([] { return false; }, std::chrono::milliseconds(300));
        }
    }

    template <typename T>
    bool Fertig(const std::shared_ptr<Ausgang<T>>& a)
    {
        // More time than in the scripted tests, as a real dialog has to close and answer.
        return m_bus.Pumpe([&] { return a->fertig; }, std::chrono::seconds(20));
    }

    // No scripted portal here, since the real one is to take its name on the bus.
    Portalbus m_bus {false};
    std::string m_display;
    pid_t m_xvfb = -1;
    std::filesystem::path m_heim;
    std::vector<pid_t> m_dienste;
    std::shared_ptr<DBusVerbindung> m_verbindung;
    Zerant::Test::GesetzteUmgebung m_umgebung;
    std::shared_ptr<X11Verbindung> m_x11;
    std::shared_ptr<IHostWindow> m_fenster;
    std::shared_ptr<IDateiauswahl> m_auswahl;
};

TEST_F(EchtesPortal, the_gtk_dialog_answers_open_and_save)
{
    const std::string ordner = (m_heim / "Post").string();
    auto eins = Los(m_bus, m_auswahl->OeffneAsync(Oeffnen("Zerant öffnen"), {}));
    // Ctrl+L opens the entry for a location. The delay of 20 ms between characters keeps the
    // dialog from falling behind.
    Tippe("Zerant öffnen", {{"key", "ctrl+l"}, {"type", "--delay", "20", ordner + "/Bericht ä 1.pst"}, {"key", "Return"}});
    ASSERT_TRUE(Fertig(eins));
    EXPECT_EQ(eins->Fehlertext(), "(kein Fehler)");
    // The blanks and the umlaut went through a URI and must come back decoded.
    EXPECT_EQ(eins->wert, (std::vector<std::string> {ordner + "/Bericht ä 1.pst"}));

    // Two rows: the location entry only opens the folder, the list keeps the
    // first row selected, Shift+Down adds the second, the mnemonic of "_Open"
    // answers (Return would activate the row under the cursor alone).
    auto zwei = Los(m_bus, m_auswahl->OeffneAsync(Oeffnen("Zerant mehrere", true), {}));
    Tippe("Zerant mehrere",
        {{"key", "ctrl+l"}, {"type", "--delay", "20", ordner + "/"}, {"key", "Return"}, {"key", "shift+Down"},
            {"key", "alt+o"}});
    ASSERT_TRUE(Fertig(zwei));
    EXPECT_EQ(zwei->Fehlertext(), "(kein Fehler)");
    EXPECT_EQ(zwei->wert, (std::vector<std::string> {ordner + "/Bericht ä 1.pst", ordner + "/zwei.pst"}));

    auto weg = Los(m_bus, m_auswahl->OeffneAsync(Oeffnen("Zerant abbrechen"), {}));
    Tippe("Zerant abbrechen", {{"key", "Escape"}});
    ASSERT_TRUE(Fertig(weg));
    EXPECT_EQ(weg->Fehlertext(), "(kein Fehler)");
    // Escape is an ordinary outcome: nothing chosen and no exception.
    EXPECT_TRUE(weg->wert.empty());

    DateiSpeichernOptionen s;
    s.Titel = "Zerant speichern";
    s.Vorschlag = "Konto";
    s.Standardendung = "pst";
    s.Startpfad = ordner;
    s.Dateitypen = std::make_shared<const std::vector<std::shared_ptr<const Dateityp>>>(
        std::vector<std::shared_ptr<const Dateityp>> {std::make_shared<const Dateityp>("Datendatei",
                                                          std::vector<std::string> {"*.pst"}, std::vector<std::string> {}),
            std::make_shared<const Dateityp>("Alle Dateien", std::vector<std::string> {"*.*"}, std::vector<std::string> {})});
    auto speichern = Los(m_bus, m_auswahl->SpeichereAsync(s, {}));
    // A picture for a person: the filter names and the proposed name.
    const std::string bild = (std::filesystem::temp_directory_path() / "zerant-portal-speichern.png").string();
    // No steps: this waits until the dialog is there and gives it the focus, so that the picture
    // below shows it.
    Tippe("Zerant speichern", {});
    auto foto = Umgebung();
    for (const char* a : {"import", "-window", "root"})
        foto.emplace_back(a);
    foto.push_back(bild);
    // The outcome is not looked at, so the picture does not decide whether the test passes.
    m_bus.Fuehre(foto);
    std::fprintf(stderr, "Bildschirmfoto: %s\n", bild.c_str());
    // Return accepts the proposal unchanged, so the path checked below is made of the start
    // folder, the proposed name and the default ending.
    Tippe("Zerant speichern", {{"key", "Return"}});
    ASSERT_TRUE(Fertig(speichern));
    EXPECT_EQ(speichern->wert, std::optional<std::string>(ordner + "/Konto.pst"));
}

}
}
