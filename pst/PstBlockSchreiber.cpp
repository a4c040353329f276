/*
 * Encodes values and subnode lists as blocks and hands them to a PstBlockZiel, which supplies
 * block ids, space and geometry. Everything ends in Block; the tree builders above it work
 * bottom-up, because a parent block stores the ids its children got when they were written. The
 * returned id is what the caller puts into a node entry, with 0 standing for no data. Apart from a
 * per-thread buffer no state is kept, and an exception midway takes back none of the blocks
 * already handed to the target.
 */
#include "pst/PstBlockSchreiber.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "pst/MsgNamen.h"
#include "pst/PstBlockZiel.h"
#include "pst/PstKodierung.h"

#include <algorithm>
#include <string>

namespace Zerant::Global::Office {

std::uint32_t PstBlockSchreiber::BlockNutzlast(const PstBlockZiel& ziel) noexcept
{
    return ziel.Geometrie().BlockNutzlast;
}

// Id and position are fetched before anything is encoded, since the id keys the encoding and both
// go into the trailer's signature. Internal blocks are neither encoded nor counted.
std::uint64_t PstBlockSchreiber::Block(PstBlockZiel& ziel, std::span<const std::uint8_t> daten, bool intern)
{
    const PstGeometrie& g = ziel.Geometrie();
    if (daten.size() > g.BlockNutzlast)
        throw ArgumentException("Ein Block hat höchstens " + std::to_string(g.BlockNutzlast) + " Bytes.", "daten");
    const auto cb = static_cast<std::uint16_t>(daten.size());
    const std::uint64_t bid = ziel.NaechsterBlock(intern);
    const std::uint64_t size = g.Platz(cb);
    const std::uint64_t ib = ziel.Belege(size, g.Einheit);
    // One buffer per thread for every block: no allocation per block.
    thread_local std::vector<std::uint8_t> puffer;
    puffer.resize(size);
    std::copy(daten.begin(), daten.end(), puffer.begin());
    // The buffer still holds bytes of the previous block, so the gap up to the trailer has to be
    // cleared or old content would reach the file.
    std::fill(puffer.begin() + cb, puffer.end(), 0);
    const std::span<std::uint8_t> nutz(puffer.data(), cb);
    if (!intern) {
        // Encodes in place, so the CRC below covers the bytes as stored, not the plain ones.
        PstKodierung::Verschluessle(nutz, ziel.Verschluesselung(), static_cast<std::uint32_t>(bid));
        ziel.ZaehleKodiert(cb);
    }
    const std::size_t t = size - g.Blockanhang;
    Zerant::Schreibe<std::uint16_t>(puffer, t, cb);
    Zerant::Schreibe<std::uint16_t>(puffer, t + 2, PstGeometrie::Signatur(ib, bid));
    Zerant::Schreibe<std::uint32_t>(puffer, t + 4, MsgNamen::Crc(nutz));
    Zerant::Schreibe<std::uint64_t>(puffer, t + 8, bid);
    if (g.Gross) {
        Zerant::Schreibe<std::uint16_t>(puffer, t + 16, 2);
        Zerant::Schreibe<std::uint16_t>(puffer, t + 18, cb);
    }
    // The span points into the reused buffer and is only valid until the next block is built on
    // this thread.
    ziel.Schreibe(ib, puffer);
    ziel.Gebaut(bid, ib, cb);
    return bid;
}

std::uint64_t PstBlockSchreiber::Daten(PstBlockZiel& ziel, std::span<const std::uint8_t> daten)
{
    const std::uint32_t nutzlast = BlockNutzlast(ziel);
    if (daten.empty())
        return 0;
    if (daten.size() <= nutzlast)
        return Block(ziel, daten, false);
    std::vector<std::uint64_t> bids;
    bids.reserve(daten.size() / nutzlast + 1);
    // With a payload of 8176, 20000 bytes become blocks of 8176, 8176 and 3648.
    for (std::size_t at = 0; at < daten.size(); at += nutzlast)
        bids.push_back(Block(ziel, daten.subspan(at, std::min<std::size_t>(nutzlast, daten.size() - at)), false));
    return XBaum(ziel, bids, daten.size());
}

// The given block boundaries are kept when there are several arrays, and one above the payload
// throws. A single array goes through the overload above instead, so it may be split, and yields 0
// when empty.
std::uint64_t PstBlockSchreiber::Daten(PstBlockZiel& ziel, const std::vector<std::vector<std::uint8_t>>& bloecke)
{
    if (bloecke.empty())
        return 0;
    if (bloecke.size() == 1)
        return Daten(ziel, bloecke.front());
    std::vector<std::uint64_t> bids;
    bids.reserve(bloecke.size());
    std::uint64_t total = 0;
    for (const auto& b : bloecke) {
        bids.push_back(Block(ziel, b, false));
        total += b.size();
    }
    return XBaum(ziel, bids, total);
}

std::uint64_t PstBlockSchreiber::XBaum(PstBlockZiel& ziel, const std::vector<std::uint64_t>& bids, std::uint64_t total)
{
    const std::uint32_t nutzlast = BlockNutzlast(ziel);
    // 8 header bytes, then 8 per id: a payload of 8176 gives 1021 ids per block.
    const std::size_t m = (nutzlast - 8) / 8;
    if (bids.size() <= m)
        return XBlock(ziel, 1, bids, total);
    // Rounded up: 2500 ids at 1021 per block need 3 XBLOCKs, holding 1021, 1021 and 458. The root
    // has room for m of them, and there is no third level.
    const std::size_t laeufe = (bids.size() + m - 1) / m;
    if (laeufe > m)
        throw InvalidOperationException("Ein Wert ist zu gross für eine PST (über 8 GB).");
    std::vector<std::uint64_t> xbids;
    xbids.reserve(laeufe);
    std::uint64_t offen = total;
    for (std::size_t at = 0; at < bids.size(); at += m) {
        const std::size_t n = std::min(m, bids.size() - at);
        const std::uint64_t lcb = std::min<std::uint64_t>(static_cast<std::uint64_t>(n) * nutzlast, offen);
        offen -= lcb;
        xbids.push_back(XBlock(ziel, 1, std::span<const std::uint64_t>(bids).subspan(at, n), lcb));
    }
    return XBlock(ziel, 2, xbids, total);
}

// Level 1 lists data blocks, level 2 lists XBLOCKs; total counts the value's bytes below this
// block, not the ids.
std::uint64_t PstBlockSchreiber::XBlock(
    PstBlockZiel& ziel, std::uint8_t level, std::span<const std::uint64_t> bids, std::uint64_t total)
{
    std::vector<std::uint8_t> daten(8 + 8 * bids.size(), 0);
    daten[0] = 0x01;
    daten[1] = level;
    Zerant::Schreibe<std::uint16_t>(daten, 2, static_cast<std::uint16_t>(bids.size()));
    Zerant::Schreibe<std::uint32_t>(daten, 4, static_cast<std::uint32_t>(total));
    for (std::size_t k = 0; k < bids.size(); ++k)
        Zerant::Schreibe<std::uint64_t>(daten, 8 + 8 * k, bids[k]);
    return Block(ziel, daten, true);
}

// Takes the list by value, so sorting leaves the caller's order alone. Entries with equal Nid are
// not merged.
std::uint64_t PstBlockSchreiber::Unterknoten(PstBlockZiel& ziel, std::vector<NbtEintrag> eintraege)
{
    if (eintraege.empty())
        return 0;
    for (const auto& e : eintraege)
        ziel.Vergeben(e.Nid);
    std::sort(eintraege.begin(), eintraege.end(), [](const NbtEintrag& a, const NbtEintrag& b) { return a.Nid < b.Nid; });
    const std::uint32_t nutzlast = BlockNutzlast(ziel);
    // A payload of 8176 holds 340 leaf entries of 24 bytes, so 341 entries make two leaves, and up
    // to 510 index entries of 16 bytes. The limit is checked before any block is written.
    const std::size_t k = (nutzlast - 8) / 24;
    const std::size_t laeufe = (eintraege.size() + k - 1) / k;
    if (laeufe > (nutzlast - 8) / 16)
        throw InvalidOperationException("Zu viele Unterknoten für einen Knoten.");
    std::vector<std::pair<std::uint32_t, std::uint64_t>> blaetter;
    for (std::size_t at = 0; at < eintraege.size(); at += k) {
        const std::size_t n = std::min(k, eintraege.size() - at);
        std::vector<std::uint8_t> daten(8 + 24 * n, 0);
        daten[0] = 0x02;
        Zerant::Schreibe<std::uint16_t>(daten, 2, static_cast<std::uint16_t>(n));
        for (std::size_t j = 0; j < n; ++j) {
            const NbtEintrag& e = eintraege[at + j];
            Zerant::Schreibe<std::uint64_t>(daten, 8 + 24 * j, e.Nid);
            Zerant::Schreibe<std::uint64_t>(daten, 16 + 24 * j, e.BidDaten);
            Zerant::Schreibe<std::uint64_t>(daten, 24 + 24 * j, e.BidUnter);
        }
        // Because of the sort, the first Nid is the leaf's lowest, which is the key the index
        // block needs.
        blaetter.emplace_back(eintraege[at].Nid, Block(ziel, daten, true));
    }
    // A lone leaf serves as the root itself; an index block is built only from two leaves on.
    if (blaetter.size() == 1)
        return blaetter.front().second;
    std::vector<std::uint8_t> daten(8 + 16 * blaetter.size(), 0);
    daten[0] = 0x02;
    daten[1] = 1;
    Zerant::Schreibe<std::uint16_t>(daten, 2, static_cast<std::uint16_t>(blaetter.size()));
    for (std::size_t j = 0; j < blaetter.size(); ++j) {
        Zerant::Schreibe<std::uint64_t>(daten, 8 + 16 * j, blaetter[j].first);
        Zerant::Schreibe<std::uint64_t>(daten, 16 + 16 * j, blaetter[j].second);
    }
    return Block(ziel, daten, true);
}

}
