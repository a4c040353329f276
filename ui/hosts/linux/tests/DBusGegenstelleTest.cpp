// The connection against a scripted bus on the other end of a socket pair:
// the cases a real bus will not produce on demand (refusals, floods,
// overlong and cut-off messages, a full socket).

#include "ui/accessibility/DBusVerbindung.h"
#include "ui/hosts/linux/tests/Gegenstelle.h"

#include "base/Exception.h"
#include "ui/core/Anwendung.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace Zerant::UI::Linux {
namespace {

using Global::DBus::DBusNachricht;
using Global::DBus::DBusRumpf;
using Global::DBus::DBusSchreiber;
using Bytes = std::vector<std::uint8_t>;

// Collects what the connection reports and takes it, as the application does.
struct Meldungen {
    // The exception texts in the order reported. Tests compare the whole vector, so an extra
    // report fails them as much as a missing one.
    std::vector<std::string> texte;
    // Identifies the handler for the destructor. Without the removal the application-wide event
    // would keep calling into a dead object.
    EreignisToken token;
    Meldungen()
    {
        // The handler captures this, so the object has to stay where it was built. It rethrows the
        // stored exception because that is how the text behind an exception_ptr is reached.
        token = Anwendung::UnhandledException().Add([this](UnbehandelteAusnahmeEventArgs& e) {
            try {
                std::rethrow_exception(e.Exception());
            } catch (const std::exception& f) {
                texte.emplace_back(f.what());
            }
            // Marking the report as handled keeps the exception from leaving the connection's
            // turn. The incoming-calls test shows the other outcome: with no Meldungen alive, the
            // same exception comes out of Runde.
            e.SetHandled(true);
        });
    }
    ~Meldungen() { Anwendung::UnhandledException().Remove(token); }
};

TEST(DBusGegenstelle, handshake_outcomes)
{
    {
        Gegenstelle g;
        int bereit = 0;
        // Subscribed before Melde, because the event fires inside the handshake's last turn.
        g.v->BereitGeworden().Add([&] { ++bereit; });
        g.Melde(true);
        EXPECT_EQ(bereit, 1);
        EXPECT_TRUE(g.v->Deskriptoren());
    }
    {
        // Refused descriptors: a call that brings some is not sent and
        // releases them.
        Gegenstelle g;
        g.Melde(false);
        EXPECT_FALSE(g.v->Deskriptoren());
        int rohr[2];
        ASSERT_EQ(::pipe2(rohr, O_CLOEXEC), 0);
        // Without descriptor passing the call yields 0, the value for "not sent". Ownership of
        // both descriptors has still passed to the connection, which is why the test does not
        // close them itself.
        EXPECT_EQ(g.v->Rufe("a.b", "/", "a.b", "M", "", nullptr, nullptr, rohr, 2), 0u);
        EXPECT_EQ(g.freigegeben, (std::vector<std::int32_t>{rohr[0], rohr[1]}));
        EXPECT_FALSE(g.v->Geschlossen());
    }
    struct Fall {
        std::string antwort;
        bool hello;
        std::string meldung;
    };
    // Each case is fed at the point where the connection expects the server's first line. The 600
    // characters carry no line end, so the length limit has to stop them. The last case leaves
    // antwort empty because its reply needs the number of the Hello call, known only at run time.
    const std::vector<Fall> faelle = {
        {"REJECTED EXTERNAL\r\n", false,
            "Die Verbindung zum Bus wurde geschlossen: Der Bus lehnt die Anmeldung ab: REJECTED EXTERNAL"},
        {"OK 01\rx\n", false, "Die Verbindung zum Bus wurde geschlossen: Wagenrücklauf mitten in der Anmeldezeile."},
        {std::string(600, 'x'), false, "Die Verbindung zum Bus wurde geschlossen: Anmeldezeile zu lang."},
        {"", true, "Die Verbindung zum Bus wurde geschlossen: Der Bus lehnt Hello ab: t.Error.Nein"},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.meldung);
        // Declared before g and therefore destroyed after it, so it still listens while g drops
        // its connection.
        Meldungen meldungen;
        Gegenstelle g;
        int zu = 0;
        g.v->Zugemacht().Add([&] { ++zu; });
        // Takes the single zero byte that precedes the AUTH line. Zeile would otherwise return it
        // as part of the text.
        ASSERT_TRUE(g.Lies(1));
        g.rest.erase(g.rest.begin());
        g.Zeile();
        if (fall.hello) {
            g.Schreibe(kOk);
            g.Runde();
            g.Zeile();
            g.Schreibe("AGREE_UNIX_FD\r\n");
            g.Runde();
            g.Zeile();
            // The error must answer the number Hello was really sent with. A reply to another
            // number would be dropped as a stray one.
            const auto hello = g.Empfange();
            g.Schreibe(Nachricht(DBusNachricht::kFehler, 1, hello.Nummer, "nein", "t.Error.Nein"));
        } else {
            g.Schreibe(fall.antwort);
        }
        g.Runde();
        EXPECT_TRUE(g.v->Geschlossen());
        EXPECT_EQ(zu, 1);
        EXPECT_EQ(meldungen.texte, std::vector<std::string>{fall.meldung});
        // In none of the cases does the handshake get as far as a name, not even when BEGIN was
        // already sent.
        EXPECT_FALSE(g.v->EigenerName());
    }
}

