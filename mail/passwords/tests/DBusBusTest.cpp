// The session-bus client against a scripted peer on a real socket.
#include "base/Async.h"
#include "mail/passwords/DBusBus.h"
#include "mail/passwords/KennwortspeicherException.h"
#include "mail/passwords/tests/Testbus.h"
#include "testsupport/Umgebung.h"

#include <gtest/gtest.h>

#include <asio/system_error.hpp>

#include <cstdlib>

using namespace Zerant;
using namespace Zerant::Global::Kennwort;
using Zerant::Global::DBus::DBusNachricht;
using Zerant::Global::DBus::DBusSchreiber;
using Zerant::Global::Kennwort::Test::Testbus;

namespace {

std::unique_ptr<DBusBus> Verbinde(const Testbus& bus)
{
    auto verbunden = LaufeSynchron(DBusBus::VerbindeAsync(bus.Adresse(), 1000, {}));
    EXPECT_TRUE(verbunden);
    return verbunden;
}

// Sends a call without arguments. By default it goes to the bus itself, which is why most scripts
// below answer with "org.freedesktop.DBus" as the sender.
DBusNachricht Rufe(DBusBus& bus, const std::string& ziel = "org.freedesktop.DBus")
{
    return LaufeSynchron(bus.RufeAsync(ziel, "/p", "org.zerant.Test", "M", "", nullptr, {}));
}

// Gives the failure's text, or a marker when the call succeeds. It also catches
// DBusFehlerException, which is derived, while a socket error passes through.
std::string Fehler(DBusBus& bus)
{
    try {
        Rufe(bus);
    } catch (const KennwortspeicherException& e) {
        return e.what();
    }
    return "(kein Fehler)";
}

// An error reply to the call with serial auf. The reply's own serial is arbitrary, as replies are
// matched by AntwortAuf; without a name the message lacks a field that errors must have.
DBusNachricht FehlerAntwort(std::uint32_t auf, std::optional<std::string> name)
{
    DBusNachricht m;
    m.Art = DBusNachricht::kFehler;
    m.Nummer = 77;
    m.AntwortAuf = auf;
    m.Fehlername = std::move(name);
    m.Absender = "org.freedesktop.DBus";
    return m;
}

}

// Two ways to have no usable bus: no address given and none in the environment, and an address of
// another transport. Both give null rather than an exception, which SecretService::VerbindeAsync
// passes on to its caller.
TEST(DBusBus, gives_none_without_a_unix_address)
{
    const Zerant::Test::GesetzteUmgebung ohneBus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    EXPECT_EQ(LaufeSynchron(DBusBus::VerbindeAsync(std::nullopt, std::nullopt, {})), nullptr);
    EXPECT_EQ(LaufeSynchron(DBusBus::VerbindeAsync("tcp:host=localhost,port=1", std::nullopt, {})), nullptr);
}

TEST(DBusBus, keeps_signals_and_takes_only_the_callees_reply)
{
    Testbus peer([](Testbus& b, const DBusNachricht& m) {
        // A call to a well-known name first asks who owns it. The answer makes ":1.50" the only
        // sender whose reply may count.
        if (m.Mitglied == "GetNameOwner") {
            DBusSchreiber name;
            name.String(":1.50");
            b.Sende(Testbus::Rueckgabe(m.Nummer, "org.freedesktop.DBus", &name, "s"));
            return;
        }
        // 300 signals, then replies to another serial and from a stranger,
        // then the callee's reply split into small pieces.
        Testbus::Bytes flut;
        for (int i = 0; i < 300; ++i) {
            const auto s = Testbus::Signal("/s/" + std::to_string(i), "Zeichen");
            flut.insert(flut.end(), s.begin(), s.end());
        }
        b.Sende(flut);
        // The first reply has the right sender but a foreign serial, the second the right serial
        // but a foreign sender. Accepting either would end the call before "echt" arrives.
        b.Sende(Testbus::Rueckgabe(m.Nummer + 1, ":1.50"));
        b.Sende(Testbus::Rueckgabe(m.Nummer, ":1.66"));
        DBusSchreiber rumpf;
        rumpf.String("echt");
        b.Sende(Testbus::Rueckgabe(m.Nummer, ":1.50", &rumpf, "s"), 3);
        b.Sende(Testbus::Signal("/danach", "Zeichen"));
    });
    auto bus = Verbinde(peer);
    EXPECT_EQ(bus->EindeutigerName(), ":1.1");
    const auto antwort = Rufe(*bus, "org.zerant.Dienst");
    EXPECT_EQ(antwort.Absender, ":1.50");
    EXPECT_EQ(antwort.Leser().String(), "echt");

    // The queue kept the first 256 signals in order; the rest were dropped,
    // so the wait skips from /s/255 to the signal sent after the reply.
    std::vector<std::string> pfade;
    // 257 waits: 256 for the queued signals /s/0 to /s/255 and one for /danach. Had more been
    // queued, the last wait would give /s/256.
    for (int i = 0; i < 257; ++i) {
        const auto s = LaufeSynchron(bus->WarteAufSignalAsync([](const DBusNachricht&) { return true; }, {}));
        pfade.push_back(*s.Pfad);
    }
    EXPECT_EQ(pfade.front(), "/s/0");
    EXPECT_EQ(pfade[255], "/s/255");
    EXPECT_EQ(pfade[256], "/danach");
    // A missing filter is refused at once instead of waiting for a signal.
    EXPECT_THROW(LaufeSynchron(bus->WarteAufSignalAsync(nullptr, {})), ArgumentNullException);
    LaufeSynchron(bus->DisposeAsync());
}

