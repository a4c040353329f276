// Rewriting a node's whole property or table context inside a transaction:
// the node's own subnodes survive by reference, the context's old values go.

#include "PstPeerHilfen.h"
#include "PstTestDatei.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "pst/PstAenderung.h"
#include "pst/PstDatei.h"
#include "pst/PstHeap.h"
#include "pst/PstKnoten.h"
#include "pst/PstLtp.h"
#include "pst/PstLtpAenderung.h"
#include "pst/PstStrom.h"
#include "pst/PstTabellenAenderung.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace Zerant;
using namespace Zerant::Global::Office;
using namespace Zerant::Global::Office::PstTest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Loads the complete fixture into memory. The tests open their transactions on a memory stream
// built from it, so the file on disk stays unchanged and the bytes remain available for
// comparison.
Bytes LiesFixture(const std::string& name)
{
    auto strom = PstDateiStrom::ZumLesen(std::filesystem::path(ZERANT_FIXTURES_DIR) / "pst" / name);
    Bytes bytes(strom->Laenge());
    strom->LiesAn(0, bytes);
    return bytes;
}

// Each call puts the bytes into a memory stream of its own, so readers of the state before and
// after a change can exist side by side.
std::shared_ptr<PstNdb> Leser(const Bytes& datei)
{
    return PstNdb::Oeffne(std::make_shared<PstSpeicherStrom>(datei), PstStromBesitz::Uebernommen);
}

// The first message whose property context satisfies the test, searched
// through every folder's contents table.
template <typename Passt>
std::uint32_t FindeNachricht(const Bytes& datei, Passt passt)
{
    const auto pst = PstDatei::Oeffne(Leser(datei));
    std::uint32_t gefunden = 0;
    JederOrdner(*pst, pst->Postfach().Nid(), [&](const PstOrdner& o) {
        // The lambda cannot stop the folder walk, so once a message is found the remaining folders
        // return at once and the first hit is kept. If nothing matches, the result stays 0, which
        // the tests assert against.
        if (gefunden != 0)
            return;
        // Replaces the low five bits of the folder id to get its contents table, for example
        // 0x8022 to 0x802E. A table node without data is skipped because no heap can be opened on
        // it.
        if (const auto inhalt = pst->KnotenOderNull((o.Nid() & ~0x1Fu) | 0x0E); inhalt && inhalt->BidDaten() != 0)
            for (const PstZeile& z : PstLtp::Tabelle(*inhalt))
                if (const auto k = pst->KnotenOderNull(z.Kennung); k && passt(*pst, *k)) {
                    gefunden = z.Kennung;
                    return;
                }
    });
    return gefunden;
}

// Reads the subject directly from the property context, without going through a message object. A
// missing node throws from value(); a message without property 0x0037 gives an empty string.
std::string Betreff(const PstNdb& ndb, std::uint32_t nid)
{
    const PstKnoten k(ndb, ndb.Knoten(nid).value());
    for (const MapiProperty& p : PstLtp::Eigenschaften(k))
        if (p.PropertyId == 0x0037)
            return std::get<std::string>(p.Value);
    return {};
}

// The property list with one property set (or added).
MapiPropertyListe Mit(MapiPropertyListe liste, MapiProperty p)
{
    // Erases by id without regard to type, so a value may change its type and the list still holds
    // one entry per id. The new entry goes to the end; the list is not kept sorted.
    std::erase_if(liste, [&](const MapiProperty& q) { return q.PropertyId == p.PropertyId; });
    liste.push_back(std::move(p));
    return liste;
}

// Runs one rewrite in the order it needs: Behalte collects in bau what is carried over from the
// old entry, the writer builds the new context with that same bau, and Ersetze turns both into a
// new entry. SetzeKnoten then registers it in the transaction. Nothing is committed here; the
// caller still has to call Uebernimm.
NbtEintrag SchreibeEigenschaften(PstAenderung& a, const NbtEintrag& e, const MapiPropertyListe& liste)
{
    PstKnotenBau bau = PstLtpAenderung::Behalte(a, e);
    const PstSeiten seiten = PstLtpSchreiber::Eigenschaften(liste, bau);
    const NbtEintrag neu = PstLtpAenderung::Ersetze(a, e, seiten, bau);
    a.SetzeKnoten(neu);
    return neu;
}

// Reads undecoded values so that properties a test does not touch go back with the bytes they came
// with. Decoding would lose some of them, such as the prefix characters in front of a subject.
MapiPropertyListe Roh(PstAenderung& a, const NbtEintrag& e)
{
    const PstKnoten k(a.Lesen(), e);
    return PstLtp::Eigenschaften(k, PstLtp::Werte::Roh);
}

// Returns the subnode entries of a node, keyed by subnode id and read through the transaction. The
// tests take one map before the rewrite and one after it, then compare.
PstUnterknoten Unter(PstAenderung& a, const NbtEintrag& e)
{
    return a.Lesen().Unterknoten(e.BidUnter);
}

}

