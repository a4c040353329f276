/*
 * Builds PST files in memory for tests, in ANSI and Unicode layouts, and rewrites existing ones
 * into another layout. Adding a block appends it to m_datei and records it in m_bbt, while Knoten
 * records nodes in m_nbt. Fertig turns both into page trees and then fills in the map pages and
 * header at the front. Heap, Pc and Tc only produce bytes, which a caller stores as a block and
 * ties to a node. Blocks therefore come first, then the nodes that name their bids, then Fertig.
 * JederOrdner walks the folder tree of a file opened for reading.
 */
#include "PstTestDatei.h"

#include "base/ByteOrder.h"
#include "pst/MsgNamen.h"
#include "pst/PstAenderung.h"
#include "pst/PstDatei.h"
#include "pst/PstKodierung.h"
#include "pst/PstLtp.h"
#include "pst/PstNdb.h"
#include "pst/PstStrom.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <zlib.h>

namespace Zerant::Global::Office::PstTest {

// Widens each character to two bytes, low byte first, so "AB" gives 41 00 42 00. No terminator is
// added, and the input must be ASCII.
Bytes Utf16(const std::string& ascii)
{
    Bytes out;
    for (char c : ascii) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(0);
    }
    return out;
}

Bytes Le32(std::uint32_t v)
{
    LeWriter w;
    w.U32(v);
    return w.Take();
}

Bytes Le64(std::uint64_t v)
{
    LeWriter w;
    w.U64(v);
    return w.Take();
}

// The constructor recognises this object by its address, so callers must pass Ansi itself. A copy
// with equal values would be built with the 8-byte Unicode fields.
const PstGeometrie Ansi { 253'952, 0x4400, 512, 496, 500, 64, 12, 8180, 496, 39'936, 0x7FF, 10, false };

namespace {

constexpr std::size_t kAnsiKopf = 512;
constexpr std::size_t kAnsiKartenbits = 4; // after dwPadding

}

// m_ende starts behind the header and the map pages of region 0, so the first block lands after
// them. Fertig fills that gap at the end.
PstTestDatei::PstTestDatei(const PstGeometrie& g, std::uint8_t crypt)
    : m_g(g)
    , m_crypt(crypt)
    , m_ansi(&g == &Ansi)
    , m_ende(g.ErsterBereich + static_cast<std::uint64_t>(g.Kartenseiten(0)) * g.Seitengroesse)
{
}

// Reserves platz bytes at the end of the file and returns their offset. The resize fills with
// zeros, so whatever bytes leaves free is zero padding. bytes must not be longer than platz, or
// the copy would run past m_datei. An empty span just reserves room, which Baum relies on.
std::uint64_t PstTestDatei::Platziere(std::span<const std::uint8_t> bytes, std::uint64_t platz)
{
    const std::uint64_t ib = m_ende;
    m_ende += platz;
    if (m_datei.size() < m_ende)
        m_datei.resize(m_ende);
    std::copy(bytes.begin(), bytes.end(), m_datei.begin() + static_cast<std::ptrdiff_t>(ib));
    return ib;
}

