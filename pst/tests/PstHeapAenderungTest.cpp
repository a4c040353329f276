// Editing a node's heap in place: HIDs stay valid, only changed pages come
// back, and the pages read back through the reader as the edits say.

#include "PstPeerHilfen.h"
#include "PstTestDatei.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "pst/PstDatei.h"
#include "pst/PstHeap.h"
#include "pst/PstHeapAenderung.h"
#include "pst/PstHeapBau.h"
#include "pst/PstKnoten.h"
#include "pst/PstStrom.h"

#include <gtest/gtest.h>
#include <map>
#include <random>

using namespace Zerant;
using namespace Zerant::Global::Office;
using namespace Zerant::Global::Office::PstTest;

namespace {

using Bilder = std::vector<std::optional<std::vector<std::uint8_t>>>;

// The node's blocks after the editor's images replaced the changed ones.
std::vector<Bytes> Anwenden(std::vector<Bytes> alt, const Bilder& bilder)
{
    // There is one image per page of the edited heap, so pages added by the edits lengthen the
    // list. An added page starts as empty bytes here and gets its content from its image; an empty
    // optional keeps the old block.
    alt.resize(bilder.size());
    for (std::size_t i = 0; i < bilder.size(); ++i)
        if (bilder[i])
            alt[i] = *bilder[i];
    return alt;
}

// Reads the pages back with the reader: a file whose node 0x44 holds them.
struct Gelesen {
    // Declared before knoten, which is built on *ndb: members are destroyed in reverse order, so
    // the node goes first.
    std::unique_ptr<PstNdb> ndb;
    std::unique_ptr<PstKnoten> knoten;

    Gelesen(const PstGeometrie& g, const std::vector<Bytes>& seiten)
    {
        PstTestDatei f(g, 1);
        std::vector<std::uint64_t> bids;
        std::uint32_t total = 0;
        for (const Bytes& s : seiten) {
            bids.push_back(f.Block(s));
            total += static_cast<std::uint32_t>(s.size());
        }
        // A single page can be the node's data block itself. Several need an XBLOCK that lists
        // their ids in page order along with the sum of their sizes.
        f.Knoten(0x44, bids.size() == 1 ? bids[0] : f.XBlock(bids, 1, total));
        ndb = PstNdb::Oeffne(std::make_shared<PstSpeicherStrom>(f.Fertig()), PstStromBesitz::Uebernommen);
        knoten = std::make_unique<PstKnoten>(*ndb, *ndb->Knoten(0x44));
    }
};

// A byte pattern that tells values apart by length and seed, wrapping at 256: Wert(3, 250) is 250,
// 1, 8.
Bytes Wert(std::size_t n, std::uint8_t saat)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(saat + i * 7);
    return b;
}

// Slots in a HID count from 1, so entry k of a page's list becomes k + 1.
std::vector<std::uint32_t> AlleHids(PstHeapAenderung& heap)
{
    std::vector<std::uint32_t> hids;
    for (std::uint32_t s = 0; s < heap.Seitenzahl(); ++s)
        for (std::uint32_t k = 0; k < heap.S(s).Zuteilungen.size(); ++k)
            hids.push_back(heap.Geometrie().Hid(s, k + 1));
    return hids;
}

// Gives the message of the exception that f throws. If f throws none, the fallback text differs
// from every expected message, so the comparison fails instead of passing unnoticed.
template <typename F>
std::string Meldung(F f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.what();
    }
    return "(keine Ausnahme)";
}

// Heap nodes of a fixture: every folder's property context and tables, and
// the property contexts of the first messages.
std::vector<std::shared_ptr<PstKnoten>> HeapKnoten(const PstDatei& datei)
{
    std::vector<std::shared_ptr<PstKnoten>> out;
    // The first 64 folders are enough; the walk goes no further.
    std::size_t ordner = 0;
    JederOrdner(datei.Postfach(), {}, UnterPfad, [&](const PstOrdner& o, const std::string&) {
        if (ordner++ >= 64)
            return false;
        // The low five bits of a node id are its type, so swapping them leads from a folder to its
        // sibling nodes: 0x122 gives 0x122, 0x12D and 0x12E. A node whose data block id is 0 has
        // no heap to read and is left out.
        for (std::uint32_t typ : { 0x02u, 0x0Du, 0x0Eu })
            if (auto k = datei.KnotenOderNull((o.Nid() & ~0x1Fu) | typ); k && k->BidDaten() != 0)
                out.push_back(k);
        return true;
    });
    return out;
}

}

