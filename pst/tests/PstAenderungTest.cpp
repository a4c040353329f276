// In-place editing: free space, editable B-trees, transactions and
// compaction; every kind of change stopped at each of its writes, and a kill
// soak over a real file.

#include "PstAenderungHilfen.h"
#include "PstPeerHilfen.h"
#include "PstTestDatei.h"

#include "base/ByteOrder.h"
#include "base/Datei.h"
#include "base/Exception.h"
#include "pst/PstAenderStrom.h"
#include "pst/PstAenderung.h"
#include "pst/PstBaum.h"
#include "pst/PstBlockSchreiber.h"
#include "pst/PstNdb.h"
#include "pst/PstPlatz.h"
#include "pst/PstSchreiber.h"
#include "pst/PstStrom.h"
#include "testsupport/PstNachrichten.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fmt/format.h>
#include <limits>
#include <map>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Zerant;
using namespace Zerant::Global::Office;
using namespace Zerant::Global::Office::PstTest;
namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = fs::path(ZERANT_FIXTURES_DIR) / "pst";

// The tests hold on to the returned pointer beside the editor, so that they can look at the image
// through Bytes() between two operations.
std::shared_ptr<PstSpeicherStrom> Speicher(const Bytes& b)
{
    return std::make_shared<PstSpeicherStrom>(b);
}

// Runs f and returns the what() text of the exception it throws. When nothing is thrown it returns
// a marker text, so a comparison with an expected message also fails if the error stays away.
// Something thrown that is not a std::exception passes through.
template <typename F>
std::string Meldung(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(kein Fehler)";
}

// A small file of either layout built by the test builder: messages with
// data of one block and of several, one with subnodes, and two sharing a block.
struct Testdatei {
    Bytes Datei;
    // BID of the block that the nodes 0x310004 and 0x310024 both name as their data.
    std::uint64_t Geteilt = 0;
    // NID of the node whose data spans several blocks and which also has a subnode.
    std::uint32_t MitXBlock = 0;
};

// Builds the same file on each call for a given layout. The NIDs used here come back as literals
// in the crash cases (0x300004, 0x310004), so changing them means changing those cases too.
Testdatei BaueTestdatei(const PstGeometrie& g)
{
    PstTestDatei t(g, 1);
    Testdatei out;
    // The NIDs advance by 32 because their low five bits hold the node type: 0x200004, 0x200024
    // and so on all keep type 4. The sizes run from 100 to 951 bytes, each node with its own fill
    // byte.
    for (std::uint32_t i = 0; i < 24; ++i) {
        Bytes daten(100 + i * 37, static_cast<std::uint8_t>(i));
        t.Knoten(0x200004 + i * 32, t.Daten(daten), 0, 0x8022);
    }
    // Two full payloads and 100 bytes cannot fit in fewer than three blocks, which forces an
    // XBLOCK above them.
    Bytes gross(g.BlockNutzlast * 2 + 100, 0x5A);
    for (std::size_t i = 0; i < gross.size(); ++i)
        gross[i] = static_cast<std::uint8_t>(i * 7);
    out.MitXBlock = 0x300004;
    t.Knoten(out.MitXBlock, t.Daten(gross), t.SlBlock({ { 0x8001F, t.Block(Bytes(50, 1)), 0, 0 } }), 0x8022);
    out.Geteilt = t.Block(Bytes(300, 9));
    t.Knoten(0x310004, out.Geteilt, 0, 0x8022);
    t.Knoten(0x310024, out.Geteilt, 0, 0x8022);
    out.Datei = t.Fertig();
    // The count stands one above the number of users, because the block tree's own entry counts as
    // well: two nodes give 3.
    SetzeRef(out.Datei, out.Geteilt, 3);
    return out;
}

using Zerant::Test::Nachrichten;

// A copy of a node's data blocks in new blocks.
std::uint64_t Kopie(PstAenderung& a, std::uint64_t bid)
{
    // The blocks are read as separate pieces and written under new BIDs, so the source can be
    // freed afterwards without touching the copy.
    const auto bloecke = a.Lesen().Daten(bid);
    return PstBlockSchreiber::Daten(a, bloecke);
}

// Adds nodes of type 4 and returns their NIDs, without committing; the caller has to call
// Uebernimm. With groesse 0 each node gets a copy of the first message's data, so the file must
// then contain a message. Otherwise the data are groesse bytes of one fill value.
std::vector<std::uint32_t> LegeAn(PstAenderung& a, std::size_t anzahl, std::size_t groesse = 0)
{
    const auto nachrichten = Nachrichten(a);
    // A store without messages has no entry to copy from, so a blank one supplies the parent.
    const NbtEintrag muster = nachrichten.empty() ? NbtEintrag { 0, 0, 0, 0x122 } : nachrichten.front();
    std::vector<std::uint32_t> nids;
    for (std::size_t i = 0; i < anzahl; ++i) {
        const std::uint32_t nid = a.NeueNid(4);
        std::uint64_t bid;
        if (groesse == 0) {
            bid = Kopie(a, muster.BidDaten);
        } else {
            // The fill byte is i + 1 cut to eight bits, so the first 256 nodes of one call differ
            // in content and a mix-up between them shows in the fingerprint.
            Bytes daten(groesse, static_cast<std::uint8_t>(i + 1));
            bid = PstBlockSchreiber::Daten(a, daten);
        }
        a.SetzeKnoten({ nid, bid, 0, muster.NidEltern });
        nids.push_back(nid);
    }
    return nids;
}

// Removes a node and frees its blocks; false when the node was not in the tree.
bool EntferneUndGib(PstAenderung& a, std::uint32_t nid)
{
    // The entry is fetched before the removal, because GibKnoten needs its BIDs and the tree no
    // longer has them afterwards.
    const auto e = *a.Knoten(nid);
    const bool entfernt = a.EntferneKnoten(nid);
    a.GibKnoten(e);
    return entfernt;
}

// Runs op on an editor over a copy of the image and returns the resulting bytes. The helper does
// not commit: op has to do that itself for its changes to count. The bytes are taken while the
// editor still exists, so nothing its destructor might do can show in them.
Bytes NachOperation(const Bytes& vorher, const std::function<void(PstAenderung&)>& op)
{
    auto s = Speicher(vorher);
    auto a = PstAenderung::Oeffne(s);
    op(*a);
    return s->Bytes();
}

Bytes Fixture(const char* name)
{
    return LiesBytes(kFixtures / name);
}

// A store without folders or messages as the writer makes it: a real file
// (CRCs and trailers) whose content fits the first region.
Bytes LeererStore()
{
    auto strom = std::make_shared<PstSpeicherStrom>();
    // The stream is passed as borrowed because its bytes are read after the temporary writer is
    // gone.
    PstSchreiber(strom, PstStromBesitz::Geliehen, "Leer").Abschliessen();
    return strom->Bytes();
}

}

// ---------------------------------------------------------------------------
// Free space