std::uint64_t PstTestDatei::Block(Bytes bytes, bool intern)
{
    // Ids advance by 4, which leaves the two low bits free, and bit 1 marks an internal block.
    // With the counter at 8, an internal block gets 14 and a data block added next gets 16, since
    // the counter itself never takes the flag.
    const std::uint64_t bid = (m_naechsteBid += 4) | (intern ? 2 : 0);
    // Taken before compression replaces bytes, because the Gross entry records both the stored and
    // the unpacked size.
    const auto inflated = static_cast<std::uint16_t>(bytes.size());
    if (m_g.Gross) {
        Bytes packed(compressBound(bytes.size()));
        uLongf size = packed.size();
        if (compress2(packed.data(), &size, bytes.data(), bytes.size(), 9) != Z_OK)
            throw std::runtime_error("compress2");
        // The packed form is kept only if it is shorter. Otherwise the block stays raw and both
        // sizes in its entry are equal.
        if (size < bytes.size()) {
            packed.resize(size);
            bytes = std::move(packed);
        }
    }
    // Encoding follows compression and precedes the CRC, so the CRC covers the bytes as stored.
    // The low 32 bits of the bid go into the encoding, so the bid must be settled by now. Internal
    // blocks stay plain.
    if (!intern)
        PstKodierung::Verschluessle(bytes, m_crypt, static_cast<std::uint32_t>(bid));
    const std::uint64_t platz = m_g.Platz(bytes.size());
    const std::uint64_t ib = Platziere(bytes, platz);
    LeWriter e;
    if (m_ansi) {
        LeWriter anhang;
        anhang.U16(static_cast<std::uint16_t>(bytes.size())).U16(PstGeometrie::Signatur(ib, bid));
        anhang.U32(static_cast<std::uint32_t>(bid)).U32(MsgNamen::Crc(bytes));
        const Bytes a = anhang.Take();
        // The trailer sits flush with the end of the slot, not behind the data, so Platz has to
        // leave room for its 2 + 2 + 4 + 4 = 12 bytes.
        std::copy(a.begin(), a.end(), m_datei.begin() + static_cast<std::ptrdiff_t>(ib + platz - a.size()));
        // An ANSI entry is 4 + 4 + 2 + 2 = 12 bytes, the entry size Fertig passes to Baum.
        e.U32(static_cast<std::uint32_t>(bid)).U32(static_cast<std::uint32_t>(ib));
        e.U16(static_cast<std::uint16_t>(bytes.size())).U16(1);
        m_bbt[bid & ~std::uint64_t { 1 }] = e.Take();
        return bid;
    }
    // The other layouts need 24 bytes: 8 + 8 + 2, then either three more 16-bit fields in Gross or
    // one 16-bit and one 32-bit field.
    e.U64(bid).U64(ib).U16(static_cast<std::uint16_t>(bytes.size()));
    if (m_g.Gross)
        e.U16(inflated).U16(1).U16(0);
    else
        e.U16(1).U32(0);
    m_bbt[bid & ~std::uint64_t { 1 }] = e.Take();
    return bid;
}

// Stores the bytes without compressing them and records whatever unpacked size the caller claims,
// so a test can supply its own packed data or a size that does not match. The entry is written in
// the Gross form whatever the geometry.
std::uint64_t PstTestDatei::RohBlock(Bytes gespeichert, std::uint16_t entpackt)
{
    const std::uint64_t bid = m_naechsteBid += 4;
    PstKodierung::Verschluessle(gespeichert, m_crypt, static_cast<std::uint32_t>(bid));
    const std::uint64_t ib = Platziere(gespeichert, m_g.Platz(gespeichert.size()));
    LeWriter e;
    e.U64(bid).U64(ib).U16(static_cast<std::uint16_t>(gespeichert.size())).U16(entpackt).U16(1).U16(0);
    m_bbt[bid] = e.Take();
    return bid;
}

// total is the length of the data before any compression, and bids must be in data order. The list
// is itself an internal block.
std::uint64_t PstTestDatei::XBlock(const std::vector<std::uint64_t>& bids, std::uint8_t level, std::uint32_t total)
{
    LeWriter w;
    w.U8(1).U8(level).U16(static_cast<std::uint16_t>(bids.size())).U32(total);
    for (std::uint64_t b : bids)
        Bid(w, b);
    return Block(w.Take(), true);
}

// Data that fits one block, empty data included, becomes a single block. Longer data is cut at
// BlockNutzlast and listed in one level-1 XBLOCK: two full payloads plus one byte give three
// blocks, the last holding one byte.
std::uint64_t PstTestDatei::Daten(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() <= m_g.BlockNutzlast)
        return Block(Bytes(bytes.begin(), bytes.end()));
    std::vector<std::uint64_t> bids;
    for (std::size_t at = 0; at < bytes.size(); at += m_g.BlockNutzlast) {
        const auto part = bytes.subspan(at, std::min<std::size_t>(m_g.BlockNutzlast, bytes.size() - at));
        bids.push_back(Block(Bytes(part.begin(), part.end())));
    }
    return XBlock(bids, 1, static_cast<std::uint32_t>(bytes.size()));
}

