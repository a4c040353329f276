#pragma once
// The format's CRC-32 (reflected polynomial 0xEDB88320, starting from 0 and
// not inverted at the end), over headers, pages, blocks and name hashes.

#include <cstdint>
#include <span>

namespace Zerant::Global::Office {

class PstCrc {
public:
    // By carry-less multiply where the processor has it.
    static std::uint32_t Berechne(std::span<const std::uint8_t> bytes) noexcept;
    // By table lookups only: the fallback, and the reference the tests hold
    // the fast forms to.
    static std::uint32_t Einfach(std::span<const std::uint8_t> bytes) noexcept;
};

}