TEST(PstPlatz, allocation_commit_of_frees_limit_and_new_regions)
{
    // Starts with one region and no occupied blocks, so that the expected offsets follow from the
    // layout alone.
    const PstGeometrie& g = PstGeometrie::Normal;
    auto p = PstPlatz::AusBaeumen(g, g.Anfang(1), {});
    // Region 0 starts with its AMap and PMap pages.
    EXPECT_EQ(p->Belege(64, 64), 0x4800u);
    // 64 bytes are taken at 0x4800, so the next multiple of 512 is 0x4A00. That leaves a gap from
    // 0x4840, and the next request has to use it: 200 bytes round up to four units of 64, ending
    // at 0x4940.
    EXPECT_EQ(p->Belege(512, 512), 0x4A00u);
    const std::uint64_t block = p->Belege(200, 64);
    EXPECT_EQ(block, 0x4840u);
    // Space handed out since the last commit is reached by no committed
    // state: freed, it is free at once.
    p->Freigeben(block, g.Platz(184));
    // The freed size and the requested size agree: 184 bytes of payload and the 16-byte block
    // trailer make the 200 bytes asked for here.
    EXPECT_EQ(p->Belege(200, 64), block);
    // Committed space waits for the commit.
    p->Uebernimm();
    p->Freigeben(block, g.Platz(184));
    // The place is still part of the last committed state. Handing it out now would let new data
    // overwrite what a crash must be able to fall back to.
    EXPECT_NE(p->Belege(200, 64), block);
    p->Uebernimm();
    EXPECT_EQ(p->Belege(200, 64), block);

    // With the limit on, a request that does not fit below it fails even
    // though a later region would have room.
    p->SetzeGrenze(0x5000);
    // Below 0x5000 the one run of 1024 bytes was 0x4C00 to 0x5000, and the block handed out while
    // the freeing was pending now lies in it. A single page of 512 bytes still has room there, as
    // the Passt checks confirm.
    EXPECT_EQ(Meldung([&] { p->Belege(1024, 512); }), "Kein Platz vor der Grenze.");
    EXPECT_FALSE(p->Passt(0x5000, { { 1024, 512 } }));
    EXPECT_TRUE(p->Passt(0x5000, { { 512, 512 } }));
    p->SetzeGrenze(std::nullopt);

    // Filling region 0 appends regions with their map pages taken.
    for (int i = 0; i < 500; ++i)
        p->Belege(g.Bereichsgroesse / 2 - 1024, 512);
    // A request is half a region less 1024 bytes, so two of them leave 2048 bytes of a region for
    // its maps. No region can take three, which makes 500 requests spread over many regions.
    EXPECT_GE(p->Bereiche(), 8u);
    const auto& k8 = p->Karte(8);
    EXPECT_EQ(k8[0], 0xFF); // AMap and PMap page: 16 units
    EXPECT_EQ(k8[1], 0xFF);
    PstSpeicherStrom s;
    p->SchreibeKarten(s, false);
    EXPECT_EQ(s.Laenge(), p->Ende());
    // The new region 8 got a full PMap page after its AMap page.
    EXPECT_EQ(s.Bytes()[g.Anfang(8) + 512 + g.Anhangstelle], 0x83);
    EXPECT_EQ(s.Bytes()[g.Anfang(8) + 512], 0xFF);
    // Round trip: maps read back from the written bytes must be accepted and show the same
    // occupancy as those in memory.
    const auto wieder = PstPlatz::Lies(g, s, p->Ende());
    ASSERT_TRUE(wieder);
    EXPECT_EQ(wieder->Karte(3), p->Karte(3));

    while (p->Bereiche() > 1)
        p->EntferneLetzten();
    EXPECT_EQ(Meldung([&] { p->EntferneLetzten(); }), "Der erste Bereich bleibt immer.");
}

TEST(PstPlatz, search_skips_by_alignment)
{
    // Units: 0 taken, 1..3 free, 4 taken, 5..15 free; 4 units aligned to 4.
    Bytes karte(2, 0);
    // Bits count from the highest down, so 0x88 (1000 1000) marks units 0 and 4.
    karte[0] = 0x88;
    // Unit 4 would be aligned but is taken, so the search has to go on to unit 8. The result is a
    // byte offset, 8 * 64 = 512.
    EXPECT_EQ(PstPlatz::Suche(karte, 4, 4, 64), 8 * 64);
    EXPECT_EQ(PstPlatz::Suche(karte, 3, 1, 64), 1 * 64);
    // The longest free run, units 5 to 15, has 11 units; a request for 12 yields -1.
    EXPECT_EQ(PstPlatz::Suche(karte, 12, 1, 64), -1);
}

// ---------------------------------------------------------------------------
// Editable B-tree pages

TEST(PstBaum, splits_raises_lowers_separators_removes_and_writes_once)
{
    const PstGeometrie& g = PstGeometrie::Normal;
    PstSpeicherStrom strom;
    auto platz = PstPlatz::AusBaeumen(g, g.Anfang(1), {});
    std::uint64_t bids = 0x100;
    // The callback supplies a fresh BID for a page being written. Counting upwards from 0x100
    // makes a rewritten page recognisable by its changed BID.
    PstBaum baum(g, strom, *platz, [&] { return bids++; }, PstBaumArt::Knoten);
    baum.SetzeWurzel(std::make_unique<PstBaum::Seite>());
    const auto eintrag = [](std::uint64_t nid) {
        Bytes e(32, 0);
        Schreibe<std::uint64_t>(e, 0, nid);
        return e;
    };
    // A 512-byte page has 488 bytes for entries, which is room for 15 of 32 bytes. The sixteenth
    // entry therefore splits the leaf into 8 and 8 and puts a new root above the two halves.
    for (std::uint64_t i = 1; i <= 16; ++i)
        baum.Setze(i * 32 + 4, eintrag(i * 32 + 4));
    ASSERT_EQ(baum.Wurzel().Ebene, 1);
    ASSERT_EQ(baum.Wurzel().Schluessel.size(), 2u);
    EXPECT_EQ(baum.Wurzel().Kinder[0]->Schluessel.size(), 8u);
    EXPECT_EQ(baum.Wurzel().Kinder[1]->Schluessel.size(), 8u);
    EXPECT_EQ(Meldung([&] { baum.Setze(4, Bytes(24)); }), "Ein Eintrag hat 32 Bytes.");

    // Key 4 is smaller than the previous first key 36. The entry goes into the first leaf, and the
    // separator in the root must drop with it, or a search for 4 would find no child to descend
    // into.
    baum.Setze(4, eintrag(4));
    EXPECT_EQ(baum.Wurzel().Schluessel.front(), 4u);
    EXPECT_EQ(baum.Wurzel().Kinder[0]->Schluessel.front(), 4u);

    const auto wurzel = baum.Schreibe();
    const std::size_t laenge = strom.Bytes().size();
    const auto kopie = strom.Bytes();
    // Nothing has changed since the last call, so no page may be written again: the root stays the
    // same and the stream is identical byte for byte.
    EXPECT_EQ(baum.Schreibe(), wurzel);
    EXPECT_EQ(strom.Bytes(), kopie);
    EXPECT_GT(laenge, 0u);

    // Replacing a key rewrites the path: a new root BID.
    baum.Setze(36, eintrag(36));
    // The new entry equals the old one, yet setting it still counts as a change, and the leaf and
    // the root above it get new BIDs.
    EXPECT_NE(baum.Schreibe().first, wurzel.first);

    // A key that is not in the tree is reported with false.
    EXPECT_FALSE(baum.Entferne(baum.Wurzel(), 5));
    // Emptying the second leaf drops it and frees its place (at once: it
    // was written after the last commit).
    const std::int64_t zweite = baum.Wurzel().Kinder[1]->Stelle;
    ASSERT_TRUE(platz->Belegt(static_cast<std::uint64_t>(zweite)));
    // The first leaf holds key 4 and the keys for i = 1 to 8, the second those for 9 to 16. This
    // loop therefore takes one entry from the first leaf and empties the second.
    for (std::uint64_t i = 8; i <= 16; ++i)
        baum.Entferne(baum.Wurzel(), i * 32 + 4);
    EXPECT_EQ(baum.Wurzel().Schluessel.size(), 1u);
    EXPECT_FALSE(platz->Belegt(static_cast<std::uint64_t>(zweite)));

    std::vector<std::uint64_t> alle;
    // The walk delivers the entries in key order and goes on as long as the callback returns true.
    baum.Alle(baum.Wurzel(), [&](std::span<const std::uint8_t> e) {
        alle.push_back(Lies<std::uint64_t>(e, 0));
        return true;
    });
    EXPECT_EQ(alle, (std::vector<std::uint64_t> { 4, 36, 68, 100, 132, 164, 196, 228 }));
}

