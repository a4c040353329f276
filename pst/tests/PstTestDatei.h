#pragma once
// Test-side builder of small data files in either Unicode layout (512-byte
// pages, or 4 KiB pages with 64 KiB blocks and zlib-compressed data blocks)
// or the ANSI layout (512-byte pages, 32-bit ids and offsets), with any block
// encoding; plus heap, property-context and table-context images. Enough
// structure for the reader to open; ANSI files also carry the header CRC and
// the block trailers other readers check. Also a walk over the folders of an
// opened file.

#include "pst/NbtEintrag.h"
#include "base/ByteOrder.h"
#include "pst/PstGeometrie.h"

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace Zerant::Global::Office {
class PstDatei;
class PstOrdner;
}

namespace Zerant::Global::Office::PstTest {

using Bytes = std::vector<std::uint8_t>;

Bytes Utf16(const std::string& ascii);
Bytes Le32(std::uint32_t v);
Bytes Le64(std::uint64_t v);

// The ANSI layout's sizes where they mean what they mean in the 512-byte
// Unicode layout (maps, heap ids, block room, the reference count's place);
// the library writes no ANSI files, so pages, entries, trailers and header of
// this layout are the builder's own.
extern const PstGeometrie Ansi;

class PstTestDatei {
public:
    // g is PstGeometrie::Normal, PstGeometrie::Gross4K or Ansi.
    PstTestDatei(const PstGeometrie& g, std::uint8_t crypt);

    const PstGeometrie& Geometrie() const noexcept { return m_g; }
    // One block; data blocks are encoded, and in the 4 KiB layout compressed
    // when that makes them smaller.
    std::uint64_t Block(Bytes bytes, bool intern = false);
    // A data block stored exactly as given, with the inflated size the block
    // tree states (4 KiB layout).
    std::uint64_t RohBlock(Bytes gespeichert, std::uint16_t entpackt);
    // A data tree: one block, or an XBLOCK over blocks of at most BlockNutzlast bytes.
    std::uint64_t Daten(std::span<const std::uint8_t> bytes);
    std::uint64_t XBlock(const std::vector<std::uint64_t>& bids, std::uint8_t level, std::uint32_t total);
    std::uint64_t SlBlock(const std::vector<NbtEintrag>& entries);
    std::uint64_t SiBlock(const std::vector<std::pair<std::uint32_t, std::uint64_t>>& entries);
    void Knoten(std::uint32_t nid, std::uint64_t bidDaten, std::uint64_t bidUnter = 0, std::uint32_t eltern = 0);
    // Writes maps, B-trees and header.
    Bytes Fertig();

private:
    struct Wurzel {
        std::uint64_t Bid;
        std::uint64_t Stelle;
    };
    Wurzel Baum(std::uint8_t ptype, std::vector<Bytes> leaves, std::uint8_t cbEnt);
    Bytes AnsiBaumSeite(std::uint8_t ptype, std::uint8_t cLevel, std::uint8_t cbEnt, std::uint32_t cEntMax,
        const std::vector<Bytes>& entries, std::uint64_t ib, std::uint64_t bid) const;
    Bytes AnsiSeite(Bytes inhalt, std::uint8_t ptype, std::uint16_t wSig, std::uint64_t bid) const;
    Bytes AnsiKopf(const Wurzel& nbt, const Wurzel& bbt, std::uint64_t dateiende) const;
    void Bid(LeWriter& w, std::uint64_t v) const;
    void SubnodeKopf(LeWriter& w, std::uint8_t level, std::size_t count) const;
    std::uint64_t Platziere(std::span<const std::uint8_t> bytes, std::uint64_t platz);

    const PstGeometrie& m_g;
    std::uint8_t m_crypt;
    bool m_ansi;
    Bytes m_datei;
    std::uint64_t m_ende;
    std::uint64_t m_naechsteBid = 0x100;
    std::uint64_t m_naechsteSeite = 0x10000;
    std::map<std::uint64_t, Bytes> m_bbt;
    std::map<std::uint32_t, Bytes> m_nbt;
};

// The nodes of a Unicode file written again by the builder in layout g,
// block for block: every data tree keeps its blocks and every subnode tree
// its entries, so heaps and tables come across as they are. For ANSI files
// with the content another program wrote.
Bytes Umgeschrieben(const Bytes& datei, const PstGeometrie& g, std::uint8_t crypt);

// A one-block heap whose allocations get HIDs 0x20, 0x40, ... in order;
// hidUserRoot names allocation `wurzel` (1-based).
Bytes Heap(const PstGeometrie& g, std::uint8_t clientSig, const std::vector<Bytes>& allocations, std::uint32_t wurzel = 1);
std::uint32_t Hid(const PstGeometrie& g, std::uint32_t index);

struct TestWert {
    std::uint16_t Id;
    std::uint16_t Type;
    Bytes Daten; // inline types: up to 4 bytes; others: the value (in the heap)
    std::uint32_t Unterknoten = 0; // when set, the value lies in this subnode instead
};
Bytes Pc(const PstGeometrie& g, std::vector<TestWert> werte);

struct TestSpalte {
    std::uint32_t Tag;
    std::uint8_t Breite;
};
struct TestZeile {
    std::uint32_t Kennung;
    std::vector<Bytes> Zellen; // per column; empty = absent; a variable value becomes an HNID in the heap
};
Bytes Tc(const PstGeometrie& g, const std::vector<TestSpalte>& spalten, const std::vector<TestZeile>& zeilen);

// Every folder from `start` down, depth first in row order, each once: a
// folder that appears again below itself (a loop in a damaged file) is not
// entered twice.
void JederOrdner(const PstDatei& datei, std::uint32_t start, const std::function<void(const PstOrdner&)>& besuche);

// The same walk with each folder's path: start's is `pfad`; a subfolder's is
// what `unter` makes of its parent's path, the parent's subfolders and its
// place among them. A folder is reached by the path it is first met on;
// when `besuche` returns false, the walk stays out of its subfolders.
void JederOrdner(const PstOrdner& start, std::string pfad,
    const std::function<std::string(const std::string& eltern, const std::vector<PstOrdner>& kinder, std::size_t i)>& unter,
    const std::function<bool(const PstOrdner&, const std::string& pfad)>& besuche);

// The usual `unter`: the parent's path, "/" and the name.
std::string UnterPfad(const std::string& eltern, const std::vector<PstOrdner>& kinder, std::size_t i);

}