// A message with attachments gets a new subject and flags: the attachment
// subnodes and both of its tables keep their entries and BIDs, only the
// property context changes; our reader and pffexport show the new subject.
TEST(PstLtpAenderung, a_rewritten_message_keeps_its_attachments_and_tables)
{
    const Bytes original = LiesFixture("ex-mailbox-unicode.pst");
    // Low five bits of 4 mark a message. Two attachments are the minimum because the count of kept
    // subnodes below relies on them.
    const std::uint32_t nid = FindeNachricht(original, [](const PstDatei& pst, const PstKnoten& k) {
        return (k.Nid() & 0x1F) == 4 && pst.Nachricht(k.Nid())->Attachments().size() >= 2;
    });
    ASSERT_NE(nid, 0u);
    auto strom = std::make_shared<PstSpeicherStrom>(original);
    auto a = PstAenderung::Oeffne(strom);
    const NbtEintrag alt = a->Knoten(nid).value();
    const PstUnterknoten unterAlt = Unter(*a, alt);
    ASSERT_TRUE(unterAlt.contains(0x671));
    ASSERT_TRUE(unterAlt.contains(0x692));

    const std::string betreff = "Neuer Betreff mit Umlauten: äöü";
    // The list now mixes raw values with two decoded ones, a string and an integer; the writer has
    // to accept both kinds in one call.
    auto liste = Mit(Roh(*a, alt), MapiProperty { 0x0037, 0x001F, betreff, std::nullopt });
    liste = Mit(std::move(liste), MapiProperty { 0x0E07, 0x0003, std::int32_t { 1 }, std::nullopt });
    const NbtEintrag neu = SchreibeEigenschaften(*a, alt, liste);
    EXPECT_EQ(neu.Nid, alt.Nid);
    EXPECT_EQ(neu.NidEltern, alt.NidEltern);
    // The new context lies in a block with another id, while the node keeps its own id and its
    // parent.
    EXPECT_NE(neu.BidDaten, alt.BidDaten);
    a->Uebernimm();

    const PstUnterknoten unterNeu = Unter(*a, neu);
    std::size_t behalten = 0;
    for (const auto& [unid, e] : unterAlt) {
        // Subnodes with low bits 0x1F hold large values of the property context itself. They are
        // rewritten along with it, so their entries may differ.
        if ((unid & 0x1F) == 0x1F)
            continue;
        ASSERT_TRUE(unterNeu.contains(unid)) << unid;
        // Compares the whole entry including its block ids, so a subnode that had been copied to
        // new blocks would fail here.
        EXPECT_EQ(unterNeu.at(unid), e);
        ++behalten;
    }
    // The two tables 0x671 and 0x692 plus at least two attachments. Without this bound the loop
    // could pass having compared nothing.
    EXPECT_GE(behalten, 4u);

    const Bytes danach = strom->Bytes();
    const auto pst = PstDatei::Oeffne(Leser(danach));
    EXPECT_EQ(Betreff(pst->Ndb(), nid), betreff);
    const auto vorher = PstDatei::Oeffne(Leser(original));
    EXPECT_EQ(pst->Nachricht(nid)->Attachments().size(), vorher->Nachricht(nid)->Attachments().size());
    EXPECT_EQ(pst->Nachricht(nid)->Recipients().size(), vorher->Nachricht(nid)->Recipients().size());

    // Skipping returns from the test, so this stands after the checks made with our own reader;
    // those run even where the tool is not installed.
    if (!HatProgramm("pffexport"))
        GTEST_SKIP() << "pffexport fehlt (Paket pff-tools)";
    TempDir tmp("ltp-pc");
    std::ofstream(tmp.Pfad() / "x.pst", std::ios::binary)
        .write(reinterpret_cast<const char*>(danach.data()), static_cast<std::streamsize>(danach.size()));
    // Searches for the ASCII part of the subject, which does not depend on how the tool encodes
    // umlauts. The commands are chained with &&, so a failing export and a missing subject both
    // give a non-zero result.
    const std::string befehl = fmt::format("cd {} && pffexport -q -t aus x.pst >/dev/null 2>fehler.txt && grep -rqF {} aus.export",
        Quote(tmp.Pfad()), Quote(std::filesystem::path("Neuer Betreff mit Umlauten")));
    EXPECT_EQ(std::system(befehl.c_str()), 0);
}

