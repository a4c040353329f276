// Our codec against another one: GIO's D-Bus messages are read by us, and
// ours by GIO (through gio_orakel.py).
#include "mail/dbus/DBusNachricht.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Zerant::Global::DBus;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs gio_orakel.py through the shell and returns its whole output. With 2>&1 a Python traceback
// lands in the same text, so it shows up in the comparison that then fails. If popen fails, the
// result is an empty string.
std::string Orakel(const std::string& argumente)
{
    const std::string befehl = "/usr/bin/python3 '" + std::string(ZERANT_SOURCE_DIR) + "/mail/dbus/tests/gio_orakel.py' "
        + argumente + " 2>&1";
    std::string ausgabe;
    // unique_ptr leaves a null pointer alone, so pclose runs just for a pipe that was opened, and
    // it waits for the script to end.
    std::unique_ptr<FILE, int (*)(FILE*)> rohr(::popen(befehl.c_str(), "r"), ::pclose);
    char block[4096];
    while (rohr && std::fgets(block, sizeof block, rohr.get()))
        ausgabe += block;
    return ausgabe;
}

// Turns pairs of hex digits into bytes: "2f61" gives 2F 61. A single digit left at the end is
// ignored, and a pair such as "Tr" makes std::stoi throw, which ends the test.
Bytes AusHex(const std::string& hex)
{
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string AlsHex(std::span<const std::uint8_t> bytes)
{
    std::string hex;
    // Two digits and the NUL that snprintf appends.
    char ziffern[3];
    for (const auto b : bytes) {
        std::snprintf(ziffern, sizeof ziffern, "%02x", b);
        hex += ziffern;
    }
    return hex;
}

// Reads a blob that must hold exactly one message, then walks over its body once before handing
// the message back. The caller gets a fresh reader from Leser() and starts at the body's
// beginning.
DBusNachricht Lies(const Bytes& bytes)
{
    DBusNachricht m;
    std::size_t verbraucht = 0;
    EXPECT_TRUE(DBusNachricht::Lese(bytes, 4194304, DBusRumpf::Kopieren, m, verbraucht));
    EXPECT_EQ(verbraucht, bytes.size());
    // Every body can be skipped whole by its signature.
    DBusLeser r = m.Leser();
    // UeberspringeEinen moves pos past one complete type and the reader past its value. When the
    // signature is used up, the reader has to stand at the end of the body.
    for (std::size_t pos = 0; pos < m.Signatur.size();)
        r.UeberspringeEinen(m.Signatur, pos, 0);
    EXPECT_EQ(r.Position(), m.Rumpf().size());
    return m;
}

class DBusGioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The oracle needs the test packages that tools/test installs with its peers.
        if (!std::getenv("ZERANT_TEST_DBUS_ADDRESS"))
            GTEST_SKIP() << "ZERANT_TEST_DBUS_ADDRESS ist nicht gesetzt (tools/test startet den Bus).";
    }
};

}

