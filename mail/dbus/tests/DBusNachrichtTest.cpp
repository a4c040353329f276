// Message header codec, bus addresses and the SASL EXTERNAL handshake.
#include "base/Utf.h"
#include "mail/dbus/DBusAdresse.h"
#include "mail/dbus/DBusAnmeldung.h"
#include "mail/dbus/DBusFormatException.h"
#include "mail/dbus/tests/Meldung.h"
#include "mail/dbus/DBusNachricht.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Zerant::Global::DBus;
using Test::Meldung;
using Zerant::AlsBytes;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Spans have no comparison operator, vectors do.
Bytes Kopie(std::span<const std::uint8_t> s)
{
    return {s.begin(), s.end()};
}

// A complete method call that the tests change as they need. It announces the body signature "sv"
// but holds no body. The caller passes one to Schreibe, or an empty one.
DBusNachricht Aufruf()
{
    DBusNachricht m;
    m.Art = DBusNachricht::kMethodenaufruf;
    m.Nummer = 3;
    m.Pfad = "/org/freedesktop/secrets";
    m.Schnittstelle = "org.freedesktop.Secret.Service";
    m.Mitglied = "OpenSession";
    m.Ziel = "org.freedesktop.secrets";
    m.Signatur = "sv";
    return m;
}

// A header with one raw field (code, signature, value bytes already padded).
Bytes MitFeld(std::uint8_t art, Bytes feld, std::uint32_t rumpf = 0)
{
    // The fixed 16 bytes: byte order, type, flags, protocol version, body length, serial number 1
    // and the length of the header fields, with numbers in little endian. The field length fills
    // just two bytes here, so feld must stay below 65536 bytes.
    const std::uint8_t kopf[] {'l', art, 0, 1, static_cast<std::uint8_t>(rumpf), static_cast<std::uint8_t>(rumpf >> 8),
        static_cast<std::uint8_t>(rumpf >> 16), static_cast<std::uint8_t>(rumpf >> 24), 1, 0, 0, 0,
        static_cast<std::uint8_t>(feld.size()), static_cast<std::uint8_t>(feld.size() >> 8), 0, 0};
    // Sized once: appending to the 16-byte vector trips g++ 12's
    // -Warray-bounds at -O2 inside the reallocation (a false positive).
    Bytes b((sizeof kopf + feld.size() + 7) / 8 * 8, 0);
    // The rest of b stays zero. An 11-byte field ends at 27 and the vector has 32 bytes, so the
    // last five are the padding before the body. The announced length remains 11.
    std::copy(std::begin(kopf), std::end(kopf), b.begin());
    std::copy(feld.begin(), feld.end(), b.begin() + sizeof kopf);
    return b;
}

}

// Sets fields that a method call does not need as well, so that one pass covers them all, and
// reads the result back once with a copied and once with a borrowed body.
TEST(DBusNachricht, round_trips_every_header_field_and_the_body)
{
    DBusNachricht m = Aufruf();
    m.Flags = 4;
    m.AntwortAuf = 9;
    m.Fehlername = "a.b";
    m.Absender = ":1.7";
    m.Deskriptoren = 2;
    DBusSchreiber rumpf;
    rumpf.String("plain");
    rumpf.VarianteString("");
    DBusSchreiber w;
    w.Byte(99); // emptied by Schreibe
    m.Schreibe(w, rumpf.Daten());
    EXPECT_EQ(w.Daten()[0], 'l');

    for (const DBusRumpf rumpfArt : {DBusRumpf::Kopieren, DBusRumpf::Leihen}) {
        const bool leihen = rumpfArt == DBusRumpf::Leihen;
        DBusNachricht r;
        std::size_t verbraucht = 0;
        ASSERT_TRUE(DBusNachricht::Lese(w.Daten(), 4194304, rumpfArt, r, verbraucht));
        EXPECT_EQ(verbraucht, w.Laenge());
        EXPECT_EQ(r.Art, m.Art);
        EXPECT_EQ(r.Flags, 4);
        EXPECT_EQ(r.Nummer, 3u);
        EXPECT_EQ(r.AntwortAuf, 9u);
        EXPECT_EQ(r.Pfad, m.Pfad);
        EXPECT_EQ(r.Schnittstelle, m.Schnittstelle);
        EXPECT_EQ(r.Mitglied, m.Mitglied);
        EXPECT_EQ(r.Fehlername, m.Fehlername);
        EXPECT_EQ(r.Ziel, m.Ziel);
        EXPECT_EQ(r.Absender, m.Absender);
        EXPECT_EQ(r.Signatur, "sv");
        EXPECT_EQ(r.Deskriptoren, 2u);
        EXPECT_EQ(r.RumpfGeliehen(), leihen);
        EXPECT_EQ(Kopie(r.Rumpf()), Kopie(rumpf.Daten()));
        // The body is the last part of the message. A borrowed one must point right there in the
        // writer's buffer and a copied one must not; comparing with leihen checks both.
        EXPECT_EQ(r.Rumpf().data() == w.Daten().data() + (w.Laenge() - rumpf.Laenge()), leihen);
    }

    // A copied body survives the buffer it came from.
    DBusNachricht kopie;
    {
        // This buffer is gone before kopie is read below.
        Bytes puffer = Kopie(w.Daten());
        std::size_t verbraucht = 0;
        ASSERT_TRUE(DBusNachricht::Lese(puffer, 4194304, DBusRumpf::Kopieren, kopie, verbraucht));
    }
    EXPECT_EQ(kopie.Leser().String(), "plain");
}

