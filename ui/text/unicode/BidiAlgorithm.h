#pragma once
// The Unicode Bidirectional Algorithm (UAX #9) for one paragraph shown as one
// line: paragraph level (P2, P3), explicit embeddings, overrides and isolates
// (X1-X10), weak types (W1-W7), paired brackets (N0), neutrals (N1, N2),
// implicit levels (I1, I2), trailing whitespace (L1) and reordering (L2).
// Combining marks (L3) and mirroring (L4) are left to the caller, and so is
// the split into paragraphs (P1): a paragraph separator inside the text only
// resets the embeddings.

#include "ui/text/unicode/BidiResult.h"

#include <cstdint>
#include <span>

namespace Zerant::Global::Text {

class BidiAlgorithm {
public:
    BidiAlgorithm() = delete;

    // paragraphLevel 0 or 1 sets the paragraph direction; any other value
    // (callers pass -1) detects it from the first strong character.
    static BidiResult Resolve(std::span<const std::int32_t> codepoints, std::int32_t paragraphLevel);
};

}