TEST(PstHeapAenderung, unchanged_heaps_of_fixtures_give_no_images_and_the_readers_values)
{
    for (const auto& pfad : FixturePfade()) {
        // The editor below is always given the Normal geometry, which does not fit files in the
        // ANSI layout.
        if (pfad.filename().string().find("ansi") != std::string::npos)
            continue;
        SCOPED_TRACE(pfad.filename().string());
        const auto datei = PstDatei::Oeffne(pfad);
        for (const auto& knoten : HeapKnoten(*datei)) {
            SCOPED_TRACE(fmt::format("Knoten {:X}", knoten->Nid()));
            const PstHeap leser(*knoten);
            PstHeapAenderung heap(knoten->Bloecke(), PstGeometrie::Normal);
            EXPECT_EQ(heap.Wurzel(), leser.Wurzel());
            for (const std::uint32_t hid : AlleHids(heap)) {
                const auto erwartet = leser.Hole(hid);
                EXPECT_EQ(heap.Hole(hid), Bytes(erwartet.begin(), erwartet.end()));
            }
            for (const auto& bild : heap.Bloecke())
                EXPECT_FALSE(bild.has_value());
        }
    }
}

// Random replacements, new values and frees on real heaps; the pages given
// back, put in place of the old ones, read back through the reader exactly
// as the edits say, and untouched pages give no image.
TEST(PstHeapAenderung, random_edits_on_fixture_heaps_read_back_through_the_reader)
{
    // The fixed seed makes each run draw the same edits, so a failure can be repeated.
    std::mt19937 zufall(7);
    std::size_t geprueft = 0;
    for (const char* name : { "ex-mailbox-unicode.pst", "jl-dist-list-unicode.pst", "ex-sample.ost" }) {
        SCOPED_TRACE(name);
        const auto datei = PstDatei::Oeffne(std::filesystem::path(ZERANT_FIXTURES_DIR) / "pst" / name);
        for (const auto& knoten : HeapKnoten(*datei)) {
            SCOPED_TRACE(fmt::format("Knoten {:X}", knoten->Nid()));
            PstHeapAenderung heap(knoten->Bloecke(), PstGeometrie::Normal);
            // The model the heap is checked against: the bytes expected under each HID. A freed
            // HID stays in it with an empty value, so the map never shrinks and later steps can
            // still pick it.
            std::map<std::uint32_t, Bytes> soll;
            for (const std::uint32_t hid : AlleHids(heap))
                soll[hid] = heap.Hole(hid);
            for (int schritt = 0; schritt < 40; ++schritt) {
                const int art = static_cast<int>(zufall() % 3);
                auto it = soll.begin();
                std::advance(it, static_cast<long>(zufall() % soll.size()));
                if (art == 0) {
                    // Sizes run from 1 to 600 bytes. Ersetze may refuse a value for lack of room,
                    // and the model follows only when it returns true.
                    const Bytes neu = Wert(1 + zufall() % 600, static_cast<std::uint8_t>(schritt));
                    if (heap.Ersetze(it->first, neu))
                        it->second = neu;
                } else if (art == 1) {
                    // Sizes run from 1 to 3580, the largest allocation a heap takes, so new values
                    // often need another page.
                    const Bytes neu = Wert(1 + zufall() % 3580, static_cast<std::uint8_t>(schritt));
                    const std::uint32_t hid = heap.Neu(neu);
                    // Neu may hand out an unseen HID or a freed one. A HID that still has a value
                    // in the model would mean that a live allocation was overwritten.
                    EXPECT_TRUE(!soll.contains(hid) || soll[hid].empty());
                    soll[hid] = neu;
                } else if (!it->second.empty() && it->first != heap.Wurzel()) {
                    // Only live slots are freed, and not the root, whose HID must go on naming a
                    // value for the reader.
                    heap.Gib(it->first);
                    it->second.clear();
                }
            }
            const Bilder bilder = heap.Bloecke();
            const Gelesen gelesen(PstGeometrie::Normal, Anwenden(knoten->Bloecke(), bilder));
            const PstHeap leser(*gelesen.knoten);
            EXPECT_EQ(leser.Wurzel(), heap.Wurzel());
            // Freed HIDs are looked up as well and must read back as empty, not as an error or as
            // old bytes.
            for (const auto& [hid, bytes] : soll) {
                const auto ist = leser.Hole(hid);
                ASSERT_EQ(Bytes(ist.begin(), ist.end()), bytes) << fmt::format("HID {:X}", hid);
            }
            // Every page's stored fill level matches its free space.
            PstHeapAenderung wieder(gelesen.knoten->Bloecke(), PstGeometrie::Normal);
            // The levels come from a fresh editor over the pages read back; the expected ones are
            // worked out from the block's payload less the used length.
            for (std::uint32_t s = 0; s < wieder.Seitenzahl(); ++s)
                EXPECT_EQ(wieder.Stufe(s), PstHeapBau::Fuellstand(PstGeometrie::Normal.BlockNutzlast - wieder.Laenge(s)));
            ++geprueft;
        }
    }
    // Guards against an empty run: with no heap nodes found, the loops above would check nothing
    // and still pass.
    EXPECT_GT(geprueft, 10u);
}

