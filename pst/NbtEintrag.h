#pragma once

#include <cstdint>
#include <string>

namespace Zerant::Global::Office {

// A node B-tree entry; also an entry of a subnode map (NidEltern 0).
struct NbtEintrag {
    std::uint32_t Nid = 0;
    std::uint64_t BidDaten = 0;
    std::uint64_t BidUnter = 0;
    std::uint32_t NidEltern = 0;

    bool operator==(const NbtEintrag&) const = default;
    std::string ToString() const;
};

}