TEST(DBusGegenstelle, floods_are_served_in_turns_and_stray_replies_dropped)
{
    Gegenstelle g;
    g.Melde(true);
    int signale = 0;
    g.v->Signal().Add([&](const DBusNachricht&) { ++signale; });
    // Collected into one buffer and written at once, so that a single turn finds all 301 messages
    // waiting.
    Bytes flut;
    // A reply nobody waits for comes first and is dropped.
    const auto fremd = Nachricht(DBusNachricht::kMethodenantwort, 2, 999, "x");
    flut.insert(flut.end(), fremd.begin(), fremd.end());
    for (std::uint32_t i = 0; i < 300; ++i) {
        const auto s = Nachricht(DBusNachricht::kSignal, 3 + i, 0);
        flut.insert(flut.end(), s.begin(), s.end());
    }
    g.Schreibe(flut);
    g.Runde();
    // The first turn handles 256 messages: the dropped reply plus 255 signals. The stray reply
    // counts towards the turn although no handler sees it.
    EXPECT_EQ(signale, 255);
    // A wait of 0 tells the loop not to block. The remaining 45 signals are already in the
    // connection's memory, so the socket would not wake a poll for them.
    EXPECT_EQ(g.v->Vorbereiten(0), 0);
    // Nothing is readable in this turn, so the 45 signals can only come from the buffer: 255 + 45
    // = 300.
    g.v->Bereit(false, 0);
    EXPECT_EQ(signale, 300);
    // With the buffer drained there is no deadline left, and -1 lets the loop wait without limit.
    EXPECT_EQ(g.v->Vorbereiten(0), -1);
    EXPECT_FALSE(g.v->Geschlossen());
}

TEST(DBusGegenstelle, a_handler_may_close_and_drop_the_connection_while_it_dispatches)
{
    Gegenstelle g;
    g.Melde(true);
    int signale = 0;
    int zu = 0;
    g.v->Zugemacht().Add([&] { ++zu; });
    g.v->Signal().Add([&](const DBusNachricht&) {
        ++signale;
        // Dispose runs while Bereit is still on the stack, and the next line drops the test's last
        // reference. After this g.v is empty, so nothing further may be called through g.
        g.v->Dispose();
        g.v.reset();
    });
    Bytes drei;
    for (std::uint32_t i = 0; i < 3; ++i) {
        const auto s = Nachricht(DBusNachricht::kSignal, 3 + i, 0);
        drei.insert(drei.end(), s.begin(), s.end());
    }
    g.Schreibe(drei);
    // The second owner is taken and given up again before the turn, which leaves g.v as the only
    // strong reference the test holds. The weak one observes the destruction without delaying it.
    auto halt = g.v;
    std::weak_ptr<DBusVerbindung> schwach = g.v;
    halt.reset();
    g.Runde();
    // The two signals behind the first are already received but must not be dispatched once the
    // handler has closed the connection.
    EXPECT_EQ(signale, 1);
    EXPECT_EQ(zu, 1);
    // Whatever kept the object alive during the dispatch has to be released by the end of the
    // turn, or the connection would leak.
    EXPECT_TRUE(schwach.expired());
}

