#pragma once
// Turns bytes into blocks of the node database: data blocks, the XBLOCK and
// XXBLOCK trees of a large value, and the SLBLOCK and SIBLOCK trees of a
// node's subnodes.

#include "pst/NbtEintrag.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Zerant::Global::Office {

class PstBlockZiel;

class PstBlockSchreiber {
public:
    static std::uint32_t BlockNutzlast(const PstBlockZiel& ziel) noexcept;
    // ArgumentException when the bytes exceed one block's payload.
    static std::uint64_t Block(PstBlockZiel& ziel, std::span<const std::uint8_t> daten, bool intern);
    // 0 for no bytes, one block when they fit, else a data tree.
    static std::uint64_t Daten(PstBlockZiel& ziel, std::span<const std::uint8_t> daten);
    // Each array one block of one value (heap pages, row-matrix blocks).
    static std::uint64_t Daten(PstBlockZiel& ziel, const std::vector<std::vector<std::uint8_t>>& bloecke);
    static std::uint64_t XBaum(PstBlockZiel& ziel, const std::vector<std::uint64_t>& bids, std::uint64_t total);
    static std::uint64_t XBlock(
        PstBlockZiel& ziel, std::uint8_t level, std::span<const std::uint64_t> bids, std::uint64_t total);
    // 0 for no entries.
    static std::uint64_t Unterknoten(PstBlockZiel& ziel, std::vector<NbtEintrag> eintraege);
};

}
