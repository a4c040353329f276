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

template <typename T>
struct Ausgang {
    bool fertig = false;
    T wert {};
    std::exception_ptr fehler;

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
        if (!m_bus.Laeuft())
            GTEST_SKIP() << "dbus-daemon oder python3-dbus fehlt";
        m_verbindung = m_bus.Verbinde();
        ASSERT_TRUE(m_verbindung);
        m_auswahl = PortalDateiauswahl::Erzeuge(m_verbindung, [] { return std::string("x11:4a0001f"); });
    }

    template <typename T>
    bool Fertig(const std::shared_ptr<Ausgang<T>>& a)
    {
        return m_bus.Pumpe([&] { return a->fertig; });
    }

    Portalbus m_bus;
    std::shared_ptr<DBusVerbindung> m_verbindung;
    std::shared_ptr<PortalDateiauswahl> m_auswahl;
};

TEST_F(Portal, open_and_save_send_their_options_and_return_local_paths)
{
    // Not Mehrfach: one of three.
    bool fortgesetzt = false;
    auto warte = [&]() -> asio::awaitable<std::vector<std::string>> {
        auto aufgabe = m_auswahl->OeffneAsync(Oeffnen("wahl:file:///tmp/a.pst,file:///tmp/b.pst,file:///tmp/c.pst"), {});
        auto pfade = co_await std::move(aufgabe);
        fortgesetzt = true;
        co_return pfade;
    };
    auto eins = Los(m_bus, warte());
    // Handlers run in order: this one sees the signal right after the chooser took it.
    int signale = 0;
    bool inDerAntwortFertig = false;
    const auto token = m_verbindung->Signal().Add([&](const Global::DBus::DBusNachricht& n) {
        if (n.Mitglied == "Response") {
            ++signale;
            inDerAntwortFertig = fortgesetzt;
        }
    });
    ASSERT_TRUE(Fertig(eins));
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
    EXPECT_EQ(viele->wert, (std::vector<std::string> { "/tmp/K\xC3\xA4se.pst", "/tmp/z" }));

    DateiSpeichernOptionen s;
    s.Titel = "wahl:file:///tmp/Konto.pst";
    s.Vorschlag = "Konto";
    s.Standardendung = "pst";
    s.Dateitypen = std::make_shared<const std::vector<std::shared_ptr<const Dateityp>>>(
        std::vector<std::shared_ptr<const Dateityp>> { std::make_shared<const Dateityp>("Datendatei",
            std::vector<std::string> { "*.pst", "*.*" }, std::vector<std::string> { "application/x-zerant-datendatei", "*/*" }) });
    auto speichern = Los(m_bus, m_auswahl->SpeichereAsync(s, {}));
    ASSERT_TRUE(Fertig(speichern));
    EXPECT_EQ(speichern->wert, std::optional<std::string>("/tmp/Konto.pst"));

    const auto log = m_bus.Protokoll();
    ASSERT_EQ(log.size(), 3U);
    EXPECT_EQ(log[0],
        "OpenFile eltern='x11:4a0001f' titel='wahl:file:///tmp/a.pst,file:///tmp/b.pst,file:///tmp/c.pst' "
        "optionen={handle_token='zerant1',modal=true,multiple=false}");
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
    struct Fall {
        std::string titel;
        std::vector<std::string> pfade;
        std::string fehler;
    };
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
    EXPECT_EQ(m_auswahl->OffeneAnfragen(), 0U);

    DateiSpeichernOptionen s;
    s.Titel = "abbruch";
    auto leer = Los(m_bus, m_auswahl->SpeichereAsync(s, {}));
    ASSERT_TRUE(Fertig(leer));
    EXPECT_EQ(leer->wert, std::nullopt);
}

