// Heap, BTH, property and table contexts, decoded values and typed getters.

#include "PstTestDatei.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "pst/PstHeap.h"
#include "pst/PstKnoten.h"
#include "pst/PstLtp.h"
#include "pst/PstStrom.h"
#include "pst/PstWert.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

using namespace Zerant;
using namespace Zerant::Global::Office;
using namespace Zerant::Global::Office::PstTest;

namespace {

// The heaps and heap ids built in these tests all use this one geometry, which has to match the
// file they are placed in.
const PstGeometrie& g = PstGeometrie::Normal;

// Turns the expected failure into its text, so that a test can compare the exact message. Other
// exception types pass through and fail the test, and a call that does not throw gives a text that
// matches none of the expected messages.
template <typename F>
std::string Meldung(F f)
{
    try {
        f();
    } catch (const InvalidDataException& e) {
        return e.what();
    }
    return "(keine Ausnahme)";
}

// One file whose nodes 0x40+ hold the given heap blocks.
struct Datei {
    // Declared before the nodes, which are constructed from *ndb: members are destroyed in reverse
    // order, so the nodes go first.
    std::unique_ptr<PstNdb> ndb;
    // Index i belongs to the i-th heap passed in. One more node follows at the end, 0x4004, which
    // has no data.
    std::vector<std::unique_ptr<PstKnoten>> knoten;

    // Heap i becomes node 0x44 + 0x20 * i, so the first two are 0x44 and 0x64, the numbers that
    // appear in the expected messages. The second parameter serves as a switch: any non-zero value
    // gives every heap node the same subnode 0x61 with the bytes "xy".
    explicit Datei(const std::vector<Bytes>& heaps, std::uint64_t unter = 0)
    {
        PstTestDatei f(g, 1);
        std::vector<std::uint64_t> bids;
        for (const Bytes& h : heaps)
            bids.push_back(f.Daten(h));
        const std::uint64_t sub = unter ? f.SlBlock({ { 0x61, f.Block(Bytes { 'x', 'y' }), 0, 0 } }) : 0;
        for (std::size_t i = 0; i < bids.size(); ++i)
            f.Knoten(static_cast<std::uint32_t>(0x44 + 0x20 * i), bids[i], sub);
        f.Knoten(0x4000 + 4, 0);
        ndb = PstNdb::Oeffne(std::make_shared<PstSpeicherStrom>(f.Fertig()), PstStromBesitz::Uebernommen);
        for (std::size_t i = 0; i < bids.size(); ++i)
            knoten.push_back(std::make_unique<PstKnoten>(*ndb, *ndb->Knoten(static_cast<std::uint32_t>(0x44 + 0x20 * i))));
        knoten.push_back(std::make_unique<PstKnoten>(*ndb, *ndb->Knoten(0x4004)));
    }
};

// Builds the 8-byte header of a BTH: signature 0xB5, key size, data size, number of index levels
// and the heap id of the root. A root of 0 stands for an empty tree.
Bytes Bth(std::uint8_t cbKey, std::uint8_t cbEnt, std::uint8_t levels, std::uint32_t root)
{
    LeWriter w;
    w.U8(0xB5).U8(cbKey).U8(cbEnt).U8(levels).U32(root);
    return w.Take();
}

}