// A body kept in a subnode, shortened to fit the heap: its subnode is freed
// and not carried over.
TEST(PstLtpAenderung, a_large_value_shortened_into_the_heap_loses_its_subnode)
{
    const Bytes original = LiesFixture("ex-mailbox-unicode.pst");
    const std::uint32_t nid = FindeNachricht(original, [](const PstDatei&, const PstKnoten& k) {
        if ((k.Nid() & 0x1F) != 4)
            return false;
        const PstHeap heap(k);
        // A property record has the 2-byte id as key and 6 bytes of data: the type, then at offset
        // 2 the value or a reference to it. Low five bits of 0x1F in that reference mean that the
        // value lies in a subnode and not in the heap.
        for (const BthSatz& s : heap.Baum(heap.Wurzel()))
            if (Lies<std::uint16_t>(s.Schluessel, 0) == 0x1000 && (Lies<std::uint32_t>(s.Daten, 2) & 0x1F) == 0x1F)
                return true;
        return false;
    });
    ASSERT_NE(nid, 0u);
    auto strom = std::make_shared<PstSpeicherStrom>(original);
    auto a = PstAenderung::Oeffne(strom);
    const NbtEintrag alt = a->Knoten(nid).value();
    const PstUnterknoten unterAlt = Unter(*a, alt);
    // Receives the subnode id of the old body. It has to be read before the rewrite, because
    // afterwards the property record refers to the new value.
    std::uint32_t koerper = 0;
    {
        const PstKnoten k(a->Lesen(), alt);
        const PstHeap heap(k);
        for (const BthSatz& s : heap.Baum(heap.Wurzel()))
            if (Lies<std::uint16_t>(s.Schluessel, 0) == 0x1000)
                koerper = Lies<std::uint32_t>(s.Daten, 2);
    }
    ASSERT_TRUE(unterAlt.contains(koerper));

    // Four characters take 8 bytes in UTF-16, so the new body fits into the heap and needs no
    // subnode.
    const NbtEintrag neu = SchreibeEigenschaften(
        *a, alt, Mit(Roh(*a, alt), MapiProperty { 0x1000, 0x001F, std::string("kurz"), std::nullopt }));
    a->Uebernimm();
    const PstUnterknoten unterNeu = Unter(*a, neu);
    // Compares block ids and not subnode ids, because what counts is that no remaining entry
    // refers to the old body's data.
    for (const auto& [unid, e] : unterNeu)
        EXPECT_NE(e.BidDaten, unterAlt.at(koerper).BidDaten);
    // Dropping the reference is not enough: the old data block must also have lost its entry in
    // the block tree.
    EXPECT_FALSE(a->BlockEintrag(unterAlt.at(koerper).BidDaten).has_value());
    const auto pst = PstDatei::Oeffne(Leser(strom->Bytes()));
    EXPECT_EQ(pst->Nachricht(nid)->Text(), "kurz");
}

// A table rewritten without rows; its columns come back in ascending order
// without the two row columns. A value that does not suit its column fails
// before anything is freed.
TEST(PstLtpAenderung, a_table_without_rows_and_a_failing_rewrite)
{
    const Bytes original = LiesFixture("jl-dist-list-unicode.pst");
    auto strom = std::make_shared<PstSpeicherStrom>(original);
    auto a = PstAenderung::Oeffne(strom);
    const NbtEintrag alt = a->Knoten(0x12D).value();
    // Each tag holds the property id in the upper half and the type in the lower. The order here
    // is deliberately not ascending, so that the comparison below shows the sorting.
    const std::vector<std::uint32_t> spalten { 0x3001001F, 0x36020003, 0x0E070003, 0x360A000B };
    const NbtEintrag neu = PstLtpAenderung::SchreibeTabelle(*a, alt, spalten, {});
    a->SetzeKnoten(neu);
    a->Uebernimm();
    const PstKnoten knoten(a->Lesen(), neu);
    EXPECT_TRUE(PstLtp::Tabelle(knoten).empty());
    const PstHeap heap(knoten);
    const auto info = heap.Hole(heap.Wurzel());
    // In the table header, offset 14 refers to the row data and offset 10 to the row index. Both
    // must be empty: no row data at all, and a row index whose header has root 0 at its offset 4.
    EXPECT_EQ(Lies<std::uint32_t>(info, 14), 0u);
    EXPECT_EQ(Lies<std::uint32_t>(heap.Hole(Lies<std::uint32_t>(info, 10)), 4), 0u);
    EXPECT_EQ(PstLtpAenderung::Spalten(knoten),
        (std::vector<std::uint32_t> { 0x0E070003, 0x3001001F, 0x36020003, 0x360A000B }));

    // Puts text into column 0x36020003, whose type 0x0003 calls for a 32-bit integer.
    PstZielZeile falsch;
    falsch.Kennung = 0x8022;
    falsch.Zellen[0x36020003] = std::string("keine Zahl");
    EXPECT_THROW(PstLtpAenderung::SchreibeTabelle(*a, neu, spalten, { falsch }), ArgumentException);
    // The failed call must leave the node as it was: its data block still has an entry and the
    // table can still be read.
    EXPECT_TRUE(a->BlockEintrag(neu.BidDaten).has_value());
    EXPECT_NO_THROW(PstLtp::Tabelle(PstKnoten(a->Lesen(), neu)));
}