TEST(PstHeapAenderung, a_freed_slot_on_a_read_page_is_reused_with_its_hid)
{
    const PstGeometrie& g = PstGeometrie::Normal;
    PstHeapAenderung heap({ Heap(g, 0xBC, { Wert(8, 1), Wert(100, 2), Wert(30, 3) }) }, g);
    heap.Gib(Hid(g, 2));
    // Freeing the same HID twice counts once, so CFree stays at 1.
    heap.Gib(Hid(g, 2));
    EXPECT_EQ(heap.S(0).CFree, 1);
    EXPECT_EQ(heap.Neu(Wert(100, 9)), Hid(g, 2));
    EXPECT_EQ(heap.S(0).CFree, 0);
    // With the only free slot taken again, the next value is appended after the three existing
    // slots and gets number 4.
    EXPECT_EQ(heap.Neu(Wert(50, 9)), Hid(g, 4));
}

TEST(PstHeapAenderung, a_value_that_fits_nowhere_adds_a_page_and_the_former_last_page_becomes_full_size)
{
    const PstGeometrie& g = PstGeometrie::Normal;
    std::vector<Bytes> zuteilungen;
    for (int i = 0; i < 2; ++i)
        zuteilungen.push_back(Wert(3580, static_cast<std::uint8_t>(i)));
    // The two values take 7160 bytes, and what is left of the block is less than the 1200 bytes
    // asked for next, so a second page has to be opened.
    PstHeapAenderung heap({ Heap(g, 0xBC, zuteilungen) }, g);
    const std::uint32_t hid = heap.Neu(Wert(1200, 5));
    EXPECT_EQ(hid, g.Hid(1, 1));
    const Bilder bilder = heap.Bloecke();
    ASSERT_EQ(bilder.size(), 2u);
    ASSERT_TRUE(bilder[0] && bilder[1]);
    // Page 0 held no new value but still needs an image: in a data tree only the last block may be
    // shorter than the full payload.
    EXPECT_EQ(bilder[0]->size(), g.BlockNutzlast);
    // 2 bytes of page header, 1200 of value and 8 of page map (count, free count and two offsets)
    // make 1210. The map begins at 2 + 1200 = 1202, which is the offset stored in the first two
    // bytes.
    EXPECT_EQ(bilder[1]->size(), 2u + 1200 + 2 + 6);
    EXPECT_EQ(Lies<std::uint16_t>(*bilder[1], 0), 1202);
}