TEST(PstHeap, locates_allocations_and_rejects_bad_hids)
{
    // Allocations count from 1 in list order, and a heap id here is that number shifted left by
    // five. Number 4 is a tree with its leaf in 5, number 6 claims nine levels, and number 7 has
    // its index record in 8. That record is a 2-byte key followed by 00 01 00 00, which is 0x100,
    // the id of allocation 8 itself.
    Datei d({ Heap(g, 0xBC, { Bytes { 1, 2, 3 }, Bytes {}, Bth(2, 6, 0, 0), Bth(2, 6, 0, Hid(g, 5)), Bytes(17, 9),
                                  Bth(2, 6, 9, Hid(g, 5)), Bth(2, 6, 1, Hid(g, 8)), Bytes { 0, 0, 0, 1, 0, 0 } }) },
        1);
    const PstKnoten& k = *d.knoten[0];
    const PstHeap heap(k);
    EXPECT_EQ(heap.ClientSignatur(), 0xBC);
    EXPECT_EQ(heap.HoleHnid(Hid(g, 1)), (Bytes { 1, 2, 3 }));
    EXPECT_TRUE(heap.HoleHnid(Hid(g, 2)).empty());
    // A reference of 0 means an empty value and is not an error. With low five bits other than
    // zero, as in 0x61, the reference names a subnode.
    EXPECT_TRUE(heap.HoleHnid(0).empty());
    EXPECT_EQ(heap.HoleHnid(0x61), (Bytes { 'x', 'y' }));
    EXPECT_EQ(Meldung([&] { heap.HoleHnid(0x81); }), "Unterknoten 81 fehlt in Knoten 44.");
    // Three ways for a heap id to be wrong: low bits set that mark it as no heap id, a block index
    // of 1 in a heap with a single block, and allocation 40 where there are eight.
    EXPECT_EQ(Meldung([&] { heap.Ort(Hid(g, 1) | 1); }), "HID 21 in Knoten 44 ist ungültig.");
    EXPECT_EQ(Meldung([&] { heap.Ort(g.Hid(1, 1)); }), "HID 10020 in Knoten 44 ist ungültig.");
    EXPECT_EQ(Meldung([&] { heap.Ort(Hid(g, 40)); }), "HID 500 in Knoten 44 zeigt hinter die Zuteilungen.");

    EXPECT_TRUE(heap.Baum(Hid(g, 3)).empty());
    const auto saetze = heap.Baum(Hid(g, 4)); // a 17-byte leaf holds two 8-byte records
    ASSERT_EQ(saetze.size(), 2u);
    EXPECT_EQ(saetze[1].Schluessel.size(), 2u);
    EXPECT_EQ(saetze[1].Daten.size(), 6u);
    EXPECT_EQ(Meldung([&] { heap.Baum(Hid(g, 1)); }), "In Knoten 44 steht bei 20 kein BTH.");
    EXPECT_EQ(Meldung([&] { heap.Baum(Hid(g, 6)); }), "BTH in Knoten 44 ist zu tief.");
    // An index record that names its own allocation.
    EXPECT_EQ(Meldung([&] { heap.Baum(Hid(g, 7)); }), "BTH in Knoten 44 verweist mehrfach auf 100.");

    // With a single heap passed in, index 1 is the extra node 0x4004 without data.
    EXPECT_EQ(Meldung([&] { PstHeap { *d.knoten[1] }; }), "Knoten 4004 hat keine Daten.");
}

TEST(PstLtp, property_context_values)
{
    // The literal is split because "\x01A" would be read as one character, 0x1A. The characters
    // 0x01 and 'A' form a subject prefix that decoding removes and raw reading keeps.
    const Bytes betreff = Utf16("\x01" "AHallo");
    // Edge cases next to plain values: a 16-bit -1, a time of 0, the count of 100 ns steps from
    // 1601 to 1970, and a list of 32-bit integers with one surplus byte. The second heap has
    // signature 0x7C, that of a table, and serves the error check at the end.
    Datei d({ Pc(g,
                  { { 0x0037, 0x001F, betreff }, { 0x0002, 0x0002, { 0xFF, 0xFF } }, { 0x0003, 0x000B, { 1 } },
                      { 0x0E06, 0x0040, Le64(0) }, { 0x0E07, 0x0040, Le64(116444736000000000) }, { 0x0008, 0x0008, Le64(1) },
                      { 0x0009, 0x1003, Bytes { 1, 0, 0, 0, 2, 0, 0, 0, 3 } } }),
        Heap(g, 0x7C, { Bytes(30, 0) }) });
    const auto props = PstLtp::Eigenschaften(*d.knoten[0]);
    EXPECT_EQ(PstWert::Text(props, 0x0037), "Hallo");
    EXPECT_EQ(PstWert::Zahl(props, 0x0002), -1);
    EXPECT_EQ(PstWert::Zahl(props, 0x0003), 1);
    // A property that is missing reads as 0, so Zahl alone cannot tell it from a stored 0; Finde
    // can.
    EXPECT_EQ(PstWert::Zahl(props, 0x0100), 0);
    EXPECT_FALSE(PstWert::Zeit(props, 0x0E06).has_value());
    EXPECT_EQ(PstWert::Zeit(props, 0x0E07)->Ticks(), DateTime::UnixEpochTicks);
    EXPECT_EQ(PstWert::Finde(props, 0x0008), nullptr); // PT_I2-like unknown codes are left out
    const auto* feld = std::get_if<MapiFeld<std::int32_t>>(&PstWert::Finde(props, 0x0009)->Value);
    // Nine bytes hold two complete integers; the ninth byte is dropped.
    ASSERT_NE(feld, nullptr);
    EXPECT_EQ(**feld, (std::vector<std::int32_t> { 1, 2 }));

    const auto roh = PstLtp::Eigenschaften(*d.knoten[0], PstLtp::Werte::Roh);
    // Raw reading returns the whole 4-byte value slot of the record, so the 2-byte value FF FF
    // comes back with two zero bytes behind it.
    EXPECT_EQ(*std::get<PstRohWert>(PstWert::Finde(roh, 0x0002)->Value).Daten, (Bytes { 0xFF, 0xFF, 0, 0 }));
    EXPECT_EQ(*std::get<PstRohWert>(PstWert::Finde(roh, 0x0037)->Value).Daten, betreff);

    EXPECT_EQ(Meldung([&] { PstLtp::Eigenschaften(*d.knoten[1]); }), "Knoten 64 enthält keine Eigenschaften (bClientSig 7C).");
    EXPECT_EQ(Meldung([&] { PstLtp::Tabelle(*d.knoten[0]); }), "Knoten 44 ist keine Tabelle (bClientSig BC).");
}

