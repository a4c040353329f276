// In-place table edits: the row index and the row matrix on their own, then
// whole operations inside transactions on copies of the fixtures, checked
// against the whole-table rewrite, our reader and pffexport.

#include "PstPeerHilfen.h"
#include "PstTestDatei.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "pst/PstAenderStrom.h"
#include "pst/PstAenderung.h"
#include "pst/PstDatei.h"
#include "pst/PstHeap.h"
#include "pst/PstHeapAenderung.h"
#include "pst/PstHeapBau.h"
#include "pst/PstKnoten.h"
#include "pst/PstLtp.h"
#include "pst/PstLtpAenderung.h"
#include "pst/PstNdb.h"
#include "pst/PstStrom.h"
#include "pst/PstTabellenAenderung.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <random>

using namespace Zerant;
using namespace Zerant::Global::Office;
using namespace Zerant::Global::Office::PstTest;

namespace {

// The hand-built heaps, row matrices and test files below share this geometry, so limits worked
// out from g.BlockNutzlast match what the classes under test are given. The XBLOCK arithmetic in
// the last test also relies on its fixture having this geometry.
const PstGeometrie& g = PstGeometrie::Normal;
using Index = PstTabellenAenderung::Index;
using Matrix = PstTabellenAenderung::Matrix;

// A heap with a row index of the given records (row id, position) at the
// returned HID.
struct IndexHeap {
    std::shared_ptr<PstHeapAenderung> heap;
    // HID of the tree header. It stays the entry point while the tree below it splits, so Index,
    // Ebenen and Gelesen can keep using the same value.
    std::uint32_t kopf = 0;
    // The pages as first built. Gelesen needs them because the edited heap reports a page image
    // just where something changed.
    std::vector<Bytes> seiten;

    // Packs the records as key plus value in map order, which is ascending by unsigned key as the
    // tree requires. An empty map gives a tree built from no bytes.
    IndexHeap(const std::map<std::uint32_t, std::uint32_t>& saetze, std::uint8_t cbEnt)
    {
        PstHeapBau bau(g, 0x7C);
        Bytes bytes;
        for (const auto& [k, v] : saetze) {
            const Bytes s = Le32(k);
            bytes.insert(bytes.end(), s.begin(), s.end());
            const Bytes w = Le32(v);
            // Le32 puts the low bytes first, so taking cbEnt bytes with cbEnt = 2 keeps the low
            // half of the value. Positions must therefore stay below 65536 for the two-byte index.
            bytes.insert(bytes.end(), w.begin(), w.begin() + cbEnt);
        }
        kopf = bau.Baum(4, cbEnt, bytes);
        seiten = bau.Seiten(kopf);
        heap = std::make_shared<PstHeapAenderung>(seiten, g);
    }

    // The leaf records as the reader sees them after the edits.
    std::map<std::uint32_t, std::uint32_t> Gelesen()
    {
        // Lays the changed page images over the original pages, writes them as the data of a node
        // in a fresh test file and walks the tree with the normal reader. This checks the bytes
        // themselves, independently of what Index remembers.
        auto bilder = heap->Bloecke();
        std::vector<Bytes> neu = seiten;
        // Edits may have added pages, so the list is brought to the new page count first. An added
        // page starts empty here and gets its content from its image.
        neu.resize(bilder.size());
        for (std::size_t i = 0; i < bilder.size(); ++i)
            if (bilder[i])
                neu[i] = *bilder[i];
        PstTestDatei f(g, 1);
        std::vector<std::uint64_t> bids;
        std::uint32_t total = 0;
        for (const Bytes& s : neu) {
            bids.push_back(f.Block(s));
            total += static_cast<std::uint32_t>(s.size());
        }
        // A single page is referenced directly as the node's data block. Several pages need an
        // XBLOCK, which also records the sum of their sizes.
        f.Knoten(0x44, bids.size() == 1 ? bids[0] : f.XBlock(bids, 1, total));
        const auto ndb = PstNdb::Oeffne(std::make_shared<PstSpeicherStrom>(f.Fertig()), PstStromBesitz::Uebernommen);
        const PstKnoten knoten(*ndb, *ndb->Knoten(0x44));
        const PstHeap leser(knoten);
        std::map<std::uint32_t, std::uint32_t> out;
        std::optional<std::uint32_t> vorher;
        for (const BthSatz& s : leser.Baum(kopf)) {
            const auto k = Lies<std::uint32_t>(s.Schluessel, 0);
            // The check has to happen before the record goes into the map, because the map would
            // sort the keys and swallow duplicates.
            EXPECT_TRUE(!vorher || *vorher < k) << "Schlüssel nicht aufsteigend";
            vorher = k;
            out[k] = s.Daten.size() == 2 ? Lies<std::uint16_t>(s.Daten, 0) : Lies<std::uint32_t>(s.Daten, 0);
        }
        return out;
    }
};

// Byte 3 of the tree header holds the number of index levels above the leaves: 0 when the header
// leads straight to one leaf, 1 once a root of separators sits over several leaves.
std::uint8_t Ebenen(PstHeapAenderung& heap, std::uint32_t kopf)
{
    return heap.Hole(kopf)[3];
}

}