// Runs random changes on the tree and on a plain map side by side, and after each step asks both
// for the entries whose offset lies in a range. The fixed seed makes a failure repeatable.
TEST(PstBaum, offset_queries_agree_with_a_full_walk_after_every_change)
{
    // Each page remembers its offsets' range; a range not forgotten on some
    // change would hide a block from compaction.
    const PstGeometrie& g = PstGeometrie::Normal;
    PstSpeicherStrom strom;
    auto platz = PstPlatz::AusBaeumen(g, g.Anfang(1), {});
    std::uint64_t bids = 0x100;
    PstBaum baum(g, strom, *platz, [&] { return bids++; }, PstBaumArt::Block);
    baum.SetzeWurzel(std::make_unique<PstBaum::Seite>());
    std::mt19937 rng(1512);
    std::map<std::uint64_t, std::uint64_t> stellen;
    // A block entry has 24 bytes with the key at 0 and the file offset at 8. Tree and map must
    // change together here, since the map is what the answers are measured against.
    const auto setze = [&](std::uint64_t key, std::uint64_t ib) {
        Bytes e(24, 0);
        Schreibe<std::uint64_t>(e, 0, key);
        Schreibe<std::uint64_t>(e, 8, ib);
        baum.Setze(key, e);
        stellen[key] = ib;
    };
    // Both ends of the range are inclusive and the hits come in key order. The callback adds a hit
    // before it compares with hoechstens, so a limit must be at least 1. An ASSERT that fails in
    // here leaves just the lambda; the loop outside carries on.
    const auto pruefe = [&](std::uint64_t von, std::uint64_t bis, std::size_t hoechstens) {
        std::vector<std::uint64_t> erwartet;
        for (const auto& [key, ib] : stellen)
            if (ib >= von && ib <= bis && erwartet.size() < hoechstens)
                erwartet.push_back(key);
        std::vector<std::uint64_t> gefunden;
        baum.AlleMitStelle(von, bis, [&](std::span<const std::uint8_t> e) {
            gefunden.push_back(Lies<std::uint64_t>(e, 0));
            return gefunden.size() < hoechstens;
        });
        ASSERT_EQ(gefunden, erwartet) << von << " bis " << bis;
    };
    // The largest possible offset tests the upper end of a range: an inclusive bound must find it,
    // and a computation of bound plus one would overflow.
    setze(4, std::numeric_limits<std::uint64_t>::max());
    for (int schritt = 0; schritt < 3000; ++schritt) {
        // Six steps in ten insert or replace, three remove and one writes the pages out. Below ten
        // entries a step inserts regardless, so the tree does not run empty.
        const unsigned wahl = rng() % 10;
        if (wahl < 6 || stellen.size() < 10) {
            // With just 1500 possible keys, many insertions hit an existing one and merely move
            // its offset, a change that must also refresh the remembered ranges up to the root.
            setze(4 * (1 + rng() % 1500), rng() % 100000);
        } else if (wahl < 9) {
            auto it = stellen.begin();
            std::advance(it, static_cast<std::ptrdiff_t>(rng() % stellen.size()));
            ASSERT_TRUE(baum.Entferne(baum.Wurzel(), it->first));
            stellen.erase(it);
        } else {
            baum.Schreibe();
        }
        const std::uint64_t von = rng() % 100000;
        pruefe(von, von + rng() % 3000, std::numeric_limits<std::size_t>::max());
        if (schritt % 50 == 0) {
            // A limit of 1 to 5 over the full range checks that the walk stops as soon as the
            // callback returns false.
            pruefe(0, std::numeric_limits<std::uint64_t>::max(), 1 + rng() % 5);
            // Random offsets end at 99999, so this range covers just the top few of them and the
            // extreme value set at the start, if key 4 still has it.
            pruefe(99990, std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::size_t>::max());
        }
    }
    // A leaf holds 20 entries of 24 bytes and an inner page 20 children. The test is meant to
    // reach pages below pages below the root, where a stale range could hide a whole branch.
    EXPECT_GE(baum.Wurzel().Ebene, 2);
}

// ---------------------------------------------------------------------------
// Transactions

TEST(PstAenderung, refuses_what_it_cannot_edit)
{
    // Each rejected input differs from an editable file in one respect, so the message shows which
    // check answered.
    const Bytes unicode = Fixture("jl-passworded-unicode.pst");
    PstTestDatei ansiBau(Ansi, 1);
    ansiBau.Knoten(0x21, ansiBau.Daten(Pc(PstGeometrie::Normal, { { 0x3001, 0x001E, Bytes { 'A' } } })));
    const Bytes ansi = ansiBau.Fertig();
    Bytes fremd = unicode;
    fremd[0] = 'X';
    Bytes fassung = unicode;
    Schreibe<std::uint16_t>(fassung, 10, 99);
    EXPECT_EQ(Meldung([&] { PstAenderung::Oeffne(Speicher(fremd)); }), "Keine PST-Datei (Kennung !BDN fehlt).");
    // 100 bytes are shorter than a header; such input must get the ordinary message instead of
    // being read past its end.
    EXPECT_EQ(Meldung([&] { PstAenderung::Oeffne(Speicher(Bytes(100, 0))); }), "Keine PST-Datei (Kennung !BDN fehlt).");
    EXPECT_EQ(Meldung([&] { PstAenderung::Oeffne(Speicher(ansi)); }),
        "Eine ANSI-PST (97–2002) kann nur gelesen werden.");
    EXPECT_THROW(PstAenderung::Oeffne(Speicher(ansi)), NotSupportedException);
    EXPECT_EQ(Meldung([&] { PstAenderung::Oeffne(Speicher(fassung)); }), "PST-Fassung 99 kann noch nicht geändert werden.");
    try {
        // The file itself is fine here, but the stream is opened for reading. The explicit try
        // block is needed because the parameter name is checked along with the message.
        PstAenderung::Oeffne(PstDateiStrom::ZumLesen(kFixtures / "jl-passworded-unicode.pst"));
        ADD_FAILURE();
    } catch (const ArgumentException& e) {
        EXPECT_STREQ(e.what(), "Die PST muss lesbar, beschreibbar und suchbar geöffnet sein.");
        EXPECT_EQ(e.ParamName(), "datei");
    }
}

