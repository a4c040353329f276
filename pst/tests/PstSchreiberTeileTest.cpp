// The writer's parts on small inputs: block trees, the header of an empty
// file, the size of a message and 8-bit multi-valued strings.

#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "base/Utf.h"
#include "pst/MapiMessage.h"
#include "pst/MsgNamen.h"
#include "pst/PstBlockSchreiber.h"
#include "pst/PstDatei.h"
#include "pst/PstHeapBau.h"
#include "pst/PstKodierung.h"
#include "pst/PstKnoten.h"
#include "pst/PstLtp.h"
#include "pst/PstLtpSchreiber.h"
#include "pst/PstNdb.h"
#include "pst/PstNdbSchreiber.h"
#include "pst/PstSchreiber.h"
#include "pst/PstStrom.h"
#include "pst/PstWert.h"
#include "pst/Utf16Le.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

using namespace Zerant;
using namespace Zerant::Global::Office;

namespace {

// Checks the building blocks of the PST writer one at a time, mostly by comparing a fast or
// streamed path with a plain one written beside it. The storage tests write into a stream in
// memory, close the writer, then open the same stream with the reader; nothing is read back before
// closing, because the trees and the header are finished there. The conversion tests need no file:
// CRC, permutation and UTF-16 run over lengths chosen around the step sizes of their fast loops.
// Failures in those loops name the length, so a broken remainder path shows at once.
MapiProperty Prop(std::uint16_t id, std::uint16_t type, MapiWert v)
{
    return MapiProperty { id, type, std::move(v), std::nullopt };
}

}

TEST(PstSchreiberTeile, values_become_one_block_or_a_tree_of_full_blocks)
{
    auto strom = std::make_shared<PstSpeicherStrom>();
    PstNdbSchreiber ndb(strom);
    // A block of 8192 bytes loses 16 to its trailer, so 8176 is the largest payload one block
    // carries. One byte more needs two data blocks and a block above them that lists both.
    const std::vector<std::uint8_t> eins(8176, 0x41);
    const std::vector<std::uint8_t> zwei(8177, 0x42);
    const std::uint64_t a = PstBlockSchreiber::Daten(ndb, eins);
    const std::uint64_t b = PstBlockSchreiber::Daten(ndb, zwei);
    EXPECT_EQ(a, 4u); // the first data block
    EXPECT_EQ(b % 4, 2u); // an XBLOCK: internal
    // An empty value gets no block at all: the id 0 stands for "no data", and the byte count below
    // stays unchanged by it.
    EXPECT_EQ(PstBlockSchreiber::Daten(ndb, std::span<const std::uint8_t>()), 0u);
    // Only payload is counted. The XBLOCK that ties the two parts of zwei together adds nothing to
    // the sum.
    EXPECT_EQ(ndb.KodierteBytes(), 8176u + 8177u);
    // Block writes exactly one block and refuses what does not fit, while Daten splits. A caller
    // with a value of unknown length has to go through Daten.
    EXPECT_THROW(PstBlockSchreiber::Block(ndb, zwei, false), ArgumentException);
    ndb.Vergeben(0x21);
    ndb.Knoten(NbtEintrag { 0x21, a, 0, 0 });
    ndb.Knoten(NbtEintrag { 0x41, b, 0, 0 });
    ndb.Abschliessen({}, 0);

    auto lesen = PstNdb::Oeffne(strom, PstStromBesitz::Geliehen);
    // Reading follows the tree and returns the payloads in order, one vector per data block: 8177
    // bytes come back as 8176 and 1.
    const auto teile = lesen->Daten(b);
    ASSERT_EQ(teile.size(), 2u);
    EXPECT_EQ(teile[0].size(), 8176u);
    EXPECT_EQ(teile[1], std::vector<std::uint8_t>(1, 0x42));
    EXPECT_EQ(lesen->Daten(a).front(), eins);
}

TEST(PstSchreiberTeile, large_heap_values_go_to_subnodes)
{
    auto strom = std::make_shared<PstSpeicherStrom>();
    PstNdbSchreiber ndb(strom);
    PstKnotenBau bau(ndb);
    PstHeapBau heap(PstGeometrie::Normal, 0xBC);
    // 3580 bytes is the most a single heap allocation may hold. Neu throws above that, whereas
    // Wert moves the larger value into a subnode and returns the subnode's id in place of a heap
    // id.
    EXPECT_NO_THROW(heap.Neu(std::vector<std::uint8_t>(3580)));
    EXPECT_THROW(heap.Neu(std::vector<std::uint8_t>(3581)), ArgumentException);
    // 0x801F is a nid: the low five bits are the type 0x1F, and 0x801F >> 5 = 1024 is the first
    // index handed out for such values.
    EXPECT_EQ(heap.Wert(std::vector<std::uint8_t>(3581), bau), 0x801Fu);
    // The argument is the number of free bytes in a page, and the result is the four-bit code of
    // the fill map: 0 for a page with plenty of room, 15 for one with fewer than eight bytes left.
    EXPECT_EQ(PstHeapBau::Fuellstand(8176), 0);
    EXPECT_EQ(PstHeapBau::Fuellstand(7), 15);
}