// Entries are written in the order given, so the caller sorts them by nid, as KopiereUnter does.
std::uint64_t PstTestDatei::SlBlock(const std::vector<NbtEintrag>& entries)
{
    LeWriter w;
    SubnodeKopf(w, 0, entries.size());
    for (const auto& e : entries) {
        Bid(w, e.Nid);
        Bid(w, e.BidDaten);
        Bid(w, e.BidUnter);
    }
    return Block(w.Take(), true);
}

std::uint64_t PstTestDatei::SiBlock(const std::vector<std::pair<std::uint32_t, std::uint64_t>>& entries)
{
    LeWriter w;
    SubnodeKopf(w, 1, entries.size());
    for (const auto& [nid, bid] : entries) {
        Bid(w, nid);
        Bid(w, bid);
    }
    return Block(w.Take(), true);
}

// The entry is four 4-byte fields (16 bytes) in ANSI, or three 8-byte and two 4-byte fields (32
// bytes) otherwise, matching the sizes in Fertig. A second call with the same nid replaces the
// first.
void PstTestDatei::Knoten(std::uint32_t nid, std::uint64_t bidDaten, std::uint64_t bidUnter, std::uint32_t eltern)
{
    LeWriter e;
    Bid(e, nid);
    Bid(e, bidDaten);
    Bid(e, bidUnter);
    e.U32(eltern);
    if (!m_ansi)
        e.U32(0);
    m_nbt[nid] = e.Take();
}

// Node ids, block ids and file offsets all pass through here, so this one choice sets the field
// width of every structure that uses it.
void PstTestDatei::Bid(LeWriter& w, std::uint64_t v) const
{
    if (m_ansi)
        w.U32(static_cast<std::uint32_t>(v));
    else
        w.U64(v);
}

// An SLBLOCK's or SIBLOCK's header: the Unicode layouts pad it to 8 bytes.
void PstTestDatei::SubnodeKopf(LeWriter& w, std::uint8_t level, std::size_t count) const
{
    w.U8(2).U8(level).U16(static_cast<std::uint16_t>(count));
    if (!m_ansi)
        w.U32(0);
}

// Pages bottom-up: leaves, then index levels, until one root page remains.
PstTestDatei::Wurzel PstTestDatei::Baum(std::uint8_t ptype, std::vector<Bytes> eintraege, std::uint8_t cbEnt)
{
    const std::size_t breite = m_ansi ? 4 : 8;
    const auto zahl = [&](const Bytes& e, std::size_t at) {
        return m_ansi ? Lies<std::uint32_t>(e, at) : Lies<std::uint64_t>(e, at);
    };
    std::uint8_t level = 0;
    for (;;) {
        // With 496 bytes for entries and 16 bytes each, a page holds 31. A 32nd entry makes a
        // second leaf and thus an index page above both.
        const std::uint32_t max = m_g.Eintragsbereich / cbEnt;
        std::vector<Bytes> naechste;
        // The bound of at least 1 gives an empty tree one empty leaf, so there is a root page to
        // point to.
        for (std::size_t at = 0; at < std::max<std::size_t>(eintraege.size(), 1); at += max) {
            std::vector<Bytes> teil(eintraege.begin() + static_cast<std::ptrdiff_t>(std::min(at, eintraege.size())),
                eintraege.begin() + static_cast<std::ptrdiff_t>(std::min(at + max, eintraege.size())));
            const std::uint64_t bid = m_naechsteSeite += 4;
            // Pages sit on page boundaries: other readers find them by page number.
            m_ende = (m_ende + m_g.Seitengroesse - 1) / m_g.Seitengroesse * m_g.Seitengroesse;
            // The space is reserved before the page is built, because the page signature depends
            // on its offset.
            const std::uint64_t ib = Platziere({}, m_g.Seitengroesse);
            const Bytes seite = m_ansi
                ? AnsiBaumSeite(ptype, level, cbEnt, max, teil, ib, bid)
                : m_g.BaueSeite(ptype, level, cbEnt, max, teil, ib, bid);
            std::copy(seite.begin(), seite.end(), m_datei.begin() + static_cast<std::ptrdiff_t>(ib));
            LeWriter bt;
            // Each page is represented one level up by its first key, its bid and its offset. The
            // entries must therefore arrive in key order.
            Bid(bt, teil.empty() ? 0 : zahl(teil.front(), 0));
            Bid(bt, bid);
            Bid(bt, ib);
            naechste.push_back(bt.Take());
        }
        // The entry of the only page left holds the root's bid in its second field and its offset
        // in the third.
        if (naechste.size() == 1)
            return { zahl(naechste.front(), breite), zahl(naechste.front(), 2 * breite) };
        eintraege = std::move(naechste);
        // Index entries are three fields wide, 12 or 24 bytes, whatever the leaf entries measured,
        // so max is worked out anew for each level.
        cbEnt = static_cast<std::uint8_t>(3 * breite);
        ++level;
    }
}