// Takes a file without valid maps through a first commit, which must rebuild them, and then
// through a second one that has nothing to change.
TEST(PstAenderung, commit_without_change_rebuild_and_truncation)
{
    for (const PstGeometrie* g : { &PstGeometrie::Normal, &PstGeometrie::Gross4K }) {
        SCOPED_TRACE(g->Gross ? "4K" : "512");
        // The builder leaves fAMapValid 0: the maps are rebuilt and the
        // first commit writes all of them.
        Bytes datei = BaueTestdatei(*g).Datei;
        ASSERT_EQ(datei[248], 0);
        // The junk at the end makes the length miss a region boundary. After the commit the file
        // must end exactly where the first region does.
        datei.resize(datei.size() + 3000, 0xEE);
        const Bytes erst = PruefeDatei(datei, false);
        ASSERT_FALSE(erst.empty());
        EXPECT_EQ(erst.size(), g->Anfang(1));

        auto s = Speicher(erst);
        auto a = PstAenderung::Oeffne(s);
        EXPECT_FALSE(a->Begonnen());
        a->Uebernimm();
        const Bytes& zwei = s->Bytes();
        // The counter at 40 rises with each commit, even with one that changes nothing. The tree
        // roots and the file end compared below must stay, since no page had to be rewritten.
        EXPECT_EQ(Lies<std::uint32_t>(zwei, 40), Lies<std::uint32_t>(erst, 40) + 1);
        for (const std::size_t at : { 216, 224, 232, 240, 184 }) {
            EXPECT_EQ(Lies<std::uint64_t>(zwei, at), Lies<std::uint64_t>(erst, at));
        }
        // The density list has its fixed place outside the regions, and its page type 0x86 shows
        // that this commit wrote one.
        const std::size_t dichte = g->Gross ? 0x21000 : 0x4200;
        EXPECT_EQ(zwei[dichte + g->Anhangstelle], 0x86);
        EXPECT_EQ(zwei[248], 2);
    }
}

TEST(PstAenderung, sync_before_and_after_the_commit_header)
{
    StoerStrom s(PruefeDatei(OhneKarten(Fixture("ex-contacts-unicode.pst"))));
    // The stream lives on the stack, so the shared pointer gets a deleter that does nothing. Since
    // s is declared first, it outlives the editor.
    auto a = PstAenderung::Oeffne(std::shared_ptr<PstStrom>(&s, [](PstStrom*) {}));
    const NbtEintrag n = Nachrichten(*a).front();
    a->SetzeKnoten({ n.Nid, Kopie(*a, n.BidDaten), n.BidUnter, n.NidEltern });
    // The old data are released after the node names the copy; from here on their blocks wait for
    // the commit to become free.
    a->Gib(n.BidDaten, PstAenderung::Freigabe::MitKindern);
    a->Uebernimm();
    // This is a reference to the running log, so the operations of the second commit below appear
    // in it too.
    const std::string& p = s.Protokoll();
    // The cleared marker comes first and is synced before the maps are
    // rewritten; the commit's header has everything before it synced, and
    // is synced itself.
    EXPECT_EQ(p.substr(0, 1), "K") << p;
    EXPECT_EQ(p.substr(p.size() - 3), "SKS") << p;
    EXPECT_EQ(std::count(p.begin(), p.end(), 'K'), 2) << p;
    EXPECT_EQ(std::count(p.begin(), p.end(), 'S'), 3) << p;
    // A commit that writes neither blocks nor maps has nothing to sync
    // before its header.
    const std::size_t vorher = p.size();
    a->Uebernimm();
    EXPECT_EQ(p.substr(vorher), "KWKS") << p;
}

// Follows reference counts and block replacement through one transaction in both layouts, then
// commits and has the whole file checked.
TEST(PstAenderung, nids_references_and_block_replacement)
{
    for (const PstGeometrie* g : { &PstGeometrie::Normal, &PstGeometrie::Gross4K }) {
        SCOPED_TRACE(g->Gross ? "4K" : "512");
        PstTestDatei t(*g, 1);
        t.Knoten(0x2004, t.Block(Bytes(10, 1)));
        const std::uint64_t einzel = t.Block(Bytes(100, 2));
        t.Knoten(0x2024 + 32, einzel);
        const std::uint64_t b1 = t.Block(Bytes(g->BlockNutzlast, 3));
        const std::uint64_t b2 = t.Block(Bytes(500, 4));
        const std::uint64_t x = t.XBlock({ b1, b2 }, 1, g->BlockNutzlast + 500);
        // An XBLOCK over one full block and one of 500 bytes; its total length must be the sum of
        // both.
        t.Knoten(0x2104, x);
        const std::uint64_t fuenf = t.Block(Bytes(40, 5));
        t.Knoten(0x2124, fuenf);
        Bytes datei = t.Fertig();
        SetzeRef(datei, fuenf, 5);
        Schreibe<std::uint32_t>(datei, 44 + 4 * 4, 3); // the header's counter lags behind

        auto s = Speicher(datei);
        auto a = PstAenderung::Oeffne(s);
        // The lagging counter never hands out an existing NID.
        EXPECT_NE(a->NeueNid(4), 0x2004u);

        // A shared block only loses one reference.
        a->Gib(fuenf, PstAenderung::Freigabe::MitKindern);
        EXPECT_EQ(Lies<std::uint16_t>(*a->BlockEintrag(fuenf), g->RefStelle), 4);
        EXPECT_TRUE(a->Geteilt(fuenf));
        // Replacing a block that others still name would change their content as well.
        EXPECT_FALSE(a->Ersetzbar(fuenf, 1));

        // One data block replaced by three: a new XBLOCK over three new blocks.
        const auto drei = a->ErsetzeBloecke(einzel, { Bytes(10, 6), Bytes(20, 7), Bytes(30, 8) });
        ASSERT_TRUE(drei);
        // Bit 1 of a BID marks an internal block, so the result is the XBLOCK and not one of the
        // three data blocks.
        EXPECT_NE(*drei & 2, 0u);
        EXPECT_FALSE(a->BlockEintrag(einzel));
        EXPECT_EQ(PstAenderung::Kinder(a->Roh(*drei)).size(), 3u);
        // One kept element on an XBLOCK of two: the first block is the result.
        EXPECT_EQ(a->ErsetzeBloecke(x, { std::nullopt }), b1);
        EXPECT_FALSE(a->BlockEintrag(b2));
        EXPECT_FALSE(a->BlockEintrag(x));
        EXPECT_TRUE(a->BlockEintrag(b1));
        try {
            // b1 is a single block, so the second nullopt has no existing block that it could
            // keep.
            a->ErsetzeBloecke(b1, { std::nullopt, std::nullopt });
            ADD_FAILURE();
        } catch (const ArgumentException& e) {
            EXPECT_STREQ(e.what(), "Nur bestehende Blöcke können bleiben.");
            EXPECT_EQ(e.ParamName(), "bloecke");
        }
        EXPECT_EQ(Meldung([&] { a->ErsetzeBloecke(b1, { Bytes() }); }), "Ein Block hat 1 bis 8176 Bytes.");
        EXPECT_EQ(Meldung([&] { a->ErsetzeBloecke(b1, { Bytes(g->BlockNutzlast + 1, 0) }); }),
            "Ein Block hat 1 bis 8176 Bytes.");
        EXPECT_EQ(Meldung([&] { a->Gib(0x7770, PstAenderung::Freigabe::MitKindern); }), "Block 7770 fehlt im Blockbaum.");
        // The replaced blocks are already gone from the block tree. Both nodes must name the new
        // BIDs before the commit, or the file would refer to blocks that do not exist.
        a->SetzeKnoten({ 0x2024 + 32, *drei, 0, 0 });
        a->SetzeKnoten({ 0x2104, b1, 0, 0 });
        a->Uebernimm();
        PruefeDatei(s->Bytes(), false);
    }
}