TEST(PstSchreiberTeile, empty_file_has_the_fixed_folders_and_counters)
{
    auto strom = std::make_shared<PstSpeicherStrom>();
    {
        // The writer lives in a scope of its own and only borrows the stream, so the bytes can
        // still be examined after it is gone.
        PstSchreiber schreiber(strom, PstStromBesitz::Geliehen, "Leer");
        schreiber.Abschliessen();
        // Closing is final. A folder added afterwards could no longer reach the trees already
        // written, so the call throws instead of being lost.
        EXPECT_THROW(schreiber.Ordner(&schreiber.Postfach(), "x", ""), ObjectDisposedException);
    }
    const auto& bytes = strom->Bytes();
    // The header area takes 0x4400 bytes and one allocation region 0x3E000, together 0x42400: an
    // empty file needs a single region.
    EXPECT_EQ(bytes.size(), 0x42400u);
    // The header keeps one 32-bit counter for each nid type from offset 44 on, so type 2 (folders)
    // is at 52 and type 4 (messages) at 60. New nids are numbered from these, and a wrong start
    // could collide with existing nodes.
    EXPECT_EQ(Lies<std::uint32_t>(bytes, 44 + 4 * 2), 0x404u);
    EXPECT_EQ(Lies<std::uint32_t>(bytes, 44 + 4 * 4), 0x10000u);
    EXPECT_EQ(Lies<std::uint32_t>(bytes, 40), 0x404u);
    // Offset 192 names the last allocation map. With one region that is also the first one, at
    // 0x4400.
    EXPECT_EQ(Lies<std::uint64_t>(bytes, 192), 0x4400u);

    const auto datei = PstDatei::Oeffne(std::shared_ptr<PstNdb>(PstNdb::Oeffne(strom, PstStromBesitz::Geliehen)));
    EXPECT_EQ(datei->Name(), "Leer");
    EXPECT_EQ(datei->Postfach().Name(), "Oberste Ebene der PST-Datendatei");
    ASSERT_TRUE(datei->GeloeschteElemente());
    EXPECT_EQ(datei->GeloeschteElemente()->Klasse(), "IPF.Note");
}

TEST(PstSchreiberTeile, subjects_keep_their_first_characters)
{
    // Stored behind the marker U+0001 U+0001, a subject that itself begins
    // with U+0001 keeps it, and the contents table's cell says the same.
    auto strom = std::make_shared<PstSpeicherStrom>();
    std::vector<std::uint32_t> nids;
    // The first literal is split in two because a hex escape takes every hex digit that follows:
    // written in one piece, "ab" would become part of the escape.
    const std::vector<std::string> betreffe { "\x01" "ab", "Über", "", "x" };
    {
        PstSchreiber schreiber(strom, PstStromBesitz::Geliehen, "T");
        for (const auto& b : betreffe) {
            MapiMessage mail(MapiPropertyListe { Prop(0x0037, 0x001F, b) }, {}, {});
            nids.push_back(schreiber.Nachricht(&schreiber.Postfach(), &mail));
        }
        schreiber.Abschliessen();
    }
    const auto datei = PstDatei::Oeffne(std::shared_ptr<PstNdb>(PstNdb::Oeffne(strom, PstStromBesitz::Geliehen)));
    // A folder's contents table has the folder's index with the type bits exchanged: 0x8022
    // without its low five bits is 0x8020, and with type 0x0E it is 0x802E.
    const auto zeilen = PstLtp::Tabelle(*datei->KnotenOderNull((0x8022 & ~0x1Fu) | 0x0E));
    ASSERT_EQ(zeilen.size(), betreffe.size());
    for (std::size_t i = 0; i < betreffe.size(); ++i) {
        // An empty subject may come back as a missing property, so both cases count as "". The
        // rows are expected in the order in which the messages were added, which lets one index
        // serve subject, nid and row.
        EXPECT_EQ(PstWert::Text(datei->Nachricht(nids[i])->Properties(), 0x0037).value_or(""), betreffe[i]);
        EXPECT_EQ(PstWert::Text(zeilen[i].Zellen, 0x0037).value_or(""), betreffe[i]);
    }
}

