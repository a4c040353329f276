// Header, B-trees, blocks, data and subnode trees, and the limits on hostile files.

#include "PstTestDatei.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "pst/PstKnoten.h"
#include "pst/PstKodierung.h"
#include "pst/PstNdb.h"
#include "pst/PstStrom.h"

#include <algorithm>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace Zerant;
using namespace Zerant::Global::Office;
using namespace Zerant::Global::Office::PstTest;

namespace {

// Wraps the bytes in a memory stream and hands that to the reader, so a test needs no file on
// disk. This overload finds both tree roots through the header; tests that build their own pages
// pass the roots explicitly instead.
std::unique_ptr<PstNdb> Oeffne(Bytes bytes)
{
    return PstNdb::Oeffne(std::make_shared<PstSpeicherStrom>(std::move(bytes)), PstStromBesitz::Uebernommen);
}

// Turns a refusal into its text, so one comparison checks both that the call threw and why. If
// nothing is thrown, the marker text fails the comparison. Exceptions of other types pass through
// and end the test.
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

// Builds a header that is zero except for magic, version and encoding, so a test sees only what it
// set. The length must be above 513, because the last write is unchecked.
Bytes Kopf(std::size_t laenge, std::uint16_t wVer, std::uint8_t crypt, const char* magic = "!BDN")
{
    Bytes b(laenge, 0);
    std::copy(magic, magic + 4, b.begin());
    Schreibe<std::uint16_t>(b, 10, wVer);
    // The encoding byte moves with the layout: versions 14 and 15 keep it at 461, other versions
    // at 513.
    b[wVer == 14 || wVer == 15 ? 461 : 513] = crypt;
    return b;
}

// A small file with a two-level node B-tree.
Bytes KleineDatei(PstTestDatei& f)
{
    // The NIDs run from 0x404 to 0x8E4 in steps of 0x20. A normal leaf page takes 15 entries, so
    // 40 nodes need several leaves and an index page above them. Nodes the caller added to f
    // beforehand end up in the same tree.
    for (std::uint32_t i = 0; i < 40; ++i)
        f.Knoten(0x400 + i * 0x20 + 0x04, 0);
    return f.Fertig();
}

}

TEST(PstNdb, header_checks)
{
    struct Fall {
        Bytes datei;
        std::string meldung;
    };
    // Each header is wrong in one respect only, so the message shows which check refused it. The
    // first is one byte short of the 564 that the later cases are accepted with.
    const Fall faelle[] = {
        { Kopf(563, 23, 0), "Keine PST- oder OST-Datei (zu kurz)." },
        { Kopf(564, 23, 0, "!BDX"), "Keine PST- oder OST-Datei (Kennung !BDN fehlt)." },
        { Kopf(564, 16, 0), "Unbekannte PST-Fassung 16." },
        { Kopf(564, 23, 3), "Die Verschlüsselung 3 wird nicht unterstützt." },
    };
    for (const auto& fall : faelle)
        EXPECT_EQ(Meldung([&] { Oeffne(fall.datei); }), fall.meldung);

    for (std::uint16_t ansi : { 14, 15 }) {
        // Encoding 1 sits at 461 here and byte 513 stays zero, so a reader using the wrong
        // position would report 0.
        auto ndb = Oeffne(Kopf(564, ansi, 1));
        EXPECT_EQ(ndb->Variante(), 0);
        EXPECT_EQ(ndb->Verschluesselung(), 1);
        EXPECT_EQ(ndb->Seite(), 512u);
    }
    auto gross = Oeffne(Kopf(564, 36, 2));
    EXPECT_EQ(gross->Variante(), 2);
    EXPECT_EQ(gross->Seite(), 4096u);
}