TEST(PstHeapAenderung, the_ninth_page_has_the_long_header_and_holds_the_fill_levels_from_page_eight_on)
{
    const PstGeometrie& g = PstGeometrie::Normal;
    const Bytes erste = Heap(g, 0xBC, { Wert(8, 1) });
    PstHeapAenderung heap({ erste }, g);
    // Two values of 3580 bytes fill a page.
    std::vector<std::uint32_t> hids;
    // The seed is the position in hids, so the check at the end can rebuild each value from its
    // index. Two values go on each of pages 0 to 8, and the 19th opens page 9 and ends the loop.
    while (heap.Seitenzahl() < 10)
        hids.push_back(heap.Neu(Wert(3580, static_cast<std::uint8_t>(hids.size()))));
    // The long header is the usual 2-byte map offset followed by 64 bytes of fill levels, two
    // pages to a byte.
    EXPECT_EQ(heap.S(8).Kopf.size(), 66u);
    EXPECT_EQ(heap.S(9).Kopf.size(), 2u);
    const std::vector<Bytes> seiten = Anwenden({ erste }, heap.Bloecke());
    ASSERT_EQ(seiten.size(), 10u);
    const auto stufe = [&](std::uint32_t i) { return PstHeapBau::Fuellstand(g.BlockNutzlast - heap.Laenge(i)); };
    // The even page sits in the low four bits, the odd one in the high four. Page 8's levels start
    // at its byte 2. Page 0 keeps those of pages 0 to 7 in bytes 8 to 11, so pages 6 and 7 share
    // byte 8 + 6 / 2 = 11.
    EXPECT_EQ(seiten[8][2], stufe(8) | stufe(9) << 4);
    EXPECT_EQ(seiten[0][11], stufe(6) | stufe(7) << 4);
    EXPECT_EQ(seiten[0][8], stufe(0) | stufe(1) << 4);
    const Gelesen gelesen(g, seiten);
    const PstHeap leser(*gelesen.knoten);
    for (std::size_t i = 0; i < hids.size(); ++i) {
        const auto ist = leser.Hole(hids[i]);
        EXPECT_EQ(Bytes(ist.begin(), ist.end()), Wert(3580, static_cast<std::uint8_t>(i)));
    }
}

TEST(PstHeapAenderung, replacing_with_a_value_that_no_longer_fits_changes_nothing)
{
    const PstGeometrie& g = PstGeometrie::Normal;
    PstHeapAenderung heap({ Heap(g, 0xBC, { Wert(3000, 1), Wert(3000, 2), Wert(100, 3) }) }, g);
    // Three values of 3000 bytes make 9000, more than a block holds, even with the old 100 bytes
    // given up.
    EXPECT_FALSE(heap.Ersetze(Hid(g, 3), Wert(3000, 4)));
    // One byte over the limit of 3580 is refused with false here, whereas Neu throws for the same
    // size.
    EXPECT_FALSE(heap.Ersetze(Hid(g, 3), Wert(3581, 4)));
    EXPECT_TRUE(heap.Ersetze(Hid(g, 3), Wert(100, 3)));
    EXPECT_EQ(heap.Hole(Hid(g, 3)), Wert(100, 3));
    heap.Bloecke();
    // A second heap on which only the refused call runs: the one above has also taken a successful
    // replacement, so its images could not show that a refusal leaves the page unmarked.
    PstHeapAenderung unberuehrt({ Heap(g, 0xBC, { Wert(3000, 1), Wert(3000, 2), Wert(100, 3) }) }, g);
    EXPECT_FALSE(unberuehrt.Ersetze(Hid(g, 3), Wert(3000, 4)));
    for (const auto& bild : unberuehrt.Bloecke())
        EXPECT_FALSE(bild.has_value());
}

