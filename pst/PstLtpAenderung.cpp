/*
 * Rewrites a property or table context by building new pages, releasing the old blocks and
 * returning an entry that keeps the nid and parent but points at the new data and subnode trees.
 * For a property context, Behalte has to run first: its builder goes to PstLtpSchreiber for the
 * pages and then to Ersetze, which reads from it which old subnodes must survive. A table is
 * written in one call and keeps none. Subnodes of type kWert are dropped on a rewrite, because the
 * new pages bring their own.
 */
#include "pst/PstLtpAenderung.h"

#include "base/ByteOrder.h"
#include "pst/PstAenderung.h"
#include "pst/PstBlockSchreiber.h"
#include "pst/PstHeap.h"
#include "pst/PstKnoten.h"
#include "pst/PstLtp.h"
#include "pst/PstNdb.h"
#include "pst/PstVokabular.h"

#include <algorithm>

namespace Zerant::Global::Office {

namespace {

bool GehoertKnoten(std::uint32_t nid) noexcept
{
    return Knotentyp(nid) != PstKnotentyp::kWert;
}

NbtEintrag Schreibe(PstAenderung& aenderung, const NbtEintrag& eintrag, const PstSeiten& seiten,
    const std::vector<NbtEintrag>& unterknoten)
{
    const std::uint64_t daten = PstBlockSchreiber::Daten(aenderung, seiten);
    const std::uint64_t unter = PstBlockSchreiber::Unterknoten(aenderung, unterknoten);
    return NbtEintrag { eintrag.Nid, daten, unter, eintrag.NidEltern };
}

// Attachments in embedded messages take two levels each; readers stop far
// sooner.
constexpr int kUnterknotenTiefe = 40;

// Past every nid below the kept subnodes, so a new value's subnode never
// takes a nid an attachment's own tree already holds.
void NummeriereNach(const PstNdb& ndb, const NbtEintrag& e, PstKnotenBau& bau, int tiefe)
{
    bau.Nach(e.Nid);
    // A zero BidUnter means there is no tree below; the depth limit also ends the walk if a tree
    // refers back to itself.
    if (e.BidUnter == 0 || tiefe >= kUnterknotenTiefe)
        return;
    for (const auto& [nid, kind] : ndb.Unterknoten(e.BidUnter))
        NummeriereNach(ndb, kind, bau, tiefe + 1);
}

}

PstKnotenBau PstLtpAenderung::Behalte(PstAenderung& aenderung, const NbtEintrag& eintrag)
{
    const PstUnterknoten unter = aenderung.Lesen().Unterknoten(eintrag.BidUnter);
    std::vector<NbtEintrag> behalten;
    for (const auto& [nid, e] : unter)
        if (GehoertKnoten(nid))
            behalten.push_back(e);
    std::sort(behalten.begin(), behalten.end(), [](const NbtEintrag& a, const NbtEintrag& b) { return a.Nid < b.Nid; });
    PstKnotenBau bau(aenderung);
    for (const NbtEintrag& e : behalten) {
        bau.Fest(e.Nid, e.BidDaten, e.BidUnter);
        NummeriereNach(aenderung.Lesen(), e, bau, 0);
    }
    return bau;
}

NbtEintrag PstLtpAenderung::Ersetze(
    PstAenderung& aenderung, const NbtEintrag& eintrag, const PstSeiten& seiten, const PstKnotenBau& knotenBau)
{
    aenderung.Gib(eintrag.BidDaten, PstAenderung::Freigabe::MitKindern);
    // The subnodes kept by Behalte are reused by reference, so their blocks stay.
    std::vector<std::uint32_t> bleiben;
    for (const NbtEintrag& e : knotenBau.Eintraege())
        bleiben.push_back(e.Nid);
    // True keeps a subnode. An old value subnode is freed even if the builder holds a new one with
    // the same nid, as nothing refers to the old blocks any longer.
    aenderung.GibUnterknoten(eintrag.BidUnter, [&](std::uint32_t nid) {
        return GehoertKnoten(nid) && std::find(bleiben.begin(), bleiben.end(), nid) != bleiben.end();
    });
    return Schreibe(aenderung, eintrag, seiten, knotenBau.Eintraege());
}

NbtEintrag PstLtpAenderung::SchreibeTabelle(PstAenderung& aenderung, const NbtEintrag& eintrag,
    const std::vector<std::uint32_t>& spalten, const std::vector<PstZielZeile>& zeilen)
{
    PstKnotenBau bau(aenderung);
    const PstSeiten seiten = PstLtpSchreiber::Tabelle(spalten, zeilen, bau);
    aenderung.Gib(eintrag.BidDaten, PstAenderung::Freigabe::MitKindern);
    // No old subnode is kept, so zeilen must carry every value that is to survive.
    aenderung.GibUnterknoten(eintrag.BidUnter, [](std::uint32_t) { return false; });
    return Schreibe(aenderung, eintrag, seiten, bau.Eintraege());
}

std::vector<std::uint32_t> PstLtpAenderung::Spalten(const PstKnoten& knoten)
{
    const PstHeap heap(knoten);
    const auto info = PstLtp::TcInfo(heap);
    const std::size_t anzahl = info[1];
    std::vector<std::uint32_t> tags;
    for (std::size_t c = 0; c < anzahl; ++c) {
        // Each description takes 8 bytes after a 22-byte head and starts with the tag, so the
        // third tag is read at 22 + 16 = 38.
        const std::uint32_t tag = Lies<std::uint32_t>(info, 22 + 8 * c);
        if (tag != kZeilenKennung && tag != kZeilenVersion)
            tags.push_back(tag);
    }
    return tags;
}

}
