#include "PstTestDatei.h"

#include "base/ByteOrder.h"
#include "pst/PstDatei.h"
#include "pst/PstKodierung.h"
#include "pst/PstLtp.h"
#include "pst/PstStrom.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <zlib.h>

namespace Zerant::Global::Office::PstTest {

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

PstTestDatei::PstTestDatei(const PstGeometrie& g, std::uint8_t crypt)
    : m_g(g)
    , m_crypt(crypt)
    , m_ende(g.ErsterBereich + static_cast<std::uint64_t>(g.Kartenseiten(0)) * g.Seitengroesse)
{
}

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
    const std::uint64_t bid = (m_naechsteBid += 4) | (intern ? 2 : 0);
    const auto inflated = static_cast<std::uint16_t>(bytes.size());
    if (m_g.Gross) {
        Bytes packed(compressBound(bytes.size()));
        uLongf size = packed.size();
        if (compress2(packed.data(), &size, bytes.data(), bytes.size(), 9) != Z_OK)
            throw std::runtime_error("compress2");
        if (size < bytes.size()) {
            packed.resize(size);
            bytes = std::move(packed);
        }
    }
    if (!intern)
        PstKodierung::Verschluessle(bytes, m_crypt, static_cast<std::uint32_t>(bid));
    const std::uint64_t ib = Platziere(bytes, m_g.Platz(bytes.size()));
    LeWriter e;
    e.U64(bid).U64(ib).U16(static_cast<std::uint16_t>(bytes.size()));
    if (m_g.Gross)
        e.U16(inflated).U16(1).U16(0);
    else
        e.U16(1).U32(0);
    m_bbt[bid & ~std::uint64_t { 1 }] = e.Take();
    return bid;
}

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

std::uint64_t PstTestDatei::XBlock(const std::vector<std::uint64_t>& bids, std::uint8_t level, std::uint32_t total)
{
    LeWriter w;
    w.U8(1).U8(level).U16(static_cast<std::uint16_t>(bids.size())).U32(total);
    for (std::uint64_t b : bids)
        w.U64(b);
    return Block(w.Take(), true);
}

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

std::uint64_t PstTestDatei::SlBlock(const std::vector<NbtEintrag>& entries)
{
    LeWriter w;
    w.U8(2).U8(0).U16(static_cast<std::uint16_t>(entries.size())).U32(0);
    for (const auto& e : entries)
        w.U64(e.Nid).U64(e.BidDaten).U64(e.BidUnter);
    return Block(w.Take(), true);
}

std::uint64_t PstTestDatei::SiBlock(const std::vector<std::pair<std::uint32_t, std::uint64_t>>& entries)
{
    LeWriter w;
    w.U8(2).U8(1).U16(static_cast<std::uint16_t>(entries.size())).U32(0);
    for (const auto& [nid, bid] : entries)
        w.U64(nid).U64(bid);
    return Block(w.Take(), true);
}

void PstTestDatei::Knoten(std::uint32_t nid, std::uint64_t bidDaten, std::uint64_t bidUnter, std::uint32_t eltern)
{
    LeWriter e;
    e.U64(nid).U64(bidDaten).U64(bidUnter).U32(eltern).U32(0);
    m_nbt[nid] = e.Take();
}

// Pages bottom-up: leaves, then index levels, until one root page remains.
std::vector<Bytes> PstTestDatei::Baum(std::uint8_t ptype, std::vector<Bytes> eintraege, std::uint8_t cbEnt)
{
    std::uint8_t level = 0;
    std::vector<Bytes> seiten;
    for (;;) {
        const std::uint32_t max = m_g.Eintragsbereich / cbEnt;
        std::vector<Bytes> naechste;
        for (std::size_t at = 0; at < std::max<std::size_t>(eintraege.size(), 1); at += max) {
            std::vector<Bytes> teil(eintraege.begin() + static_cast<std::ptrdiff_t>(std::min(at, eintraege.size())),
                eintraege.begin() + static_cast<std::ptrdiff_t>(std::min(at + max, eintraege.size())));
            const std::uint64_t bid = m_naechsteSeite += 4;
            const std::uint64_t ib = Platziere({}, m_g.Seitengroesse);
            const Bytes seite = m_g.BaueSeite(ptype, level, cbEnt, max, teil, ib, bid);
            std::copy(seite.begin(), seite.end(), m_datei.begin() + static_cast<std::ptrdiff_t>(ib));
            LeWriter bt;
            bt.U64(teil.empty() ? 0 : Lies<std::uint64_t>(teil.front(), 0)).U64(bid).U64(ib);
            naechste.push_back(bt.Take());
        }
        if (naechste.size() == 1)
            return naechste;
        eintraege = std::move(naechste);
        cbEnt = 24;
        ++level;
    }
}