// The protocol has unknown message types ignored; the daemon itself drops
// them, so only a peer on the socket can send one. It used to close the
// connection.
TEST(DBusBus, drops_a_message_of_an_unknown_type_and_goes_on)
{
    Testbus peer([](Testbus& b, const DBusNachricht& m) {
        DBusNachricht neu;
        // The protocol defines types 1 to 4. This message names the call's serial and arrives
        // before the true reply, so a client that looked at the serial alone would return "fremd".
        neu.Art = 5;
        neu.Nummer = 900;
        neu.AntwortAuf = m.Nummer;
        neu.Pfad = "/neu";
        neu.Signatur = "s";
        DBusSchreiber rumpf;
        rumpf.String("fremd");
        DBusSchreiber w;
        neu.Schreibe(w, rumpf.Daten());
        b.Sende(Testbus::Bytes(w.Daten().begin(), w.Daten().end()));
        DBusSchreiber echt;
        echt.String("echt");
        b.Sende(Testbus::Rueckgabe(m.Nummer, "org.freedesktop.DBus", &echt, "s"));
    });
    auto bus = Verbinde(peer);
    EXPECT_EQ(Rufe(*bus).Leser().String(), "echt");
    // The second call gets the same odd message again and shows that the connection is still
    // usable after the first.
    EXPECT_EQ(Rufe(*bus).Leser().String(), "echt");
    LaufeSynchron(bus->DisposeAsync());
}

TEST(DBusBus, turns_error_replies_into_failures)
{
    // Counts the calls across the handler's runs, as each call needs another reply: first an error
    // with a text, then one without a body, then one without a name.
    int runde = 0;
    Testbus peer([&runde](Testbus& b, const DBusNachricht& m) {
        ++runde;
        DBusSchreiber text;
        text.String("verboten");
        auto fehler = FehlerAntwort(m.Nummer, "org.freedesktop.DBus.Error.AccessDenied");
        if (runde == 1) {
            fehler.Signatur = "s";
            b.Sende(Testbus::Nachricht(fehler, &text));
        } else if (runde == 2) {
            b.Sende(Testbus::Nachricht(fehler));
        } else {
            b.Sende(Testbus::Nachricht(FehlerAntwort(m.Nummer, std::nullopt)));
        }
    });
    auto bus = Verbinde(peer);
    // Caught by hand rather than with EXPECT_THROW, so that the name and the full message can both
    // be checked.
    try {
        Rufe(*bus);
        FAIL();
    } catch (const DBusFehlerException& e) {
        EXPECT_EQ(e.Fehlername(), "org.freedesktop.DBus.Error.AccessDenied");
        EXPECT_STREQ(e.what(), "org.freedesktop.DBus.Error.AccessDenied: verboten");
    }
    // Without a body the text is empty, so the message ends right after the separator.
    EXPECT_EQ(Fehler(*bus), "org.freedesktop.DBus.Error.AccessDenied: ");
    // An error without a name never gets past the header check.
    EXPECT_EQ(Fehler(*bus), "Fehlerhafte D-Bus-Nachricht: Pflichtfeld im Kopf fehlt.");
}

TEST(DBusBus, assembles_and_splits_the_stream)
{
    Testbus peer([](Testbus& b, const DBusNachricht& m) {
        DBusSchreiber eins;
        eins.String("eins");
        auto beide = Testbus::Rueckgabe(m.Nummer, "org.freedesktop.DBus", &eins, "s");
        const auto signal = Testbus::Signal("/zwei", "Zeichen");
        beide.insert(beide.end(), signal.begin(), signal.end());
        // Reply and signal go out as one block in pieces of one byte. The client has to gather
        // header and body from fragments and must find the border between the two messages itself.
        b.Sende(beide, 1);
    }, Testbus::Name::Abstrakt);
    // Over an abstract socket name.
    auto bus = Verbinde(peer);
    EXPECT_EQ(Rufe(*bus).Leser().String(), "eins");
    // The signal arrived in the same bytes and comes from the buffer.
    EXPECT_EQ(*LaufeSynchron(bus->WarteAufSignalAsync([](const DBusNachricht&) { return true; }, {})).Pfad, "/zwei");
}

