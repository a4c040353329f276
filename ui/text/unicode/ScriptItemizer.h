#pragma once
// Splits a text into runs of one script each. Characters of the scripts
// Common and Inherited (digits, punctuation, spaces, combining marks) join the
// run around them, and a closing bracket joins the script of its opening
// bracket.

#include "ui/text/unicode/ScriptRun.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Zerant::Global::Text {

class ScriptItemizer {
public:
    ScriptItemizer() = delete;

    // The runs cover the text without gaps, in text order.
    static std::vector<ScriptRun> Itemize(std::span<const std::int32_t> codepoints);
};

}
