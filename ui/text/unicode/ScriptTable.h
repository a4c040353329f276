#pragma once
// The script of a code point (Script of Unicode 17.0, not Script_Extensions).

#include "ui/text/unicode/Script.h"

#include <cstdint>

namespace Zerant::Global::Text {

class ScriptTable {
public:
    ScriptTable() = delete;

    // Unknown for a value outside U+0000..U+10FFFF.
    static Script Of(std::int32_t codePoint) noexcept;
};

}