TEST(PstAenderung, nid_counter_behind_the_tree)
{
    PstTestDatei t(PstGeometrie::Normal, 1);
    t.Knoten(0x2004, t.Block(Bytes(10, 1)));
    Bytes datei = t.Fertig();
    Schreibe<std::uint32_t>(datei, 44 + 4 * 4, 3);
    auto a = PstAenderung::Oeffne(Speicher(datei));
    // The highest NID of type 4 in the tree is 0x2004, with index 0x100 above the five type bits.
    // The next one has index 0x101, which gives 0x101 * 32 + 4 = 0x2024, whatever the lagging
    // counter says.
    EXPECT_EQ(a->NeueNid(4), 0x2024u);
    EXPECT_EQ(a->NeueNid(4), 0x2044u);
    // The builder leaves bidNextB 0: a new block still gets a BID above every existing one.
    ASSERT_EQ(Lies<std::uint64_t>(datei, 516), 0u);
    EXPECT_GT(a->NaechsterBlock(false), 0x104u);
}

TEST(PstAenderung, stale_or_damaged_maps_are_rebuilt)
{
    // A committed file; then region 0's map cleared (as a stale map would
    // be), once with its old CRC and once with a wrong page type.
    const Bytes gut = PruefeDatei(OhneKarten(Fixture("ex-contacts-unicode.pst")));
    ASSERT_FALSE(gut.empty());
    const PstGeometrie& g = PstGeometrie::Normal;
    for (int art = 0; art < 2; ++art) {
        Bytes kaputt = gut;
        ASSERT_EQ(kaputt[248], 2);
        // The first two map bytes stay as they are: they cover the 16 units of the region's own
        // map pages. The cleared bytes behind them now claim free space where blocks may lie, and
        // the old checksum no longer fits.
        if (art == 0)
            std::fill_n(kaputt.begin() + static_cast<std::ptrdiff_t>(g.ErsterBereich) + 2, 200, 0);
        else
            kaputt[g.ErsterBereich + g.Anhangstelle] = 0x83;
        // The reader must refuse the maps altogether, because allocating from them could overwrite
        // live blocks.
        EXPECT_FALSE(PstPlatz::Lies(g, *Speicher(kaputt), Lies<std::uint64_t>(kaputt, 184)));
        auto s = Speicher(kaputt);
        auto a = PstAenderung::Oeffne(s);
        // The header still vouches for the maps: the first change clears that on disk.
        EXPECT_FALSE(a->Begonnen());
        // Rebuilt from the trees: the map is the one that was on disk before.
        EXPECT_TRUE(a->Platz().Karte(0) == PstPlatz::Lies(g, *Speicher(gut), Lies<std::uint64_t>(gut, 184))->Karte(0));
        // Opening leaves the file alone; the marker falls when the change begins, so that a crash
        // from here on makes the next opening rebuild the maps.
        a->Anfangen();
        EXPECT_EQ(s->Bytes()[248], 0);
    }
}

TEST(PstAenderung, hostile_trees_fail_with_a_message)
{
    const PstGeometrie& g = PstGeometrie::Normal;
    PstTestDatei t(g, 1);
    // At 15 entries to a leaf, 40 nodes need at least three leaves and thus a root above them.
    for (std::uint32_t i = 0; i < 40; ++i)
        t.Knoten(0x24 + i * 32, t.Block(Bytes(10, 1)));
    const std::uint64_t selbst = t.Block(Bytes(16, 0), true); // patched into an XBLOCK naming itself
    t.Knoten(0x4004, selbst);
    Bytes datei = t.Fertig();
    const std::uint64_t wurzel = Lies<std::uint64_t>(datei, 224);
    ASSERT_GT(datei[wurzel + 491], 0); // two levels

    // The root's second entry points back at the root.
    Bytes kreis = datei;
    const std::span<std::uint8_t> seite(kreis.data() + wurzel, 512);
    // Entries of an inner page have 24 bytes: key, BID and file offset. The second entry's offset
    // is thus at 24 + 16. Expecting a child to be exactly one level lower ends the cycle at its
    // first step.
    Schreibe<std::uint64_t>(seite, 24 + 16, wurzel);
    EXPECT_EQ(Meldung([&] { PstAenderung::Oeffne(Speicher(kreis)); }),
        fmt::format("Die Baumseite an Stelle {} hat die falsche Ebene.", wurzel));

    // A root page claiming level 20 above itself.
    Bytes tief = datei;
    tief[wurzel + 491] = 20;
    EXPECT_EQ(Meldung([&] { PstAenderung::Oeffne(Speicher(tief)); }),
        fmt::format("Die Baumseite an Stelle {} ist beschädigt.", wurzel));

    // An internal block that names itself ends at the depth limit.
    auto a = PstAenderung::Oeffne(Speicher(datei));
    // The unpatched file is opened first just to learn from the block tree where the block lies.
    const auto e = *a->BlockEintrag(selbst);
    Bytes x = datei;
    const std::uint64_t ib = Lies<std::uint64_t>(e, 8);
    // Type 1, level 1, one entry (1, 0) and a total length of 16, followed by the eight bytes of
    // the block's own BID. That fills the 16 bytes reserved above exactly.
    Bytes inhalt { 1, 1, 1, 0, 16, 0, 0, 0 };
    const Bytes bid = Le64(selbst);
    inhalt.insert(inhalt.end(), bid.begin(), bid.end());
    std::copy(inhalt.begin(), inhalt.end(), x.begin() + static_cast<std::ptrdiff_t>(ib));
    auto b = PstAenderung::Oeffne(Speicher(x));
    EXPECT_EQ(Meldung([&] { b->Gib(selbst, PstAenderung::Freigabe::MitKindern); }), fmt::format("Der Blockbaum unter Block {:X} ist zu tief.", selbst));
}