// An ANSI B-tree page: entries, then the four counts at 496.
Bytes PstTestDatei::AnsiBaumSeite(std::uint8_t ptype, std::uint8_t cLevel, std::uint8_t cbEnt, std::uint32_t cEntMax,
    const std::vector<Bytes>& entries, std::uint64_t ib, std::uint64_t bid) const
{
    // The content stops where the trailer begins; AnsiSeite extends it to a full page.
    Bytes inhalt(m_g.Anhangstelle, 0);
    for (std::size_t k = 0; k < entries.size(); ++k)
        std::copy_n(entries[k].begin(), std::min<std::size_t>(entries[k].size(), cbEnt),
            inhalt.begin() + static_cast<std::ptrdiff_t>(k * cbEnt));
    inhalt[496] = static_cast<std::uint8_t>(entries.size());
    inhalt[497] = static_cast<std::uint8_t>(cEntMax);
    inhalt[498] = cbEnt;
    inhalt[499] = cLevel;
    return AnsiSeite(std::move(inhalt), ptype, PstGeometrie::Signatur(ib, bid), bid);
}

// An ANSI page: 500 bytes, then the 12-byte trailer (ptype twice, wSig, a
// 32-bit BID, and the CRC of the 500 bytes).
Bytes PstTestDatei::AnsiSeite(Bytes page, std::uint8_t ptype, std::uint16_t wSig, std::uint64_t bid) const
{
    page.resize(m_g.Seitengroesse, 0);
    page[500] = ptype;
    page[501] = ptype;
    Schreibe<std::uint16_t>(page, 502, wSig);
    Schreibe<std::uint32_t>(page, 504, static_cast<std::uint32_t>(bid));
    Schreibe<std::uint32_t>(page, 508, MsgNamen::Crc(std::span<const std::uint8_t>(page).first(500)));
    return page;
}

