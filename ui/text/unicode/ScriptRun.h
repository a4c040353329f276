#pragma once
// A run of code points of one script, as the script itemizer cuts a text.

#include "ui/text/unicode/Script.h"

#include <cstdint>
#include <string>

namespace Zerant::Global::Text {

struct ScriptRun {
    std::int32_t Start = 0;
    std::int32_t Length = 0;
    Text::Script Script = Text::Script::Unknown;

    bool operator==(const ScriptRun&) const = default;
    std::string ToString() const;
};

}
