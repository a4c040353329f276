#pragma once
// The bracket pairs of BidiBrackets.txt for the bidirectional algorithm and
// the script itemizer: a constant-time test whether a code point is one of
// the 128 brackets at all, and its pair key.

#include "ui/text/unicode/KlammerPaare.h"

#include <array>
#include <cstdint>

namespace Zerant::Global::Text::Detail {

// One bit per BMP code point (every bracket lies in the BMP).
inline constexpr std::array<std::uint64_t, 0x10000 / 64> kKlammerBits = [] {
    std::array<std::uint64_t, 0x10000 / 64> bits{};
    for (const auto& paar : kKlammerPaare) {
        for (const char32_t cp : paar) {
            bits[cp / 64] |= std::uint64_t(1) << (cp % 64);
        }
    }
    return bits;
}();

inline bool IstKlammer(std::int32_t codePoint) noexcept
{
    const auto cp = static_cast<std::uint32_t>(codePoint);
    return cp < 0x10000 && ((kKlammerBits[cp / 64] >> (cp % 64)) & 1) != 0;
}

// 2 × i for the opening bracket of pair i, 2 × i + 1 for its closing bracket,
// -1 for every other code point. No canonical folding.
std::int32_t KlammerSchluessel(std::int32_t codePoint) noexcept;

// The closing bracket of the pair whose key is given.
inline std::int32_t SchliessendeKlammer(std::int32_t schluessel) noexcept
{
    return static_cast<std::int32_t>(kKlammerPaare[static_cast<std::size_t>(schluessel) / 2][1]);
}

}