// Lese returns false while bytes are missing and throws when the header can never become a valid
// message. The cases check where one turns into the other.
TEST(DBusNachricht, needs_the_whole_message_and_checks_size_early)
{
    DBusSchreiber w;
    Aufruf().Schreibe(w, {});
    const Bytes ganz = Kopie(w.Daten());
    DBusNachricht r;
    // A value other than 0 shows that Lese resets it when the message is incomplete.
    std::size_t verbraucht = 99;
    // One byte short of the fixed header part, so the total length cannot be known yet.
    EXPECT_FALSE(DBusNachricht::Lese(std::span(ganz).first(15), 4194304, DBusRumpf::Kopieren, r, verbraucht));
    EXPECT_EQ(verbraucht, 0u);
    EXPECT_FALSE(DBusNachricht::Lese(std::span(ganz).first(ganz.size() - 1), 4194304, DBusRumpf::Kopieren, r, verbraucht));

    // Two messages in a row: only the first is consumed.
    Bytes zwei = ganz;
    zwei.insert(zwei.end(), ganz.begin(), ganz.end());
    ASSERT_TRUE(DBusNachricht::Lese(zwei, 4194304, DBusRumpf::Kopieren, r, verbraucht));
    EXPECT_EQ(verbraucht, ganz.size());
    // The signature announces "sv" and the body is empty, yet the message is accepted: Lese does
    // not match the body against its signature.
    EXPECT_TRUE(r.Rumpf().empty());
    EXPECT_EQ(r.Signatur, "sv");

    Bytes big = ganz;
    big[0] = 'B';
    // With 15 bytes even a wrong byte order mark just means that more is needed. It is refused
    // once the 16 bytes are there.
    EXPECT_FALSE(DBusNachricht::Lese(std::span(big).first(15), 4194304, DBusRumpf::Kopieren, r, verbraucht));
    EXPECT_EQ(Meldung([&] { DBusNachricht::Lese(std::span(big).first(16), 4194304, DBusRumpf::Kopieren, r, verbraucht); }),
        "Nur Little Endian wird gelesen.");

    // Sixteen bytes are enough to refuse the message: bytes 4 to 7 announce a body of 5000000
    // bytes, more than 4194304. A receiver need not collect the body first.
    Bytes gross = Kopie(std::span(ganz).first(16));
    const std::uint32_t fuenfMillionen = 5000000;
    for (int i = 0; i < 4; ++i)
        gross[4 + i] = static_cast<std::uint8_t>(fuenfMillionen >> (8 * i));
    EXPECT_EQ(Meldung([&] { DBusNachricht::Lese(gross, 4194304, DBusRumpf::Kopieren, r, verbraucht); }),
        "Nachricht grösser als 4194304 Bytes.");
    // The largest length words must not overflow the size computation.
    for (int i = 4; i < 16; ++i)
        gross[i] = 0xFF;
    // In 32 bits, 16 + 0xFFFFFFFF would wrap to 15 and look like a tiny message. The length of the
    // header fields is checked first, so its message is the one expected.
    EXPECT_EQ(Meldung([&] { DBusNachricht::Lese(gross, 4194304, DBusRumpf::Kopieren, r, verbraucht); }), "Kopffelder zu gross.");
    // With no header fields left, the huge body length alone must be caught by the check of the
    // total size.
    gross[12] = gross[13] = gross[14] = gross[15] = 0;
    EXPECT_EQ(Meldung([&] { DBusNachricht::Lese(gross, 4194304, DBusRumpf::Kopieren, r, verbraucht); }),
        "Nachricht grösser als 4194304 Bytes.");
}