TEST_F(Portal, a_response_from_anyone_but_the_portal_is_ignored)
{
    // Another connection answers on the predicted path before the portal's
    // reply and again after it, each time to us and to everyone.
    int signale = 0;
    const auto token = m_verbindung->Signal().Add([&](const Global::DBus::DBusNachricht& n) {
        if (n.Mitglied == "Response")
            ++signale;
    });
    auto a = Los(m_bus, m_auswahl->OeffneAsync(Oeffnen("gefaelscht:file:///tmp/echt.pst"), {}));
    ASSERT_TRUE(Fertig(a));
    EXPECT_EQ(a->Fehlertext(), "(kein Fehler)");
    EXPECT_EQ(a->wert, (std::vector<std::string> { "/tmp/echt.pst" }));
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
    ASSERT_TRUE(m_bus.Pumpe([&] { return m_bus.Protokoll().size() == 1; }));
    quelle.request_stop();
    quelle.request_stop();
    ASSERT_TRUE(Fertig(a));
    EXPECT_EQ(a->Fehlertext(), "abgebrochen");
    EXPECT_EQ(m_auswahl->OffeneAnfragen(), 0U);
    m_bus.Pumpe([] { return false; }, std::chrono::milliseconds(200));
    const auto log = m_bus.Protokoll();
    ASSERT_EQ(log.size(), 2U);
    std::string name = m_verbindung->EigenerName()->substr(1);
    std::replace(name.begin(), name.end(), '.', '_');
    EXPECT_EQ(log[1], "Close /org/freedesktop/portal/desktop/request/" + name + "/zerant1");

    // Already cancelled: no call at all.
    auto vorher = Los(m_bus, m_auswahl->OeffneAsync(Oeffnen("wahl:file:///tmp/x"), quelle.get_token()));
    ASSERT_TRUE(Fertig(vorher));
    EXPECT_EQ(vorher->Fehlertext(), "abgebrochen");
    EXPECT_EQ(m_bus.Protokoll().size(), 2U);
}

TEST_F(Portal, sixteen_dialogs_at_most_and_dispose_cancels_them)
{
    std::vector<std::shared_ptr<Ausgang<std::vector<std::string>>>> offen;
    for (int i = 0; i < 16; ++i)
        offen.push_back(Los(m_bus, m_auswahl->OeffneAsync(Oeffnen("warte"), {})));
    ASSERT_TRUE(m_bus.Pumpe([&] { return m_bus.Protokoll().size() == 16; }));
    auto siebzehn = Los(m_bus, m_auswahl->OeffneAsync(Oeffnen("warte"), {}));
    ASSERT_TRUE(Fertig(siebzehn));
    EXPECT_EQ(siebzehn->Fehlertext(), "Zu viele offene Dateidialoge.");

    m_auswahl->Dispose();
    ASSERT_TRUE(m_bus.Pumpe([&] { return std::all_of(offen.begin(), offen.end(), [](auto& a) { return a->fertig; }); }));
    for (auto& a : offen)
        EXPECT_EQ(a->Fehlertext(), "abgebrochen");
    EXPECT_FALSE(m_auswahl->KannSpeichern());
    auto danach = Los(m_bus, m_auswahl->OeffneAsync(Oeffnen("wahl:file:///tmp/x"), {}));
    ASSERT_TRUE(Fertig(danach));
    EXPECT_EQ(danach->Fehlertext(), "Ohne Sitzungsbus gibt es kein xdg-desktop-portal.");
}