TEST(DBusBus, fails_cleanly_on_oversized_messages_and_a_vanished_peer)
{
    Testbus gross([](Testbus& b, const DBusNachricht& m) {
        DBusSchreiber leer;
        auto kopf = Testbus::Rueckgabe(m.Nummer, "org.freedesktop.DBus", &leer, "");
        const std::uint32_t laenge = 5000000;
        // Overwrites the body length, bytes 4 to 7 of the header, lowest byte first: 5000000 is
        // 0x4C4B40, giving 40 4B 4C 00. No such body follows, so the client must refuse on the
        // announced length alone; waiting for the rest would never end.
        for (int i = 0; i < 4; ++i)
            kopf[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(laenge >> (8 * i));
        b.Sende(kopf);
    });
    auto bus = Verbinde(gross);
    EXPECT_EQ(Fehler(*bus), "Fehlerhafte D-Bus-Nachricht: Nachricht grösser als 4194304 Bytes.");

    // Hangs up on the first call instead of answering, so the client meets the end of the stream
    // while it waits for a reply.
    Testbus weg([](Testbus& b, const DBusNachricht&) { b.Schliesse(); });
    auto bus2 = Verbinde(weg);
    EXPECT_EQ(Fehler(*bus2), "Der Bus hat die Verbindung geschlossen.");
    // Writing to the closed socket fails; the process lives on (no SIGPIPE).
    EXPECT_THROW(Rufe(*bus2), asio::system_error);
}

// Checks the client against a real daemon and a foreign encoder, so that a mistake shared by the
// project's own reader and writer would show. It is skipped where no test bus is set.
TEST(DBusBus, talks_to_the_real_bus_and_reads_what_busctl_sends)
{
    const char* adresse = std::getenv("ZERANT_TEST_DBUS_ADDRESS");
    if (!adresse)
        GTEST_SKIP() << "ZERANT_TEST_DBUS_ADDRESS ist nicht gesetzt (tools/test startet den Bus).";
    auto bus = LaufeSynchron(DBusBus::VerbindeAsync(std::string(adresse), std::nullopt, {}));
    ASSERT_TRUE(bus);
    EXPECT_EQ(bus->EindeutigerName().substr(0, 1), ":");
    EXPECT_EQ(LaufeSynchron(bus->BesitzerAsync("org.freedesktop.secrets", {})).substr(0, 1), ":");
    // Here the daemon itself has to report the missing owner, and its error name must come through
    // unchanged.
    try {
        Rufe(*bus, "org.zerant.GibtEsNicht");
        FAIL();
    } catch (const DBusFehlerException& e) {
        EXPECT_EQ(e.Fehlername(), "org.freedesktop.DBus.Error.ServiceUnknown");
    }

    DBusSchreiber regel;
    // The process number keeps runs that share a bus from receiving each other's signals.
    const std::string pfad = "/org/zerant/Test" + std::to_string(::getpid());
    regel.String("type='signal',interface='org.zerant.Test',path='" + pfad + "'");
    // The rule must be in place before busctl emits, since the bus does not keep a signal for
    // later listeners.
    LaufeSynchron(bus->RufeAsync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "AddMatch", "s",
        &regel, {}));
    // The "--" stops option parsing, or -1 would be read as an option. Counts precede the
    // elements: 2 dictionary entries, 2 strings in "zwei", 3 integers in the array.
    const std::string befehl = "busctl --address='" + std::string(adresse) + "' -- emit " + pfad
        + " org.zerant.Test Zeichen 'sa{sv}aiv' grüß 2 eins i -1 zwei as 2 x yz 3 1 2 3 d 0.5";
    ASSERT_EQ(std::system(befehl.c_str()), 0);
    // Filtered by member because the daemon also sends signals of its own, such as NameAcquired to
    // a new connection.
    const auto signal = LaufeSynchron(bus->WarteAufSignalAsync(
        [](const DBusNachricht& n) { return n.Mitglied == "Zeichen"; }, {}));
    EXPECT_EQ(signal.Signatur, "sa{sv}aiv");
    auto r = signal.Leser();
    EXPECT_EQ(r.String(), "grüß");
    std::vector<std::string> schluessel;
    for (const auto ende = r.Feld(8); r.Position() < ende;) {
        r.Richte(8);
        schluessel.push_back(r.String());
        std::size_t pos = 0;
        // The values, an integer and a string array, are skipped unread. The next key is only
        // found if the skip ends exactly behind the value, padding included.
        r.UeberspringeEinen("v", pos, 1);
    }
    EXPECT_EQ(schluessel, (std::vector<std::string>{"eins", "zwei"}));
    std::vector<std::uint32_t> zahlen;
    // The array holds signed integers, but they have the same four bytes as unsigned ones, and 1,
    // 2 and 3 read alike in both.
    for (const auto ende = r.Feld(4); r.Position() < ende;)
        zahlen.push_back(r.UInt32());
    EXPECT_EQ(zahlen, (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(r.Signatur(), "d");
    EXPECT_EQ(r.Double(), 0.5);
    // Nothing may be left over: each length and each padding was counted as busctl wrote it.
    EXPECT_EQ(r.Position(), signal.Rumpf().size());
    LaufeSynchron(bus->DisposeAsync());
}