// Thousands of random inserts and removals, keys across the whole unsigned
// range: the index agrees with a map after every step, leaves split, the root
// split adds a level, and the reader walks the result in key order.
TEST(PstTabellenIndex, random_inserts_and_removals_keep_the_index_sorted_and_readable)
{
    // Both widths of a stored position are run, since the record size of 8 or 6 bytes decides how
    // many records fit in a leaf and where a record starts.
    for (const std::uint8_t cbEnt : { 4, 2 }) {
        SCOPED_TRACE(int { cbEnt });
        std::map<std::uint32_t, std::uint32_t> soll;
        // The starting keys begin at 0x80000000, in the middle of the unsigned range, so later
        // random keys fall on both sides. A signed comparison would order them wrongly.
        for (std::uint32_t k = 0; k < 10; ++k)
            soll[0x80000000u + k * 64] = k;
        IndexHeap ih(soll, cbEnt);
        Index index(ih.heap, ih.kopf);
        ASSERT_TRUE(index.Lies());
        EXPECT_EQ(Ebenen(*ih.heap, ih.kopf), 0);
        // A fixed seed gives the same sequence of keys in each run, so a failure can be repeated.
        std::mt19937 zufall(11);
        for (int schritt = 0; schritt < 4000; ++schritt) {
            // One step in five picks a key already present and so becomes a removal; the others
            // draw a random 32-bit key that is nearly sure to be new. Of 4000 steps 800 are such
            // removals, so well over two thousand records remain, far more than a leaf holds.
            const std::uint32_t k = schritt % 5 == 4 && !soll.empty()
                ? std::next(soll.begin(), static_cast<long>(zufall() % soll.size()))->first
                : static_cast<std::uint32_t>(zufall());
            // Staying below 60000 keeps the value within the two bytes available when cbEnt is 2.
            const std::uint32_t wert = zufall() % 60000;
            if (soll.contains(k)) {
                // Entferne may decline. The expected map then keeps the key, and the index must
                // still find it, so a refusal cannot leave the record half removed.
                if (index.Entferne(k))
                    soll.erase(k);
                else
                    EXPECT_NE(index.Platz(k), -1);
            } else {
                ASSERT_TRUE(index.Fuege(k, wert));
                soll[k] = wert;
                ASSERT_EQ(index.Platz(k), wert);
            }
        }
        // The split root adds a single level: a root leaf's worth of separators covers many more
        // leaves than these records need.
        EXPECT_EQ(Ebenen(*ih.heap, ih.kopf), 1);
        for (const auto& [k, v] : soll)
            ASSERT_EQ(index.Platz(k), v) << k;
        // A key that is already present is refused and its position stays as it was; changing a
        // position is the job of Setze.
        EXPECT_FALSE(index.Fuege(soll.begin()->first, 1));
        index.Setze(soll.begin()->first, 77);
        soll.begin()->second = 77;
        EXPECT_EQ(ih.Gelesen(), soll);
        // Platz reports a missing key as -1. The map decides which answer is due, because the
        // random keys could have included this one, and soll[...] is evaluated just when the key
        // exists, so it inserts nothing.
        EXPECT_EQ(index.Platz(0x12345), soll.contains(0x12345) ? std::int64_t { soll[0x12345] } : -1);
    }
}

TEST(PstTabellenIndex, a_key_below_all_others_updates_the_separators_and_missing_keys_fail)
{
    // Even keys from 1000 to 3398. At 8 bytes a record, 447 of them (3576 bytes) fit into the 3580
    // bytes a heap allocation may have, so 1200 records need several leaves and one index level.
    std::map<std::uint32_t, std::uint32_t> soll;
    for (std::uint32_t k = 0; k < 1200; ++k)
        soll[1000 + 2 * k] = k;
    IndexHeap ih(soll, 4);
    Index index(ih.heap, ih.kopf);
    ASSERT_TRUE(index.Lies());
    ASSERT_EQ(Ebenen(*ih.heap, ih.kopf), 1);
    // Key 5 lies below the separator of the first leaf. Without moving that separator down to 5, a
    // search from the root would find no leaf for it.
    ASSERT_TRUE(index.Fuege(5, 9));
    soll[5] = 9;
    ASSERT_TRUE(index.Entferne(1000));
    soll.erase(1000);
    // The first key of the second leaf goes; the separator follows.
    const std::uint32_t zweite = 1000 + 2 * 447;
    // This key is 1894, the record at place 447 counted from 0, right after the 447 records that
    // fill the first leaf.
    ASSERT_TRUE(index.Entferne(zweite));
    soll.erase(zweite);
    // Key 1896, position 448, is now the first one in its leaf and must still be reached through
    // the root.
    EXPECT_EQ(index.Platz(zweite + 2), soll[zweite + 2]);
    EXPECT_EQ(index.Platz(5), 9);
    EXPECT_EQ(index.Platz(zweite), -1);
    EXPECT_EQ(ih.Gelesen(), soll);
    // Key 7 falls between 5 and 1002, so the search ends in a real leaf and misses there. Setze
    // answers a missing key with an exception, where Fuege returns false for a duplicate, and FAIL
    // catches the case that nothing is thrown.
    try {
        index.Setze(7, 1);
        FAIL();
    } catch (const InvalidDataException& e) {
        EXPECT_STREQ(e.what(), "Kennung 7 fehlt im Index.");
    }
}

// The row matrix in a subnode: appending to a full last block pads it to the
// block payload and starts a new block; removing that row again drops the
// new block and cuts the previous one to its rows.
TEST(PstTabellenMatrix, appending_to_a_full_block_starts_a_new_one_and_removing_undoes_it)
{
    const std::uint32_t breite = 100;
    // Rows do not cross block borders, so the division rounds down. A payload of 8176 bytes, for
    // example, holds 81 rows of 100 bytes and leaves 76 bytes over.
    const std::uint32_t proBlock = g.BlockNutzlast / breite;
    std::vector<Bytes> bloecke { Bytes(proBlock * breite, 1), Bytes(proBlock * breite, 2) };
    // Gives the rows of the second block ids from 5000 up, written at byte 4 of the row, the same
    // 4 that Matrix is constructed with.
    for (std::uint32_t r = 0; r < proBlock; ++r)
        Schreibe<std::uint32_t>(bloecke[1], r * breite + 4, 5000 + r);
    const NbtEintrag unter { 0x801F, 0x400, 0, 0 };
    Matrix matrix(std::make_shared<const PstKette>(bloecke), unter, breite, 4, g.BlockNutzlast);
    EXPECT_EQ(matrix.Anzahl(), 2 * proBlock);
    // Row proBlock + 3 is row 3 of the second block, hence 5003. A wrong split into block and
    // offset would return filler bytes instead.
    EXPECT_EQ(matrix.Kennung(proBlock + 3), 5003u);
    Bytes zeile(breite, 9);
    ASSERT_TRUE(matrix.Haenge(zeile));
    // The result has one entry per block, empty where the block is unchanged. Block 0 must stay
    // empty, block 1 changes through its padding alone and block 2 is new.
    auto bilder = matrix.Geaenderte();
    ASSERT_EQ(bilder.size(), 3u);
    EXPECT_FALSE(bilder[0]);
    ASSERT_TRUE(bilder[1] && bilder[2]);
    // Just the last block of a matrix may be short, because the place of a row is computed from
    // full blocks. Block 1 is no longer last and so has to grow to the whole payload.
    EXPECT_EQ(bilder[1]->size(), g.BlockNutzlast);
    EXPECT_EQ(*bilder[2], zeile);
    matrix.EntferneLetzte();
    bilder = matrix.Geaenderte();
    // Block 1 still counts as changed although its bytes are back to the original ones: the
    // padding is cut off again, down to proBlock * breite.
    ASSERT_EQ(bilder.size(), 2u);
    ASSERT_TRUE(bilder[1]);
    EXPECT_EQ(*bilder[1], bloecke[1]);
    EXPECT_EQ(matrix.Anzahl(), 2 * proBlock);

    // A heap matrix refuses to pass one allocation.
    const auto heap = std::make_shared<PstHeapAenderung>(std::vector<Bytes> { Heap(g, 0x7C, { Bytes(3500, 0) }) }, g);
    // HID 0x20 is the first allocation on the first page. Its 3500 bytes are 35 rows of 100, and a
    // 36th would make 3600, more than the 3580 bytes one allocation may have.
    Matrix klein(heap, 0x20, breite, 4);
    EXPECT_EQ(klein.Anzahl(), 35u);
    EXPECT_FALSE(klein.Haenge(zeile));
    // The refused append must not leave a pending change behind.
    EXPECT_TRUE(klein.Geaenderte().empty() || !klein.Geaendert());
}

