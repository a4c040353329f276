#pragma once
// A node of an open file with its data blocks and subnodes, read on first use
// and kept for the node's life; and the chain of a node's data blocks that
// reads each block only when it is asked for.

#include "pst/NbtEintrag.h"
#include "pst/PstEinmal.h"
#include "pst/PstNdb.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace Zerant::Global::Office {

class PstKnoten {
public:
    PstKnoten(const PstNdb& ndb, NbtEintrag eintrag);
    PstKnoten(const PstKnoten&) = delete;
    PstKnoten& operator=(const PstKnoten&) = delete;

    const PstNdb& Ndb() const noexcept { return *m_ndb; }
    std::uint32_t Nid() const noexcept { return m_eintrag.Nid; }
    std::uint64_t BidDaten() const noexcept { return m_eintrag.BidDaten; }
    std::uint64_t BidUnter() const noexcept { return m_eintrag.BidUnter; }
    const NbtEintrag& Eintrag() const noexcept { return m_eintrag; }

    const std::vector<std::vector<std::uint8_t>>& Bloecke() const;
    const PstUnterknoten& Unter() const;
    // The whole data: the only block itself, or all blocks joined.
    std::span<const std::uint8_t> AmStueck() const;
    // The subnode, or null when the node has none with that NID.
    std::shared_ptr<PstKnoten> Unterknoten(std::uint32_t nid) const;

private:
    const PstNdb* m_ndb;
    NbtEintrag m_eintrag;
    mutable PstEinmal m_bloeckeGelesen;
    mutable std::vector<std::vector<std::uint8_t>> m_bloecke;
    mutable PstEinmal m_unterGelesen;
    mutable PstUnterknoten m_unter;
    mutable PstEinmal m_stueckGebaut;
    mutable std::vector<std::uint8_t> m_stueck;
};

class PstKette {
public:
    // Reads each BID's first data block on first access.
    PstKette(const PstNdb& ndb, std::vector<std::uint64_t> bids);
    // Blocks already read.
    explicit PstKette(std::vector<std::vector<std::uint8_t>> bloecke);
    PstKette(const PstKette&) = delete;
    PstKette& operator=(const PstKette&) = delete;

    std::size_t Count() const noexcept { return m_anzahl; }
    // ArgumentOutOfRangeException beyond Count.
    const std::vector<std::uint8_t>& operator[](std::size_t index) const;

    class Iterator {
    public:
        using value_type = std::vector<std::uint8_t>;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        Iterator(const PstKette* kette, std::size_t index) : m_kette(kette), m_index(index) {}
        const value_type& operator*() const { return (*m_kette)[m_index]; }
        Iterator& operator++() { ++m_index; return *this; }
        Iterator operator++(int) { Iterator old = *this; ++m_index; return old; }
        bool operator==(const Iterator& other) const noexcept { return m_index == other.m_index; }

    private:
        const PstKette* m_kette = nullptr;
        std::size_t m_index = 0;
    };
    Iterator begin() const noexcept { return Iterator(this, 0); }
    Iterator end() const noexcept { return Iterator(this, m_anzahl); }

private:
    struct Platz {
        PstEinmal gelesen;
        std::vector<std::uint8_t> block;
    };

    const PstNdb* m_ndb = nullptr;
    std::vector<std::uint64_t> m_bids;
    std::size_t m_anzahl = 0;
    std::unique_ptr<Platz[]> m_plaetze;
};

}