// The 512-byte ANSI header; dwCRCPartial covers the 471 bytes from offset 8.
Bytes PstTestDatei::AnsiKopf(const Wurzel& nbt, const Wurzel& bbt, std::uint64_t dateiende) const
{
    Bytes kopf(kAnsiKopf, 0);
    kopf[0] = '!';
    kopf[1] = 'B';
    kopf[2] = 'D';
    kopf[3] = 'N';
    Schreibe<std::uint16_t>(kopf, 8, 0x4D53);
    Schreibe<std::uint16_t>(kopf, 10, 14);
    Schreibe<std::uint16_t>(kopf, 12, 19);
    kopf[14] = 1;
    kopf[15] = 1;
    // The counters hold the last ids handed out, so the header records the next free ones.
    Schreibe<std::uint32_t>(kopf, 24, static_cast<std::uint32_t>(m_naechsteBid + 4));
    Schreibe<std::uint32_t>(kopf, 28, static_cast<std::uint32_t>(m_naechsteSeite + 4));
    Schreibe<std::uint32_t>(kopf, 32, 1);
    // One node counter for each of the 32 node types: index 0x400 in the upper bits, the type in
    // the low five, so type 2 gives 0x8002.
    for (std::uint32_t typ = 0; typ < 32; ++typ)
        Schreibe<std::uint32_t>(kopf, 36 + 4 * typ, 0x400u << 5 | typ);
    Schreibe<std::uint32_t>(kopf, 168, static_cast<std::uint32_t>(dateiende));
    Schreibe<std::uint32_t>(kopf, 172, static_cast<std::uint32_t>(m_g.ErsterBereich));
    Schreibe<std::uint32_t>(kopf, 184, static_cast<std::uint32_t>(nbt.Bid));
    Schreibe<std::uint32_t>(kopf, 188, static_cast<std::uint32_t>(nbt.Stelle));
    Schreibe<std::uint32_t>(kopf, 192, static_cast<std::uint32_t>(bbt.Bid));
    Schreibe<std::uint32_t>(kopf, 196, static_cast<std::uint32_t>(bbt.Stelle));
    std::fill(kopf.begin() + 204, kopf.begin() + 460, 0xFF); // rgbFM, rgbFP
    kopf[460] = 0x80;
    kopf[461] = m_crypt;
    // Comes last, because bytes 8 to 478 include the counters, both tree roots and m_crypt set
    // above.
    Schreibe<std::uint32_t>(kopf, 4, MsgNamen::Crc(std::span<const std::uint8_t>(kopf).subspan(8, 471)));
    return kopf;
}

// Blocks and nodes added after this call are not in the bytes it returned.
Bytes PstTestDatei::Fertig()
{
    std::vector<Bytes> nbt;
    for (auto& [nid, e] : m_nbt)
        nbt.push_back(e);
    std::vector<Bytes> bbt;
    for (auto& [bid, e] : m_bbt)
        bbt.push_back(e);
    // The trees come before the header, which needs their root offsets and the final file size.
    // Even with no entries they add two pages behind the maps, so m_datei already covers the front
    // area written below.
    const Wurzel nbtWurzel = Baum(0x81, nbt, m_ansi ? 16 : 32);
    const Wurzel bbtWurzel = Baum(0x80, bbt, m_ansi ? 12 : 24);

    if (m_ansi) {
        // The map pages of the first region, with only themselves marked
        // in use, as the Unicode files of this builder have them.
        Bytes karte(m_g.Anhangstelle, 0);
        const Bytes bits = PstKarten::NeueAMap(m_g, 0);
        std::copy(bits.begin(), bits.end(), karte.begin() + kAnsiKartenbits);
        // A map page carries its own file offset as its bid and a signature of 0, unlike the tree
        // pages.
        const Bytes amap = AnsiSeite(karte, 0x84, 0, m_g.ErsterBereich);
        const Bytes pmap = AnsiSeite(Bytes(m_g.Anhangstelle, 0xFF), 0x83, 0, m_g.ErsterBereich + m_g.Seitengroesse);
        std::copy(amap.begin(), amap.end(), m_datei.begin() + static_cast<std::ptrdiff_t>(m_g.ErsterBereich));
        std::copy(pmap.begin(), pmap.end(), m_datei.begin() + static_cast<std::ptrdiff_t>(m_g.ErsterBereich + m_g.Seitengroesse));
        const Bytes kopf = AnsiKopf(nbtWurzel, bbtWurzel, m_datei.size());
        std::copy(kopf.begin(), kopf.end(), m_datei.begin());
        return m_datei;
    }

    PstSpeicherStrom strom(m_datei);
    PstKarten::Schreibe(m_g, strom, 0, PstKarten::NeueAMap(m_g, 0), true);
    Bytes datei = strom.Bytes();

    Bytes kopf(564, 0);
    kopf[0] = '!';
    kopf[1] = 'B';
    kopf[2] = 'D';
    kopf[3] = 'N';
    Schreibe<std::uint16_t>(kopf, 8, 0x4D53);
    Schreibe<std::uint16_t>(kopf, 10, m_g.Gross ? 36 : 23);
    // The size is read after the map pages are written, so it describes the bytes that are
    // returned.
    Schreibe<std::uint64_t>(kopf, 184, datei.size());
    Schreibe<std::uint64_t>(kopf, 224, nbtWurzel.Stelle);
    Schreibe<std::uint64_t>(kopf, 240, bbtWurzel.Stelle);
    kopf[513] = m_crypt;
    std::copy(kopf.begin(), kopf.end(), datei.begin());
    return datei;
}

