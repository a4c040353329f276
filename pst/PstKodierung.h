#pragma once
// The block encodings of the file format: none (0), permutation (1) and
// cyclic (2), applied in place to a data block's bytes.

#include <cstdint>
#include <span>

namespace Zerant::Global::Office {

class PstKodierung {
public:
    // key: the low 32 bits of the block's BID (used by the cyclic method).
    // InvalidDataException for an unknown method.
    static void Entschluessle(std::span<std::uint8_t> buffer, std::uint8_t method, std::uint32_t key);
    static void Verschluessle(std::span<std::uint8_t> buffer, std::uint8_t method, std::uint32_t key);
    enum class Richtung { Entschluesseln, Verschluesseln };
    // Method 1 by table lookups only, the form used where the processor has
    // no byte permutes; tests compare the two.
    static void PermutiereEinfach(std::span<std::uint8_t> buffer, Richtung richtung) noexcept;
};

}
