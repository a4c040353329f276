/*
 * Runs connections against a private dbus-daemon, so that routing, names and error replies come
 * from a real bus. Verbinde opens a socket and pumps until the handshake has produced a name.
 * Pumpe stands in for the host's loop: prepare, poll, then serve each connection. Everything
 * happens on one thread, so both ends of an exchange must be in the same Pumpe call or the reply
 * never comes. Tests that need the daemon are skipped when it does not start.
 */
#include "ui/accessibility/DBusVerbindung.h"
#include "ui/hosts/linux/LinuxDBusSocket.h"
#include "ui/hosts/linux/tests/Privatbus.h"

#include "mail/dbus/DBusFormatException.h"
#include "ui/core/Anwendung.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Zerant::UI::Linux {
namespace {

using namespace std::chrono_literals;
using Zerant::Test::Privatbus;
using Global::DBus::DBusNachricht;
using Global::DBus::DBusSchreiber;

// Serves the connections as the host's loop would until the condition holds.
bool Pumpe(const std::vector<DBusVerbindung*>& verbindungen, const std::function<bool()>& bis,
    std::chrono::milliseconds frist = 5s)
{
    const auto ende = std::chrono::steady_clock::now() + frist;
    // The condition is tested before the deadline, so one that already holds succeeds without a
    // poll.
    while (!bis()) {
        if (std::chrono::steady_clock::now() > ende)
            return false;
        std::vector<pollfd> fds;
        // Upper bound in milliseconds, so that condition and deadline are looked at again even on
        // a silent bus. If the connections ask for -1 and 20, poll waits 20; a 0 makes it return
        // at once.
        int warte = 50;
        for (auto* v : verbindungen) {
            // Comes before Deskriptor, because preparing may send waiting bytes and the connection
            // may close over it. This is also why poll need not ask for POLLOUT.
            const std::int32_t t = v->Vorbereiten(0);
            if (t >= 0 && t < warte)
                warte = t;
            // A closed connection reports -1. poll skips negative descriptors and sets their
            // revents to 0, so the entry stays and the indices still match.
            fds.push_back({v->Deskriptor(), POLLIN, 0});
        }
        ::poll(fds.data(), fds.size(), warte);
        // Serves quiet connections too, since messages may still sit in their buffers. Testing
        // revents against 0 also lets a hang-up or an error through, which the connection then
        // finds while reading.
        for (std::size_t i = 0; i < verbindungen.size(); ++i)
            verbindungen[i]->Bereit(fds[i].revents != 0, 0);
    }
    return true;
}

// Null means no socket, or no outcome within five seconds. A connection that closed during the
// handshake ends the wait as well and is returned without a name, which is why the first test
// checks EigenerName separately.
std::shared_ptr<DBusVerbindung> Verbinde(const Privatbus& bus)
{
    auto socket = LinuxDBusSocket::Verbinde(bus.Adresse());
    if (!socket)
        return nullptr;
    // The real user id, because the daemon compares the one claimed in the handshake with the
    // credentials of the socket.
    auto v = std::make_shared<DBusVerbindung>(std::move(socket), static_cast<std::uint32_t>(::getuid()));
    if (!Pumpe({v.get()}, [&] { return v->EigenerName().has_value() || v->Geschlossen(); }))
        return nullptr;
    return v;
}

std::string Text(const DBusNachricht& n)
{
    // Takes the first value of the body as a string, so it suits messages whose signature begins
    // with s, error replies included.
    auto leser = n.Leser();
    return leser.String();
}

TEST(DBusVerbindung, talks_to_a_real_bus_calls_replies_signals_and_errors)
{
    Privatbus bus;
    if (!bus.Laeuft())
        GTEST_SKIP() << "dbus-daemon fehlt";
    auto a = Verbinde(bus);
    auto b = Verbinde(bus);
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(a->EigenerName() && b->EigenerName());
    EXPECT_EQ(a->EigenerName()->rfind(":1.", 0), 0u);
    EXPECT_NE(*a->EigenerName(), *b->EigenerName());
    EXPECT_TRUE(a->Deskriptoren());

    // b answers "Echo" and has no other method.
    b->Aufruf().Add([&](const DBusNachricht& n) {
        // This exception type becomes an InvalidArgs reply carrying its text, as the second answer
        // shows. Other exceptions go to the application and end as Failed.
        if (n.Mitglied != "Echo")
            throw Global::DBus::DBusFormatException("Unbekannt: " + n.Mitglied.value_or(""));
        DBusSchreiber w;
        w.String("zurück: " + Text(n));
        b->Antworte(n, "s", &w);
    });
    // The bus answers for the missing name before b answers, so each reply
    // goes to its own slot.
    std::vector<std::string> antworten(3);
    int offen = 3;
    DBusSchreiber w;
    w.String("hallo");
    // The slot number is copied into the callback because the parameter is gone when the reply
    // arrives. antworten and offen are held by reference and outlive the pumping.
    const auto merke = [&](std::size_t i) {
        return [&, i](const DBusNachricht& n) {
            antworten[i] = n.Art == DBusNachricht::kFehler ? n.Fehlername.value_or("") + ": " + Text(n) : Text(n);
            --offen;
        };
    };
    EXPECT_NE(a->Rufe(*b->EigenerName(), "/x", "t.Test", "Echo", "s", &w, merke(0)), 0u);
    EXPECT_NE(a->Rufe(*b->EigenerName(), "/x", "t.Test", "Nein", "s", &w, merke(1)), 0u);
    // Nobody owns this name, so the daemon answers in place of a receiver.
    EXPECT_NE(a->Rufe("t.niemand", "/x", "t.Test", "Echo", "s", &w, merke(2)), 0u);
    ASSERT_TRUE(Pumpe({a.get(), b.get()}, [&] { return offen == 0; }));
    EXPECT_EQ(antworten[0], "zurück: hallo");
    EXPECT_EQ(antworten[1], "org.freedesktop.DBus.Error.InvalidArgs: Unbekannt: Nein");
    // Compares the beginning only, since the wording after the error name is the daemon's own.
    EXPECT_EQ(antworten[2].rfind("org.freedesktop.DBus.Error.ServiceUnknown: ", 0), 0u);
    EXPECT_EQ(a->OffeneAufrufe(), 0u);

    // A signal a listens for, sent by b.
    std::vector<std::string> signale;
    // The filter is needed because the daemon sends signals of its own, such as NameAcquired.
    a->Signal().Add([&](const DBusNachricht& n) {
        if (n.Mitglied == "Ping")
            signale.push_back(Text(n));
    });
    DBusSchreiber regel;
    // A bus delivers broadcast signals only to connections with a matching rule.
    regel.String("type='signal',interface='t.Test'");
    bool regelDa = false;
    a->Rufe("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "AddMatch", "s", &regel,
        [&](const DBusNachricht&) { regelDa = true; });
    // Waits for the AddMatch reply before b sends. Otherwise the daemon could handle the signal
    // before the rule and a would never get it.
    ASSERT_TRUE(Pumpe({a.get(), b.get()}, [&] { return regelDa; }));
    DBusSchreiber text;
    text.String("eins");
    EXPECT_NE(b->SendeSignal("/x", "t.Test", "Ping", "s", &text), 0u);
    ASSERT_TRUE(Pumpe({a.get(), b.get()}, [&] { return signale.size() == 1; }));
    EXPECT_EQ(signale[0], "eins");
}

TEST(DBusVerbindung, answers_calls_without_a_receiver_and_passes_descriptors)
{
    Privatbus bus;
    if (!bus.Laeuft())
        GTEST_SKIP() << "dbus-daemon fehlt";
    auto a = Verbinde(bus);
    ASSERT_TRUE(a);
    std::vector<std::int32_t> freigegeben;
    auto socket = LinuxDBusSocket::Verbinde(bus.Adresse());
    ASSERT_TRUE(socket);
    // Built by hand and not through Verbinde, because this connection needs a release callback
    // that records what it gives back.
    auto b = std::make_shared<DBusVerbindung>(std::move(socket), static_cast<std::uint32_t>(::getuid()),
        [&](std::int32_t fd) {
            freigegeben.push_back(fd);
            ::close(fd);
        });
    ASSERT_TRUE(Pumpe({a.get(), b.get()}, [&] { return b->EigenerName().has_value(); }));

    std::string antwort;
    // b has no handler for calls, so its connection writes the error itself.
    a->Rufe(*b->EigenerName(), "/x", "t.Test", "Irgendwas", "", nullptr,
        [&](const DBusNachricht& n) { antwort = n.Fehlername.value_or("") + ": " + Text(n); });
    ASSERT_TRUE(Pumpe({a.get(), b.get()}, [&] { return !antwort.empty(); }));
    EXPECT_EQ(antwort, "org.freedesktop.DBus.Error.UnknownMethod: Kein Empfänger.");

    // The pipe's write end travels to a; b releases its own copy once sent.
    int rohr[2];
    ASSERT_EQ(::pipe2(rohr, O_CLOEXEC), 0);
    std::uint32_t angekommen = 0;
    a->Aufruf().Add([&](const DBusNachricht& n) {
        // The number of descriptors the message announces. The empty answer that follows is what
        // ends the pumping below.
        angekommen = n.Deskriptoren;
        a->Antworte(n, "", nullptr);
    });
    bool fertig = false;
    DBusSchreiber h;
    h.UInt32(0);
    EXPECT_NE(b->Rufe(*a->EigenerName(), "/x", "t.Test", "Nimm", "h", &h, [&](const DBusNachricht&) { fertig = true; },
                  &rohr[1], 1),
        0u);
    ASSERT_TRUE(Pumpe({a.get(), b.get()}, [&] { return fertig; }));
    EXPECT_EQ(angekommen, 1u);
    // The read end is not in the list: it was never handed over, so the test closes it.
    EXPECT_EQ(freigegeben, std::vector<std::int32_t>{rohr[1]});
    ::close(rohr[0]);

    // Closing forgets the pending call without calling it, once.
    int zu = 0;
    b->Zugemacht().Add([&] { ++zu; });
    bool gerufen = false;
    // Closed right afterwards without pumping, so no reply can arrive first.
    b->Rufe(*a->EigenerName(), "/x", "t.Test", "Nimm", "", nullptr, [&](const DBusNachricht&) { gerufen = true; });
    b->Schliesse();
    b->Schliesse();
    // The second Schliesse has no effect. From here on the connection has no descriptor and no
    // deadline, and it answers new calls with 0.
    EXPECT_EQ(zu, 1);
    EXPECT_EQ(b->Deskriptor(), -1);
    EXPECT_EQ(b->Vorbereiten(0), -1);
    EXPECT_EQ(b->Rufe("x.y", "/x", "", "M", "", nullptr, nullptr), 0u);
    EXPECT_FALSE(gerufen);
}

// Counts the entries of /proc/self/fd. The descriptor opened for the listing is counted too, but
// equally in each call, so comparing two results is sound.
std::size_t OffeneDeskriptoren()
{
    std::size_t zahl = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
        ++zahl;
    return zahl;
}

TEST(DBusVerbindung, a_bus_killed_while_a_large_message_is_half_sent)
{
    Privatbus bus;
    if (!bus.Laeuft())
        GTEST_SKIP() << "dbus-daemon fehlt";
    // Taken before the connection opens its socket and compared once it is gone, so a descriptor
    // left open anywhere in between shows up.
    const std::size_t vorher = OffeneDeskriptoren();
    std::vector<std::string> meldungen;
    const auto token = Anwendung::UnhandledException().Add([&](UnbehandelteAusnahmeEventArgs& e) {
        try {
            std::rethrow_exception(e.Exception());
        } catch (const std::exception& f) {
            meldungen.emplace_back(f.what());
        }
        // Lets Pumpe carry on after the failure instead of throwing out of the test.
        e.SetHandled(true);
    });
    {
        auto a = Verbinde(bus);
        ASSERT_TRUE(a);
        int zu = 0;
        a->Zugemacht().Add([&] { ++zu; });
        // Nobody reads from a's name: the bus holds on to what it took,
        // and the socket buffer stops the rest.
        DBusSchreiber gross;
        const auto feld = gross.BeginneFeld(1);
        // 3 MiB, far more than a socket buffer takes at once, so part of the message is certain to
        // wait.
        gross.Bytes(std::vector<std::uint8_t>(3 * 1024 * 1024, 0x5A));
        gross.BeendeFeld(feld);
        int rohr[2];
        ASSERT_EQ(::pipe2(rohr, O_CLOEXEC), 0);
        ::close(rohr[0]);
        // Without a callback, so the missing name leaves no open call behind.
        a->Rufe("org.example.Niemand", "/x", "t.Test", "Gross", "ay", &gross, nullptr);
        // Descriptors queued behind the unsent bytes go with the connection.
        a->Rufe("org.example.Niemand", "/x", "t.Test", "Mit", "h", nullptr, nullptr, &rohr[1], 1);
        ASSERT_GT(a->Wartend(), 0u);
        bus.Stoppe();
        ASSERT_TRUE(Pumpe({a.get()}, [&] { return a->Geschlossen(); }));
        // A condition that never holds keeps the loop going for 50 ms after the close, to show
        // that a closed connection reports nothing a second time.
        Pumpe({a.get()}, [] { return false; }, 50ms);
        EXPECT_EQ(zu, 1);
        EXPECT_EQ(a->Wartend(), 0u);
    }
    // Removed after the block, so a report made while the connection is destroyed would still be
    // caught.
    Anwendung::UnhandledException().Remove(token);
    // Either the send failed or the stream ended first; at most one report.
    ASSERT_LE(meldungen.size(), 1u);
    if (!meldungen.empty()) {
        // Which way it ends depends on timing: a failed send is reported with this text, a stream
        // that ends first closes silently.
        EXPECT_EQ(meldungen[0], "Die Verbindung zum Bus wurde geschlossen: Der Bus nimmt nichts mehr an.");
    }
    EXPECT_EQ(OffeneDeskriptoren(), vorher);
}

// No address, a transport other than unix, and a path where nothing listens all end in null, not
// in an exception.
TEST(DBusSocket, gives_none_without_a_usable_unix_address)
{
    EXPECT_EQ(LinuxDBusSocket::Verbinde(std::nullopt), nullptr);
    EXPECT_EQ(LinuxDBusSocket::Verbinde("tcp:host=localhost,port=1"), nullptr);
    EXPECT_EQ(LinuxDBusSocket::Verbinde("unix:path=/nonexistent/zerant/bus"), nullptr);
}

}
}
