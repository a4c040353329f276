/*
 * Builds a data file in one forward pass over an empty stream and ties it together at the end.
 * Callers take a BID and a place, write the block there and report it through Gebaut; nodes come
 * in through Vergeben and Knoten. Both trees collect entries in leaves that go to the stream once
 * full and leave one index entry behind, from which Wurzel builds the upper levels. Tree pages
 * draw on the same cursor and maps as blocks, so Abschliessen must finish both trees before it
 * writes the maps. The header, which names the roots, comes last.
 */
#include "pst/PstNdbSchreiber.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "pst/MsgNamen.h"
#include "pst/PstGeometrie.h"
#include "pst/PstStrom.h"
#include "pst/PstVokabular.h"

#include <algorithm>

namespace Zerant::Global::Office {

namespace {

constexpr std::uint64_t kDListStelle = 0x4200;
constexpr std::size_t kKopfgroesse = 564;

std::uint8_t Seitentyp(PstBaumArt art) noexcept
{
    return art == PstBaumArt::Block ? PstSeitentyp::kBlockbaum : PstSeitentyp::kKnotenbaum;
}

// The size of a leaf entry.
std::uint8_t Eintragsgroesse(PstBaumArt art) noexcept
{
    return art == PstBaumArt::Block ? 24 : 32;
}

// An index entry for a written page: the first key of its entries, its BID and offset.
std::vector<std::uint8_t> IndexEintrag(std::span<const std::uint8_t> erster, const PstSeitenVerweis& seite)
{
    std::vector<std::uint8_t> e(24, 0);
    // This works for both trees and for all levels, because leaf entries and index entries alike
    // begin with their 8-byte key.
    std::copy_n(erster.begin(), 8, e.begin());
    Zerant::Schreibe<std::uint64_t>(e, 8, seite.Bid);
    Zerant::Schreibe<std::uint64_t>(e, 16, seite.Ib);
    return e;
}

}

PstNdbSchreiber::PstNdbSchreiber(std::shared_ptr<PstStrom> ziel) : m_ziel(std::move(ziel))
{
    // The stream must start empty: the header at offset 0 is written only by Abschliessen and
    // aligned pieces leave gaps, so old contents would show through.
    if (!m_ziel || m_ziel->Laenge() != 0)
        throw ArgumentException("Das Ziel muss beschreibbar und suchbar sein.", "ziel");
    m_cursor = Geometrie().ErsterBereich;
    NeuerBereich();
}

const PstGeometrie& PstNdbSchreiber::Geometrie() const noexcept
{
    return PstGeometrie::Normal;
}

std::uint64_t PstNdbSchreiber::NaechsterBlock(bool intern)
{
    // The counter rises by 4 for either kind of block and the flag only sets bit 1, so BIDs rise
    // strictly in call order: calls with false, true, false give 4, 10 and 12.
    const std::uint64_t bid = m_naechsterBlock | (intern ? 2 : 0);
    m_naechsterBlock += 4;
    return bid;
}

void PstNdbSchreiber::NeuerBereich()
{
    const PstGeometrie& g = Geometrie();
    const std::uint64_t n = m_karten.size();
    if (n > g.HoechsteBereiche)
        throw InvalidOperationException("Die PST wird zu gross.");
    m_karten.push_back(PstKarten::NeueAMap(g, n));
    // A region begins with its own map pages, so the first piece goes behind them.
    m_cursor = g.Anfang(n) + static_cast<std::uint64_t>(g.Kartenseiten(n)) * g.Seitengroesse;
}

// The cursor only moves forward, so no place is handed out twice and no gap is filled later. The
// alignment must not be 0.
std::uint64_t PstNdbSchreiber::Belege(std::uint64_t size, std::uint64_t alignment)
{
    const PstGeometrie& g = Geometrie();
    // Rounds up to the alignment: a cursor at 1000 with alignment 512 gives (1000 + 511) / 512 =
    // 2, so 1024.
    std::uint64_t kandidat = (m_cursor + alignment - 1) / alignment * alignment;
    const std::uint64_t ende = g.Anfang(m_karten.size());
    // A piece must not span two regions, since each map covers just one. What is left of the old
    // region stays free in its map and ends up in the free total of the header.
    if (kandidat + size > ende) {
        m_cursor = ende;
        NeuerBereich();
        kandidat = (m_cursor + alignment - 1) / alignment * alignment;
    }
    const std::uint64_t bereich = m_karten.size() - 1;
    PstKarten::Markiere(g, m_karten[bereich], kandidat - g.Anfang(bereich), size, true);
    m_cursor = kandidat + size;
    return kandidat;
}

void PstNdbSchreiber::Schreibe(std::uint64_t ib, std::span<const std::uint8_t> bytes)
{
    m_ziel->SchreibeAn(ib, bytes);
}

void PstNdbSchreiber::Gebaut(std::uint64_t bid, std::uint64_t ib, std::uint16_t cb)
{
    // A leaf that is already written cannot take a late entry, so a BID that is lower than or
    // equal to the last one is refused.
    if (bid <= m_letzterBlock)
        throw InvalidOperationException("Blöcke kommen nicht in der Reihenfolge ihrer BIDs.");
    m_letzterBlock = bid;
    Sammle(m_bbt, BbtBlatt(PstBlockEintrag { bid, ib, cb }), PstBaumArt::Block);
}

void PstNdbSchreiber::Sammle(Blaetter& blaetter, std::vector<std::uint8_t> eintrag, PstBaumArt art)
{
    blaetter.Offen.push_back(std::move(eintrag));
    if (blaetter.Offen.size() >= Geometrie().Eintragsbereich / Eintragsgroesse(art))
        SchreibeBlatt(blaetter, art);
}

void PstNdbSchreiber::SchreibeBlatt(Blaetter& blaetter, PstBaumArt art)
{
    if (blaetter.Offen.empty())
        return;
    const std::uint8_t cbEnt = Eintragsgroesse(art);
    const auto seite = BaumSeite(Seitentyp(art), 0, cbEnt, Geometrie().Eintragsbereich / cbEnt, blaetter.Offen);
    // The first entry must be read before the list is cleared, as it supplies the key under which
    // the upper level finds this leaf.
    blaetter.Index.push_back(IndexEintrag(blaetter.Offen.front(), seite));
    blaetter.Offen.clear();
}

void PstNdbSchreiber::Vergeben(std::uint32_t nid)
{
    std::uint32_t& zaehler = m_nids[Knotentyp(nid)];
    // Keeps the highest index per node type, without the five type bits: nid 0x2044 counts as
    // 0x102. Abschliessen writes the next free index from it.
    zaehler = std::max(zaehler, nid >> 5);
}

void PstNdbSchreiber::Knoten(const NbtEintrag& eintrag)
{
    // Only messages with a rising nid go straight into leaves, which keeps those leaves sorted. A
    // message that repeats or falls behind the highest nid joins the waiting nodes and is sorted
    // in at the end.
    if (Knotentyp(eintrag.Nid) == PstKnotentyp::kNachricht && eintrag.Nid > m_letzteNachricht) {
        m_letzteNachricht = eintrag.Nid;
        Sammle(m_nbt, NbtBlatt(eintrag), PstBaumArt::Knoten);
    } else {
        m_knoten.push_back(eintrag);
    }
}

std::vector<std::uint8_t> PstNdbSchreiber::NbtBlatt(const NbtEintrag& e)
{
    std::vector<std::uint8_t> out(32, 0);
    Zerant::Schreibe<std::uint64_t>(out, 0, e.Nid);
    Zerant::Schreibe<std::uint64_t>(out, 8, e.BidDaten);
    Zerant::Schreibe<std::uint64_t>(out, 16, e.BidUnter);
    Zerant::Schreibe<std::uint32_t>(out, 24, e.NidEltern);
    return out;
}

std::vector<std::uint8_t> PstNdbSchreiber::BbtBlatt(const PstBlockEintrag& e)
{
    std::vector<std::uint8_t> out(24, 0);
    Zerant::Schreibe<std::uint64_t>(out, 0, e.Bid);
    Zerant::Schreibe<std::uint64_t>(out, 8, e.Ib);
    Zerant::Schreibe<std::uint16_t>(out, 16, e.Cb);
    Zerant::Schreibe<std::uint16_t>(out, 18, 2);
    return out;
}

PstSeitenVerweis PstNdbSchreiber::BaumSeite(std::uint8_t ptype, std::uint8_t ebene, std::uint8_t cbEnt,
    std::uint32_t cEntMax, std::span<const std::vector<std::uint8_t>> eintraege)
{
    const PstGeometrie& g = Geometrie();
    const std::uint64_t bid = m_naechsteSeite++;
    // The place is taken before the page is built because BaueSeite needs the page's own offset
    // and BID.
    const std::uint64_t ib = Belege(g.Seitengroesse, g.Seitengroesse);
    m_ziel->SchreibeAn(ib, g.BaueSeite(ptype, ebene, cbEnt, cEntMax, eintraege, ib, bid));
    return PstSeitenVerweis { bid, ib };
}

PstSeitenVerweis PstNdbSchreiber::Wurzel(Eintraege index, PstBaumArt art)
{
    const std::uint8_t ptype = Seitentyp(art);
    // A tree without entries still gets an empty leaf, so the header has a root page to point to.
    if (index.empty())
        return BaumSeite(ptype, 0, Eintragsgroesse(art), Geometrie().Eintragsbereich / Eintragsgroesse(art), {});
    const std::uint32_t max = Geometrie().Eintragsbereich / 24;
    std::uint8_t ebene = 1;
    // Each round packs one level into pages until a single entry is left, which names the root. If
    // max were 20, 45 leaves would give pages of 20, 20 and 5 at level 1 and one root at level 2.
    // A single leaf skips the loop and is the root itself.
    while (index.size() > 1) {
        Eintraege oben;
        for (std::size_t at = 0; at < index.size(); at += max) {
            const std::size_t n = std::min<std::size_t>(max, index.size() - at);
            const auto seite = BaumSeite(ptype, ebene, 24, max, std::span<const std::vector<std::uint8_t>>(index).subspan(at, n));
            oben.push_back(IndexEintrag(index[at], seite));
        }
        index = std::move(oben);
        ++ebene;
    }
    return PstSeitenVerweis { Lies<std::uint64_t>(index.front(), 8), Lies<std::uint64_t>(index.front(), 16) };
}

void PstNdbSchreiber::Abschliessen(const std::array<std::uint32_t, 32>& nidStarts, std::uint32_t dwUnique)
{
    if (m_geschlossen)
        return;
    // Set before the work starts, so a call after a failed one does nothing either.
    m_geschlossen = true;
    const PstGeometrie& g = Geometrie();

    // The nodes that waited: their leaves before or after the messages' ones.
    // Should one fall among the messages (over 64,000 folders), the messages'
    // leaves are read back and every leaf is written anew.
    std::sort(m_knoten.begin(), m_knoten.end(), [](const NbtEintrag& a, const NbtEintrag& b) { return a.Nid < b.Nid; });
    // The last, partly filled message leaf must be out before the index is used, or its messages
    // would be absent from the tree.
    SchreibeBlatt(m_nbt, PstBaumArt::Knoten);
    const std::uint32_t ersteNachricht
        = m_nbt.Index.empty() ? 0 : static_cast<std::uint32_t>(Lies<std::uint64_t>(m_nbt.Index.front(), 0));
    const auto mitten = std::find_if(m_knoten.begin(), m_knoten.end(),
        [&](const NbtEintrag& e) { return e.Nid >= ersteNachricht && e.Nid <= m_letzteNachricht; });
    if (!m_nbt.Index.empty() && mitten != m_knoten.end()) {
        std::vector<std::uint8_t> seite(g.Seitengroesse);
        for (const auto& e : m_nbt.Index) {
            m_ziel->LiesAn(Lies<std::uint64_t>(e, 16), seite);
            // Byte 488 of the page serves as its number of entries; the fields are read at the
            // offsets where NbtBlatt puts them.
            for (std::size_t k = 0; k < seite[488]; ++k) {
                const std::span<const std::uint8_t> s(seite.data() + 32 * k, 32);
                m_knoten.push_back(NbtEintrag { static_cast<std::uint32_t>(Lies<std::uint64_t>(s, 0)),
                    Lies<std::uint64_t>(s, 8), Lies<std::uint64_t>(s, 16), Lies<std::uint32_t>(s, 24) });
            }
        }
        // With the index empty, the loop below sends every node to the first group, already in
        // sorted order.
        m_nbt.Index.clear();
        std::sort(m_knoten.begin(), m_knoten.end(), [](const NbtEintrag& a, const NbtEintrag& b) { return a.Nid < b.Nid; });
    }
    Blaetter vorher;
    Blaetter nachher;
    for (const auto& k : m_knoten)
        Sammle(k.Nid < ersteNachricht || m_nbt.Index.empty() ? vorher : nachher, NbtBlatt(k), PstBaumArt::Knoten);
    SchreibeBlatt(vorher, PstBaumArt::Knoten);
    SchreibeBlatt(nachher, PstBaumArt::Knoten);
    // Joined as lower nodes, messages, higher nodes, the index stays in key order, which the upper
    // levels rely on.
    Eintraege index = std::move(vorher.Index);
    for (auto* teil : { &m_nbt.Index, &nachher.Index })
        for (auto& e : *teil)
            index.push_back(std::move(e));
    const PstSeitenVerweis nbt = Wurzel(std::move(index), PstBaumArt::Knoten);
    SchreibeBlatt(m_bbt, PstBaumArt::Block);
    const PstSeitenVerweis bbt = Wurzel(std::move(m_bbt.Index), PstBaumArt::Block);

    // From here on no space may be allocated: the end of the file, the free total and the maps all
    // describe the final state.
    const std::uint64_t eof = g.Anfang(m_karten.size());
    std::uint64_t frei = 0;
    for (std::size_t i = 0; i < m_karten.size(); ++i) {
        frei += g.Bereichsgroesse - PstKarten::Belegt(g, m_karten[i]);
        PstKarten::Schreibe(g, *m_ziel, i, m_karten[i], true);
    }
    // One byte at the last position stretches the file to the full length of its last region.
    if (m_ziel->Laenge() < eof) {
        const std::uint8_t null = 0;
        m_ziel->SchreibeAn(eof - 1, std::span<const std::uint8_t>(&null, 1));
    }

    std::vector<std::uint8_t> dlist(g.Seitengroesse, 0);
    // This BID is drawn before the header stores m_naechsteSeite, so the stored counter lies
    // beyond every page BID in use.
    const std::uint64_t dlistBid = m_naechsteSeite++;
    g.Anhang(dlist, PstSeitentyp::kDichte, PstGeometrie::Signatur(kDListStelle, dlistBid), dlistBid);
    m_ziel->SchreibeAn(kDListStelle, dlist);

    std::vector<std::uint8_t> kopf(kKopfgroesse, 0);
    std::copy_n("!BDN", 4, kopf.begin());
    Zerant::Schreibe<std::uint16_t>(kopf, 8, 0x4D53);
    Zerant::Schreibe<std::uint16_t>(kopf, 10, 23);
    Zerant::Schreibe<std::uint16_t>(kopf, 12, 19);
    kopf[14] = 1;
    kopf[15] = 1;
    Zerant::Schreibe<std::uint64_t>(kopf, 32, m_naechsteSeite);
    Zerant::Schreibe<std::uint32_t>(kopf, 40, dwUnique);
    // The larger value wins, so no index in use is handed out again: with a highest index of 0x102
    // and a start of 0x100, 0x103 is written.
    for (std::size_t i = 0; i < 32; ++i)
        Zerant::Schreibe<std::uint32_t>(kopf, 44 + 4 * i, std::max(nidStarts[i], m_nids[i] + 1));
    Zerant::Schreibe<std::uint64_t>(kopf, 184, eof);
    Zerant::Schreibe<std::uint64_t>(kopf, 192, g.Anfang(m_karten.size() - 1));
    Zerant::Schreibe<std::uint64_t>(kopf, 200, frei);
    Zerant::Schreibe<std::uint64_t>(kopf, 216, nbt.Bid);
    Zerant::Schreibe<std::uint64_t>(kopf, 224, nbt.Ib);
    Zerant::Schreibe<std::uint64_t>(kopf, 232, bbt.Bid);
    Zerant::Schreibe<std::uint64_t>(kopf, 240, bbt.Ib);
    kopf[248] = 2;
    std::fill_n(kopf.begin() + 256, 256, 0xFF);
    kopf[512] = 0x80;
    kopf[513] = 1;
    Zerant::Schreibe<std::uint64_t>(kopf, 516, m_naechsterBlock);
    // Both checksums need the finished fields. The first covers bytes 8 to 478, the second bytes 8
    // to 523; neither range includes a checksum, so their order does not matter.
    Zerant::Schreibe<std::uint32_t>(kopf, 4, MsgNamen::Crc(std::span<const std::uint8_t>(kopf).subspan(8, 471)));
    Zerant::Schreibe<std::uint32_t>(kopf, 524, MsgNamen::Crc(std::span<const std::uint8_t>(kopf).subspan(8, 516)));
    // Written after everything it points to, so a run that breaks off earlier leaves no header
    // naming unfinished trees.
    m_ziel->SchreibeAn(0, kopf);
}

}