TEST_F(DBusGioTest, reads_messages_that_gio_wrote)
{
    std::istringstream zeilen(Orakel("erzeuge"));
    std::vector<Bytes> blobs;
    for (std::string zeile; std::getline(zeilen, zeile);)
        blobs.push_back(AusHex(zeile));
    // An assertion, because the three blobs are indexed below.
    ASSERT_EQ(blobs.size(), 3u);

    const auto aufruf = Lies(blobs[0]);
    EXPECT_EQ(aufruf.Art, DBusNachricht::kMethodenaufruf);
    EXPECT_EQ(aufruf.Nummer, 11u);
    EXPECT_EQ(aufruf.Pfad, "/org/zerant/Objekt");
    EXPECT_EQ(aufruf.Schnittstelle, "org.zerant.Schnittstelle");
    EXPECT_EQ(aufruf.Mitglied, "Rufe");
    EXPECT_EQ(aufruf.Ziel, "org.zerant.Ziel");
    EXPECT_EQ(aufruf.Signatur, "yqxtdsogaya{sv}(ii)v");
    auto r = aufruf.Leser();
    EXPECT_EQ(r.Byte(), 200);
    // The signature says q, an unsigned 16-bit number. Int16 reads the same two bytes, so 65535
    // arrives as -1 and the cast turns it back.
    EXPECT_EQ(static_cast<std::uint16_t>(r.Int16()), 65535);
    std::size_t pos = 0;
    // The first call skips x and leaves pos at 1, so the second one skips t.
    r.UeberspringeEinen("xt", pos, 0);
    r.UeberspringeEinen("xt", pos, 0);
    EXPECT_EQ(r.Double(), 0.25);
    EXPECT_EQ(r.String(), "grüß");
    // An object path has the same wire form as a string.
    EXPECT_EQ(r.String(), "/a/b");
    EXPECT_EQ(r.Signatur(), "a{sv}");
    // Feld reads the length word and returns the position where the array ends, so the three bytes
    // can be jumped over.
    const auto bytesEnde = r.Feld(1);
    EXPECT_EQ(bytesEnde - r.Position(), 3u);
    r.SetPosition(bytesEnde);
    std::vector<std::string> schluessel;
    for (const auto ende = r.Feld(8); r.Position() < ende;) {
        // Dictionary entries start at multiples of 8, so the gap after the previous value has to
        // be skipped before the key.
        r.Richte(8);
        schluessel.push_back(r.String());
        const auto signatur = r.Signatur();
        if (signatur == "i") {
            EXPECT_EQ(r.UInt32(), 1u);
        } else {
            EXPECT_EQ(signatur, "as");
            std::size_t p = 0;
            r.UeberspringeEinen(signatur, p, 1);
        }
    }
    EXPECT_EQ(schluessel, (std::vector<std::string>{"eins", "zwei"}));
    // The struct (ii) starts at a multiple of 8 too. Its signed members are read as unsigned words
    // and cast where the sign matters.
    r.Richte(8);
    EXPECT_EQ(static_cast<std::int32_t>(r.UInt32()), -1);
    EXPECT_EQ(r.UInt32(), 7u);
    EXPECT_EQ(r.Signatur(), "(bn)");
    r.Richte(8);
    EXPECT_TRUE(r.Bool());
    EXPECT_EQ(r.Int16(), -2);

    const auto signal = Lies(blobs[1]);
    EXPECT_EQ(signal.Art, DBusNachricht::kSignal);
    EXPECT_EQ(signal.Flags, 1);
    EXPECT_EQ(signal.Signatur, "aa{ss}ad");

    const auto fehler = Lies(blobs[2]);
    EXPECT_EQ(fehler.Art, DBusNachricht::kFehler);
    // The serial number of the method call above.
    EXPECT_EQ(fehler.AntwortAuf, 11u);
    EXPECT_EQ(fehler.Fehlername, "org.zerant.Fehler");
    EXPECT_EQ(fehler.Leser().String(), "kaputt");
}

TEST_F(DBusGioTest, writes_messages_that_gio_reads)
{
    // The calls below must follow m.Signatur type by type. Nothing in the body names its types
    // except the variants, so a different order would make GIO misread it.
    DBusSchreiber rumpf;
    rumpf.Byte(7);
    rumpf.VarianteString("wert");
    const auto feld = rumpf.BeginneFeld(8);
    for (const char* name : {"i", "d", "b", "p"}) {
        rumpf.Richte(8);
        rumpf.String(name);
        // The four names differ in their first letter, which is enough to choose the value.
        switch (*name) {
        case 'i': rumpf.VarianteInt32(-3); break;
        // Infinity goes out as zero, hence 0.0 in the expected text.
        case 'd': rumpf.VarianteDouble(std::numeric_limits<double>::infinity()); break;
        case 'b': rumpf.VarianteBool(true); break;
        default: rumpf.VarianteZweiInt32(4, -5); break;
        }
    }
    rumpf.BeendeFeld(feld);
    rumpf.Referenz(":1.42", "/org/a11y/atspi/accessible/root");
    const auto bytes = rumpf.BeginneFeld(1);
    const std::uint8_t roh[] = {0, 0xFF};
    rumpf.Bytes(roh);
    rumpf.BeendeFeld(bytes);
    rumpf.Int16(-300);
    rumpf.Signatur("a(so)");
    const auto leer = rumpf.BeginneFeld(8);
    rumpf.BeendeFeld(leer);

    DBusNachricht m;
    m.Art = DBusNachricht::kSignal;
    m.Nummer = 9;
    m.Pfad = "/org/zerant/Objekt";
    m.Schnittstelle = "org.zerant.Schnittstelle";
    m.Mitglied = "Zeichen";
    m.Ziel = ":1.7";
    m.Absender = ":1.8";
    m.Signatur = "yva{sv}(so)aynga(ii)";
    DBusSchreiber w;
    m.Schreibe(w, rumpf.Daten());

    // The first line shows the header fields and the second the body as GVariant text, where angle
    // brackets mark variants. The empty array is printed with its type, since it has no elements
    // to tell it by.
    EXPECT_EQ(Orakel("lies " + AlsHex(w.Daten())),
        "4 9 0 /org/zerant/Objekt org.zerant.Schnittstelle Zeichen None :1.7 :1.8 yva{sv}(so)aynga(ii)\n"
        "(byte 0x07, <'wert'>, {'i': <-3>, 'd': <0.0>, 'b': <true>, 'p': <(4, -5)>}, "
        "(':1.42', objectpath '/org/a11y/atspi/accessible/root'), [byte 0x00, 0xff], int16 -300, "
        "signature 'a(so)', @a(ii) [])\n");
}
