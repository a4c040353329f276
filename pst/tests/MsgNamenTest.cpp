/*
 * Tests the mapping between named properties and their numbers from 0x8000 up, along with the
 * geometry and allocation map pages of the PST file. The mapping is read from three byte streams
 * for GUIDs, entries and strings, written back to them, and driven into its error cases and its
 * upper limit. The geometry test checks sizes, map page counts and HID splitting, then writes a
 * fresh map and compares the stored bytes. Both halves rely on MsgNamen::Crc, which has a test of
 * its own.
 */
#include "PstTestDatei.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "pst/MsgNamen.h"
#include "pst/PstGeometrie.h"
#include "pst/PstStrom.h"

#include <gtest/gtest.h>

using namespace Zerant;
using namespace Zerant::Global::Office;
using PstTest::Bytes;

namespace {

// Builds one 8-byte entry: the id or string offset first, then a word with the index in the upper
// half, the GUID index from bit 1 and the string flag in bit 0. Index 3 with GUID index 2 and no
// string gives 0x00030004.
Bytes Eintrag(std::uint32_t propertyId, std::uint32_t index, std::uint32_t wGuid, bool string)
{
    LeWriter w;
    w.U32(propertyId).U32(index << 16 | wGuid << 1 | (string ? 1u : 0u));
    return w.Take();
}

}

TEST(MsgNamen, reads_streams_with_placeholders_and_later_entries_winning)
{
    // Fewer than eight bytes do not make up an entry, so such a stream gives an empty map, not an
    // error.
    for (std::size_t n = 0; n < 8; ++n)
        EXPECT_EQ(MsgNamen::Aus({}, Bytes(n, 0x11), {}).Anzahl(), 0u);

    // Both entries claim index 3. The count becomes 4 because indexes 0 to 2 are filled with
    // placeholders, and number 0x8003 carries the second entry.
    Bytes eintraege = Eintrag(0x8540, 3, 2, false);
    const Bytes spaeter = Eintrag(0x9999, 3, 1, false);
    eintraege.insert(eintraege.end(), spaeter.begin(), spaeter.end());
    const MsgNamen map = MsgNamen::Aus({}, eintraege, {});
    ASSERT_EQ(map.Anzahl(), 4u);
    ASSERT_TRUE(map.Name(0x8000).has_value());
    EXPECT_TRUE(map.Name(0x8000)->PropertySet.IstLeer());
    EXPECT_EQ(map.Name(0x8003), (NamedPropertyName { NamedPropertyName::PsMapi, 0x9999, std::nullopt }));
    // 0x8004 lies one past the last index, and 0x0037 lies below the range of named properties.
    EXPECT_FALSE(map.Name(0x8004).has_value());
    EXPECT_FALSE(map.Name(0x0037).has_value());
}

TEST(MsgNamen, damaged_streams_fail_with_their_message)
{
    struct Fall {
        Bytes guids, eintraege, namen;
        std::string meldung;
    };
    LeWriter zuLang;
    zuLang.U32(10).U16(0x41);
    LeWriter negativ;
    negativ.U32(0xFFFFFFFF);
    // The cases in order: GUID index 0; index 4 when the single stored GUID answers to 3; a length
    // field at offset 6 that would run past 8 bytes; a length of 10 with two bytes left; and a
    // length with all bits set.
    const Fall faelle[] = {
        { {}, Eintrag(1, 0, 0, false), {}, "Named Property mit unbekanntem GUID-Index 0." },
        { Bytes(16, 1), Eintrag(1, 0, 4, false), {}, "Named Property mit unbekanntem GUID-Index 4." },
        { {}, Eintrag(6, 0, 1, true), Bytes(8, 0), "Named Property zeigt ausserhalb des String-Stroms." },
        { {}, Eintrag(0, 0, 1, true), zuLang.Take(), "Named Property mit ungültiger Namenslänge." },
        { {}, Eintrag(0, 0, 1, true), negativ.Take(), "Named Property mit ungültiger Namenslänge." },
    };
    for (const auto& f : faelle) {
        try {
            MsgNamen::Aus(f.guids, f.eintraege, f.namen);
            ADD_FAILURE() << f.meldung;
        } catch (const InvalidDataException& e) {
            EXPECT_EQ(std::string(e.what()), f.meldung);
        }
    }
}

TEST(MsgNamen, streams_round_trip_with_padding_and_buckets)
{
    const Guid eigen = Guid::Parse("11223344-5566-7788-99aa-bbccddeeff00");
    MsgNamen map;
    EXPECT_EQ(map.Nummer({ NamedPropertyName::PsPublicStrings, 0x8540, std::nullopt }), 0x8000);
    EXPECT_EQ(map.Nummer({ eigen, std::nullopt, "a" }), 0x8001);
    EXPECT_EQ(map.Nummer({ eigen, std::nullopt, "zweiter" }), 0x8002);
    // Asking again for a known name returns its first number and adds nothing.
    EXPECT_EQ(map.Nummer({ NamedPropertyName::PsPublicStrings, 0x8540, std::nullopt }), 0x8000);

    const MsgNamenStroeme s = map.Stroeme(251);
    // Only the custom GUID is stored; the PsPublicStrings set is expressed by its fixed index 2.
    EXPECT_EQ(s.Guids, Bytes(eigen.Bytes().begin(), eigen.Bytes().end()));
    // "a" takes 6 bytes at offset 0; the next entry starts at 8 after two zero bytes.
    EXPECT_EQ(Lies<std::uint32_t>(s.Eintraege, 8), 0u);
    EXPECT_EQ(Lies<std::uint32_t>(s.Eintraege, 16), 8u);
    // The length counts bytes, not characters: one UTF-16 unit makes 2.
    EXPECT_EQ(Lies<std::uint32_t>(s.Namen, 0), 2u);
    EXPECT_EQ(s.Namen[6], 0);
    EXPECT_EQ(s.Namen[7], 0);
    // The bucket comes from the id XORed with GUID index 2 << 1: 0x8544 % 251 = 231.
    EXPECT_TRUE(s.Eimer.count((0x8540u ^ 4u) % 251u));

    const MsgNamen wieder = MsgNamen::Aus(s.Guids, s.Eintraege, s.Namen);
    ASSERT_EQ(wieder.Anzahl(), 3u);
    EXPECT_EQ(wieder.Name(0x8001), (NamedPropertyName { eigen, std::nullopt, "a" }));
    EXPECT_EQ(wieder.Name(0x8002), (NamedPropertyName { eigen, std::nullopt, "zweiter" }));
}