TEST(PstLtp, variable_values)
{
    const auto text = [](std::uint16_t id, const Bytes& b) { return std::get<std::string>(*PstLtp::Variabel(id, 0x001F, b)); };
    // The prefix is removed when two characters are there and the property is the subject. A lone
    // 0x01 stays, and so do the same characters in 0x3001.
    EXPECT_EQ(text(0x0037, Utf16("\x01" "A")), "");
    EXPECT_EQ(text(0x0037, Utf16("\x01")), "\x01");
    EXPECT_EQ(text(0x3001, Utf16("\x01" "AB")), "\x01" "AB");
    EXPECT_EQ(text(0x3001, Bytes { 'a', 0, 0, 0, 'x' }), "a"); // trailing NUL and odd byte dropped
    // Type 0x001E comes back as bytes, because the code page is not known at this level. The
    // subject prefix and trailing NULs are removed here all the same.
    const auto ansi = [](std::uint16_t id, const Bytes& b) { return *std::get<MapiBytes>(*PstLtp::Variabel(id, 0x001E, b)); };
    EXPECT_EQ(ansi(0x0037, Bytes { 1, 'x', 'H', 'i', 0, 0 }), (Bytes { 'H', 'i' }));
    EXPECT_EQ(ansi(0x0037, Bytes { 1 }), (Bytes { 1 }));

    // ulCount 3 in 8 bytes: one element, from its offset (4) to the end of the value.
    LeWriter mv;
    // The count claims three strings, but 8 bytes have room for the count and a single offset.
    // That element runs from offset 4 to the end and so covers the offset itself: 04 00 00 00 is
    // the character U+0004 and a trailing NUL.
    mv.U32(3).U32(4);
    const auto strings = std::get<MapiFeld<std::string>>(*PstLtp::Variabel(0x1234, 0x101F, mv.Take()));
    EXPECT_EQ(*strings, (std::vector<std::string> { "\x04" }));
    // Values that are too short do not throw: 2 bytes cannot hold a count and give an empty list,
    // and 15 bytes instead of 16 give an empty Guid. Type 0x100B has no decoding and gives no
    // value.
    EXPECT_TRUE(std::get<MapiFeld<MapiBytes>>(*PstLtp::Variabel(0x1234, 0x1102, Bytes { 1, 2 }))->empty());
    EXPECT_TRUE(std::get<Guid>(*PstLtp::Variabel(1, 0x0048, Bytes(15, 1))).IstLeer());
    EXPECT_FALSE(PstLtp::Variabel(1, 0x100B, Bytes(8, 1)).has_value());

    EXPECT_FALSE(PstLtp::Fest(0x0040, Le64(1), 4).has_value()); // a 4-byte time cell has no value
    // Negative and far too large times end at 0 ticks instead of overflowing.
    EXPECT_EQ(PstLtp::Zeit(-5).Ticks(), 0);
    EXPECT_EQ(PstLtp::Zeit(INT64_MAX).Ticks(), 0);
}

TEST(PstLtp, table_rows_in_row_index_order)
{
    // The time column 0x30030040 is given 4 bytes although a time needs 8, so its cells must come
    // back without a value even where the row has data for them.
    const std::vector<TestSpalte> spalten { { 0x30010003, 4 }, { 0x3002001F, 4 }, { 0x30030040, 4 } };
    // An empty cell leaves its existence bit clear. The row ids 5 and 3 are in descending order so
    // that the row order can be told from the key order.
    Datei d({ Tc(g, spalten, { { 5, { Le32(50), Utf16("fünf"), {} } }, { 3, { {}, Utf16("drei"), Le32(1) } } }),
        Tc(g, spalten, {}) });
    const auto zeilen = PstLtp::Tabelle(*d.knoten[0]);
    ASSERT_EQ(zeilen.size(), 2u);
    EXPECT_EQ(zeilen[0].Kennung, 5u); // row index 0, although row id 3 sorts first
    EXPECT_EQ(zeilen[1].Kennung, 3u);
    EXPECT_EQ(PstWert::Zahl(zeilen[0].Zellen, 0x3001), 50);
    EXPECT_EQ(PstWert::Finde(zeilen[1].Zellen, 0x3001), nullptr); // existence bit clear
    EXPECT_EQ(PstWert::Text(zeilen[1].Zellen, 0x3002), "drei");
    EXPECT_EQ(PstWert::Finde(zeilen[1].Zellen, 0x3003), nullptr); // time cell of 4 bytes
    EXPECT_TRUE(PstLtp::Tabelle(*d.knoten[1]).empty());
}