TEST(PstSchreiberTeile, size_patch_and_8bit_strings)
{
    // A binary value holding the bytes of the size placeholder's record lies
    // in the heap before that record; it must come back unchanged.
    const std::vector<std::uint8_t> falle { 0x08, 0x0E, 0x03, 0x00, 0xA5, 0x08, 0x0E, 0x7E };
    auto mehr = std::make_shared<std::vector<MapiBytes>>();
    mehr->push_back(AlsBytes({ 0xC0, 0xE1 })); // "Аб" in code page 1251
    MapiMessage mail(
        MapiPropertyListe { Prop(0x0037, 0x001E, AlsBytes({ 0xC0, 0xE1 })), Prop(0x0E01, 0x0102, AlsBytes(falle)),
            Prop(0x3FFD, 0x0003, std::int32_t { 1251 }), Prop(0x8001, 0x101E, MapiFeld<MapiBytes>(mehr)) },
        MapiEmpfaengerListe { MapiPropertyListe { Prop(0x3001, 0x001F, std::string("Anna")) } }, MapiAnlagenListe {});
    auto benannt = mail.Properties();
    // Prop leaves the name empty, so it is set on a copy of the list. Index 3 is the property
    // 0x8001, which means the order of the list above matters here.
    benannt[3].Name = NamedPropertyName { NamedPropertyName::PsPublicStrings, std::nullopt, std::string("Liste") };
    MapiMessage mitName(benannt, mail.Recipients(), mail.Attachments());

    auto strom = std::make_shared<PstSpeicherStrom>();
    std::uint32_t nid = 0;
    {
        PstSchreiber schreiber(strom, PstStromBesitz::Geliehen, "T");
        nid = schreiber.Nachricht(&schreiber.Postfach(), &mitName);
        schreiber.Abschliessen();
    }
    const auto datei = PstDatei::Oeffne(std::shared_ptr<PstNdb>(PstNdb::Oeffne(strom, PstStromBesitz::Geliehen)));
    const auto kopie = datei->Nachricht(nid);
    const auto& p = kopie->Properties();
    EXPECT_EQ(*std::get<MapiBytes>(PstWert::Finde(p, 0x0E01)->Value), falle);
    EXPECT_EQ(PstWert::Text(p, 0x0037), "Аб");
    // 8-bit strings are stored as Unicode: the type changes from 0x001E to 0x001F, and for the
    // multi-valued one from 0x101E to 0x101F, decoded with the code page in 0x3FFD.
    EXPECT_EQ(PstWert::Finde(p, 0x0037)->PropertyType, 0x001F);
    const MapiProperty* liste = nullptr;
    // The property is searched by name, since the writer hands out its own ids for named
    // properties and 0x8001 need not survive.
    for (const auto& x : p)
        if (x.Name && x.Name->Name == std::optional<std::string>("Liste"))
            liste = &x;
    ASSERT_NE(liste, nullptr);
    EXPECT_EQ(liste->PropertyType, 0x101F);
    EXPECT_EQ(std::get<MapiFeld<std::string>>(liste->Value)->at(0), "Аб");
    const std::int32_t groesse = PstWert::Zahl(p, 0x0E08);
    EXPECT_GT(groesse, 0);
    // The placeholder itself must not remain: a positive size alone would not prove the patch,
    // because 0x7E0E08A5 is positive too.
    EXPECT_NE(static_cast<std::uint32_t>(groesse), 0x7E0E08A5u);
    EXPECT_EQ(kopie->Recipients().size(), 1u);
}

TEST(PstSchreiberTeile, block_crc_matches_the_bytewise_definition)
{
    // Every length around the eight-byte steps, and a whole block's payload.
    std::vector<std::uint8_t> bytes(8176);
    // The product alone would repeat every 256 bytes, and swapped steps of that size could go
    // unnoticed. The shifted term breaks this: i = 0 gives 0, i = 256 gives 2.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 131 + (i >> 7));
    // The reference is the reflected CRC-32 with polynomial 0xEDB88320, but it starts at 0 and
    // does not invert the result, unlike the common zlib form. An empty input therefore yields 0.
    auto bitweise = [](std::span<const std::uint8_t> b) {
        std::uint32_t crc = 0;
        for (std::uint8_t x : b) {
            crc ^= x;
            for (int k = 0; k < 8; ++k)
                crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        }
        return crc;
    };
    // Lengths around the table loop's eight-byte steps and the folding's
    // 16-, 64- and 256-byte steps, at an odd offset and at the start.
    const std::span<const std::uint8_t> alle(bytes);
    for (std::size_t anfang : { 0, 3 })
        for (std::size_t n : { 0, 1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 79, 80, 127, 128, 129, 200, 255, 256, 320, 511, 4099, 8173 }) {
            const auto teil = alle.subspan(anfang, n);
            EXPECT_EQ(MsgNamen::Crc(teil), bitweise(teil)) << anfang << "+" << n;
            EXPECT_EQ(MsgNamen::CrcEinfach(teil), bitweise(teil)) << anfang << "+" << n;
        }
}