TEST(PstNdb, finds_nodes_and_blocks_through_two_levels)
{
    PstTestDatei f(PstGeometrie::Normal, 1);
    const std::uint64_t bid = f.Block(Bytes { 1, 2, 3 });
    f.Knoten(0x21, bid);
    auto ndb = Oeffne(KleineDatei(f));
    ASSERT_TRUE(ndb->Knoten(0x21).has_value());
    EXPECT_EQ(ndb->Knoten(0x21)->BidDaten, bid);
    // The last of the 40 nodes, 0x8E4, lies in another leaf than 0x21, so this lookup needs a
    // different way through the index page.
    EXPECT_EQ(ndb->Knoten(0x404 + 39 * 0x20)->Nid, 0x404u + 39 * 0x20);
    EXPECT_FALSE(ndb->Knoten(0x01).has_value()); // below the first key
    // Above the stored key 0x21 but not in the tree: the descent reaches a leaf and must not
    // settle for the nearest smaller key.
    EXPECT_FALSE(ndb->Knoten(0x31).has_value());
    // Bit 0 of a BID is ignored by the lookup.
    EXPECT_EQ(ndb->Block(bid | 1), (Bytes { 1, 2, 3 }));
    EXPECT_EQ(Meldung([&] { ndb->Block(0x7FFC); }), "Block 7FFC fehlt im Blockbaum.");
    // Starts a block lookup at the root of the node tree. The page itself is intact, so only the
    // check of its kind can refuse it.
    EXPECT_EQ(Meldung([&] { ndb->Suche(ndb->NbtWurzel(), bid, PstBaumArt::Block); }),
        "An Stelle " + std::to_string(ndb->NbtWurzel()) + " steht keine Blockbaum-Seite.");
    EXPECT_EQ(Meldung([&] { ndb->Lies(0, 1'048'577); }), "Verweis ausserhalb der Datei (Stelle 0, 1048577 Bytes).");
    EXPECT_EQ(Meldung([&] { ndb->Lies(10, 1 << 30); }), "Verweis ausserhalb der Datei (Stelle 10, 1073741824 Bytes).");
}

TEST(PstNdb, node_key_uses_the_low_32_bits_only)
{
    PstTestDatei f(PstGeometrie::Normal, 0);
    Bytes datei = f.Fertig();
    // Offset 240 of the header holds the position of the block tree's root. Reusing it lets the
    // test swap the node tree alone.
    const auto bbt = Lies<std::uint64_t>(datei, 240);
    LeWriter e;
    // The key field is 64 bits wide: 0x21 in the low half, junk in the high half. A reader
    // comparing all 64 bits would miss the node. The fields add up to the 32 bytes passed as entry
    // size below.
    e.U32(0x21).U32(0xDEADBEEF).U64(0x44).U64(0).U32(0x122).U32(0);
    // Taken before the page is appended, since the page is built for the position at which it will
    // lie.
    const std::uint64_t ib = datei.size();
    const Bytes seite = PstGeometrie::Normal.BaueSeite(0x81, 0, 32, 15, std::vector<Bytes> { e.Take() }, ib, 0x9000);
    datei.insert(datei.end(), seite.begin(), seite.end());
    auto ndb = PstNdb::Oeffne(std::make_shared<PstSpeicherStrom>(datei), ib, bbt);
    ASSERT_TRUE(ndb->Knoten(0x21).has_value());
    EXPECT_EQ(ndb->Knoten(0x21)->NidEltern, 0x122u);
}

