#pragma once
// The script of a code point (Script of Unicode 17.0, not Script_Extensions).

#include "ui/text/unicode/Script.h"

#include <cstdint>
#include <span>

namespace Zerant::Global::Text {

class ScriptTable {
public:
    ScriptTable() = delete;

    // Unknown for a value outside U+0000..U+10FFFF.
    static Script Of(std::int32_t codePoint) noexcept;
};

namespace Detail {

// skripte[i] = ScriptTable::Of(codepoints[i]) for a whole text, with the
// table fetched once; skripte is as long as the text.
void ScriptsOf(std::span<const std::int32_t> codepoints, std::span<Script> skripte) noexcept;

}

}
