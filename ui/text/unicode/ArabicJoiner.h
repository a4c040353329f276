#pragma once
// The joining form of every code point from the Unicode joining types, for
// the positional forms of the Arabic shaper.

#include <cstdint>
#include <span>
#include <vector>

namespace Zerant::Global::Text {

enum class JoiningForm : std::uint8_t {
    None,
    Isolated,
    Initial,
    Medial,
    Final,
};

class ArabicJoiner {
public:
    ArabicJoiner() = delete;

    // One form per code point. Transparent characters (marks) and joiners
    // get None; a non-joining character gets Isolated.
    static std::vector<JoiningForm> Join(std::span<const std::int32_t> codepoints);
};

}