// One reader answers the whole sequence while a fresh one is opened for each key. A reader that
// reused the page of its previous lookup without regard to the key's proper way would give
// different answers.
TEST(PstNdb, lookups_in_any_order_find_what_a_fresh_descent_finds)
{
    // An index page with keys out of order, as in a damaged file, over
    // leaves that also hold keys no descent leads to them for.
    PstTestDatei f(PstGeometrie::Normal, 0);
    Bytes datei = f.Fertig();
    const auto bbt = Lies<std::uint64_t>(datei, 240);
    // Appends a page at the current end and returns its position. Parents store the positions of
    // their children, so pages must be added from the leaves upwards.
    const auto haenge = [&](std::uint8_t ebene, std::uint8_t groesse, std::uint8_t hoechstens, std::vector<Bytes> eintraege) {
        const std::uint64_t ib = datei.size();
        const Bytes seite = PstGeometrie::Normal.BaueSeite(0x81, ebene, groesse, hoechstens, eintraege, ib, 0x9000);
        datei.insert(datei.end(), seite.begin(), seite.end());
        return ib;
    };
    const auto blatt = [&](std::vector<std::uint32_t> nids) {
        std::vector<Bytes> eintraege;
        for (const std::uint32_t nid : nids) {
            LeWriter e;
            e.U32(nid).U32(0).U64(0x44).U64(0).U32(0x122).U32(0);
            eintraege.push_back(e.Take());
        }
        return haenge(0, 32, 15, std::move(eintraege));
    };
    // No descent ends in this leaf. Its keys are bait: 0x140 and 0x400 exist in the file, yet a
    // lookup must not find them.
    const std::uint64_t a = blatt({ 0x100, 0x140, 0x400 });
    const std::uint64_t b = blatt({ 0x50, 0x120, 0x200, 0x2FF, 0x300 });
    const std::uint64_t c = blatt({ 0x300, 0x360 });
    const auto verweis = [](std::uint64_t schluessel, std::uint64_t kind) {
        LeWriter e;
        e.U64(schluessel).U64(0x9000).U64(kind);
        return e.Take();
    };
    // For 0x140 the way passes 0x100 and 0x50 and stops before 0x300, so it leads to b, which
    // lacks the key. For 0x60 the very first entry is already larger, so there is no way down,
    // although 0x50 would fit.
    const std::uint64_t index = haenge(1, 24, 20, { verweis(0x100, a), verweis(0x50, b), verweis(0x300, c) });
    // The same leaves once more under a root that sends 0x300 and above to
    // an index page of their own, so a descent may also start below the root.
    const std::uint64_t hinten = haenge(1, 24, 20, std::vector<Bytes> { verweis(0x300, c) });
    const std::uint64_t wurzel = haenge(2, 24, 20, std::vector<Bytes> { verweis(0, index), verweis(0x300, hinten) });
    auto strom = std::make_shared<PstSpeicherStrom>(datei);

    // The first entry with a larger key ends the way: 0x120 to 0x2FF lead to
    // the second leaf, keys below 0x100 nowhere, 0x300 and above to the last.
    const std::vector<std::uint32_t> gefunden { 0x120, 0x200, 0x2FF, 0x300, 0x360 };
    // The order alternates hits, misses and changes of leaf: 0x140 follows a hit in b but is held
    // only by a, 0x2FF and 0x300 lie on either side of a boundary, and 0x1000 and 0x40 lie outside
    // the stored keys.
    const std::vector<std::uint32_t> folge { 0x120, 0x140, 0x60, 0x50, 0x100, 0x200, 0x2FF, 0x300, 0x360, 0x400,
        0x120, 0x360, 0x140, 0x400, 0x2FF, 0x60, 0x1000, 0x40, 0x200 };
    for (const std::uint64_t w : { index, wurzel }) {
        auto ndb = PstNdb::Oeffne(strom, w, bbt);
        for (const std::uint32_t nid : folge) {
            const bool erwartet = std::ranges::find(gefunden, nid) != gefunden.end();
            EXPECT_EQ(ndb->Knoten(nid).has_value(), erwartet) << std::hex << nid;
            EXPECT_EQ(PstNdb::Oeffne(strom, w, bbt)->Knoten(nid).has_value(), erwartet) << std::hex << nid;
        }
    }
}

TEST(PstNdb, rejects_cycles_and_trees_deeper_than_16_pages)
{
    PstTestDatei f(PstGeometrie::Normal, 0);
    Bytes datei = f.Fertig();
    // An index page with the single key 0 sends every NID on to its one child, so the lookup
    // follows the chain whatever it asks for.
    const auto seite = [&](std::uint64_t ib, std::uint64_t kind) {
        LeWriter e;
        e.U64(0).U64(0x9000).U64(kind);
        return PstGeometrie::Normal.BaueSeite(0x81, 1, 24, 20, std::vector<Bytes> { e.Take() }, ib, 0x9000);
    };
    const std::uint64_t selbst = datei.size();
    const Bytes kreis = seite(selbst, selbst);
    datei.insert(datei.end(), kreis.begin(), kreis.end());
    const std::uint64_t kette = datei.size();
    // Each of the 17 pages points to the next, and the last points to the end of the file. A
    // reader without the depth limit would run past the data and report another error.
    for (std::uint64_t i = 0; i < 17; ++i) {
        const Bytes s = seite(kette + i * 512, kette + (i + 1) * 512);
        datei.insert(datei.end(), s.begin(), s.end());
    }
    auto strom = std::make_shared<PstSpeicherStrom>(datei);
    EXPECT_EQ(Meldung([&] { PstNdb::Oeffne(strom, selbst, 0)->Knoten(0x21); }),
        "Der B-Baum enthält einen Kreis (Stelle " + std::to_string(selbst) + ").");
    EXPECT_EQ(Meldung([&] { PstNdb::Oeffne(strom, kette, 0)->Knoten(0x21); }), "Der B-Baum ist zu tief.");
}

