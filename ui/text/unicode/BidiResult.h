#pragma once
// The outcome of the bidirectional algorithm for one paragraph shown as one
// line.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Zerant::Global::Text {

struct BidiResult {
    // 0 (left to right) or 1 (right to left).
    std::int32_t ParagraphLevel = 0;
    // The resolved embedding level of every input code point.
    std::shared_ptr<const std::vector<std::int32_t>> Levels;
    // Element k is the logical index of the code point at visual position k
    // (position 0 is the leftmost).
    std::shared_ptr<const std::vector<std::int32_t>> VisualOrder;

    // The arrays compare by identity.
    bool operator==(const BidiResult&) const = default;
    std::string ToString() const;
};

}