Bytes PstTestDatei::Fertig()
{
    std::vector<Bytes> nbt;
    for (auto& [nid, e] : m_nbt)
        nbt.push_back(e);
    std::vector<Bytes> bbt;
    for (auto& [bid, e] : m_bbt)
        bbt.push_back(e);
    const std::uint64_t nbtWurzel = Lies<std::uint64_t>(Baum(0x81, nbt, 32).front(), 16);
    const std::uint64_t bbtWurzel = Lies<std::uint64_t>(Baum(0x80, bbt, 24).front(), 16);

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
    Schreibe<std::uint64_t>(kopf, 184, datei.size());
    Schreibe<std::uint64_t>(kopf, 224, nbtWurzel);
    Schreibe<std::uint64_t>(kopf, 240, bbtWurzel);
    kopf[513] = m_crypt;
    std::copy(kopf.begin(), kopf.end(), datei.begin());
    return datei;
}

std::uint32_t Hid(const PstGeometrie& g, std::uint32_t index)
{
    return g.Hid(0, index);
}

Bytes Heap(const PstGeometrie& g, std::uint8_t clientSig, const std::vector<Bytes>& allocations, std::uint32_t wurzel)
{
    LeWriter w;
    w.U16(0).U8(0xEC).U8(clientSig).U32(Hid(g, wurzel)).U32(0);
    std::vector<std::uint16_t> starts;
    for (const Bytes& a : allocations) {
        starts.push_back(static_cast<std::uint16_t>(w.Size()));
        w.Bytes(a);
    }
    starts.push_back(static_cast<std::uint16_t>(w.Size()));
    if (w.Size() % 2)
        w.U8(0);
    const auto ibHnpm = static_cast<std::uint16_t>(w.Size());
    w.U16(static_cast<std::uint16_t>(allocations.size())).U16(0);
    for (std::uint16_t s : starts)
        w.U16(s);
    Bytes out = w.Take();
    Schreibe<std::uint16_t>(out, 0, ibHnpm);
    return out;
}

Bytes Pc(const PstGeometrie& g, std::vector<TestWert> werte)
{
    std::sort(werte.begin(), werte.end(), [](const TestWert& a, const TestWert& b) { return a.Id < b.Id; });
    std::vector<Bytes> allocations(2);
    LeWriter records;
    for (const TestWert& w : werte) {
        records.U16(w.Id).U16(w.Type);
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
    const std::size_t bitmap = at;
    const std::size_t zeilenGroesse = at + (spalten.size() + 7) / 8;

    std::vector<Bytes> allocations(4);
    Bytes matrix;
    LeWriter index;
    for (std::size_t r = 0; r < zeilen.size(); ++r) {
        Bytes zeile(zeilenGroesse, 0);
        for (std::size_t c = 0; c < spalten.size() && c < zeilen[r].Zellen.size(); ++c) {
            const Bytes& wert = zeilen[r].Zellen[c];
            if (wert.empty())
                continue;
            const auto type = static_cast<std::uint16_t>(spalten[c].Tag & 0xFFFF);
            Bytes zelle = wert;
            if (!PstLtp::Inline(type) && !PstLtp::Acht(type)) {
                allocations.push_back(wert);
                zelle = Le32(Hid(g, static_cast<std::uint32_t>(allocations.size())));
            }
            zelle.resize(spalten[c].Breite, 0);
            std::copy(zelle.begin(), zelle.end(), zeile.begin() + static_cast<std::ptrdiff_t>(ib[c]));
            zeile[bitmap + c / 8] |= static_cast<std::uint8_t>(0x80 >> (c % 8));
        }
        matrix.insert(matrix.end(), zeile.begin(), zeile.end());
    }
    // The row index is a BTH, sorted by row id.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sortiert;
    for (std::size_t r = 0; r < zeilen.size(); ++r)
        sortiert.emplace_back(zeilen[r].Kennung, static_cast<std::uint32_t>(r));
    std::sort(sortiert.begin(), sortiert.end());
    for (const auto& [kennung, r] : sortiert)
        index.U32(kennung).U32(r);
    LeWriter info;
    info.U8(0x7C).U8(static_cast<std::uint8_t>(spalten.size()));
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

void JederOrdner(const PstDatei& datei, std::uint32_t start, const std::function<void(const PstOrdner&)>& besuche)
{
    JederOrdner(
        PstOrdner(datei, start), {}, [](const std::string&, const std::vector<PstOrdner>&, std::size_t) { return std::string(); },
        [&](const PstOrdner& o, const std::string&) {
            besuche(o);
            return true;
        });
}

void JederOrdner(const PstOrdner& start, std::string pfad,
    const std::function<std::string(const std::string&, const std::vector<PstOrdner>&, std::size_t)>& unter,
    const std::function<bool(const PstOrdner&, const std::string&)>& besuche)
{
    // Subfolders go on in reverse, so they come off in row order.
    std::vector<std::pair<PstOrdner, std::string>> offen;
    offen.emplace_back(start, std::move(pfad));
    std::set<std::uint32_t> gesehen;
    while (!offen.empty()) {
        auto [o, p] = std::move(offen.back());
        offen.pop_back();
        if (!gesehen.insert(o.Nid()).second || !besuche(o, p))
            continue;
        const std::vector<PstOrdner> kinder = o.Unterordner();
        for (std::size_t i = kinder.size(); i-- > 0;)
            offen.emplace_back(kinder[i], unter(p, kinder, i));
    }
}

std::string UnterPfad(const std::string& eltern, const std::vector<PstOrdner>& kinder, std::size_t i)
{
    return eltern + "/" + kinder[i].Name();
}

}