// Each case is a correct message with one thing wrong, apart from those that expect no error. The
// message text is compared so that a case cannot pass because of some other mistake in its bytes.
TEST(DBusNachricht, refuses_malformed_headers)
{
    // Field code 1, a signature of length 1 with its NUL, then the value: length 2, "/a" and a
    // NUL. The path should have type o, not s.
    const Bytes pfadAlsS{1, 1, 's', 0, 2, 0, 0, 0, '/', 'a', 0};
    const Bytes pfad{1, 1, 'o', 0, 2, 0, 0, 0, '/', 'a', 0};
    Bytes pfadMitglied = pfad;
    // Header fields are structs and start at multiples of 8, so the 11 bytes of the path are
    // filled up to 16 before field 3, the member. Offsets in these vectors keep their alignment in
    // the message because the part before them is 16 bytes long.
    pfadMitglied.resize(16, 0);
    pfadMitglied.insert(pfadMitglied.end(), {3, 1, 's', 0, 1, 0, 0, 0, 'M', 0});
    // Code 200 with an array of strings is skipped.
    Bytes unbekannt = pfadMitglied;
    // Path and member end at 26, so the next field starts at 32. Its array length 6 covers one
    // string: four length bytes, 'x' and the NUL.
    unbekannt.resize(32, 0);
    unbekannt.insert(unbekannt.end(), {200, 2, 'a', 's', 0, 0, 0, 0, 6, 0, 0, 0, 1, 0, 0, 0, 'x', 0});
    Bytes unbekanntZwei = pfadMitglied;
    unbekanntZwei.resize(32, 0);
    // A header field is a variant and must hold one complete type; "yy" is two.
    unbekanntZwei.insert(unbekanntZwei.end(), {200, 2, 'y', 'y', 0, 1, 2});

    struct Fall {
        const char* name;
        Bytes nachricht;
        const char* meldung;
    };
    std::vector<Fall> faelle = {
        {"ok", MitFeld(1, pfadMitglied), "(kein Fehler)"},
        {"unknown field skipped", MitFeld(1, unbekannt), "(kein Fehler)"},
        {"unknown field with two types", MitFeld(1, unbekanntZwei), "Mehr als ein Typ in der Signatur."},
        {"path as s", MitFeld(1, pfadAlsS), "Kopffeld mit falscher Signatur (erwartet „o“)."},
        {"call without member", MitFeld(1, pfad), "Pflichtfeld im Kopf fehlt."},
        {"return without reply serial", MitFeld(2, pfad), "Pflichtfeld im Kopf fehlt."},
        {"signal without interface", MitFeld(4, pfadMitglied), "Pflichtfeld im Kopf fehlt."},
        {"type 5 is read for the receiver to drop", MitFeld(5, pfad), "(kein Fehler)"},
        {"type 0", MitFeld(0, pfadMitglied), "Ungültige Nachrichtenart 0."},
    };
    Bytes version = MitFeld(1, pfadMitglied);
    // Byte 3 is the protocol version.
    version[3] = 2;
    faelle.push_back({"version 2", version, "Unbekannte Protokollversion."});
    Bytes nummer = MitFeld(1, pfadMitglied);
    // The serial number is 1 in little endian, so clearing its lowest byte makes it 0.
    nummer[8] = 0;
    faelle.push_back({"serial 0", nummer, "Nachrichtennummer 0."});
    Bytes antwort = pfad;
    antwort.resize(16, 0);
    antwort.insert(antwort.end(), {5, 1, 'u', 0, 1, 0, 0, 0});
    Bytes laenge = MitFeld(2, antwort);
    // The two fields take 24 bytes: the path with its padding 16, the reply serial 8. With 17
    // announced, the second field begins inside the length and ends outside it.
    laenge[12] = 17; // the second field ends past the announced length
    faelle.push_back({"fields do not fill the length", laenge, "Kopffelder passen nicht zur Länge."});
    Bytes fuell = MitFeld(1, pfadMitglied);
    // The fields end at 16 + 26 = 42 and the body would start at 48, so the last byte is padding.
    fuell.back() = 1;
    faelle.push_back({"padding before body", fuell, "Füllbyte ist nicht 0."});
    Bytes signatur = pfadMitglied;
    signatur.resize(32, 0);
    // Field 8 is the body signature, here "(i" with its closing bracket missing.
    signatur.insert(signatur.end(), {8, 1, 'g', 0, 2, '(', 'i', 0});
    faelle.push_back({"bad body signature", MitFeld(1, signatur), "Struktur leer oder ohne Ende in der Signatur."});
    Bytes viele;
    // Each field is 8 bytes long and needs no padding. The 520 bytes are well formed, so it is
    // their number that is refused.
    for (int i = 0; i < 65; ++i)
        viele.insert(viele.end(), {5, 1, 'u', 0, 1, 0, 0, 0});
    faelle.push_back({"65 fields", MitFeld(1, viele), "Zu viele Kopffelder."});

    for (const auto& fall : faelle) {
        DBusNachricht r;
        std::size_t verbraucht = 0;
        // The assertion inside the lambda matters: had Lese merely returned false, Meldung would
        // report "(kein Fehler)" and the case would look like a success.
        EXPECT_EQ(Meldung([&] { ASSERT_TRUE(DBusNachricht::Lese(fall.nachricht, 4194304, DBusRumpf::Kopieren, r, verbraucht)); }),
            fall.meldung)
            << fall.name;
    }
}

