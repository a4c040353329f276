// In-place table edits: the row index and the row matrix on their own, then
// whole operations inside transactions on copies of the fixtures, checked
// against the whole-table rewrite, our reader and pffexport.

#include "PstPeerHilfen.h"
#include "PstTestDatei.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "pst/PstHeap.h"
#include "pst/PstHeapAenderung.h"
#include "pst/PstHeapBau.h"
#include "pst/PstKnoten.h"
#include "pst/PstNdb.h"
#include "pst/PstStrom.h"
#include "pst/PstTabellenAenderung.h"

#include <gtest/gtest.h>
#include <map>
#include <random>

using namespace Zerant;
using namespace Zerant::Global::Office;
using namespace Zerant::Global::Office::PstTest;

namespace {

const PstGeometrie& g = PstGeometrie::Normal;
using Index = PstTabellenAenderung::Index;
using Matrix = PstTabellenAenderung::Matrix;

// A heap with a row index of the given records (row id, position) at the
// returned HID.
struct IndexHeap {
    std::shared_ptr<PstHeapAenderung> heap;
    std::uint32_t kopf = 0;
    std::vector<Bytes> seiten;

    IndexHeap(const std::map<std::uint32_t, std::uint32_t>& saetze, std::uint8_t cbEnt)
    {
        PstHeapBau bau(g, 0x7C);
        Bytes bytes;
        for (const auto& [k, v] : saetze) {
            const Bytes s = Le32(k);
            bytes.insert(bytes.end(), s.begin(), s.end());
            const Bytes w = Le32(v);
            bytes.insert(bytes.end(), w.begin(), w.begin() + cbEnt);
        }
        kopf = bau.Baum(4, cbEnt, bytes);
        seiten = bau.Seiten(kopf);
        heap = std::make_shared<PstHeapAenderung>(seiten, g);
    }