TEST(PstNdb, data_trees_accept_internal_blocks_to_depth_two)
{
    PstTestDatei f(PstGeometrie::Normal, 2);
    const std::uint64_t d = f.Block(Bytes(100, 7));
    const std::uint64_t x = f.XBlock({ d }, 1, 100);
    const std::uint64_t xx1 = f.XBlock({ x }, 2, 100);
    const std::uint64_t xx2 = f.XBlock({ xx1 }, 2, 100);
    const std::uint64_t zuTief = f.XBlock({ xx2 }, 2, 100);
    // An XBLOCK that claims five entries but holds two.
    LeWriter kurz;
    // The eight header bytes are followed by 16 bytes of BIDs, so two entries fit whatever the
    // count of 5 says. The reader must go by the bytes present, not by the count.
    kurz.U8(1).U8(1).U16(5).U32(200).U64(d).U64(d);
    const std::uint64_t gekuerzt = f.Block(kurz.Take(), true);
    auto ndb = Oeffne(f.Fertig());

    // BID 0 stands for a node without data and gives an empty list, not a missing-block error.
    EXPECT_TRUE(ndb->Daten(0).empty());
    EXPECT_EQ(ndb->Daten(xx2).size(), 1u);
    EXPECT_EQ(ndb->Daten(xx2)[0], Bytes(100, 7));
    // From xx2, the blocks xx2, xx1 and x lie at depths 0, 1 and 2. From zuTief, x comes to lie at
    // depth 3, which is why the message names x and not the block asked for.
    EXPECT_EQ(Meldung([&] { ndb->Daten(zuTief); }), fmt::format("Block {:X} ist kein gültiger XBLOCK.", x));
    EXPECT_EQ(ndb->Daten(gekuerzt).size(), 2u);

    const auto kette = ndb->Kette(gekuerzt);
    ASSERT_EQ(kette->Count(), 2u);
    EXPECT_EQ((*kette)[1], Bytes(100, 7));
    EXPECT_EQ(ndb->Kette(xx2)->Count(), 1u);
    EXPECT_EQ(ndb->Kette(d)->Count(), 1u);
    EXPECT_THROW((*kette)[2], ArgumentOutOfRangeException);
}

TEST(PstNdb, subnode_trees_accept_two_levels_of_siblocks)
{
    PstTestDatei f(PstGeometrie::Normal, 0);
    // NID 0x41 occurs twice, with data BIDs 0x10 and 0x18, so three entries give two subnodes.
    const std::uint64_t sl = f.SlBlock({ { 0x41, 0x10, 0, 0 }, { 0x61, 0x14, 0, 0 }, { 0x41, 0x18, 0, 0 } });
    const std::uint64_t si1 = f.SiBlock({ { 0x41, sl } });
    const std::uint64_t si2 = f.SiBlock({ { 0x41, si1 } });
    const std::uint64_t si3 = f.SiBlock({ { 0x41, si2 } });
    auto ndb = Oeffne(f.Fertig());
    const auto unter = ndb->Unterknoten(si2);
    ASSERT_EQ(unter.size(), 2u);
    EXPECT_EQ(unter.at(0x41).BidDaten, 0x18u); // the later entry wins
    // Two SIBLOCKs above the SLBLOCK are the limit. Starting from si3 there are three, and the
    // refusal falls on sl, the first block beyond the permitted depth.
    EXPECT_EQ(Meldung([&] { ndb->Unterknoten(si3); }), fmt::format("Block {:X} ist kein gültiger SLBLOCK/SIBLOCK.", sl));
}

TEST(PstNdb, a_tree_that_repeats_one_block_cannot_ask_for_more_than_the_file)
{
    PstTestDatei f(PstGeometrie::Normal, 0);
    const std::uint64_t d = f.Block(Bytes(8000, 1));
    // One stored block of 8000 bytes, named 1000 times, would unfold to 8,000,000 bytes. With xx
    // on top it would be 8,000,000,000.
    const std::uint64_t x = f.XBlock(std::vector<std::uint64_t>(1000, d), 1, 8'000'000);
    // This block states a total of 0, so its own size field gives no warning of what lies below.
    const std::uint64_t xx = f.XBlock(std::vector<std::uint64_t>(1000, x), 2, 0);
    const std::uint64_t sl = f.SlBlock({ { 0x41, d, 0, 0 } });
    // All entries carry the same NID, so the result would hold a single subnode however many
    // blocks are read. The limit therefore has to count the work: si2 alone would lead to 500 *
    // 500 = 250,000 visits to sl.
    const std::uint64_t si = f.SiBlock(std::vector<std::pair<std::uint32_t, std::uint64_t>>(500, { 0x41, sl }));
    const std::uint64_t si2 = f.SiBlock(std::vector<std::pair<std::uint32_t, std::uint64_t>>(500, { 0x41, si }));
    auto ndb = Oeffne(f.Fertig());
    EXPECT_EQ(Meldung([&] { ndb->Daten(x); }), fmt::format("Der Datenbaum von Block {:X} ist größer als die Datei.", x));
    EXPECT_EQ(Meldung([&] { ndb->Daten(xx); }), fmt::format("Der Datenbaum von Block {:X} ist größer als die Datei.", xx));
    EXPECT_EQ(Meldung([&] { ndb->Unterknoten(si2); }),
        fmt::format("Der Unterknotenbaum von Block {:X} ist größer als die Datei.", si2));
}

