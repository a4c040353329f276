/*
 * Reads the heap kept in a node's data blocks and the BTH trees stored in it. The constructor
 * checks the first block; Ort then resolves a heap id to a place in a block, and the other readers
 * build on it through Hole. Apart from the copy made by HoleHnid, results are views of the node's
 * data, so the PstKnoten must outlive the heap and the records taken from it.
 */
#include "pst/PstHeap.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "pst/PstGeometrie.h"
#include "pst/PstKnoten.h"
#include "pst/PstVokabular.h"

#include <algorithm>
#include <fmt/format.h>
#include <unordered_set>

namespace Zerant::Global::Office {

PstHeap::PstHeap(const PstKnoten& knoten)
    : m_knoten(&knoten)
    , m_gross(knoten.Ndb().Variante() == 2)
{
    const auto& bloecke = knoten.Bloecke();
    if (bloecke.empty())
        throw InvalidDataException(fmt::format("Knoten {:X} hat keine Daten.", knoten.Nid()));
    const auto& erster = bloecke.front();
    if (erster.size() < 12 || erster[2] != 0xEC)
        throw InvalidDataException(fmt::format("Knoten {:X} ist kein Heap (bSig 0xEC fehlt).", knoten.Nid()));
    m_clientSig = erster[3];
    m_hidUserRoot = Lies<std::uint32_t>(erster, 4);
}

// Allocations count from 1, and the offset table has one entry more than there are allocations:
// number n runs from entry n - 1 to entry n. With offsets 12, 20 and 36, allocation 2 starts at 20
// and is 16 bytes long. Equal offsets are valid and give an empty allocation.
HeapOrt PstHeap::Ort(std::uint32_t hid) const
{
    const auto& bloecke = m_knoten->Bloecke();
    const HidTeile teile = (m_gross ? PstGeometrie::Gross4K : PstGeometrie::Normal).Teile(hid);
    if (Knotentyp(hid) != PstKnotentyp::kHeap || teile.Zuteilung == 0 || teile.Block >= bloecke.size())
        throw InvalidDataException(fmt::format("HID {:X} in Knoten {:X} ist ungültig.", hid, m_knoten->Nid()));
    const std::span<const std::uint8_t> block(bloecke[teile.Block]);
    // The first two bytes of a block give the place of its own table: a count, two further bytes,
    // then the offsets.
    const std::size_t ibHnpm = Lies<std::uint16_t>(block, 0);
    if (ibHnpm + 2 > block.size() || Lies<std::uint16_t>(block, ibHnpm) < teile.Zuteilung)
        throw InvalidDataException(
            fmt::format("HID {:X} in Knoten {:X} zeigt hinter die Zuteilungen.", hid, m_knoten->Nid()));
    const std::size_t tabelle = ibHnpm + 4;
    const std::uint16_t start = Lies<std::uint16_t>(block, tabelle + 2 * (teile.Zuteilung - 1));
    const std::uint16_t end = Lies<std::uint16_t>(block, tabelle + 2 * static_cast<std::size_t>(teile.Zuteilung));
    if (end < start || end > block.size())
        throw InvalidDataException(fmt::format("HID {:X} in Knoten {:X} ist beschädigt.", hid, m_knoten->Nid()));
    return { teile.Block, start, static_cast<std::uint32_t>(end - start) };
}

std::span<const std::uint8_t> PstHeap::Hole(std::uint32_t hid) const
{
    if (hid == 0)
        return {};
    const HeapOrt ort = Ort(hid);
    return std::span<const std::uint8_t>(m_knoten->Bloecke()[ort.Block]).subspan(ort.Start, ort.Laenge);
}

PstHeap::HnidSicht PstHeap::SiehHnid(std::uint32_t hnid) const
{
    if (hnid == 0)
        return {};
    if (Knotentyp(hnid) == PstKnotentyp::kHeap)
        return { nullptr, Hole(hnid) };
    // An id without the heap type names a subnode. The view carries that subnode along, because
    // its bytes would otherwise outlive their owner.
    auto unter = m_knoten->Unterknoten(hnid);
    if (!unter)
        throw InvalidDataException(fmt::format("Unterknoten {:X} fehlt in Knoten {:X}.", hnid, m_knoten->Nid()));
    const auto bytes = unter->AmStueck();
    return { std::move(unter), bytes };
}

std::vector<std::uint8_t> PstHeap::HoleHnid(std::uint32_t hnid) const
{
    const HnidSicht sicht = SiehHnid(hnid);
    return { sicht.Bytes.begin(), sicht.Bytes.end() };
}

std::vector<BthSatz> PstHeap::Baum(std::uint32_t hid) const
{
    const auto kopf = Hole(hid);
    if (kopf.size() < 8 || kopf[0] != 0xB5)
        throw InvalidDataException(fmt::format("In Knoten {:X} steht bei {:X} kein BTH.", m_knoten->Nid(), hid));
    // Index records hold a key and a four-byte heap id, leaf records a key and cbEnt bytes of
    // data. With cbKey 2 and cbEnt 6 they take 6 and 8 bytes.
    const std::size_t cbKey = kopf[1];
    const std::size_t cbEnt = kopf[2];
    const int ebenen = kopf[3];
    if (ebenen > kHoechsteBthEbenen)
        throw InvalidDataException(fmt::format("BTH in Knoten {:X} ist zu tief.", m_knoten->Nid()));

    std::vector<BthSatz> saetze;
    // Each allocation is read once, so a hostile index cannot multiply the
    // work; a tree of one leaf (most of them) visits only one.
    std::unordered_set<std::uint32_t> besucht;
    const auto sammle = [&](const auto& self, std::uint32_t at, int ebene) -> void {
        // An empty tree has root 0 and yields no records.
        if (at == 0)
            return;
        if (ebenen > 0 && !besucht.insert(at).second)
            throw InvalidDataException(
                fmt::format("BTH in Knoten {:X} verweist mehrfach auf {:X}.", m_knoten->Nid(), at));
        const std::size_t groesse = ebene > 0 ? cbKey + 4 : cbKey + cbEnt;
        // A size of 0 would divide by zero below and keep the loop from advancing.
        if (groesse == 0)
            throw InvalidDataException(fmt::format("BTH in Knoten {:X} hat leere Datensätze.", m_knoten->Nid()));
        const auto bytes = Hole(at);
        // Reserving exactly per leaf would copy the whole vector for every
        // leaf of a large table; doubling keeps the growth linear.
        if (const std::size_t brauche = saetze.size() + bytes.size() / groesse;
            ebene == 0 && brauche > saetze.capacity())
            saetze.reserve(std::max(brauche, 2 * saetze.capacity()));
        // A remainder too short for a record is ignored: 20 bytes at size 8 give two.
        for (std::size_t off = 0; off + groesse <= bytes.size(); off += groesse) {
            const auto satz = bytes.subspan(off, groesse);
            // Descends before going on to the next record, so leaves are collected in index order;
            // ebenen, checked above, bounds the recursion.
            if (ebene > 0)
                self(self, Lies<std::uint32_t>(satz, cbKey), ebene - 1);
            else
                saetze.push_back({ satz.first(cbKey), satz.subspan(cbKey) });
        }
    };
    sammle(sammle, Lies<std::uint32_t>(kopf, 4), ebenen);
    return saetze;
}

}