TEST_F(Portal, a_closed_bus_releases_waiting_callers_and_the_window_takes_a_new_one)
{
    std::shared_ptr<DBusVerbindung> aktuell = m_verbindung;
    Fensterportal fenster([] { return std::string(); }, [&] { return aktuell; });
    auto erste = fenster.Auswahl();
    ASSERT_TRUE(erste);
    EXPECT_TRUE(fenster.KannSpeichern());
    EXPECT_EQ(fenster.Auswahl(), erste);

    auto wartet = Los(m_bus, fenster.OeffneAsync(Oeffnen("warte"), {}));
    ASSERT_TRUE(m_bus.Pumpe([&] { return m_bus.Protokoll().size() == 1; }));
    m_verbindung->Dispose();
    ASSERT_TRUE(Fertig(wartet));
    EXPECT_EQ(wartet->Fehlertext(), "Ohne Sitzungsbus gibt es kein xdg-desktop-portal.");

    aktuell = m_bus.Verbinde();
    ASSERT_TRUE(aktuell);
    auto zweite = fenster.Auswahl();
    ASSERT_TRUE(zweite);
    EXPECT_NE(zweite, erste);
    EXPECT_TRUE(erste->Entsorgt());
    auto wieder = Los(m_bus, fenster.OeffneAsync(Oeffnen("wahl:file:///tmp/neu.pst"), {}));
    ASSERT_TRUE(Fertig(wieder));
    EXPECT_EQ(wieder->wert, (std::vector<std::string> { "/tmp/neu.pst" }));
    EXPECT_NE(m_bus.Protokoll().back().find("eltern=''"), std::string::npos);

    aktuell.reset();
    fenster.Dispose();
    EXPECT_FALSE(fenster.KannSpeichern());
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
    DBusVerbindung::SetzeDesktop(m_verbindung);
    FensterOptionen o;
    o.Breite = 200;
    o.Hoehe = 100;
    auto fenster = verbindung->ErzeugeFenster(o);
    auto dialoge = std::dynamic_pointer_cast<IDateiauswahl>(fenster);
    ASSERT_TRUE(dialoge);
    EXPECT_TRUE(dialoge->KannSpeichern());
    auto a = Los(m_bus, dialoge->OeffneAsync(Oeffnen("wahl:file:///tmp/x11.pst"), {}));
    ASSERT_TRUE(Fertig(a));
    EXPECT_EQ(a->wert, (std::vector<std::string> { "/tmp/x11.pst" }));
    char hex[32];
    std::snprintf(hex, sizeof hex, "x11:%lx", fenster->Id());
    ASSERT_EQ(m_bus.Protokoll().size(), 1U);
    EXPECT_NE(m_bus.Protokoll()[0].find(std::string("eltern='") + hex + "'"), std::string::npos) << m_bus.Protokoll()[0];

    // Closing the window ends a dialog still open.
    auto offen = Los(m_bus, dialoge->OeffneAsync(Oeffnen("warte"), {}));
    ASSERT_TRUE(m_bus.Pumpe([&] { return m_bus.Protokoll().size() == 2; }));
    fenster->Dispose();
    ASSERT_TRUE(Fertig(offen));
    EXPECT_EQ(offen->Fehlertext(), "abgebrochen");
    EXPECT_FALSE(dialoge->KannSpeichern());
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
    EXPECT_EQ(m_bus.Protokoll()[0].rfind("SaveFile eltern='' ", 0), 0U) << m_bus.Protokoll()[0];
    fenster->Dispose();
    EXPECT_FALSE(dialoge->KannSpeichern());
    verbindung->Dispose();
    DBusVerbindung::SetzeDesktop(nullptr);
}

TEST(PortalOhneDienst, a_bus_without_the_portal_gives_no_dialog)
{
    Portalbus bus(false);
    if (!bus.Laeuft())
        GTEST_SKIP() << "dbus-daemon fehlt";
    auto verbindung = bus.Verbinde();
    ASSERT_TRUE(verbindung);
    auto auswahl = PortalDateiauswahl::Erzeuge(verbindung, nullptr);
    auto a = Los(bus, auswahl->OeffneAsync(Oeffnen("wahl:file:///tmp/x"), {}));
    ASSERT_TRUE(bus.Pumpe([&] { return a->fertig; }));
    EXPECT_EQ(a->Fehlertext(), "xdg-desktop-portal ist nicht erreichbar (org.freedesktop.DBus.Error.ServiceUnknown).");
    EXPECT_EQ(auswahl->OffeneAnfragen(), 0U);
}

}
}