namespace {

// Copies one data tree and returns its new bid; 0 means no data and stays 0. The source blocks
// keep their boundaries, so each must fit a block of the target geometry.
std::uint64_t KopiereDaten(const PstNdb& quelle, std::uint64_t bid, PstTestDatei& ziel)
{
    if (bid == 0)
        return 0;
    const auto bloecke = quelle.Daten(bid);
    if ((bid & 2) == 0)
        return ziel.Block(bloecke.at(0));
    // Bit 1 is set, so the source bid names a block list. However deep that list was, the copy
    // gets a single level-1 XBLOCK over all the blocks.
    std::vector<std::uint64_t> bids;
    std::uint32_t summe = 0;
    for (const auto& b : bloecke) {
        bids.push_back(ziel.Block(b));
        summe += static_cast<std::uint32_t>(b.size());
    }
    return ziel.XBlock(bids, 1, summe);
}

// Copies a subnode tree, calling itself for subnodes that have subnodes of their own. The result
// is a single SLBLOCK at each nesting depth.
std::uint64_t KopiereUnter(const PstNdb& quelle, std::uint64_t bid, PstTestDatei& ziel)
{
    if (bid == 0)
        return 0;
    std::vector<NbtEintrag> eintraege;
    for (const auto& [nid, e] : quelle.Unterknoten(bid))
        eintraege.push_back({ nid, KopiereDaten(quelle, e.BidDaten, ziel), KopiereUnter(quelle, e.BidUnter, ziel), 0 });
    std::sort(eintraege.begin(), eintraege.end(), [](const NbtEintrag& a, const NbtEintrag& b) { return a.Nid < b.Nid; });
    return ziel.SlBlock(eintraege);
}

}

// Node ids and parents are kept, while block ids and offsets are assigned anew by the target
// builder.
Bytes Umgeschrieben(const Bytes& datei, const PstGeometrie& g, std::uint8_t crypt)
{
    auto aenderung = PstAenderung::Oeffne(std::make_shared<PstSpeicherStrom>(datei));
    const PstNdb& quelle = aenderung->Lesen();
    PstTestDatei ziel(g, crypt);
    // C++ does not fix which of the two copies runs first, so block numbers may differ between
    // compilers. The node stores the bids it is given either way.
    for (const NbtEintrag& e : aenderung->AlleKnoten())
        ziel.Knoten(e.Nid, KopiereDaten(quelle, e.BidDaten, ziel), KopiereUnter(quelle, e.BidUnter, ziel), e.NidEltern);
    return ziel.Fertig();
}

std::uint32_t Hid(const PstGeometrie& g, std::uint32_t index)
{
    return g.Hid(0, index);
}

// Lays out one heap block: a 12-byte header, the allocations back to back, then the page map.
// Allocations of 8 and 5 bytes start at 12 and 20 and end at 25; one pad byte puts the map at 26.
// Offsets are 16 bits wide, which limits the total size.
Bytes Heap(const PstGeometrie& g, std::uint8_t clientSig, const std::vector<Bytes>& allocations, std::uint32_t wurzel)
{
    LeWriter w;
    w.U16(0).U8(0xEC).U8(clientSig).U32(Hid(g, wurzel)).U32(0);
    std::vector<std::uint16_t> starts;
    for (const Bytes& a : allocations) {
        starts.push_back(static_cast<std::uint16_t>(w.Size()));
        w.Bytes(a);
    }
    // One offset more than there are allocations, so the length of the last one can be told from
    // the map. It is taken before the pad byte, which is thus not counted as data.
    starts.push_back(static_cast<std::uint16_t>(w.Size()));
    if (w.Size() % 2)
        w.U8(0);
    const auto ibHnpm = static_cast<std::uint16_t>(w.Size());
    w.U16(static_cast<std::uint16_t>(allocations.size())).U16(0);
    for (std::uint16_t s : starts)
        w.U16(s);
    Bytes out = w.Take();
    // The map's position is known only now, so it replaces the 0 written at the start.
    Schreibe<std::uint16_t>(out, 0, ibHnpm);
    return out;
}