TEST(PstAenderung, every_unicode_fixture_opens_and_commits_cleanly)
{
    for (const fs::path& p : FixturePfade()) {
        const Bytes datei = LiesBytes(p);
        // Version 23 is the Unicode layout with 512-byte pages; fixtures of other versions are
        // passed over.
        if (Lies<std::uint16_t>(datei, 10) != 23)
            continue;
        SCOPED_TRACE(p.filename().string());
        // Maps the file trusts may hold leaked space, never live space as free.
        auto alt = PstAenderung::Oeffne(Speicher(datei));
        auto neu = PstAenderung::Oeffne(Speicher(OhneKarten(datei)));
        ASSERT_EQ(alt->Platz().Bereiche(), neu->Platz().Bereiche());
        // The expression keeps the bits that the rebuilt map has taken and the file's own map has
        // free, and it must be 0. The opposite difference is allowed: it is space that the file
        // has lost, which costs room but no data.
        for (std::size_t i = 0; i < neu->Platz().Bereiche(); ++i)
            for (std::size_t b = 0; b < neu->Platz().Karte(i).size(); ++b)
                EXPECT_EQ(neu->Platz().Karte(i)[b] & ~alt->Platz().Karte(i)[b], 0) << "Bereich " << i << " Byte " << b;
        const Bytes nach = PruefeDatei(OhneKarten(datei));
        ASSERT_FALSE(nach.empty());
        EXPECT_EQ(LiesInhalt(nach), LiesInhalt(datei));
        // The peers' verdict on the result counts only if they read the untouched fixture without
        // complaint. When the tools are missing, both sides are skipped.
        if (const auto vorher = PeerFehler(datei); vorher && vorher->empty()) {
            EXPECT_EQ(PeerFehler(nach).value_or(""), "");
        }
    }
}

// Fills a store beyond one region, empties it again and lets one compaction step move the rest
// into the first region.
TEST(PstAenderung, compaction_step)
{
    Bytes datei = LeererStore();
    std::vector<std::uint32_t> nids;
    datei = NachOperation(datei, [&](PstAenderung& a) {
        // 40 nodes of 8000 bytes come to more than 320,000 bytes with trailers and rounding, too
        // much for a region of 253,952.
        nids = LegeAn(a, 40, 8000);
        a.Uebernimm();
    });
    // The removal is committed in an operation of its own, because space freed from a committed
    // state becomes usable with the commit.
    datei = NachOperation(datei, [&](PstAenderung& a) {
        for (std::size_t i = 0; i < 30; ++i)
            EntferneUndGib(a, nids[i]);
        a.Uebernimm();
    });
    const PstGeometrie& g = PstGeometrie::Normal;
    // Removing nodes does not shorten the file; the ten that remain may still lie in the second
    // region.
    ASSERT_EQ(datei.size(), g.Anfang(2));
    const Inhalt vorher = LiesInhalt(datei);
    auto s = Speicher(datei);
    auto a = PstAenderung::Oeffne(s);
    EXPECT_TRUE(a->LeereLetztenBereich());
    EXPECT_EQ(s->Bytes().size(), g.Anfang(1));
    EXPECT_EQ(Lies<std::uint64_t>(s->Bytes(), 184), g.Anfang(1));
    EXPECT_EQ(s->Bytes()[248], 2);
    // One region left: nothing to gain.
    const Bytes eins = s->Bytes();
    EXPECT_FALSE(a->LeereLetztenBereich());
    EXPECT_EQ(s->Bytes(), eins);
    EXPECT_EQ(LiesInhalt(eins), vorher);
    PruefeDatei(eins);
    if (const auto f = PeerFehler(eins)) {
        EXPECT_EQ(*f, "");
    }
}

// The same step with larger pages: 300 nodes of 60,000 bytes need two regions, and the 50 that
// remain fit into one.
TEST(PstAenderung, compaction_step_in_the_4k_layout)
{
    const PstGeometrie& g = PstGeometrie::Gross4K;
    Bytes datei = PruefeDatei(BaueTestdatei(g).Datei, false);
    std::vector<std::uint32_t> nids;
    datei = NachOperation(datei, [&](PstAenderung& a) {
        nids = LegeAn(a, 300, 60000);
        a.Uebernimm();
    });
    ASSERT_EQ(datei.size(), g.Anfang(2));
    datei = NachOperation(datei, [&](PstAenderung& a) {
        for (std::size_t i = 0; i < 250; ++i)
            EntferneUndGib(a, nids[i]);
        a.Uebernimm();
    });
    const Inhalt vorher = LiesInhalt(datei);
    auto s = Speicher(datei);
    auto a = PstAenderung::Oeffne(s);
    EXPECT_TRUE(a->LeereLetztenBereich());
    EXPECT_EQ(s->Bytes().size(), g.Anfang(1));
    EXPECT_EQ(LiesInhalt(s->Bytes()), vorher);
    PruefeDatei(s->Bytes(), false);
}

// The data need more than one region, so the step must find that out before it writes. A move
// given up halfway would show in the byte comparison.
TEST(PstAenderung, compaction_without_room_changes_nothing)
{
    Bytes datei = NachOperation(LeererStore(), [&](PstAenderung& a) {
        LegeAn(a, 40, 8000);
        a.Uebernimm();
    });
    auto s = Speicher(datei);
    auto a = PstAenderung::Oeffne(s);
    EXPECT_FALSE(a->LeereLetztenBereich());
    EXPECT_EQ(s->Bytes(), datei);
}

// ---------------------------------------------------------------------------
// Crash safety: every change stopped at each of its writes