TEST(PstHeapAenderung, pages_whose_fill_level_says_full_are_not_read)
{
    const PstGeometrie& g = PstGeometrie::Normal;
    // Each page gets 3580 + 3580 + 990 = 8150 bytes, which leaves so little room that its stored
    // level says full. The test depends on these sizes.
    PstHeapBau bau(g, 0xBC);
    for (int seite = 0; seite < 3; ++seite)
        for (const std::size_t n : { 3580, 3580, 990 })
            bau.Neu(Wert(n, static_cast<std::uint8_t>(seite)));
    const auto seiten = bau.Seiten(0x20);
    ASSERT_EQ(seiten.size(), 3u);
    // Page 1 is unreadable; its stored fill level says it is full, so a new
    // value must not need it.
    PstHeapAenderung heap({ seiten[0], Bytes(seiten[1].size(), 0xFF), seiten[2] }, g);
    // Parsing page 1 would meet a map offset of 0xFFFF, far outside the page. Pages 0 and 2 are
    // full as well, so the value must open page 3 and take its first slot.
    EXPECT_EQ(heap.Neu(Wert(200, 1)), g.Hid(3, 1));
}

TEST(PstHeapAenderung, failures_name_the_fault)
{
    const PstGeometrie& g = PstGeometrie::Normal;
    EXPECT_EQ(Meldung([&] { PstHeapAenderung(std::vector<Bytes> {}, g); }), "Kein Heap (bSig 0xEC fehlt).");
    // The first page's header is 12 bytes long, so 11 bytes are too few even though the signature
    // byte at offset 2 is right.
    EXPECT_EQ(Meldung([&] { PstHeapAenderung({ Bytes(11, 0xEC) }, g); }), "Kein Heap (bSig 0xEC fehlt).");
    Bytes falsch = Heap(g, 0xBC, { Wert(8, 1) });
    falsch[2] = 0xED;
    EXPECT_EQ(Meldung([&] { PstHeapAenderung({ falsch }, g); }), "Kein Heap (bSig 0xEC fehlt).");

    PstHeapAenderung heap({ Heap(g, 0xBC, { Wert(8, 1) }) }, g);
    // In turn: the zero HID, slot 2 of a page with one slot, a HID whose low five bits are not
    // zero, and slot 1 of page 1, which does not exist.
    for (const std::uint32_t hid : { 0x0u, 0x40u, 0x21u, 0x10020u })
        EXPECT_EQ(Meldung([&] { heap.Hole(hid); }), fmt::format("HID {:X} ist ungültig.", hid));
    // The two edges of the allowed range, 0 and 3581 bytes, are both rejected.
    EXPECT_EQ(Meldung([&] { heap.Neu({}); }), "Eine Heap-Zuteilung hat 1 bis 3580 Bytes.");
    EXPECT_EQ(Meldung([&] { heap.Neu(Wert(3581, 0)); }), "Eine Heap-Zuteilung hat 1 bis 3580 Bytes.");

    // Page maps that point outside the page or run backwards.
    Bytes karte = Heap(g, 0xBC, { Wert(8, 1) });
    // The first two bytes say where the page map starts; set to the page's size, they point just
    // past its end.
    Schreibe<std::uint16_t>(karte, 0, static_cast<std::uint16_t>(karte.size()));
    EXPECT_EQ(Meldung([&] { PstHeapAenderung({ karte }, g).Wurzel(); }), "Heapseite 0 ist beschädigt.");
    Bytes rueckwaerts = Heap(g, 0xBC, { Wert(8, 1), Wert(8, 2) });
    const std::uint16_t ib = Lies<std::uint16_t>(rueckwaerts, 0);
    // The offsets begin 4 bytes into the map, after the two counts, so ib + 6 is the second one,
    // where slot 1 ends and slot 2 starts. The values lie at 12 to 20 and 20 to 28; with 30
    // written there, slot 2 would start behind its own end.
    Schreibe<std::uint16_t>(rueckwaerts, ib + 6, 30);
    EXPECT_EQ(Meldung([&] { PstHeapAenderung({ rueckwaerts }, g).Wurzel(); }), "Heapseite 0 ist beschädigt.");
}