Bytes Pc(const PstGeometrie& g, std::vector<TestWert> werte)
{
    std::sort(werte.begin(), werte.end(), [](const TestWert& a, const TestWert& b) { return a.Id < b.Id; });
    // Heap indexes count from 1: the tree header is 1 and the records are 2, both filled in at the
    // end. Values pushed in the loop start at 3, and the size after the push is the index.
    std::vector<Bytes> allocations(2);
    LeWriter records;
    for (const TestWert& w : werte) {
        records.U16(w.Id).U16(w.Type);
        // Each record is 8 bytes: id, type and a 4-byte slot. The slot holds the value itself,
        // padded or cut to 4 bytes, or the id of a subnode, or the heap id of the value.
        if (PstLtp::Inline(w.Type)) {
            Bytes v = w.Daten;
            v.resize(4, 0);
            records.Bytes(v);
        } else if (w.Unterknoten) {
            records.U32(w.Unterknoten);
        } else {
            allocations.push_back(w.Daten);
            records.U32(Hid(g, static_cast<std::uint32_t>(allocations.size())));
        }
    }
    LeWriter bth;
    // Keys of 2 bytes and data of 6 match the records above. A root of 0 stands for no properties.
    bth.U8(0xB5).U8(2).U8(6).U8(0).U32(werte.empty() ? 0 : Hid(g, 2));
    allocations[0] = bth.Take();
    allocations[1] = records.Take();
    return Heap(g, 0xBC, allocations);
}

Bytes Tc(const PstGeometrie& g, const std::vector<TestSpalte>& spalten, const std::vector<TestZeile>& zeilen)
{
    // Columns keep the given order; widths 8 and 4 first would be the
    // format's habit, but the reader takes any offsets.
    std::vector<std::size_t> ib;
    std::size_t at = 0;
    for (const auto& s : spalten) {
        ib.push_back(at);
        at += s.Breite;
    }
    // The presence bits follow the cells, one per column. Widths 4, 4 and 2 give offsets 0, 4 and
    // 8, the bitmap at 10 and rows of 11 bytes; a ninth column would need a second bitmap byte.
    const std::size_t bitmap = at;
    const std::size_t zeilenGroesse = at + (spalten.size() + 7) / 8;

    // Index 1 is the table header, 2 the row index header, 3 its records and 4 the row matrix.
    // Cell values held outside the row start at 5.
    std::vector<Bytes> allocations(4);
    Bytes matrix;
    LeWriter index;
    for (std::size_t r = 0; r < zeilen.size(); ++r) {
        Bytes zeile(zeilenGroesse, 0);
        for (std::size_t c = 0; c < spalten.size() && c < zeilen[r].Zellen.size(); ++c) {
            const Bytes& wert = zeilen[r].Zellen[c];
            // An empty value means the cell is absent: its bytes stay zero and its bit stays
            // clear. Cells missing at the end of a row are treated alike.
            if (wert.empty())
                continue;
            const auto type = static_cast<std::uint16_t>(spalten[c].Tag & 0xFFFF);
            Bytes zelle = wert;
            // Unlike in Pc, 8-byte values stay in the row. Other types that are not inline leave a
            // 4-byte heap id there, so their column must be 4 wide.
            if (!PstLtp::Inline(type) && !PstLtp::Acht(type)) {
                allocations.push_back(wert);
                zelle = Le32(Hid(g, static_cast<std::uint32_t>(allocations.size())));
            }
            zelle.resize(spalten[c].Breite, 0);
            std::copy(zelle.begin(), zelle.end(), zeile.begin() + static_cast<std::ptrdiff_t>(ib[c]));
            // Bits run from the high end: column 0 is 0x80 in the first byte, column 9 is 0x40 in
            // the second.
            zeile[bitmap + c / 8] |= static_cast<std::uint8_t>(0x80 >> (c % 8));
        }
        matrix.insert(matrix.end(), zeile.begin(), zeile.end());
    }
    // The row index is a BTH, sorted by row id.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sortiert;
    for (std::size_t r = 0; r < zeilen.size(); ++r)
        sortiert.emplace_back(zeilen[r].Kennung, static_cast<std::uint32_t>(r));
    // Only the index is sorted, while the matrix keeps the given order. Rows with ids 9 and 5 give
    // the pairs (5, 1) and (9, 0).
    std::sort(sortiert.begin(), sortiert.end());
    for (const auto& [kennung, r] : sortiert)
        index.U32(kennung).U32(r);
    LeWriter info;
    info.U8(0x7C).U8(static_cast<std::uint8_t>(spalten.size()));
    // The three group ends all name the start of the bitmap, because the columns are not grouped
    // by width. The row size that follows marks the bitmap's end.
    info.U16(static_cast<std::uint16_t>(bitmap)).U16(static_cast<std::uint16_t>(bitmap)).U16(static_cast<std::uint16_t>(bitmap));
    info.U16(static_cast<std::uint16_t>(zeilenGroesse));
    info.U32(Hid(g, 2)).U32(zeilen.empty() ? 0 : Hid(g, 4)).U32(0);
    for (std::size_t c = 0; c < spalten.size(); ++c)
        info.U32(spalten[c].Tag).U16(static_cast<std::uint16_t>(ib[c])).U8(spalten[c].Breite).U8(static_cast<std::uint8_t>(c));
    LeWriter bth;
    bth.U8(0xB5).U8(4).U8(4).U8(0).U32(zeilen.empty() ? 0 : Hid(g, 3));
    allocations[0] = info.Take();
    allocations[1] = bth.Take();
    allocations[2] = index.Take();
    allocations[3] = matrix;
    return Heap(g, 0x7C, allocations);
}