    // The leaf records as the reader sees them after the edits.
    std::map<std::uint32_t, std::uint32_t> Gelesen()
    {
        auto bilder = heap->Bloecke();
        std::vector<Bytes> neu = seiten;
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
        f.Knoten(0x44, bids.size() == 1 ? bids[0] : f.XBlock(bids, 1, total));
        const auto ndb = PstNdb::Oeffne(std::make_shared<PstSpeicherStrom>(f.Fertig()), true);
        const PstKnoten knoten(*ndb, *ndb->Knoten(0x44));
        const PstHeap leser(knoten);
        std::map<std::uint32_t, std::uint32_t> out;
        std::optional<std::uint32_t> vorher;
        for (const BthSatz& s : leser.Baum(kopf)) {
            const auto k = Lies<std::uint32_t>(s.Schluessel, 0);
            EXPECT_TRUE(!vorher || *vorher < k) << "Schlüssel nicht aufsteigend";
            vorher = k;
            out[k] = s.Daten.size() == 2 ? Lies<std::uint16_t>(s.Daten, 0) : Lies<std::uint32_t>(s.Daten, 0);
        }
        return out;
    }
};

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
    for (const std::uint8_t cbEnt : { 4, 2 }) {
        SCOPED_TRACE(int { cbEnt });
        std::map<std::uint32_t, std::uint32_t> soll;
        for (std::uint32_t k = 0; k < 10; ++k)
            soll[0x80000000u + k * 64] = k;
        IndexHeap ih(soll, cbEnt);
        Index index(ih.heap, ih.kopf);
        ASSERT_TRUE(index.Lies());
        EXPECT_EQ(Ebenen(*ih.heap, ih.kopf), 0);
        std::mt19937 zufall(11);
        for (int schritt = 0; schritt < 4000; ++schritt) {
            const std::uint32_t k = schritt % 5 == 4 && !soll.empty()
                ? std::next(soll.begin(), static_cast<long>(zufall() % soll.size()))->first
                : static_cast<std::uint32_t>(zufall());
            const std::uint32_t wert = zufall() % 60000;
            if (soll.contains(k)) {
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
        EXPECT_EQ(Ebenen(*ih.heap, ih.kopf), 1);
        for (const auto& [k, v] : soll)
            ASSERT_EQ(index.Platz(k), v) << k;
        EXPECT_FALSE(index.Fuege(soll.begin()->first, 1));
        index.Setze(soll.begin()->first, 77);
        soll.begin()->second = 77;
        EXPECT_EQ(ih.Gelesen(), soll);
        EXPECT_EQ(index.Platz(0x12345), soll.contains(0x12345) ? std::int64_t { soll[0x12345] } : -1);
    }
}

TEST(PstTabellenIndex, a_key_below_all_others_updates_the_separators_and_missing_keys_fail)
{
    std::map<std::uint32_t, std::uint32_t> soll;
    for (std::uint32_t k = 0; k < 1200; ++k)
        soll[1000 + 2 * k] = k;
    IndexHeap ih(soll, 4);
    Index index(ih.heap, ih.kopf);
    ASSERT_TRUE(index.Lies());
    ASSERT_EQ(Ebenen(*ih.heap, ih.kopf), 1);
    ASSERT_TRUE(index.Fuege(5, 9));
    soll[5] = 9;
    ASSERT_TRUE(index.Entferne(1000));
    soll.erase(1000);
    // The first key of the second leaf goes; the separator follows.
    const std::uint32_t zweite = 1000 + 2 * 447;
    ASSERT_TRUE(index.Entferne(zweite));
    soll.erase(zweite);
    EXPECT_EQ(index.Platz(zweite + 2), soll[zweite + 2]);
    EXPECT_EQ(index.Platz(5), 9);
    EXPECT_EQ(index.Platz(zweite), -1);
    EXPECT_EQ(ih.Gelesen(), soll);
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
    const std::uint32_t proBlock = g.BlockNutzlast / breite;
    std::vector<Bytes> bloecke { Bytes(proBlock * breite, 1), Bytes(proBlock * breite, 2) };
    for (std::uint32_t r = 0; r < proBlock; ++r)
        Schreibe<std::uint32_t>(bloecke[1], r * breite + 4, 5000 + r);
    const NbtEintrag unter { 0x801F, 0x400, 0, 0 };
    Matrix matrix(std::make_shared<const PstKette>(bloecke), unter, breite, 4, g.BlockNutzlast);
    EXPECT_EQ(matrix.Anzahl(), 2 * proBlock);
    EXPECT_EQ(matrix.Kennung(proBlock + 3), 5003u);
    Bytes zeile(breite, 9);
    ASSERT_TRUE(matrix.Haenge(zeile));
    auto bilder = matrix.Geaenderte();
    ASSERT_EQ(bilder.size(), 3u);
    EXPECT_FALSE(bilder[0]);
    ASSERT_TRUE(bilder[1] && bilder[2]);
    EXPECT_EQ(bilder[1]->size(), g.BlockNutzlast);
    EXPECT_EQ(*bilder[2], zeile);
    matrix.EntferneLetzte();
    bilder = matrix.Geaenderte();
    ASSERT_EQ(bilder.size(), 2u);
    ASSERT_TRUE(bilder[1]);
    EXPECT_EQ(*bilder[1], bloecke[1]);
    EXPECT_EQ(matrix.Anzahl(), 2 * proBlock);

    // A heap matrix refuses to pass one allocation.
    const auto heap = std::make_shared<PstHeapAenderung>(std::vector<Bytes> { Heap(g, 0x7C, { Bytes(3500, 0) }) }, g);
    Matrix klein(heap, 0x20, breite, 4);
    EXPECT_EQ(klein.Anzahl(), 35u);
    EXPECT_FALSE(klein.Haenge(zeile));
    EXPECT_TRUE(klein.Geaenderte().empty() || !klein.Geaendert());
}