namespace {

struct Fall {
    const char* Name;
    // Builds the starting image when the test runs. Faelle() is already called while the suite is
    // being registered, where building would be slow and its failures would belong to no test.
    std::function<Bytes()> Vorher;
    // Has to commit by itself; the crash test compares the content before it with the content
    // after it.
    std::function<void(PstAenderung&)> Operation;
    // Whether the image has real checksums and trailers, so that the checks may demand them and
    // the peers can read it.
    bool Echt;
    // False for an operation that moves blocks but leaves the content as it was.
    bool Aendert = true;
};

Bytes MitAngelegten(const Bytes& basis, std::vector<std::uint32_t>& nids, std::size_t anzahl, std::size_t groesse)
{
    return NachOperation(basis, [&](PstAenderung& a) {
        nids = LegeAn(a, anzahl, groesse);
        a.Uebernimm();
    });
}

void Ersetze(PstAenderung& a)
{
    const auto n = Nachrichten(a);
    const NbtEintrag ziel = n.front();
    // The copy is made before the old data are released. In a store with a single message, source
    // and target are the same node, and the reverse order would read blocks already freed.
    a.SetzeKnoten({ ziel.Nid, Kopie(a, n.back().BidDaten), ziel.BidUnter, ziel.NidEltern });
    a.Gib(ziel.BidDaten, PstAenderung::Freigabe::MitKindern);
    a.Uebernimm();
}

void Entferne(PstAenderung& a, const std::vector<std::uint32_t>& nids)
{
    for (const std::uint32_t nid : nids)
        ASSERT_TRUE(EntferneUndGib(a, nid));
    a.Uebernimm();
}

// Lists the crash cases. A case's Vorher must run before its Operation, since some operations use
// the NIDs that the preparation stored.
std::vector<Fall> Faelle()
{
    // Static because the lambdas use these lists after this function has returned. Vorher fills
    // them anew each time.
    static std::vector<std::uint32_t> angelegt;
    static std::vector<std::uint32_t> kompakt;
    // Committed files with exact maps (a fixture's own maps may hold leaked space).
    const auto fixture = [] { return PruefeDatei(OhneKarten(Fixture("ex-contacts-unicode.pst"))); };
    std::vector<Fall> out;
    out.push_back({ "Knoten ersetzen (512)", fixture, Ersetze, true });
    out.push_back({ "Knoten anlegen mit Seitenteilung (512)", fixture,
        [](PstAenderung& a) {
            LegeAn(a, 5);
            a.Uebernimm();
        },
        true });
    out.push_back({ "Knoten entfernen und Blöcke freigeben (512)",
        [fixture] { return MitAngelegten(fixture(), angelegt, 12, 0); },
        [](PstAenderung& a) { Entferne(a, angelegt); }, true });
    for (const PstGeometrie* g : { &PstGeometrie::Normal, &PstGeometrie::Gross4K }) {
        const std::string lage = g->Gross ? " (4K)" : " (512)";
        // Fall keeps bare pointers to the names, so the strings must outlive this function.
        static std::vector<std::string> namen;
        namen.push_back("geteilten Block freigeben" + lage);
        // The block is still named by 0x310024, so removing the node may lower its count from 3 to
        // 2 but must not free it.
        out.push_back({ namen.back().c_str(), [g] { return PruefeDatei(BaueTestdatei(*g).Datei, false); },
            [](PstAenderung& a) { Entferne(a, { 0x310004 }); }, false });
        namen.push_back("Blöcke eines Datenbaums ersetzen" + lage);
        out.push_back({ namen.back().c_str(), [g] { return PruefeDatei(BaueTestdatei(*g).Datei, false); },
            [g](PstAenderung& a) {
                const auto e = *a.Knoten(0x300004);
                // Of the three existing blocks the first stays, the second is replaced by a full
                // one and the third by one of 7 bytes.
                const auto neu = a.ErsetzeBloecke(e.BidDaten, { std::nullopt, Bytes(g->BlockNutzlast, 0x11), Bytes(7, 0x22) });
                ASSERT_TRUE(neu);
                a.SetzeKnoten({ e.Nid, *neu, e.BidUnter, e.NidEltern });
                a.GibUnterknoten(e.BidUnter, [](std::uint32_t) { return false; });
                // The subnode tree has just been released, so the entry must stop naming it before
                // the commit.
                a.SetzeKnoten({ e.Nid, *neu, 0, e.NidEltern });
                a.Uebernimm();
            },
            false });
        namen.push_back("Knoten ersetzen" + lage);
        // Straight from the builder: maps rebuilt on opening.
        out.push_back({ namen.back().c_str(), [g] { return BaueTestdatei(*g).Datei; }, Ersetze, false });
    }
    out.push_back({ "Karten mit falschem Seitentyp (512)",
        [fixture] {
            Bytes d = fixture();
            // Region 0's allocation map now carries the page type of another map, which makes
            // opening rebuild the maps while the header still calls them valid.
            d[PstGeometrie::Normal.ErsterBereich + PstGeometrie::Normal.Anhangstelle] = 0x83;
            return d;
        },
        Ersetze, true });
    out.push_back({ "Kompaktierungsschritt (512)",
        [] {
            Bytes d = MitAngelegten(PruefeDatei(OhneKarten(LeererStore())), kompakt, 40, 8000);
            // The list is cut to the first 30 nodes; these are removed, and the ten left over are
            // what the step has to move.
            kompakt.resize(30);
            return NachOperation(d, [](PstAenderung& a) { Entferne(a, kompakt); });
        },
        [](PstAenderung& a) { ASSERT_TRUE(a.LeereLetztenBereich()); }, true, false });
    return out;
}

}

class PstAbsturz : public ::testing::TestWithParam<int> {};

TEST_P(PstAbsturz, every_frozen_image_is_whole)
{
    // The parameter is an index into the list, which is built anew for each test; the trace adds
    // the case's name to a failure.
    auto faelle = Faelle();
    const Fall& f = faelle.at(static_cast<std::size_t>(GetParam()));
    SCOPED_TRACE(f.Name);
    const Bytes vorher = f.Vorher();
    ASSERT_FALSE(vorher.empty());
    Absturztest(vorher, f.Operation, f.Echt, f.Aendert);
}

// The range comes from the list itself, so a case added to Faelle() is run without a change here.
INSTANTIATE_TEST_SUITE_P(Faelle, PstAbsturz, ::testing::Range(0, static_cast<int>(Faelle().size())));

TEST(PstAenderung, compaction_step_syncs_before_the_maps_before_its_header_and_at_the_end)
{
    std::vector<std::uint32_t> nids;
    Bytes d = MitAngelegten(PruefeDatei(OhneKarten(LeererStore())), nids, 40, 8000);
    nids.resize(30);
    d = NachOperation(d, [&](PstAenderung& a) { Entferne(a, nids); });
    StoerStrom s(d);
    auto a = PstAenderung::Oeffne(std::shared_ptr<PstStrom>(&s, [](PstStrom*) {}));
    ASSERT_TRUE(a->LeereLetztenBereich());
    // Marker, moves, sync, maps, sync, first header; the second commit's
    // marker, density list and header need only the one sync at the end.
    const std::string& p = s.Protokoll();
    // Two commits each write the header twice, once to clear the marker and once to finish, which
    // gives four header writes for three syncs.
    EXPECT_EQ(std::count(p.begin(), p.end(), 'S'), 3) << p;
    EXPECT_EQ(std::count(p.begin(), p.end(), 'K'), 4) << p;
    // The file is cut after the header with the smaller end is synced. In the opposite order a
    // crash could leave a header that points beyond the end of the file.
    EXPECT_EQ(p.substr(p.size() - 3), "KSL") << p;
}

// ---------------------------------------------------------------------------
// Kill soak: a child edits a real file until it is killed at a random moment.