// A bus faster than the socket buffer: every read is a large one.
class Schnellbus final : public DBusSocket {
public:
    // Everything the bus will ever say, laid out before the connection exists. gelesen marks how
    // far it has been handed out and never passes the end.
    Bytes eingang;
    std::size_t gelesen = 0;
    // A placeholder: this test calls Bereit directly and polls nothing.
    int Deskriptor() const noexcept override { return 0; }
    // Spares the script a reply to NEGOTIATE_UNIX_FD: the prepared input goes from the OK line
    // straight to the Hello reply.
    bool KannDeskriptoren() const noexcept override { return false; }
    // Claims that all bytes were taken and discards them, so nothing ever waits to be sent.
    std::int64_t Sende(const std::uint8_t*, std::size_t anzahl) noexcept override { return static_cast<std::int64_t>(anzahl); }
    std::int64_t Empfange(std::uint8_t* puffer, std::size_t anzahl) override
    {
        // The smallest of three limits: what the caller has room for, what is left, and 256 KiB.
        // With 100 bytes left and room for 65536 it hands out 100, and after that 0.
        const std::size_t n = std::min({anzahl, eingang.size() - gelesen, std::size_t{262144}});
        std::memcpy(puffer, eingang.data() + gelesen, n);
        gelesen += n;
        return static_cast<std::int64_t>(n);
    }
    std::int64_t SendeMitDeskriptoren(const std::uint8_t*, std::size_t, const std::int32_t*, std::size_t) noexcept override
    {
        return -1;
    }
    void SchliesseDeskriptor(std::int32_t) noexcept override {}
    void Dispose() noexcept override {}
};

TEST(DBusGegenstelle, a_burst_beyond_the_receive_buffer_of_complete_messages_is_no_failure)
{
    auto socket = std::make_unique<Schnellbus>();
    // Taken before the socket moves into the connection. The object itself stays at its address,
    // now owned by v.
    Schnellbus& bus = *socket;
    const std::string zeilen = std::string(kOk);
    bus.eingang.assign(zeilen.begin(), zeilen.end());
    // The reply is written before any call was made, so it has to assume that Hello goes out with
    // number 1.
    const auto hello = Nachricht(DBusNachricht::kMethodenantwort, 1, 1, ":1.7");
    bus.eingang.insert(bus.eingang.end(), hello.begin(), hello.end());
    // 6 MiB of small signals, more than the receive buffer holds.
    const auto signal = Nachricht(DBusNachricht::kSignal, 2, 0, std::string(200, 's'));
    std::size_t zahl = 0;
    // 6 << 20 is 6291456 bytes. The last signal may run past that mark but is always appended
    // whole, so zahl counts complete messages.
    while (bus.eingang.size() < (6u << 20)) {
        bus.eingang.insert(bus.eingang.end(), signal.begin(), signal.end());
        ++zahl;
    }
    auto v = std::make_shared<DBusVerbindung>(std::move(socket), 1000);
    std::size_t signale = 0;
    v->Signal().Add([&](const DBusNachricht&) { ++signale; });
    Meldungen meldungen;
    // The cap of 10000 turns ends the loop if the connection stalls. Stopping at the last signal
    // avoids asking the exhausted bus for more.
    for (int i = 0; i < 10000 && signale < zahl && !v->Geschlossen(); ++i)
        v->Bereit(true, 0);
    EXPECT_FALSE(v->Geschlossen());
    EXPECT_EQ(signale, zahl);
    EXPECT_TRUE(meldungen.texte.empty());
}