TEST(DBusAdresse, finds_the_unix_socket)
{
    // The two paths are 107 and 106 characters long, one on either side of the limit.
    const std::string langerPfad = "/" + std::string(106, 'p');
    const std::string passenderPfad = "/" + std::string(105, 'p');
    // Entries are separated by semicolons and their keys by commas. An entry that is of another
    // transport or malformed is passed over, and the next one gets its turn: "%4g" is no escape,
    // so "/ok" is found. An abstract name comes back with a leading NUL. Bytes outside ASCII must
    // be escaped, and a decoded NUL is refused because it would cut the path short.
    const std::pair<std::string, std::optional<std::string>> faelle[] = {
        {"unix:path=/run/user/1000/bus", "/run/user/1000/bus"},
        {"unix:abstract=/tmp/dbus-x,guid=0123456789abcdef0123456789abcdef", std::string(1, '\0') + "/tmp/dbus-x"},
        {"tcp:host=x;unix:path=/a%20b", "/a b"},
        {";;unix:guid=1,path=/c%c3%a9", "/cé"},
        {"unix:path=%4", std::nullopt},
        {"unix:path=%4g;unix:path=/ok", "/ok"},
        {"unix:path=/caf\xC3\xA9", std::nullopt},
        {"unix:path=/a%00b", std::nullopt},
        {"unix:path=", std::nullopt},
        {"unix:=x,path", std::nullopt},
        {"UNIX:path=/a", std::nullopt},
        {"unix:tmpdir=/tmp", std::nullopt},
        {"unix:path=" + langerPfad, std::nullopt},
        {"unix:path=" + passenderPfad, passenderPfad},
        {"unix:path=/a" + std::string(4096, 'b'), std::nullopt},
    };
    for (const auto& [adresse, erwartet] : faelle)
        EXPECT_EQ(DBusAdresse::UnixPfad(adresse), erwartet) << adresse;
    EXPECT_EQ(DBusAdresse::UnixPfad(std::nullopt), std::nullopt);
}