// ---- In transactions on copies of the fixtures

namespace {

// Reads the whole fixture into memory, so tests edit a copy and the file on disk stays as it is.
Bytes LiesFixture(const std::string& name)
{
    const auto pfad = std::filesystem::path(ZERANT_FIXTURES_DIR) / "pst" / name;
    auto strom = PstDateiStrom::ZumLesen(pfad);
    Bytes bytes(strom->Laenge());
    strom->LiesAn(0, bytes);
    return bytes;
}

// A fixture's bytes in memory, edited by a transaction.
struct Bearbeitung {
    // Declared before the transaction because members are initialised in this order and
    // PstAenderung is opened on this stream. It is shared, so the tests can read the committed
    // bytes directly.
    std::shared_ptr<PstSpeicherStrom> strom;
    std::unique_ptr<PstAenderung> aenderung;

    explicit Bearbeitung(const Bytes& bytes)
        : strom(std::make_shared<PstSpeicherStrom>(bytes))
        , aenderung(PstAenderung::Oeffne(strom))
    {
    }
    // Looks the entry up afresh, since a stored edit replaces it; value() throws if the node does
    // not exist.
    NbtEintrag Eintrag(std::uint32_t nid) { return aenderung->Knoten(nid).value(); }
    // An edit returns a new entry but does not record it in the node tree, so that is done here. A
    // refused edit, or one that leaves the entry equal, needs no write.
    void Speichere(const PstTabellenAenderung::Ergebnis& r, const NbtEintrag& alt)
    {
        if (r.Erledigt && r.Eintrag != alt)
            aenderung->SetzeKnoten(r.Eintrag);
    }
};

// A table's content independent of row order and column layout: each row's
// cells sorted by tag, rows sorted by row id.
std::vector<std::string> Inhalt(const PstNdb& ndb, const NbtEintrag& eintrag)
{
    // Goes through whichever reader it is given, which may be a transaction's view with
    // uncommitted changes. Sorting is needed because an in-place removal can move another row into
    // the gap, while a rewrite keeps the order.
    const PstKnoten knoten(ndb, eintrag);
    std::vector<PstZeile> zeilen = PstLtp::Tabelle(knoten);
    std::vector<std::string> out;
    for (PstZeile& z : zeilen) {
        std::sort(z.Zellen.begin(), z.Zellen.end(), [](const MapiProperty& a, const MapiProperty& b) { return a.Tag() < b.Tag(); });
        out.push_back(z.ToString());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Equal tables, or the first row that differs.
testing::AssertionResult Gleich(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    // The common part is compared before the sizes, so a missing row shows up as the first row
    // that differs and not just as two counts.
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return testing::AssertionFailure() << "Zeile " << i << ":\n" << a[i] << "\n" << b[i];
    if (a.size() != b.size())
        return testing::AssertionFailure() << a.size() << " gegen " << b.size() << " Zeilen";
    return testing::AssertionSuccess();
}

// Opens a new reader on the raw bytes and thus sees what was committed, in contrast to the
// overload that takes a reader.
std::vector<std::string> Inhalt(const Bytes& datei, std::uint32_t nid)
{
    const auto ndb = PstNdb::Oeffne(std::make_shared<PstSpeicherStrom>(datei), PstStromBesitz::Uebernommen);
    return Inhalt(*ndb, ndb->Knoten(nid).value());
}

enum class Art { Zelle, Anfuegen, Entfernen };

// One edit, applied both in place and to the whole-table model. Zelle uses tag and wert, Anfuegen
// uses zellen, Entfernen needs the row alone.
struct Schritt {
    Art art;
    // Row by its place in the original table; negative: a new row id.
    int zeile;
    std::uint32_t tag = 0;
    // No value means that the cell is cleared.
    std::optional<MapiWert> wert;
    std::map<std::uint32_t, MapiWert> zellen;
    // Whether the in-place edit is expected to be accepted. False marks a step that must be
    // refused and then goes through the rewrite.
    bool anOrt = true;
};

constexpr std::uint32_t kNeueKennung = 0x3FFFFFE4;

// Existing rows are named by place, new ones by a negative number: -1 gives 0x3FFFFFE4, -2 gives
// 0x3FFFFFC4. Steps of 32 leave the low five bits, the node type, unchanged. A place beyond the
// table throws through at().
std::uint32_t Kennung(const std::vector<std::uint32_t>& kennungen, int zeile)
{
    return zeile >= 0 ? kennungen.at(static_cast<std::size_t>(zeile)) : kNeueKennung - 32 * static_cast<std::uint32_t>(-zeile - 1);
}

// Runs the step through the in-place functions. The entry in the result is not stored yet; the
// caller has to do that before the next step.
PstTabellenAenderung::Ergebnis AnOrt(PstAenderung& a, const NbtEintrag& e, std::uint32_t kennung, const Schritt& s)
{
    switch (s.art) {
    case Art::Zelle:
        return PstTabellenAenderung::SetzeZelle(a, e, kennung, s.tag, s.wert);
    case Art::Anfuegen:
        return PstTabellenAenderung::FuegeAn(a, e, kennung, s.zellen);
    case Art::Entfernen:
        return PstTabellenAenderung::Entferne(a, e, kennung);
    }
    return {};
}

// The table as plain data, used both as input to SchreibeTabelle and as the expected state that
// Anwenden carries forward.
struct GanzeTabelle {
    std::vector<std::uint32_t> spalten;
    std::vector<PstZielZeile> zeilen;
};

// Reads through a.Lesen(), so edits of the running transaction are included, and keeps the rows in
// the order in which Tabelle delivers them.
GanzeTabelle LiesGanz(PstAenderung& a, const NbtEintrag& e)
{
    GanzeTabelle t;
    const PstKnoten knoten(a.Lesen(), e);
    t.spalten = PstLtpAenderung::Spalten(knoten);
    for (const PstZeile& z : PstLtp::Tabelle(knoten, PstLtp::Werte::Roh)) {
        PstZielZeile ziel;
        ziel.Kennung = z.Kennung;
        for (const MapiProperty& p : z.Zellen)
            ziel.Zellen[p.Tag()] = p.Value;
        t.zeilen.push_back(std::move(ziel));
    }
    return t;
}

// A step as the editing interface makes it when it rewrites the whole table.
void Anwenden(GanzeTabelle& t, std::uint32_t kennung, const Schritt& s)
{
    switch (s.art) {
    case Art::Zelle:
        // A row id that is not in the table changes nothing, so the rewrite of such a step
        // reproduces the old content.
        for (PstZielZeile& z : t.zeilen)
            if (z.Kennung == kennung) {
                if (s.wert)
                    z.Zellen[s.tag] = *s.wert;
                else
                    z.Zellen.erase(s.tag);
                break;
            }
        break;
    case Art::Anfuegen: {
        PstZielZeile neu;
        neu.Kennung = kennung;
        // Cells without a matching column are dropped: an append does not widen the table.
        for (const auto& [tag, wert] : s.zellen)
            if (std::find(t.spalten.begin(), t.spalten.end(), tag) != t.spalten.end())
                neu.Zellen[tag] = wert;
        // What the writer gives a row appended last, kept when rows move later.
        neu.Zellen.try_emplace(kZeilenVersion, static_cast<std::int32_t>(t.zeilen.size() + 1));
        // The version is the row's place counted from 1, so a row appended to ten others gets 11.
        // A version supplied in the cells wins, because try_emplace does not overwrite.
        t.zeilen.push_back(std::move(neu));
        break;
    }
    case Art::Entfernen:
        std::erase_if(t.zeilen, [&](const PstZielZeile& z) { return z.Kennung == kennung; });
        break;
    }
}

// Reads the table, applies the step to the copy and writes all rows anew. As with AnOrt, the
// caller must store the returned entry with SetzeKnoten.
NbtEintrag Ganz(PstAenderung& a, const NbtEintrag& e, std::uint32_t kennung, const Schritt& s)
{
    GanzeTabelle t = LiesGanz(a, e);
    Anwenden(t, kennung, s);
    return PstLtpAenderung::SchreibeTabelle(a, e, t.spalten, t.zeilen);
}

// Row ids in table order. Steps refer to places in this list, so it has to be taken from the
// original before any edit.
std::vector<std::uint32_t> Kennungen(const Bytes& datei, std::uint32_t nid)
{
    const auto ndb = PstNdb::Oeffne(std::make_shared<PstSpeicherStrom>(datei), PstStromBesitz::Uebernommen);
    const PstKnoten knoten(*ndb, ndb->Knoten(nid).value());
    std::vector<std::uint32_t> out;
    for (const PstZeile& z : PstLtp::Tabelle(knoten))
        out.push_back(z.Kennung);
    return out;
}

// Returns an empty string on success, and also when pffexport is not installed, so that the tests
// still run without it; otherwise the exit status and the error text.
std::string PffexportFehler(const Bytes& datei)
{
    if (!HatProgramm("pffexport"))
        return {};
    TempDir tmp("ltp-pff");
    const auto pfad = tmp.Pfad() / "geaendert.pst";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before pffexport opens it.
    std::ofstream(pfad, std::ios::binary).write(reinterpret_cast<const char*>(datei.data()),
        static_cast<std::streamsize>(datei.size()));
    const std::string fehler = (tmp.Pfad() / "fehler.txt").string();
    // Changing into the temporary directory first makes the export folder "aus" land there and
    // vanish with it. Stderr goes to a file because std::system returns nothing but a status.
    const int rc = std::system(fmt::format("cd {} && pffexport -q -t aus {} >/dev/null 2>{}", Quote(tmp.Pfad()),
        Quote(pfad), Quote(fehler)).c_str());
    std::string text;
    if (auto* f = std::fopen(fehler.c_str(), "r")) {
        char puffer[512];
        while (std::fgets(puffer, sizeof puffer, f))
            text += puffer;
        std::fclose(f);
    }
    // Leaving off the first letter matches "Error" and "error" as well as "Warning" and "warning".
    // Such a message counts as a failure even with status 0.
    if (rc != 0 || text.find("rror") != std::string::npos || text.find("arning") != std::string::npos)
        return fmt::format("pffexport ({}): {}", rc, text);
    return {};
}

Schritt Zelle(int zeile, std::uint32_t tag, std::optional<MapiWert> wert, bool anOrt = true)
{
    return Schritt { Art::Zelle, zeile, tag, std::move(wert), {}, anOrt };
}

// A place of 0 or more passes the id of an existing row, which turns the append into a duplicate.
Schritt Neu(int zeile, std::map<std::uint32_t, MapiWert> zellen, bool anOrt = true)
{
    return Schritt { Art::Anfuegen, zeile, 0, std::nullopt, std::move(zellen), anOrt };
}

Schritt Weg(int zeile)
{
    return Schritt { Art::Entfernen, zeile, 0, std::nullopt, {}, true };
}

struct Fall {
    const char* name;
    const char* fixture;
    // Node id of the table; 0 stands for the contents table with the most rows, found by
    // GroessterInhalt.
    std::uint32_t tabelle;
    std::vector<Schritt> schritte;
};

// Even at one byte per character this exceeds the 3580 bytes of a heap allocation, so the cell
// value has to be kept outside the heap.
const MapiWert kLang = std::string(5000, 'x');

std::vector<Fall> Faelle()
{
    // The low half of a tag is the property type, for example 001F for a Unicode string and 0003
    // for a 32-bit integer. The value given must have the C++ type that belongs to it.
    const std::map<std::uint32_t, MapiWert> nachricht { { 0x0037001F, std::string("Neu hinzugefügt") },
        { 0x0E070003, std::int32_t { 1 } }, { 0x0E080003, std::int32_t { 1234 } },
        { 0x0E060040, DateTime(2026, 12, 15, 8, 0, 0, 0, DateTimeKind::Utc) }, { 0x001A001F, std::string("IPM.Note") } };
    auto gross = nachricht;
    gross[0x0037001F] = kLang;
    // Steps marked false must be refused: a tag with another type than the column, a string cell,
    // a row id not in the table and an append under an id already present. Weg(-7) names a row
    // that was not added either, yet removing it counts as done. Places refer to the original
    // table, so Zelle(1, ...) still means the same row after Weg(0).
    return {
        { "grosser_Inhalt", "ex-mailbox-unicode.pst", 0, {
            Zelle(3, 0x0E070003, std::int32_t { 1 }),
            Zelle(0, 0x0E070003, std::nullopt),
            Weg(0),
            Neu(-1, nachricht),
            Neu(-2, gross),
            Zelle(-1, 0x0E070003, std::int32_t { 9 }),
            Weg(-2),
            Weg(-7),
            Zelle(1, 0x0E070002, std::int16_t { 1 }, false),
            Zelle(1, 0x0037001F, std::string("x"), false),
            Zelle(-9, 0x0E070003, std::int32_t { 1 }, false),
            Neu(2, nachricht, false),
        } },
        { "Inhalt_im_Heap", "ex-password-protected-unicode.pst", 0x808E, {
            Weg(0),
            Neu(-1, nachricht),
            Neu(-2, gross),
            Zelle(-2, 0x0E070003, std::int32_t { 3 }),
            Weg(-1),
        } },
        { "OST", "ex-sample.ost", 0x80CE, {
            Zelle(5, 0x0E070003, std::int32_t { 1 }),
            Weg(28),
            Weg(0),
            Neu(-1, gross),
        } },
        { "Ordner", "ex-mailbox-unicode.pst", 0x12D, {
            Zelle(0, 0x36020003, std::int32_t { 42 }),
            Zelle(1, 0x360A000B, true),
            Zelle(1, 0x360A000B, std::nullopt),
        } },
    };
}

// The contents table with the most rows in the file.
std::uint32_t GroessterInhalt(const Bytes& datei)
{
    auto ndb = std::shared_ptr<PstNdb>(PstNdb::Oeffne(std::make_shared<PstSpeicherStrom>(datei), PstStromBesitz::Uebernommen));
    const auto pst = PstDatei::Oeffne(ndb);
    std::uint32_t beste = 0;
    std::size_t zeilen = 0;
    JederOrdner(*pst, pst->Postfach().Nid(), [&](const PstOrdner& o) {
        // A folder's contents table has the folder's node id with the low five bits replaced by
        // 0x0E: folder 0x8082 gives 0x8080 | 0x0E = 0x808E. Nodes without a data block hold no
        // table to read.
        if (const auto k = pst->KnotenOderNull((o.Nid() & ~0x1Fu) | 0x0E); k && k->BidDaten() != 0) {
            const std::size_t n = PstLtp::Tabelle(*k).size();
            // On a tie the table visited first stays. If no table has a row, the result remains 0.
            if (n > zeilen) {
                zeilen = n;
                beste = k->Nid();
            }
        }
    });
    return beste;
}

}

// A table of edits on real tables, once in place and once by rewriting the
// whole table, each step committed: both give the same content after every
// step, a refused step writes nothing, and the result opens with pffexport.
TEST(PstTabellenAenderung, in_place_edits_and_whole_rewrites_give_the_same_tables)
{
    for (Fall& fall : Faelle()) {
        SCOPED_TRACE(fall.name);
        const Bytes original = LiesFixture(fall.fixture);
        const std::uint32_t nid = fall.tabelle ? fall.tabelle : GroessterInhalt(original);
        // Taken once from the original, so later steps find their row although earlier ones have
        // removed or moved others.
        const std::vector<std::uint32_t> kennungen = Kennungen(original, nid);
        ASSERT_GE(kennungen.size(), 3u);
        // Two independent copies get the same steps, one in place and one by rewriting.
        Bearbeitung anOrt(original);
        Bearbeitung ganz(original);
        for (std::size_t i = 0; i < fall.schritte.size(); ++i) {
            const Schritt& s = fall.schritte[i];
            SCOPED_TRACE(fmt::format("Schritt {}", i));
            const std::uint32_t kennung = Kennung(kennungen, s.zeile);
            const NbtEintrag vorher = anOrt.Eintrag(nid);
            // Snapshot for the refusal check below. It is meaningful because the previous step has
            // been committed.
            const Bytes bytesVorher = anOrt.strom->Bytes();
            const auto r = AnOrt(*anOrt.aenderung, vorher, kennung, s);
            ASSERT_EQ(r.Erledigt, s.anOrt);
            if (!r.Erledigt) {
                EXPECT_EQ(r.Eintrag, vorher);
                // Begonnen can be false here just because each step ends with Uebernimm; a refused
                // edit must not open a new transaction.
                EXPECT_FALSE(anOrt.aenderung->Begonnen());
                EXPECT_TRUE(anOrt.strom->Bytes() == bytesVorher) << "eine Ablehnung hat geschrieben";
                // The refused step is done as a rewrite, so both copies carry the same changes
                // into the next step.
                anOrt.aenderung->SetzeKnoten(Ganz(*anOrt.aenderung, vorher, kennung, s));
            } else {
                anOrt.Speichere(r, vorher);
            }
            ganz.aenderung->SetzeKnoten(Ganz(*ganz.aenderung, ganz.Eintrag(nid), kennung, s));
            // The comparison opens the raw stream, so both sides have to be committed first.
            anOrt.aenderung->Uebernimm();
            ganz.aenderung->Uebernimm();
            ASSERT_TRUE(Gleich(Inhalt(anOrt.strom->Bytes(), nid), Inhalt(ganz.strom->Bytes(), nid)));
        }
        EXPECT_EQ(PffexportFehler(anOrt.strom->Bytes()), "");
    }
}

// The same edits in one transaction, committed once at the end.
TEST(PstTabellenAenderung, edits_in_one_transaction_read_through_the_view_between_them)
{
    for (Fall& fall : Faelle()) {
        SCOPED_TRACE(fall.name);
        const Bytes original = LiesFixture(fall.fixture);
        const std::uint32_t nid = fall.tabelle ? fall.tabelle : GroessterInhalt(original);
        const std::vector<std::uint32_t> kennungen = Kennungen(original, nid);
        Bearbeitung anOrt(original);
        Bearbeitung ganz(original);
        // Nothing is committed inside this loop, so each step builds on nodes and blocks that
        // exist just in the transaction. The check that a refusal starts nothing is absent for
        // that reason: earlier steps have already begun the transaction.
        for (const Schritt& s : fall.schritte) {
            const std::uint32_t kennung = Kennung(kennungen, s.zeile);
            const NbtEintrag vorher = anOrt.Eintrag(nid);
            const auto r = AnOrt(*anOrt.aenderung, vorher, kennung, s);
            if (r.Erledigt)
                anOrt.Speichere(r, vorher);
            else
                anOrt.aenderung->SetzeKnoten(Ganz(*anOrt.aenderung, vorher, kennung, s));
            ganz.aenderung->SetzeKnoten(Ganz(*ganz.aenderung, ganz.Eintrag(nid), kennung, s));
            ASSERT_TRUE(Gleich(Inhalt(anOrt.aenderung->Lesen(), anOrt.Eintrag(nid)), Inhalt(ganz.aenderung->Lesen(), ganz.Eintrag(nid))));
        }
        anOrt.aenderung->Uebernimm();
        // The in-place copy is read from its committed bytes, the other one still through the view
        // of its open transaction.
        EXPECT_TRUE(Gleich(Inhalt(anOrt.strom->Bytes(), nid), Inhalt(ganz.aenderung->Lesen(), ganz.Eintrag(nid))));
    }
}

namespace {

// The data BIDs under the XBLOCK (or the one block) of a table's row matrix.
std::vector<std::uint64_t> MatrixBloecke(PstAenderung& a, const NbtEintrag& e)
{
    const PstKnoten knoten(a.Lesen(), e);
    const PstHeap heap(knoten);
    // The table header starts with 1 byte of type, 1 of column count, 8 of offsets and 4 for the
    // row index HID, so the reference to the row matrix is at byte 14.
    const std::uint32_t hnid = Lies<std::uint32_t>(heap.Hole(heap.Wurzel()), 14);
    // Requires the matrix to be in a subnode; at() throws if it is in the heap or missing.
    const auto unter = knoten.Unter().at(hnid);
    // Bit 2 of a BID marks an internal block. Without it the matrix is a single data block. Kinder
    // unfolds one level, which yields data blocks for an XBLOCK.
    if ((unter.BidDaten & 2) == 0)
        return { unter.BidDaten };
    return PstAenderung::Kinder(a.Roh(unter.BidDaten));
}

// The low five bits of the returned reference tell where the matrix lives: 0 for a heap
// allocation, 0x1F for a subnode.
std::uint32_t HnidRows(PstAenderung& a, const NbtEintrag& e)
{
    const PstKnoten knoten(a.Lesen(), e);
    const PstHeap heap(knoten);
    return Lies<std::uint32_t>(heap.Hole(heap.Wurzel()), 14);
}

}

// A contents table grown to thousands of rows (row matrix over many blocks,
// index over several leaves): marking a row read replaces only that row's
// block and no heap page; hundreds of appends and removals split index
// leaves at both ends and move rows into gaps, and the result equals one
// rewrite of the whole table with the same changes.
TEST(PstTabellenAenderung, a_large_table_changes_one_block_per_cell_and_agrees_with_the_rewrite)
{
    const Bytes original = LiesFixture("ex-mailbox-unicode.pst");
    const std::uint32_t nid = GroessterInhalt(original);
    Bearbeitung a(original);
    GanzeTabelle soll = LiesGanz(*a.aenderung, a.Eintrag(nid));
    // Rows as the editing interface appends them: a message's properties,
    // without the table's own row columns.
    std::vector<PstZielZeile> vorlage = soll.zeilen;
    for (PstZielZeile& z : vorlage) {
        z.Zellen.erase(kZeilenKennung);
        z.Zellen.erase(kZeilenVersion);
    }
    soll.zeilen.clear();
    // Repeats the fixture's rows under fresh ids 32 apart, so there are 3000 rows with real
    // content and known ids; row 1500, edited below, is 0x100004 + 32 * 1500 = 0x10BB84.
    for (std::uint32_t k = 0; k < 3000; ++k) {
        PstZielZeile z = vorlage[k % vorlage.size()];
        z.Kennung = 0x100004 + 32 * k;
        // Set by hand because the template lost it: the same numbers an append in this order would
        // give.
        z.Zellen[kZeilenVersion] = static_cast<std::int32_t>(k + 1);
        soll.zeilen.push_back(std::move(z));
    }
    a.aenderung->SetzeKnoten(PstLtpAenderung::SchreibeTabelle(*a.aenderung, a.Eintrag(nid), soll.spalten, soll.zeilen));
    a.aenderung->Uebernimm();

    const NbtEintrag vorher = a.Eintrag(nid);
    const auto bloeckeVorher = MatrixBloecke(*a.aenderung, vorher);
    ASSERT_GT(bloeckeVorher.size(), 10u);
    const Schritt gelesen = Zelle(0, 0x0E070003, std::int32_t { 1 });
    const auto r = AnOrt(*a.aenderung, vorher, 0x100004 + 32 * 1500, gelesen);
    ASSERT_TRUE(r.Erledigt);
    a.Speichere(r, vorher);
    Anwenden(soll, 0x100004 + 32 * 1500, gelesen);
    // The node's data tree is the heap. An equal BID shows that no heap page was replaced and the
    // change lies in the subnode alone.
    EXPECT_EQ(r.Eintrag.BidDaten, vorher.BidDaten);
    const auto bloeckeNachher = MatrixBloecke(*a.aenderung, r.Eintrag);
    ASSERT_EQ(bloeckeNachher.size(), bloeckeVorher.size());
    // A changed block is written under a new BID, so differing BIDs count the replaced blocks.
    std::size_t anders = 0;
    for (std::size_t i = 0; i < bloeckeVorher.size(); ++i)
        anders += bloeckeVorher[i] != bloeckeNachher[i] ? 1 : 0;
    EXPECT_EQ(anders, 1u);

    std::mt19937 zufall(5);
    std::vector<std::uint32_t> da;
    for (const PstZielZeile& z : soll.zeilen)
        da.push_back(z.Kennung);
    std::vector<std::pair<std::uint32_t, Schritt>> schritte;
    // Ids above those present, so the records go to the end of the index and split its last leaf.
    for (std::uint32_t k = 0; k < 500; ++k)
        schritte.emplace_back(0x100004 + 32 * (3000 + k), Neu(0, vorlage[k % vorlage.size()].Zellen));
    // Ids from 0x24 to 0x3984, below the existing ones. 460 records are more than the 447 of 8
    // bytes that one leaf holds, so the low end has to split too.
    for (std::uint32_t k = 0; k < 460; ++k)
        schritte.emplace_back(0x24 + 32 * k, Neu(0, { { 0x0E070003, std::int32_t { 4 } } }));
    // Picks from the original 3000 ids and takes each out of the list, so no row is removed twice
    // and a removal cannot come before the append of its row.
    for (int k = 0; k < 300; ++k) {
        const std::size_t i = zufall() % da.size();
        schritte.emplace_back(da[i], Weg(0));
        da.erase(da.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // The first 500 appends keep their place at the front; the low appends and the removals after
    // them are mixed.
    std::shuffle(schritte.begin() + 500, schritte.end(), zufall);
    std::size_t n = 0;
    for (const auto& [kennung, s] : schritte) {
        const NbtEintrag e = a.Eintrag(nid);
        const auto ergebnis = AnOrt(*a.aenderung, e, kennung, s);
        ASSERT_TRUE(ergebnis.Erledigt) << fmt::format("Schritt {}, Kennung {:X}", n, kennung);
        a.Speichere(ergebnis, e);
        Anwenden(soll, kennung, s);
        // Commits in the middle of the work make later edits start from written blocks as well as
        // from pending ones. The 1260 steps give twelve commits here and leave 60 for the one
        // after the loop.
        if (++n % 100 == 0)
            a.aenderung->Uebernimm();
    }
    a.aenderung->Uebernimm();

    Bearbeitung b(original);
    // The expected table is written in one go onto an untouched copy, so it shares no block
    // history with the edited one.
    b.aenderung->SetzeKnoten(PstLtpAenderung::SchreibeTabelle(*b.aenderung, b.Eintrag(nid), soll.spalten, soll.zeilen));
    b.aenderung->Uebernimm();
    EXPECT_TRUE(Gleich(Inhalt(a.strom->Bytes(), nid), Inhalt(b.strom->Bytes(), nid)));
    EXPECT_EQ(Kennungen(a.strom->Bytes(), nid).size(), 3000u + 500 + 460 - 300);
    EXPECT_EQ(PffexportFehler(a.strom->Bytes()), "");
}

// A row matrix in the heap refuses to grow past one allocation, without
// writing; the rewrite then moves it into a subnode, where appends go on in
// place. An empty table is refused too.
TEST(PstTabellenAenderung, a_heap_matrix_that_would_overflow_is_refused_and_the_rewrite_moves_it)
{
    const Bytes original = LiesFixture("ex-password-protected-unicode.pst");
    const std::uint32_t nid = 0x808E;
    Bearbeitung a(original);
    // Precondition for this test: the fixture's matrix must start out in the heap.
    ASSERT_EQ(HnidRows(*a.aenderung, a.Eintrag(nid)) & 0x1F, 0u);
    const Schritt neu = Neu(0, { { 0x0E070003, std::int32_t { 1 } } });
    std::uint32_t kennung = 0x24;
    int angehaengt = 0;
    // Ends at the first refusal. kennung then still holds the id that was not added, and the
    // rewrite below uses it.
    for (;; kennung += 32) {
        const NbtEintrag e = a.Eintrag(nid);
        const Bytes vorher = a.strom->Bytes();
        const auto r = AnOrt(*a.aenderung, e, kennung, neu);
        if (!r.Erledigt) {
            EXPECT_TRUE(a.strom->Bytes() == vorher);
            break;
        }
        a.Speichere(r, e);
        a.aenderung->Uebernimm();
        ++angehaengt;
        // Bounds the loop in case the matrix is not refused where it should be.
        ASSERT_LT(angehaengt, 200);
    }
    EXPECT_GT(angehaengt, 3);
    EXPECT_EQ(HnidRows(*a.aenderung, a.Eintrag(nid)) & 0x1F, 0u);
    a.aenderung->SetzeKnoten(Ganz(*a.aenderung, a.Eintrag(nid), kennung, neu));
    // The rewrite chose a subnode since the rows no longer fit one allocation.
    EXPECT_EQ(HnidRows(*a.aenderung, a.Eintrag(nid)) & 0x1F, 0x1Fu);
    const NbtEintrag e = a.Eintrag(nid);
    const auto r = AnOrt(*a.aenderung, e, kennung + 32, neu);
    EXPECT_TRUE(r.Erledigt);
    a.Speichere(r, e);
    a.aenderung->Uebernimm();
    // The table's 4 rows, those appended in the loop, one added by the rewrite and one appended in
    // place after it.
    EXPECT_EQ(Kennungen(a.strom->Bytes(), nid).size(), 4u + angehaengt + 2);

    // A table without rows has no row matrix to change.
    Bearbeitung leer(original);
    const NbtEintrag tabelle = leer.Eintrag(nid);
    GanzeTabelle t = LiesGanz(*leer.aenderung, tabelle);
    // Keeps the columns and writes no rows, which yields the empty table for the refusal check.
    leer.aenderung->SetzeKnoten(PstLtpAenderung::SchreibeTabelle(*leer.aenderung, tabelle, t.spalten, {}));
    leer.aenderung->Uebernimm();
    const Bytes vorher = leer.strom->Bytes();
    EXPECT_FALSE(AnOrt(*leer.aenderung, leer.Eintrag(nid), 0x24, neu).Erledigt);
    EXPECT_TRUE(leer.strom->Bytes() == vorher);
    EXPECT_FALSE(leer.aenderung->Begonnen());
}

// The same path on a file on disk: a copy of a fixture opened for editing,
// one cell set in place and committed, then read by a new reader and by
// pffexport.
TEST(PstTabellenAenderung, a_cell_set_in_a_copied_file_is_there_after_reopening)
{
    TempDir tmp("ltp-datei");
    const auto pfad = tmp.Pfad() / "kopie.pst";
    std::filesystem::copy_file(std::filesystem::path(ZERANT_FIXTURES_DIR) / "pst" / "ex-mailbox-unicode.pst", pfad);
    // copy_file takes the permissions over, so a read-only fixture would give a copy that cannot
    // be opened for editing.
    std::filesystem::permissions(pfad, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    const std::uint32_t nid = GroessterInhalt(LiesFixture("ex-mailbox-unicode.pst"));
    const std::uint32_t kennung = Kennungen(LiesFixture("ex-mailbox-unicode.pst"), nid).at(2);
    {
        auto strom = PstAenderStrom::Oeffne(pfad);
        auto a = PstAenderung::Oeffne(strom);
        const NbtEintrag e = a->Knoten(nid).value();
        const auto r = PstTabellenAenderung::SetzeZelle(*a, e, kennung, 0x0E070003, std::int32_t { 0x181 });
        ASSERT_TRUE(r.Erledigt);
        a->SetzeKnoten(r.Eintrag);
        a->Uebernimm();
        // The transaction goes before its stream is closed, and both are finished before the file
        // is opened again for reading.
        a.reset();
        strom->Schliesse();
    }
    const auto datei = PstDatei::Oeffne(pfad);
    bool gefunden = false;
    for (const PstZeile& z : PstLtp::Tabelle(*datei->Knoten(nid)))
        if (z.Kennung == kennung)
            for (const MapiProperty& p : z.Zellen)
                if (p.Tag() == 0x0E070003) {
                    EXPECT_EQ(std::get<std::int32_t>(p.Value), 0x181);
                    gefunden = true;
                }
    // Without this flag the test would pass if the row or the cell were missing, since the
    // comparison in the loop would then not run.
    EXPECT_TRUE(gefunden);
    std::ifstream in(pfad, std::ios::binary);
    EXPECT_EQ(PffexportFehler(Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())), "");
}

// Rows of about 2 KB, four to a block, so that a few thousand rows need more
// blocks than one XBLOCK holds: cells are set on either side of the XBLOCK
// boundary, removals shrink the matrix back under one XBLOCK and appends grow
// it past again, all in place, and the table equals its rewrite.
TEST(PstTabellenAenderung, a_row_matrix_beyond_one_xblock_is_changed_in_place)
{
    const Bytes original = LiesFixture("ex-password-protected-unicode.pst");
    const std::uint32_t nid = 0x808E;
    Bearbeitung a(original);
    GanzeTabelle soll;
    soll.spalten.push_back(0x0E070003);
    // 250 columns of type 0014, 8 bytes each, tags 0x60000014 to 0x60F90014. With row id and
    // version (8), the 32-bit cell (4) and one presence bit for each of 253 columns (32), a row
    // takes 2044 bytes, so 8176 bytes hold four.
    for (std::uint32_t k = 0; k < 250; ++k)
        soll.spalten.push_back((0x6000 + k) << 16 | 0x0014);
    // An XBLOCK has an 8-byte header followed by BIDs of 8 bytes: (8176 - 8) / 8 = 1021 for a
    // payload of 8176.
    const std::size_t proXBlock = (g.BlockNutzlast - 8) / 8;
    // Six rows more than the blocks of one XBLOCK can take: 4 * 1021 + 6 = 4090 rows need 1023
    // blocks.
    const std::uint32_t zeilen = static_cast<std::uint32_t>(4 * proXBlock + 6);
    for (std::uint32_t r = 0; r < zeilen; ++r) {
        PstZielZeile z;
        z.Kennung = 0x24 + 32 * r;
        z.Zellen[0x0E070003] = std::int32_t { 0 };
        // Gives each row a distinct value, so a row moved or read from the wrong place shows in
        // the comparison.
        z.Zellen[0x60050014] = std::int64_t { r };
        z.Zellen[kZeilenVersion] = static_cast<std::int32_t>(r + 1);
        soll.zeilen.push_back(std::move(z));
    }
    a.aenderung->SetzeKnoten(PstLtpAenderung::SchreibeTabelle(*a.aenderung, a.Eintrag(nid), soll.spalten, soll.zeilen));
    a.aenderung->Uebernimm();
    // Level byte of the internal block at the top of the matrix: 1 for an XBLOCK, 2 for an XXBLOCK
    // that lists XBLOCKs.
    const auto ebene = [&] {
        const PstKnoten knoten(a.aenderung->Lesen(), a.Eintrag(nid));
        const PstHeap heap(knoten);
        const auto unter = knoten.Unter().at(Lies<std::uint32_t>(heap.Hole(heap.Wurzel()), 14));
        return a.aenderung->Roh(unter.BidDaten)[1];
    };
    ASSERT_EQ(ebene(), 2);

    std::vector<std::pair<std::uint32_t, Schritt>> schritte;
    // Row 5 lies under the first XBLOCK, row 4 * proXBlock + 1 under the second, and the third one
    // is the last row of the table.
    for (const std::uint32_t r : { 5u, static_cast<std::uint32_t>(4 * proXBlock + 1), zeilen - 1 })
        schritte.emplace_back(0x24 + 32 * r, Zelle(0, 0x0E070003, std::int32_t { 1 }));
    // Removes rows 0, 7, 14 up to 63, which leaves row 5 alone. 4090 - 10 = 4080 rows fit 1020
    // blocks, so one XBLOCK is enough again.
    for (std::uint32_t r = 0; r < 10; ++r)
        schritte.emplace_back(0x24 + 32 * (r * 7), Weg(0));
    // 4080 + 12 = 4092 rows need 1023 blocks and thus a second XBLOCK again.
    for (std::uint32_t r = 0; r < 12; ++r)
        schritte.emplace_back(0x24 + 32 * (zeilen + r), Neu(0, { { 0x60050014, std::int64_t { 7 } } }));
    // Sets a cell in a row appended just before without a value for that column.
    schritte.emplace_back(0x24 + 32 * (zeilen + 3), Zelle(0, 0x0E070003, std::int32_t { 2 }));
    for (const auto& [kennung, s] : schritte) {
        const NbtEintrag e = a.Eintrag(nid);
        const auto r = AnOrt(*a.aenderung, e, kennung, s);
        ASSERT_TRUE(r.Erledigt) << fmt::format("Kennung {:X}", kennung);
        a.Speichere(r, e);
        Anwenden(soll, kennung, s);
        // A commit after each step makes the next one start from the structure as written,
        // including the switches between one and two levels.
        a.aenderung->Uebernimm();
    }
    EXPECT_EQ(ebene(), 2);
    Bearbeitung b(original);
    b.aenderung->SetzeKnoten(PstLtpAenderung::SchreibeTabelle(*b.aenderung, b.Eintrag(nid), soll.spalten, soll.zeilen));
    b.aenderung->Uebernimm();
    EXPECT_TRUE(Gleich(Inhalt(a.strom->Bytes(), nid), Inhalt(b.strom->Bytes(), nid)));
    EXPECT_EQ(PffexportFehler(a.strom->Bytes()), "");
}