TEST(PstWert, text_through_code_pages_and_html_charsets)
{
    const auto bytes = [](std::string_view s) { return AlsBytes(Bytes(s.begin(), s.end())); };
    // Without a code page property, bytes are read as Windows-1252, where 0xE4 is "ä". The next
    // list sets 0x3FFD to 1251, and the same byte becomes "д".
    const MapiPropertyListe ohneCodepage { { 0x3001, 0x001E, bytes("K\xE4se"), std::nullopt } };
    EXPECT_EQ(PstWert::Text(ohneCodepage, 0x3001), "Käse");
    const MapiPropertyListe kyrillisch { { 0x3001, 0x001E, bytes("\xE4"), std::nullopt },
        { 0x3FFD, 0x0003, std::int32_t { 1251 }, std::nullopt } };
    EXPECT_EQ(PstWert::Text(kyrillisch, 0x3001), "д");

    const auto html = [](std::string_view s, const MapiPropertyListe& p) {
        return PstWert::Html(Bytes(s.begin(), s.end()), p);
    };
    // One case for each source of the encoding: a charset in the markup, which stays in the text,
    // a byte order mark, which is removed, valid UTF-8 without any label, and Windows-1252 where
    // the bytes are not valid UTF-8.
    EXPECT_EQ(html("<meta charset=\"utf-8\">\xC3\xA4", {}), "<meta charset=\"utf-8\">ä");
    EXPECT_EQ(html("\xEF\xBB\xBFx\xC3\xA4", {}), "xä");
    EXPECT_EQ(html("\xC3\xA4 ok", {}), "ä ok");
    EXPECT_EQ(html("a\xE4", {}), "aä");
    // Bytes that are not UTF-8 are read with the code page from 0x3FDE when that property is
    // present.
    const MapiPropertyListe cpid { { 0x3FDE, 0x0003, std::int32_t { 1251 }, std::nullopt } };
    EXPECT_EQ(html("a\xE4\0\0", cpid), "aд");
    const MapiPropertyListe htmlProp { { 0x1013, 0x0102, bytes("<b>x</b>"), std::nullopt } };
    EXPECT_EQ(PstWert::Text(htmlProp, 0x1013), "<b>x</b>");

    // Code page 0, the UTF-16 page 1200 and an unknown number all fall back to Windows-1252
    // instead of failing.
    EXPECT_EQ(PstWert::Ansi(Bytes { 0xE4 }, 0), "ä");
    EXPECT_EQ(PstWert::Ansi(Bytes { 0xE4 }, 1200), "ä");
    EXPECT_EQ(PstWert::Ansi(Bytes { 0xE4 }, 99999), "ä");
    EXPECT_FALSE(PstWert::KodierungAusName("").has_value());
    EXPECT_FALSE(PstWert::KodierungAusName("no-such-charset").has_value());
    EXPECT_TRUE(PstWert::KodierungAusName("UTF-8").has_value());
}

TEST(PstWert, numbers_and_entry_ids)
{
    // Entry ids carry the node id in little-endian at offset 20, so bytes 0x22 and 0x80 give
    // 0x8022. With 23 bytes the id is incomplete and counts as 0, the same as a missing property.
    Bytes id(24, 0);
    id[20] = 0x22;
    id[21] = 0x80;
    const MapiPropertyListe p { { 1, 0x0014, std::int64_t { 0x1'0000'0005 }, std::nullopt },
        { 2, 0x000B, true, std::nullopt }, { 3, 0x0102, AlsBytes(id), std::nullopt },
        { 4, 0x0102, AlsBytes(Bytes(23, 1)), std::nullopt }, { 5, 0x001F, std::string("x"), std::nullopt } };
    // A 64-bit number is cut to its low 32 bits, so 0x1'0000'0005 reads as 5. A boolean counts as
    // 1, and text gives 0.
    EXPECT_EQ(PstWert::Zahl(p, 1), 5);
    EXPECT_EQ(PstWert::Zahl(p, 2), 1);
    EXPECT_EQ(PstWert::Zahl(p, 5), 0);
    EXPECT_EQ(PstWert::Eintrag(p, 3), 0x8022u);
    EXPECT_EQ(PstWert::Eintrag(p, 4), 0u);
    EXPECT_EQ(PstWert::Eintrag(p, 9), 0u);
}