TEST(DBusAnmeldung, runs_the_external_handshake)
{
    // The user number goes out as the hex form of its decimal digits: 1000 is '1', '0', '0', '0',
    // so 31303030. The length 25 is given because the text starts with a NUL.
    EXPECT_EQ(DBusAnmeldung::Beginn(1000), std::string("\0AUTH EXTERNAL 31303030\r\n", 25));

    DBusAnmeldung a;
    std::size_t verbraucht = 0;
    const std::string ok = "OK 0123456789abcdefABCDEF0123456789\r\n";
    // Split inside the CR LF: the first part is consumed and kept.
    EXPECT_EQ(a.Nimm(AlsBytes(ok.substr(0, ok.size() - 1)), verbraucht), std::nullopt);
    EXPECT_EQ(verbraucht, ok.size() - 1);
    const std::string rest = "\nl\1\0\1";
    // The line feed completes the line and is the one byte consumed. What follows belongs to the
    // first D-Bus message and must be left to its reader.
    EXPECT_EQ(a.Nimm(AlsBytes(rest), verbraucht), "BEGIN\r\n");
    EXPECT_EQ(verbraucht, 1u);
    EXPECT_TRUE(a.Fertig());
    EXPECT_EQ(a.Guid(), "0123456789abcdefABCDEF0123456789");
    // After the handshake Nimm takes nothing more.
    EXPECT_EQ(a.Nimm(AlsBytes(rest.substr(1)), verbraucht), std::nullopt);
    EXPECT_EQ(verbraucht, 0u);

    DBusAnmeldung fd;
    fd.MitDeskriptoren = true;
    const std::string beide = "OK 0123456789abcdef0123456789abcdef\nAGREE_UNIX_FD\r\n";
    // Nimm handles one line per call, even with the next one already in the buffer. The caller
    // sends the answer and passes the rest again, as the next call does. A lone LF ends a line as
    // well.
    EXPECT_EQ(fd.Nimm(AlsBytes(beide), verbraucht), "NEGOTIATE_UNIX_FD\r\n");
    EXPECT_EQ(fd.Nimm(AlsBytes(beide.substr(verbraucht)), verbraucht), "BEGIN\r\n");
    EXPECT_TRUE(fd.DeskriptorenVereinbart());
    EXPECT_TRUE(fd.Fertig());

    const std::pair<std::string, std::string> fehler[] = {
        {"OK 123\r\n", "Der Bus lehnt die Anmeldung ab: OK 123"},
        {"REJECTED EXTERNAL\r\n", "Der Bus lehnt die Anmeldung ab: REJECTED EXTERNAL"},
        {"OK 0123456789abcdef0123456789abcdeg\n", "Der Bus lehnt die Anmeldung ab: OK 0123456789abcdef0123456789abcdeg"},
        {"OK\rX", "Wagenrücklauf mitten in der Anmeldezeile."},
        {std::string(513, 'A'), "Anmeldezeile zu lang."},
    };
    for (const auto& fall : fehler) {
        // A new object for each case, since a handshake keeps its state between calls.
        DBusAnmeldung b;
        EXPECT_EQ(Meldung([&] { b.Nimm(AlsBytes(fall.first), verbraucht); }), fall.second) << fall.first;
    }
    DBusAnmeldung c;
    c.MitDeskriptoren = true;
    // Takes just the OK line, so that c now waits for the answer to NEGOTIATE_UNIX_FD.
    c.Nimm(AlsBytes(beide), verbraucht);
    EXPECT_EQ(Meldung([&] { c.Nimm(AlsBytes("DATA\r\n"), verbraucht); }),
        "Unerwartete Antwort auf NEGOTIATE_UNIX_FD: DATA");
    DBusAnmeldung d;
    d.MitDeskriptoren = true;
    d.Nimm(AlsBytes(beide), verbraucht);
    // A bus that refuses descriptors is no failure: the handshake goes on to BEGIN without them.
    EXPECT_EQ(d.Nimm(AlsBytes("ERROR no\r\n"), verbraucht), "BEGIN\r\n");
    EXPECT_FALSE(d.DeskriptorenVereinbart());
}

// A default text view has no data pointer: its length and NUL alone go out.
TEST(DBusSchreiber, writes_empty_views_as_their_length_and_nul)
{
    DBusSchreiber w;
    w.String(std::string_view {});
    w.Signatur(std::string_view {});
    // Five bytes for the string, a four-byte length and the NUL, and two for the signature, whose
    // length is a single byte.
    EXPECT_EQ(Kopie(w.Daten()), Bytes(7, 0));
}