namespace {

// Deterministic random transactions: the same seed on the same file gives
// the same states, so the parent knows every state a commit can leave.
void Zufallslauf(PstAenderung& a, std::uint32_t seed, int transaktionen, const std::function<void()>& nachCommit)
{
    // The standard fixes the output of mt19937 for a seed. Parent and child also run the same
    // compiled code, so random numbers drawn inside one call's arguments fall in the same order
    // for both.
    std::mt19937 rng(seed);
    std::vector<std::uint32_t> eigene;
    for (int t = 0; t < transaktionen; ++t) {
        const int schritte = 1 + static_cast<int>(rng() % 4);
        for (int s = 0; s < schritte; ++s) {
            // The list is read again for each step, because the step before may have added,
            // removed or replaced nodes.
            const auto nachrichten = Nachrichten(a);
            switch (rng() % 4) {
            case 0: {
                const auto n = LegeAn(a, 1 + rng() % 4, rng() % 2 ? 0 : 1 + rng() % 30000);
                eigene.insert(eigene.end(), n.begin(), n.end());
                break;
            }
            case 1:
                for (std::uint32_t k = rng() % 3; k > 0 && !eigene.empty(); --k) {
                    const std::size_t i = rng() % eigene.size();
                    EntferneUndGib(a, eigene[i]);
                    eigene.erase(eigene.begin() + static_cast<std::ptrdiff_t>(i));
                }
                break;
            case 2: {
                const NbtEintrag& ziel = nachrichten[rng() % nachrichten.size()];
                const NbtEintrag& quelle = nachrichten[rng() % nachrichten.size()];
                if (ziel.Nid == quelle.Nid)
                    break;
                a.SetzeKnoten({ ziel.Nid, Kopie(a, quelle.BidDaten), ziel.BidUnter, ziel.NidEltern });
                a.Gib(ziel.BidDaten, PstAenderung::Freigabe::MitKindern);
                break;
            }
            default:
                if (!eigene.empty()) {
                    const auto e = *a.Knoten(eigene[rng() % eigene.size()]);
                    Bytes daten(1 + rng() % 20000, static_cast<std::uint8_t>(rng()));
                    // The node gets its new data and loses its subnodes first; the old blocks are
                    // then released through the entry copied beforehand.
                    a.SetzeKnoten({ e.Nid, PstBlockSchreiber::Daten(a, daten), 0, e.NidEltern });
                    a.GibKnoten(e);
                }
            }
        }
        // The callback runs after the commit, so it sees a finished state and not one in between.
        a.Uebernimm();
        nachCommit();
        // After the third and each further third transaction the file is compacted until a step
        // gains nothing. Each successful step is a commit of its own and is reported as such.
        if (t % 3 == 2) {
            while (a.LeereLetztenBereich())
                nachCommit();
        }
    }
}

// Number of kill rounds, from the environment if set there. Text that is no number gives 0 rounds,
// and then the final check on the number of kills fails. Builds with the address sanitizer run
// slower and do fewer rounds; GCC announces it by a macro, Clang through __has_feature.
int Runden()
{
    if (const char* r = std::getenv("ZERANT_PST_SOAK_RUNDEN"))
        return std::atoi(r);
#if defined(__SANITIZE_ADDRESS__)
    return 60;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return 60;
#else
    return 200;
#endif
#else
    return 200;
#endif
}

}

TEST(PstAenderungSoak, killed_at_random_moments)
{
    constexpr int kTransaktionen = 8;
    constexpr std::uint32_t kLaeufe = 3;
    const Bytes basis = PruefeDatei(OhneKarten(Fixture("ex-contacts-unicode.pst")));
    // Every state a commit of each run can leave.
    std::vector<std::vector<Inhalt>> zustaende(kLaeufe);
    for (std::uint32_t l = 0; l < kLaeufe; ++l) {
        auto s = Speicher(basis);
        auto a = PstAenderung::Oeffne(s);
        // The untouched file belongs to the list too: a kill may come before the first commit.
        zustaende[l].push_back(LiesInhalt(basis));
        Zufallslauf(*a, l + 1, kTransaktionen, [&] { zustaende[l].push_back(LiesInhalt(s->Bytes())); });
    }
    TempDir tmp("zerant-pst-soak");
    const fs::path pfad = tmp.Pfad() / "soak.pst";
    // Puts the original file back, then forks a child that edits it and ends with 0, or with 3
    // after an exception. The child leaves through _exit, so it neither runs the parent's exit
    // handlers nor flushes output buffers it inherited.
    const auto lauf = [&](std::uint32_t l) {
        ErsetzeAtomar(pfad, basis);
        const pid_t kind = ::fork();
        if (kind == 0) {
            try {
                auto a = PstAenderung::Oeffne(PstAenderStrom::Oeffne(pfad));
                Zufallslauf(*a, l + 1, kTransaktionen, [] {});
            } catch (...) {
                ::_exit(3);
            }
            ::_exit(0);
        }
        return kind;
    };
    // How long one full run takes: the kill falls anywhere within it.
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    ::waitpid(lauf(0), &status, 0);
    // The calibration run is not killed, so anything but a normal end is an error of the run
    // itself.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    auto dauer = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    std::mt19937 rng(42);
    const int runden = Runden();
    int mitten = 0;
    for (int r = 0; r < runden; ++r) {
        const std::uint32_t l = static_cast<std::uint32_t>(r) % kLaeufe;
        const auto anfang = std::chrono::steady_clock::now();
        const pid_t kind = lauf(l);
        // The delay covers the first four fifths of a run, so that most kills should hit it while
        // it is working. The added 1 keeps the divisor above zero.
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % static_cast<std::uint64_t>(dauer.count() * 4 / 5 + 1)));
        ::kill(kind, SIGKILL);
        ::waitpid(kind, &status, 0);
        // If the child ended before the signal, waitpid still reports its normal end, so the two
        // outcomes can be told apart here.
        if (WIFSIGNALED(status))
            ++mitten;
        else {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            // The load on the machine changes how long a run takes: a run that
            // finished before its kill bounds the next delays.
            dauer = std::min(dauer,
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - anfang));
        }
        SCOPED_TRACE(fmt::format("Runde {}", r));
        // The child has been collected by now, so nothing writes to the file any more. A kill
        // leaves finished writes with the system; losing unsynced writes is what StoerStrom
        // covers.
        const Bytes datei = LiesBytes(pfad);
        PruefeDatei(datei);
        Inhalt inhalt;
        ASSERT_NO_THROW(inhalt = LiesInhalt(datei));
        EXPECT_NE(std::find(zustaende[l].begin(), zustaende[l].end(), inhalt), zustaende[l].end())
            << "kein committeter Zustand";
        // The peers are separate programs and slow to start, so they look at one round in ten.
        if (r % 10 == 0)
            if (const auto f = PeerFehler(datei)) {
                EXPECT_EQ(*f, "");
            }
        // Stops at the first bad round, whose number is in the trace, instead of burying it under
        // later failures.
        if (::testing::Test::HasFailure())
            break;
    }
    // If hardly any child was caught at work, the rounds prove little. With 200 rounds at least 41
    // must have been killed during their run.
    EXPECT_GT(mitten, runden / 5);
    std::cout << fmt::format("{} Runden, {} mitten im Lauf getötet, ein Lauf {} ms\n", runden, mitten,
        dauer.count() / 1000);
}