TEST(PstSchreiberTeile, permutation_matches_the_table_lookup_at_every_length)
{
    std::vector<std::uint8_t> bytes(8176 + 3);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 131 + (i >> 7));
    for (std::size_t anfang : { 0, 3 })
        for (std::size_t n : { 0, 1, 63, 64, 65, 127, 128, 200, 8176 }) {
            SCOPED_TRACE(fmt::format("{}+{}", anfang, n));
            std::vector<std::uint8_t> schnell(bytes.begin() + static_cast<std::ptrdiff_t>(anfang),
                bytes.begin() + static_cast<std::ptrdiff_t>(anfang + n));
            std::vector<std::uint8_t> einfach = schnell;
            const std::vector<std::uint8_t> vorher = schnell;
            // Method 1 is the permutation; it must agree with the simple lookup in both
            // directions. Both copies are encoded and decoded in place, so vorher keeps the
            // original for the comparison.
            PstKodierung::Verschluessle(schnell, 1, 0);
            PstKodierung::PermutiereEinfach(einfach, PstKodierung::Richtung::Verschluesseln);
            EXPECT_EQ(schnell, einfach);
            // Without this check a pair of functions that do nothing would pass. Empty input is
            // left out, as it cannot change.
            if (n > 0) {
                EXPECT_NE(schnell, vorher);
            }
            PstKodierung::Entschluessle(schnell, 1, 0);
            PstKodierung::PermutiereEinfach(einfach, PstKodierung::Richtung::Entschluesseln);
            EXPECT_EQ(schnell, vorher);
            EXPECT_EQ(einfach, vorher);
        }
}

TEST(PstSchreiberTeile, utf16_of_ascii_and_of_text_with_a_non_ascii_character_anywhere)
{
    auto erwartet = [](const std::string& text) {
        std::vector<std::uint8_t> out;
        for (char16_t u : Utf8ZuUtf16(text)) {
            out.push_back(static_cast<std::uint8_t>(u & 0xFF));
            out.push_back(static_cast<std::uint8_t>(u >> 8));
        }
        return out;
    };
    for (std::size_t n : { 0, 1, 15, 16, 17, 31, 32, 33, 100 }) {
        std::string ascii;
        // The characters run through 0x20 to 0x7E, so the string is printable ASCII of exactly n
        // bytes.
        for (std::size_t i = 0; i < n; ++i)
            ascii += static_cast<char>(0x20 + (i * 7) % 0x5F);
        EXPECT_EQ(Utf8ZuUtf16Le(ascii), erwartet(ascii)) << n;
        // The first entry is spelled as size_t because a braced list in a range loop needs a
        // single type. Inserting into pure ASCII cannot cut a character in half, and "ä€" adds two
        // units from two and three UTF-8 bytes.
        for (std::size_t at : { std::size_t { 0 }, n / 2, n }) {
            std::string gemischt = ascii;
            gemischt.insert(at, "ä€");
            EXPECT_EQ(Utf8ZuUtf16Le(gemischt), erwartet(gemischt)) << n << " " << at;
        }
    }
}

TEST(PstSchreiberTeile, utf16le_to_utf8_matches_the_general_conversion_wherever_ascii_ends)
{
    // The ASCII run is taken sixteen or eight units at a time; whatever follows it
    // (non-ASCII, a pair, a lone surrogate, a unit with a high byte only,
    // an odd last byte) must come out as the general conversion makes it.
    const std::vector<std::vector<std::uint8_t>> schwanz { { 0xE4, 0x00 }, { 0x3D, 0xD8, 0x00, 0xDE },
        { 0x00, 0xD8 }, { 0x00, 0xDC, 0x41, 0x00 }, { 0x41, 0x01 }, { 0x80, 0x00 }, { 0x41 }, {} };
    for (std::size_t n : { 0, 1, 7, 8, 9, 15, 16, 17, 23, 24, 31, 32, 33, 40 })
        for (const auto& s : schwanz) {
            std::vector<std::uint8_t> bytes;
            for (std::size_t i = 0; i < n; ++i) {
                bytes.push_back(static_cast<std::uint8_t>(0x20 + (i * 7) % 0x5F));
                bytes.push_back(0);
            }
            bytes.insert(bytes.end(), s.begin(), s.end());
            // Nine more units give the fast loop a full step of eight after the tail. Behind the
            // single byte 0x41 they are all read shifted by one byte, and the last byte is left
            // over.
            for (std::size_t i = 0; i < 9; ++i)
                bytes.insert(bytes.end(), { 0x61, 0x00 });
            EXPECT_EQ(Utf16LeZuUtf8(bytes), Utf16ZuUtf8(Utf16LeEinheiten(bytes))) << n << " " << s.size();
        }
}