TEST(PstNdb, large_layout_inflates_exactly_the_stated_size)
{
    // The short repeating pattern packs well, so the stored size is clearly smaller than the
    // stated 8000.
    Bytes klar(8000);
    for (std::size_t i = 0; i < klar.size(); ++i)
        klar[i] = static_cast<std::uint8_t>(i % 7);
    const auto packe = [](const Bytes& b) {
        Bytes out(compressBound(b.size()));
        // n goes in as the room available and comes back as the packed length, to which the buffer
        // is then cut.
        uLongf n = out.size();
        compress2(out.data(), &n, b.data(), b.size(), 9);
        out.resize(n);
        return out;
    };
    PstTestDatei f(PstGeometrie::Gross4K, 1);
    const Bytes gepackt = packe(klar);
    const std::uint64_t genau = f.RohBlock(gepackt, 8000);
    // A valid stream, but it yields 7999 bytes where 8000 are stated. Too little data counts as
    // damage, while too much is cut off.
    const std::uint64_t zuKurz = f.RohBlock(packe(Bytes(klar.begin(), klar.end() - 1)), 8000);
    const std::uint64_t mehr = f.RohBlock(gepackt, 7000); // bytes beyond the stated size are ignored
    const std::uint64_t kaputt = f.RohBlock(Bytes(50, 0xAB), 8000);
    // Stored and stated size are equal here, which marks a block that is not packed and comes back
    // as it is.
    const std::uint64_t roh = f.RohBlock(Bytes(100, 3), 100);
    auto ndb = Oeffne(f.Fertig());
    EXPECT_EQ(ndb->Block(genau), klar);
    EXPECT_EQ(ndb->Block(mehr), Bytes(klar.begin(), klar.begin() + 7000));
    EXPECT_EQ(ndb->Block(roh), Bytes(100, 3));
    for (std::uint64_t bid : { zuKurz, kaputt }) {
        // Written out instead of using Meldung, because the inner exception must be checked as
        // well as the text.
        try {
            ndb->Block(bid);
            ADD_FAILURE() << "keine Ausnahme";
        } catch (const InvalidDataException& e) {
            EXPECT_EQ(std::string(e.what()), fmt::format("Block {:X} lässt sich nicht entpacken.", bid));
            EXPECT_TRUE(e.InnerException());
        }
    }
}

TEST(PstKodierung, encodings_round_trip_and_cyclic_key_folds_high_word)
{
    // Every byte value occurs once, so a single wrong entry in a substitution shows up.
    Bytes alle(256);
    for (int i = 0; i < 256; ++i)
        alle[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    for (std::uint8_t method : { 0, 1, 2 }) {
        Bytes b = alle;
        PstKodierung::Verschluessle(b, method, 0x12345678);
        // Without this check, two functions that do nothing would pass the round trip.
        if (method != 0) {
            EXPECT_NE(b, alle);
        }
        PstKodierung::Entschluessle(b, method, 0x12345678);
        EXPECT_EQ(b, alle) << int(method);
    }
    // BID 0x10004 gives w = 0x0004 ^ 0x0001 = 0x0005.
    Bytes a = alle;
    Bytes b = alle;
    // If the high word were dropped instead of folded in, the key would be 0x0004 and the two
    // results would differ.
    PstKodierung::Entschluessle(a, 2, 0x10004);
    PstKodierung::Entschluessle(b, 2, 0x0005);
    EXPECT_EQ(a, b);
    // The cyclic method is its own inverse.
    PstKodierung::Entschluessle(a, 2, 0x10004);
    EXPECT_EQ(a, alle);
    // The header check refuses encoding 3 with another text; this call reaches the decoder
    // directly, which must refuse it on its own.
    EXPECT_EQ(Meldung([&] { PstKodierung::Entschluessle(a, 3, 0); }), "Unbekannte Verschlüsselung 3 im PST-Kopf.");
}
