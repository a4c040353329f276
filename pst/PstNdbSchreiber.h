#pragma once
// The block sink of a new Unicode data file with 512-byte pages: hands out
// BIDs, allocates space front to back region by region, and at the end writes
// both B-trees, the allocation maps, the DList page and the header. Until
// Abschliessen the header is all zeros.

#include "pst/NbtEintrag.h"
#include "pst/PstBlockZiel.h"
#include "pst/PstVokabular.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Zerant::Global::Office {

class PstStrom;

struct PstBlockEintrag {
    std::uint64_t Bid = 0;
    std::uint64_t Ib = 0;
    std::uint16_t Cb = 0;
};

struct PstSeitenVerweis {
    std::uint64_t Bid = 0;
    std::uint64_t Ib = 0;
};

class PstNdbSchreiber final : public PstBlockZiel {
public:
    // ArgumentException when the stream is null or cannot be emptied.
    explicit PstNdbSchreiber(std::shared_ptr<PstStrom> ziel);

    const PstGeometrie& Geometrie() const noexcept override;
    std::uint8_t Verschluesselung() const noexcept override { return 1; }
    std::uint64_t NaechsterBlock(bool intern) override;
    std::uint64_t Belege(std::uint64_t size, std::uint64_t alignment) override;
    void Schreibe(std::uint64_t ib, std::span<const std::uint8_t> bytes) override;
    void Gebaut(std::uint64_t bid, std::uint64_t ib, std::uint16_t cb) override;
    void Vergeben(std::uint32_t nid) override;

    // Enters a node of the file (after Vergeben of its nid).
    void Knoten(const NbtEintrag& eintrag);
    std::size_t Bereiche() const noexcept { return m_karten.size(); }
    bool Geschlossen() const noexcept { return m_geschlossen; }

    void Abschliessen(const std::array<std::uint32_t, 32>& nidStarts, std::uint32_t dwUnique);

    static std::vector<std::uint8_t> NbtBlatt(const NbtEintrag& e);
    static std::vector<std::uint8_t> BbtBlatt(const PstBlockEintrag& e);

private:
    using Eintraege = std::vector<std::vector<std::uint8_t>>;
    // Leaf pages written while the file grows: the entries of the leaf being
    // filled and one index entry (first key, bid, ib) per written leaf.
    struct Blaetter {
        Eintraege Offen;
        Eintraege Index;
    };

    void NeuerBereich();
    // Adds an entry, writing the leaf once it is full.
    void Sammle(Blaetter& blaetter, std::vector<std::uint8_t> eintrag, PstBaumArt art);
    // Writes the leaf being filled, if it holds any entry.
    void SchreibeBlatt(Blaetter& blaetter, PstBaumArt art);
    PstSeitenVerweis Wurzel(Eintraege index, PstBaumArt art);
    PstSeitenVerweis BaumSeite(std::uint8_t ptype, std::uint8_t ebene, std::uint8_t cbEnt, std::uint32_t cEntMax,
        std::span<const std::vector<std::uint8_t>> eintraege);

    std::shared_ptr<PstStrom> m_ziel;
    std::vector<std::vector<std::uint8_t>> m_karten;
    // Blocks arrive in BID order, so their leaves are written as they fill;
    // so are the leaves of messages, which arrive in NID order. Other nodes
    // wait for the end.
    Blaetter m_bbt;
    std::uint64_t m_letzterBlock = 0;
    Blaetter m_nbt;
    std::uint32_t m_letzteNachricht = 0;
    std::vector<NbtEintrag> m_knoten;
    std::array<std::uint32_t, 32> m_nids {};
    std::uint64_t m_cursor = 0;
    std::uint64_t m_naechsterBlock = 4;
    std::uint64_t m_naechsteSeite = 1;
    bool m_geschlossen = false;
};

}