TEST(PstSchreiberTeile, node_tree_with_nodes_among_the_messages)
{
    // Messages' leaves are written as they arrive; nodes that arrive later
    // and fall below, among or above them still end up in one sorted tree.
    for (const std::uint32_t zwischen : { 0x100u, 0x200004u + 32 * 20 + 2, 0x900002u }) {
        SCOPED_TRACE(zwischen);
        auto strom = std::make_shared<PstSpeicherStrom>();
        PstNdbSchreiber ndb(strom);
        std::vector<std::uint32_t> nids;
        // A leaf page has room for 15 node entries, so 40 messages fill more than one leaf before
        // the other nodes arrive.
        for (std::uint32_t i = 0; i < 40; ++i)
            nids.push_back(0x200004 + 32 * i);
        for (std::uint32_t nid : nids)
            ndb.Knoten(NbtEintrag { nid, 4, 0, 0x8022 });
        for (std::uint32_t nid : { 0x21u, zwischen, 0x8022u }) {
            ndb.Knoten(NbtEintrag { nid, 4, 0, 0 });
            nids.push_back(nid);
        }
        ndb.Gebaut(12, 0x4800, 4);
        // A call with 8 after one with 12 is refused, although the offset 0x4880 lies behind
        // 0x4800.
        EXPECT_THROW(ndb.Gebaut(8, 0x4880, 4), InvalidOperationException);
        ndb.Abschliessen({}, 0);
        auto lesen = PstNdb::Oeffne(strom, PstStromBesitz::Geliehen);
        for (std::uint32_t nid : nids)
            EXPECT_TRUE(lesen->Knoten(nid).has_value()) << std::hex << nid;
        // A nid beyond the last message must give nothing rather than its nearest neighbour.
        EXPECT_FALSE(lesen->Knoten(0x200024 + 32 * 40).has_value());
    }
}

TEST(PstSchreiberTeile, streamed_table_heap_has_the_same_pages)
{
    // Over 136 heap pages, so two pages carry fill maps: written while the
    // rows arrive, the pages equal those built all at once.
    std::vector<PstZielZeile> zeilen(3000);
    for (std::size_t r = 0; r < zeilen.size(); ++r) {
        zeilen[r].Kennung = static_cast<std::uint32_t>(0x200004 + 32 * r);
        // The key is the property id in the upper half and the type in the lower one. The texts
        // have 150 to 349 characters, about 499 bytes each in UTF-16, so 3000 rows make some 183
        // pages.
        zeilen[r].Zellen[0x0037001F] = std::string(150 + r % 200, static_cast<char>('a' + r % 26));
        zeilen[r].Zellen[0x0E070003] = static_cast<std::int32_t>(r);
    }
    const std::vector<std::uint32_t> spalten { 0x0037001F, 0x0E070003 };
    auto strom = std::make_shared<PstSpeicherStrom>();
    PstNdbSchreiber ndb(strom);
    PstKnotenBau einmal(ndb);
    const PstSeiten seiten = PstLtpSchreiber::Tabelle(spalten, zeilen, einmal);
    // Makes sure the input is large enough to reach the second fill map at page 136; with fewer
    // rows the comparison below would pass without testing it.
    ASSERT_GT(seiten.size(), 137u);
    PstKnotenBau laufend(ndb);
    // The rows are fetched by index through the callback. The stated return type keeps it a
    // reference; without it the lambda would copy every row.
    const std::uint64_t bid = PstLtpSchreiber::TabelleGeschrieben(
        spalten, zeilen.size(), [&](std::size_t r) -> const PstZielZeile& { return zeilen[r]; }, laufend);
    ndb.Abschliessen({}, 0);
    auto lesen = PstNdb::Oeffne(strom, PstStromBesitz::Geliehen);
    EXPECT_EQ(lesen->Daten(bid), seiten);
}