TEST(DBusGegenstelle, incoming_calls_get_error_replies_unless_they_want_none)
{
    Gegenstelle g;
    g.Melde(true);
    auto ohneAntwort = Nachricht(DBusNachricht::kMethodenaufruf, 5, 0);
    // Byte 2 of a D-Bus header holds the flags, and 0x1 means that no reply is expected. The
    // finished bytes are patched because Nachricht has no parameter for flags.
    ohneAntwort[2] = 0x1;
    g.Schreibe(ohneAntwort);
    g.Schreibe(Nachricht(DBusNachricht::kMethodenaufruf, 6, 0));
    g.Runde();
    const auto fehler = g.Empfange();
    EXPECT_EQ(fehler.Art, DBusNachricht::kFehler);
    // The first message to come back answers 6. Call 5 was served earlier in the same turn, so a
    // reply to it would have been read here instead.
    EXPECT_EQ(fehler.AntwortAuf, 6u);
    // The reply goes back to the sender that Nachricht writes into each message.
    EXPECT_EQ(fehler.Ziel, "org.freedesktop.DBus");
    EXPECT_EQ(fehler.Fehlername, "org.freedesktop.DBus.Error.UnknownMethod");
    auto leser = fehler.Leser();
    EXPECT_EQ(leser.String(), "Kein Empfänger.");

    // A handler that answers nothing leaves the reply to the connection.
    const auto still = g.v->Aufruf().Add([](const DBusNachricht&) {});
    g.Schreibe(Nachricht(DBusNachricht::kMethodenaufruf, 9, 0));
    g.Runde();
    EXPECT_EQ(g.Empfange().Fehlername, "org.freedesktop.DBus.Error.UnknownMethod");
    // Removed so that the throwing handler below is the only one left.
    g.v->Aufruf().Remove(still);

    // A failure the application takes becomes Failed; one it does not take
    // leaves the loop, and the call is not dispatched again.
    std::vector<std::string> gesehen;
    g.v->Aufruf().Add([&](const DBusNachricht& n) {
        gesehen.push_back(std::to_string(n.Nummer));
        throw InvalidOperationException("kaputt");
    });
    {
        // Lives for this block only. Call 7 meets a listener that takes the exception, call 8
        // further down meets none.
        Meldungen meldungen;
        g.Schreibe(Nachricht(DBusNachricht::kMethodenaufruf, 7, 0));
        g.Runde();
        EXPECT_EQ(g.Empfange().Fehlername, "org.freedesktop.DBus.Error.Failed");
        EXPECT_EQ(meldungen.texte, std::vector<std::string>{"kaputt"});
    }
    g.Schreibe(Nachricht(DBusNachricht::kMethodenaufruf, 8, 0));
    EXPECT_THROW(g.Runde(), InvalidOperationException);
    // If call 8 were still in the buffer, this turn would dispatch it again and gesehen would hold
    // "8" twice.
    g.v->Bereit(false, 0);
    EXPECT_EQ(gesehen, (std::vector<std::string>{"7", "8"}));
    EXPECT_FALSE(g.v->Geschlossen());
}