TEST(MsgNamen, refuses_more_than_32767_names)
{
    MsgNamen map;
    for (std::int32_t i = 0; i < 32767; ++i)
        map.Nummer({ NamedPropertyName::PsMapi, i, std::nullopt });
    // 32767 names use up 0x8000 to 0xFFFE. The refused call must leave the count as it was.
    EXPECT_THROW(map.Nummer({ NamedPropertyName::PsMapi, 40000, std::nullopt }), InvalidOperationException);
    EXPECT_EQ(map.Anzahl(), 32767u);
}

TEST(MsgNamen, crc)
{
    EXPECT_EQ(MsgNamen::Crc({}), 0u);
    const Bytes abc { 'a', 'b', 'c' };
    EXPECT_EQ(MsgNamen::Crc(abc), 0xCA6598D0u);
}

TEST(PstGeometrie, layout_numbers_and_map_pages)
{
    const auto& n = PstGeometrie::Normal;
    // The room includes the 16-byte block trailer and is rounded up to 64: 100 + 16 = 116 becomes
    // 128, while 8176 + 16 fills 8192 exactly.
    EXPECT_EQ(n.Platz(0), 64u);
    EXPECT_EQ(n.Platz(100), 128u);
    EXPECT_EQ(n.Platz(8176), 8192u);
    EXPECT_EQ(PstGeometrie::Gross4K.Platz(65'512), 65'536u);
    struct Bereich {
        std::uint64_t i;
        std::uint32_t seiten;
    };
    // Ranges 0 and 8 carry a second map page and range 9 does not; 128, 624 = 128 + 496, and 8192
    // carry a third.
    for (const Bereich b : { Bereich { 0, 2 }, { 8, 2 }, { 9, 1 }, { 128, 3 }, { 624, 3 }, { 8192, 3 } })
        EXPECT_EQ(n.Kartenseiten(b.i), b.seiten) << b.i;
    EXPECT_EQ(PstGeometrie::Gross4K.Kartenseiten(0), 1u);

    // HID 0x00080020: allocation 1 of block 1 with 4 KiB pages, of block 8 with 512-byte pages.
    EXPECT_EQ(PstGeometrie::Gross4K.Teile(0x00080020).Block, 1u);
    // The block number starts at bit 16 here and at bit 19 with 4 KiB pages, so the same HID gives
    // 8 or 1.
    EXPECT_EQ(n.Teile(0x00080020).Block, 8u);
    EXPECT_EQ(n.Teile(0x00080020).Zuteilung, 1u);
    for (const PstGeometrie* g : { &PstGeometrie::Normal, &PstGeometrie::Gross4K })
        for (std::uint32_t b : { 0u, 1u, 255u, 8191u })
            for (std::uint32_t a : { 1u, 2u, g->HoechsteZuteilungen }) {
                const HidTeile t = g->Teile(g->Hid(b, a));
                EXPECT_EQ(t.Block, b);
                EXPECT_EQ(t.Zuteilung, a);
            }

    std::vector<std::uint8_t> map(n.Kartenbytes, 0);
    // One byte at offset 64 takes the whole second 64-byte unit. Units count from the top bit,
    // hence 0x40.
    PstKarten::Markiere(n, map, 64, 1, true);
    EXPECT_EQ(map[0], 0x40);
    // 65 bytes reach into a second unit; the bit already set simply stays set.
    PstKarten::Markiere(n, map, 0, 65, true);
    EXPECT_EQ(map[0], 0xC0);
    EXPECT_EQ(PstKarten::Belegt(n, map), 128u);
    const auto neu = PstKarten::NeueAMap(n, 0);
    EXPECT_EQ(neu[0], 0xFF); // AMap and PMap: 1024 bytes = 16 units
    EXPECT_EQ(neu[1], 0xFF);
    EXPECT_EQ(neu[2], 0x00);

    PstSpeicherStrom strom;
    PstKarten::Schreibe(n, strom, 0, neu, true);
    const auto& bytes = strom.Bytes();
    ASSERT_EQ(bytes.size(), 0x4800u);
    EXPECT_EQ(bytes[0x4400 + 496], 0x84);
    EXPECT_EQ(bytes[0x4600 + 496], 0x83);
    const std::span<const std::uint8_t> amap(bytes.data() + 0x4400, 512);
    // The checksum covers the 496 map bytes before the trailer, and the page's BID is its own file
    // offset.
    EXPECT_EQ(Lies<std::uint32_t>(amap, 500), MsgNamen::Crc(amap.first(496)));
    EXPECT_EQ(Lies<std::uint64_t>(amap, 504), 0x4400u);
}