// Adapts the walk below for callers that need no paths: paths stay empty, and returning true
// descends into every folder.
void JederOrdner(const PstDatei& datei, std::uint32_t start, const std::function<void(const PstOrdner&)>& besuche)
{
    JederOrdner(
        PstOrdner(datei, start), {}, [](const std::string&, const std::vector<PstOrdner>&, std::size_t) { return std::string(); },
        [&](const PstOrdner& o, const std::string&) {
            besuche(o);
            return true;
        });
}

// Visits a parent before its subfolders, using a stack instead of recursion. If besuche returns
// false, the subfolders of that folder are skipped. unter gets all the siblings, so a path can
// depend on them; it runs from the last child to the first, before any of them is visited.
void JederOrdner(const PstOrdner& start, std::string pfad,
    const std::function<std::string(const std::string&, const std::vector<PstOrdner>&, std::size_t)>& unter,
    const std::function<bool(const PstOrdner&, const std::string&)>& besuche)
{
    // Subfolders go on in reverse, so they come off in row order.
    std::vector<std::pair<PstOrdner, std::string>> offen;
    offen.emplace_back(start, std::move(pfad));
    std::set<std::uint32_t> gesehen;
    while (!offen.empty()) {
        // Moved out before the pop, which destroys the stack's element.
        auto [o, p] = std::move(offen.back());
        offen.pop_back();
        // The id is recorded before the visit, so a folder reached twice, even through a cycle, is
        // visited once and the walk ends.
        if (!gesehen.insert(o.Nid()).second || !besuche(o, p))
            continue;
        const std::vector<PstOrdner> kinder = o.Unterordner();
        for (std::size_t i = kinder.size(); i-- > 0;)
            offen.emplace_back(kinder[i], unter(p, kinder, i));
    }
}

// Fits the unter parameter of JederOrdner. An empty parent path and a child "A" give "/A";
// siblings with the same name get the same path.
std::string UnterPfad(const std::string& eltern, const std::vector<PstOrdner>& kinder, std::size_t i)
{
    return eltern + "/" + kinder[i].Name();
}

}