TEST(DBusGegenstelle, broken_input_closes_the_connection)
{
    struct Fall {
        const char* name;
        Bytes bytes;
        bool auflegen;
        std::vector<std::string> meldungen;
    };
    // Bytes 4 to 7 are the body length, lowest byte first: 00 00 50 00 reads as 0x00500000 =
    // 5242880, above the limit of 4194304. The body itself never follows, so the refusal has to
    // come from the header alone.
    auto gross = Nachricht(DBusNachricht::kSignal, 9, 0);
    // Declares a body of 5 MiB.
    gross[4] = 0x00;
    gross[5] = 0x00;
    gross[6] = 0x50;
    gross[7] = 0x00;
    // Cut to 20 bytes below: the 16 fixed bytes of the header and the first 4 of its fields, too
    // little for a message.
    const auto halb = Nachricht(DBusNachricht::kSignal, 9, 0, "abgeschnitten");
    // The hang-up case expects no text: the end of the stream closes the connection without a
    // report, even in the middle of a message.
    const std::vector<Fall> faelle = {
        {"zu gross", gross, false,
            {"Die Verbindung zum Bus wurde geschlossen: Nachricht grösser als 4194304 Bytes."}},
        {"falsche Byte-Reihenfolge", Bytes{'B', 4, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, false,
            {"Die Verbindung zum Bus wurde geschlossen: Nur Little Endian wird gelesen."}},
        {"mitten in der Nachricht aufgelegt", Bytes(halb.begin(), halb.begin() + 20), true, {}},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Meldungen meldungen;
        Gegenstelle g;
        g.Melde(true);
        bool gerufen = false;
        // A call left open on purpose. Closing must forget it without running the callback.
        g.v->Rufe("a.b", "/", "a.b", "M", "", nullptr, [&](const DBusNachricht&) { gerufen = true; });
        int zu = 0;
        g.v->Zugemacht().Add([&] { ++zu; });
        // Takes the call off the socket before the possible hang-up. On Linux, closing a Unix
        // stream socket with unread data gives the other side a connection reset in place of a
        // plain end of stream.
        g.Empfange();
        g.Schreibe(fall.bytes);
        if (fall.auflegen) {
            ::close(g.fd);
            // Keeps the destructor from closing the same number a second time.
            g.fd = -1;
        }
        g.Runde();
        // The first turn may do no more than take the 20 bytes, so the end of the stream gets a
        // turn of its own.
        if (fall.auflegen)
            g.Runde();
        EXPECT_TRUE(g.v->Geschlossen());
        EXPECT_EQ(zu, 1);
        EXPECT_FALSE(gerufen);
        EXPECT_EQ(g.v->Deskriptor(), -1);
        EXPECT_EQ(meldungen.texte, fall.meldungen);
    }
}

TEST(DBusGegenstelle, a_full_socket_keeps_the_rest_in_order_and_descriptors_with_their_message)
{
    // The small send buffer makes a 1 MiB message stick after its first few KiB.
    Gegenstelle g(4096);
    g.Melde(true);
    DBusSchreiber gross;
    const std::string text(1 << 20, 'z');
    gross.String(text);
    const auto erste = g.v->Rufe("a.b", "/", "a.b", "Gross", "s", &gross, nullptr);
    // A call counts as accepted once it is queued, so it gets its number although most of its
    // bytes are still waiting.
    EXPECT_NE(erste, 0u);
    EXPECT_GT(g.v->Wartend(), 0u);
    // While bytes wait, the loop is given the send deadline in place of -1.
    EXPECT_EQ(g.v->Vorbereiten(0), DBusVerbindung::kSendeFrist);

    int rohr[2];
    ASSERT_EQ(::pipe2(rohr, O_CLOEXEC), 0);
    DBusSchreiber h;
    // In D-Bus a value of type h is an index into the descriptors sent along, so 0 means the first
    // one and not a descriptor number.
    h.UInt32(0);
    const auto zweite = g.v->Rufe("a.b", "/", "a.b", "Rohr", "h", &h, nullptr, &rohr[1], 1);
    EXPECT_EQ(zweite, erste + 1);
    // Still queued behind the first message, so the connection must keep the descriptor open.
    EXPECT_TRUE(g.freigegeben.empty());

    // The bus reads what fits of the first message only; its bytes never
    // carry the descriptor.
    DBusSchreiber erwartet;
    {
        // Rebuilds the first message field by field for a comparison of bytes. The flag belongs
        // here because the call was made without a callback.
        DBusNachricht n;
        n.Nummer = erste;
        n.Flags = DBusVerbindung::kKeineAntwort;
        n.Ziel = "a.b";
        n.Pfad = "/";
        n.Schnittstelle = "a.b";
        n.Mitglied = "Gross";
        n.Signatur = "s";
        n.Schreibe(erwartet, gross.Daten());
    }
    // The connection sends what the socket takes on each turn.
    Bytes empfangen;
    std::size_t deskriptorBei = 0;
    int angekommen = -1;
    // Runs until 64 bytes of the second message have arrived, enough to have received the
    // descriptor along the way.
    while (empfangen.size() < erwartet.Laenge() + 64) {
        g.v->Vorbereiten(0);
        // Never asks for more than the rest of the first message. With 100 bytes of it left the
        // read stops after 100, and the next one starts exactly on the second message. Reading
        // across the border would blur which message brought the descriptor.
        const std::size_t frei = erwartet.Laenge() > empfangen.size() ? erwartet.Laenge() - empfangen.size() : 4096;
        std::uint8_t puffer[8192];
        iovec stueck{puffer, std::min(frei, sizeof(puffer))};
        // Room for the control header and one descriptor, aligned because the CMSG macros read it
        // as a cmsghdr.
        alignas(cmsghdr) unsigned char steuerung[CMSG_SPACE(sizeof(int))] = {};
        msghdr m{};
        m.msg_iov = &stueck;
        m.msg_iovlen = 1;
        m.msg_control = steuerung;
        m.msg_controllen = sizeof(steuerung);
        pollfd p{g.fd, POLLIN, 0};
        ASSERT_GT(::poll(&p, 1, 5000), 0);
        const auto r = ::recvmsg(g.fd, &m, MSG_CMSG_CLOEXEC);
        ASSERT_GT(r, 0);
        if (const cmsghdr* k = CMSG_FIRSTHDR(&m); k && k->cmsg_type == SCM_RIGHTS) {
            // Noted before the new bytes are appended, so it is the stream position at which this
            // read began.
            deskriptorBei = empfangen.size();
            std::memcpy(&angekommen, CMSG_DATA(k), sizeof(int));
        }
        empfangen.insert(empfangen.end(), puffer, puffer + r);
    }
    EXPECT_TRUE(std::equal(erwartet.Daten().begin(), erwartet.Daten().end(), empfangen.begin()));
    EXPECT_EQ(deskriptorBei, erwartet.Laenge());
    // The received descriptor is a new number owned by the test, while rohr[1] was the sender's
    // copy, released by the connection after sending.
    ASSERT_GE(angekommen, 0);
    ::close(angekommen);
    EXPECT_EQ(g.freigegeben, std::vector<std::int32_t>{rohr[1]});
    ::close(rohr[0]);
}

TEST(DBusGegenstelle, limits_on_pending_calls_and_waiting_bytes)
{
    Gegenstelle g(4096);
    g.Melde(true);
    // The callback is what makes a call count as open. Nothing is ever answered, so the slots stay
    // taken.
    for (std::size_t i = 0; i < DBusVerbindung::kHoechsteOffeneAufrufe; ++i)
        ASSERT_NE(g.v->Rufe("a.b", "/", "a.b", "M", "", nullptr, [](const DBusNachricht&) {}), 0u);
    {
        Meldungen meldungen;
        int rohr[2];
        ASSERT_EQ(::pipe2(rohr, O_CLOEXEC), 0);
        // One call over the limit is refused with 0 and its descriptor released, but the
        // connection stays up.
        EXPECT_EQ(g.v->Rufe("a.b", "/", "a.b", "M", "", nullptr, [](const DBusNachricht&) {}, &rohr[0], 1), 0u);
        EXPECT_EQ(meldungen.texte, std::vector<std::string>{"Mehr als 1024 offene Aufrufe am Bus."});
        EXPECT_EQ(g.freigegeben, std::vector<std::int32_t>{rohr[0]});
        ::close(rohr[1]);
        // Without a callback no reply is awaited, so this call needs no slot and passes.
        EXPECT_NE(g.v->Rufe("a.b", "/", "a.b", "M", "", nullptr, nullptr), 0u);
    }

    // A bus that stops reading: the connection gives up past 16 MiB and
    // releases the descriptor still queued behind the waiting bytes.
    Meldungen meldungen;
    DBusSchreiber gross;
    gross.String(std::string(3 << 20, 'q'));
    g.v->SendeSignal("/", "a.b", "S", "s", &gross);
    // The descriptor call below must find bytes ahead of it, or it would be sent at once and not
    // queued.
    ASSERT_GT(g.v->Wartend(), 0u);
    int rohr[2];
    ASSERT_EQ(::pipe2(rohr, O_CLOEXEC), 0);
    g.freigegeben.clear();
    EXPECT_NE(g.v->Rufe("a.b", "/", "a.b", "M", "", nullptr, nullptr, &rohr[0], 1), 0u);
    EXPECT_TRUE(g.freigegeben.empty());
    // Each signal adds about 3 MiB. The one above and four passes make 15 MiB, and the fifth pass
    // reaches 18 and breaks the limit of 16. The sixth pass is slack.
    for (int i = 0; i < 6 && !g.v->Geschlossen(); ++i)
        g.v->SendeSignal("/", "a.b", "S", "s", &gross);
    EXPECT_TRUE(g.v->Geschlossen());
    EXPECT_EQ(g.freigegeben, std::vector<std::int32_t>{rohr[0]});
    ::close(rohr[1]);
    // Closing also forgets the 1024 calls opened at the start.
    EXPECT_EQ(g.v->OffeneAufrufe(), 0u);
    EXPECT_EQ(meldungen.texte,
        std::vector<std::string>{"Die Verbindung zum Bus wurde geschlossen: Mehr als 16777216 Bytes warten auf den Bus."});
}

}
}
