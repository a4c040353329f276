// Marshalling of values and signature validation.
#include "mail/dbus/DBusFormatException.h"
#include "mail/dbus/tests/Meldung.h"
#include "mail/dbus/DBusLeser.h"
#include "mail/dbus/DBusSchreiber.h"
#include "mail/dbus/DBusSignatur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace Zerant::Global::DBus;
using Test::Meldung;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies what has been written so far, so that later writes to w do not change the value compared.
Bytes Kopie(const DBusSchreiber& w)
{
    return {w.Daten().begin(), w.Daten().end()};
}

}

// The same buffer is reused through SetLaenge(0), and offsets count from its start. Each part
// therefore sets up the offset whose padding it wants to see.
TEST(DBusSchreiber, pads_arrays_and_strings_as_the_wire_demands)
{
    DBusSchreiber w(4);
    w.Byte(7);
    w.String("");
    // The 7 stands at 0, padding at 1 to 3, the length word at 4 to 7 and the NUL at 8.
    EXPECT_EQ(Kopie(w), (Bytes{7, 0, 0, 0, 0, 0, 0, 0, 0}));

    // At offset 8: length word 8..11, padding 12..15, then the elements.
    w.SetLaenge(0);
    for (int i = 0; i < 8; ++i)
        w.Byte(0xEE);
    auto feld = w.BeginneFeld(8);
    EXPECT_EQ(w.Laenge(), 16u);
    w.Double(1.0);
    w.BeendeFeld(feld);
    const Bytes mitFeld = Kopie(w);
    // The length word says 8, the size of the double. The four padding bytes behind it are not
    // counted, as D-Bus demands.
    EXPECT_EQ((Bytes{mitFeld.begin() + 8, mitFeld.begin() + 16}), (Bytes{8, 0, 0, 0, 0, 0, 0, 0}));

    // At offset 12 no padding follows the length word; an empty array of
    // 8-aligned elements still carries its padding.
    w.SetLaenge(0);
    w.UInt32(1);
    w.UInt32(2);
    w.UInt32(3);
    feld = w.BeginneFeld(8);
    EXPECT_EQ(feld.LaengenPosition, 12u);
    EXPECT_EQ(feld.Anfang, 16u);
    w.SetLaenge(0);
    w.Byte(1);
    feld = w.BeginneFeld(8);
    w.BeendeFeld(feld);
    // The length word lies at 4 to 7 and ends at a multiple of 8, so no padding follows it. The 2
    // written there before must have been replaced by the length 0.
    EXPECT_EQ(Kopie(w), (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(DBusSchreiber, writes_non_finite_doubles_as_zero_and_reads_them_as_zero)
{
    DBusSchreiber w;
    w.Double(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(Kopie(w), Bytes(8, 0));

    // Positive infinity in little endian. It is built by hand because the writer would already
    // have replaced it, and the reader has to do so on its own.
    const Bytes unendlich{0, 0, 0, 0, 0, 0, 0xF0, 0x7F};
    DBusLeser r(unendlich);
    EXPECT_EQ(r.Double(), 0.0);
}

// Fills the buffer to exactly the limit, which is still allowed, and then tries one byte more.
TEST(DBusSchreiber, refuses_to_grow_beyond_four_mebibytes)
{
    DBusSchreiber w(16);
    const Bytes block(DBusSchreiber::kHoechstlaenge - 1, 0x55);
    w.Bytes(block);
    w.Byte(1);
    EXPECT_EQ(w.Laenge(), DBusSchreiber::kHoechstlaenge);
    // The capacity must end at the limit too, however it grew on the way from 16.
    EXPECT_EQ(w.Kapazitaet(), DBusSchreiber::kHoechstlaenge);
    EXPECT_EQ(Meldung([&] { w.Byte(2); }), "Nachricht grösser als 4194304 Bytes.");
    // The buffer is full, yet the signature's own length is what gets reported: it is checked
    // before any room is asked for.
    EXPECT_EQ(Meldung([&] { w.Signatur(std::string(256, 'i')); }), "Signatur länger als 255 Zeichen.");
}

// Mixes sizes on purpose so that most values need padding in front: the double, for example,
// follows an Int16 that ends at 10 and starts at 16. Reader and writer have to agree on each gap.
TEST(DBusLeser, reads_back_what_the_writer_wrote)
{
    DBusSchreiber w;
    w.Byte(0xAB);
    w.UInt32(1);
    w.Int16(-2);
    w.Double(2.5);
    w.String("grüß");
    w.Signatur("a{sv}");
    const auto feld = w.BeginneFeld(4);
    w.String("x");
    w.String("yz");
    w.BeendeFeld(feld);
    w.VarianteZweiInt32(-1, 9);
    w.Referenz(":1.5", "/o");

    DBusLeser r(w.Daten());
    EXPECT_EQ(r.Byte(), 0xAB);
    // A boolean is a 32-bit word on the wire, so the UInt32 1 reads as true.
    EXPECT_TRUE(r.Bool());
    EXPECT_EQ(r.Int16(), -2);
    EXPECT_EQ(r.Double(), 2.5);
    EXPECT_EQ(r.String(), "grüß");
    EXPECT_EQ(r.Signatur(), "a{sv}");
    std::vector<std::string> texte;
    // The loop ends by position. The array has no element count, just its length in bytes.
    for (const auto ende = r.Feld(4); r.Position() < ende;)
        texte.push_back(r.String());
    EXPECT_EQ(texte, (std::vector<std::string>{"x", "yz"}));
    std::size_t pos = 0;
    // Skips the variant with its signature and both numbers.
    r.UeberspringeEinen("v", pos, 0);
    // Referenz writes a struct, which starts at a multiple of 8.
    r.Richte(8);
    EXPECT_EQ(r.String(), ":1.5");
    EXPECT_EQ(r.String(), "/o");
    EXPECT_EQ(r.Position(), w.Laenge());
}

TEST(DBusLeser, refuses_malformed_values)
{
    struct Fall {
        const char* name;
        Bytes daten;
        // A plain function pointer is enough, since the lambdas capture nothing.
        void (*lies)(DBusLeser&);
        const char* meldung;
    };
    // Some lengths are chosen to hit one check. The bytes 1, 0, 0, 4 are 0x04000001, one more than
    // 64 MiB, and that is reported although the data ends there as well. An array length of 6
    // covers one and a half 32-bit numbers, while the data holds two whole ones, so the end of the
    // array is what fails. A string of length 3 with three bytes left has no room for its NUL.
    const Fall faelle[] = {
        {"bool 2", {2, 0, 0, 0}, [](DBusLeser& r) { r.Bool(); }, "Wahrheitswert ist weder 0 noch 1."},
        {"padding 1", {0, 1, 0, 0, 5, 0, 0, 0}, [](DBusLeser& r) { r.Byte(); r.UInt32(); }, "Füllbyte ist nicht 0."},
        {"padding past end", {0, 0}, [](DBusLeser& r) { r.Byte(); r.UInt32(); }, "Ausrichtung über das Ende."},
        {"short int", {1, 2}, [](DBusLeser& r) { r.UInt32(); }, "Nachricht endet zu früh."},
        {"string without room for NUL", {3, 0, 0, 0, 'a', 'b', 'c'}, [](DBusLeser& r) { r.String(); },
            "Zeichenkette länger als die Nachricht."},
        {"string without NUL", {1, 0, 0, 0, 'a', 'b'}, [](DBusLeser& r) { r.String(); }, "Zeichenkette ohne Null."},
        {"signature without NUL", {1, 'i', 'i'}, [](DBusLeser& r) { r.Signatur(); }, "Signatur ohne Null."},
        {"signature past end", {5, 'i'}, [](DBusLeser& r) { r.Signatur(); }, "Nachricht endet zu früh."},
        {"array over 64 MiB", {1, 0, 0, 4}, [](DBusLeser& r) { r.Feld(1); }, "Feld länger als 64 MiB."},
        {"array past end", {5, 0, 0, 0, 1}, [](DBusLeser& r) { r.Feld(1); }, "Feld länger als die Nachricht."},
        {"array length cuts an element", {6, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0},
            [](DBusLeser& r) { std::size_t p = 0; r.UeberspringeEinen("ai", p, 0); },
            "Feldlänge passt nicht zu den Elementen."},
        {"bad bool in a skipped array", {4, 0, 0, 0, 3, 0, 0, 0},
            [](DBusLeser& r) { std::size_t p = 0; r.UeberspringeEinen("ab", p, 0); }, "Wahrheitswert ist weder 0 noch 1."},
        {"variant holding two types", {2, 'i', 'i', 0, 1, 0, 0, 0},
            [](DBusLeser& r) { std::size_t p = 0; r.UeberspringeEinen("v", p, 0); }, "Mehr als ein Typ in der Signatur."},
        {"unknown code", {0}, [](DBusLeser& r) { std::size_t p = 0; r.UeberspringeEinen("r", p, 0); },
            "Unbekannte Art „r“ in der Signatur."},
    };
    for (const auto& fall : faelle) {
        DBusLeser r(fall.daten);
        EXPECT_EQ(Meldung([&] { fall.lies(r); }), fall.meldung) << fall.name;
    }
}

TEST(DBusLeser, replaces_malformed_utf8_in_strings)
{
    const Bytes daten{3, 0, 0, 0, 'a', 0xFF, 'b', 0};
    DBusLeser r(daten);
    // 0xFF becomes U+FFFD, whose UTF-8 form is EF BF BD. The literal is split because a 'b' right
    // after \xBD would be read as another hex digit.
    EXPECT_EQ(r.String(), "a\xEF\xBF\xBD" "b");
}

TEST(DBusLeser, bounds_the_work_of_skipping_untrusted_values)
{
    Bytes zehn{10, 0, 0, 0};
    // Four length bytes and ten elements, so skipping has to end at 14 and after both letters of
    // the signature.
    zehn.resize(14, 0x61);
    DBusLeser r(zehn);
    std::size_t pos = 0;
    r.UeberspringeEinen("ay", pos, 0);
    EXPECT_EQ(r.Position(), 14u);
    EXPECT_EQ(pos, 2u);

    // One element more than allowed. The vector really holds that many bytes, otherwise the check
    // against the message's end would refuse it first.
    const std::size_t n = DBusLeser::kHoechsteFeldelemente + 1;
    Bytes viele{static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n >> 16), 0};
    viele.resize(4 + n, 0);
    DBusLeser r2(viele);
    pos = 0;
    EXPECT_EQ(Meldung([&] { r2.UeberspringeEinen("ay", pos, 0); }), "Zu viele Feldelemente.");

    // Variants nested in variants count as containers: no unbounded recursion.
    Bytes varianten;
    // Each round adds a variant that holds another variant. The innermost holds the byte 5, so the
    // data is complete and fails for its depth alone.
    for (int i = 0; i < 40; ++i)
        varianten.insert(varianten.end(), {1, 'v', 0});
    varianten.insert(varianten.end(), {1, 'y', 0, 5});
    DBusLeser r3(varianten);
    pos = 0;
    EXPECT_EQ(Meldung([&] { r3.UeberspringeEinen("v", pos, 0); }), "Zu tief verschachtelt.");
}

// Runs both checks: ValidiereEinen wants exactly one complete type, ValidiereAlle takes any
// number, including none.
TEST(DBusSignatur, validates_complete_types)
{
    struct Fall {
        std::string signatur;
        // Chooses the check. "ii" and the empty signature pass or fail depending on it.
        bool einer;
        const char* meldung;
    };
    // The nesting cases stand in pairs around the limit: 32 arrays or structs pass and 33 fail. A
    // dictionary entry counts as a level of its own, so "{si}" passes behind 31 arrays and fails
    // behind 32.
    const Fall faelle[] = {
        {"a{sv}", true, ""},
        {"a{oa{sa{sv}}}", true, ""},
        {"(yv)aay", false, ""},
        {"", false, ""},
        {"a{vs}", true, "Wörterbuchschlüssel ist kein einfacher Typ."},
        {"a{(i)s}", true, "Wörterbuchschlüssel ist kein einfacher Typ."},
        {"a{s}", true, "Unbekannte Art „}“ in der Signatur."},
        {"a{sii}", true, "Wörterbucheintrag ohne Ende in der Signatur."},
        {"()", true, "Struktur leer oder ohne Ende in der Signatur."},
        {"(i", true, "Struktur leer oder ohne Ende in der Signatur."},
        {"{ss}", true, "Unbekannte Art „{“ in der Signatur."},
        {"i)", false, "Unbekannte Art „)“ in der Signatur."},
        {"m", false, "Unbekannte Art „m“ in der Signatur."},
        {"a", false, "Signatur endet zu früh."},
        {"ii", false, ""},
        {"ii", true, "Mehr als ein Typ in der Signatur."},
        {"", true, "Signatur leer oder länger als 255 Zeichen."},
        {std::string(32, 'a') + "i", true, ""},
        {std::string(33, 'a') + "i", true, "Zu tief verschachtelt."},
        {std::string(31, 'a') + "{si}", true, ""},
        {std::string(32, 'a') + "{si}", true, "Zu tief verschachtelt."},
        {std::string(32, '(') + "i" + std::string(32, ')'), true, ""},
        {std::string(33, '(') + "i" + std::string(33, ')'), true, "Zu tief verschachtelt."},
        {std::string(256, 'i'), false, "Signatur länger als 255 Zeichen."},
        {std::string(256, 'i'), true, "Signatur leer oder länger als 255 Zeichen."},
    };
    for (const auto& fall : faelle) {
        const std::string meldung = Meldung([&] {
            if (fall.einer)
                DBusSignatur::ValidiereEinen(fall.signatur);
            else
                DBusSignatur::ValidiereAlle(fall.signatur);
        });
        // An empty text in the table stands for a valid signature.
        EXPECT_EQ(meldung, *fall.meldung ? fall.meldung : "(kein Fehler)") << fall.signatur;
    }
}
