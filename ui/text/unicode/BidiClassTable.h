#pragma once
// The bidirectional class of a code point (Bidi_Class of Unicode 17.0, the
// defaults of unassigned code points included).

#include <cstdint>
#include <span>

namespace Zerant::Global::Text {

// The Unicode short names, in this numbering.
enum class BidiClass : std::uint8_t {
    L, R, AL, EN, ES, ET, AN, CS, NSM, BN, B, S, WS, ON, LRE, LRO, RLE, RLO, PDF, LRI, RLI, FSI, PDI,
};

class BidiClassTable {
public:
    BidiClassTable() = delete;

    // L for a value outside U+0000..U+10FFFF.
    static BidiClass Of(std::int32_t codePoint) noexcept;
};

namespace Detail {

// klassen[i] = BidiClassTable::Of(codepoints[i]) for a whole text, with the
// table fetched once; klassen is as long as the text.
void BidiClassesOf(std::span<const std::int32_t> codepoints, std::span<BidiClass> klassen) noexcept;

}

}
