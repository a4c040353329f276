#pragma once
// The property tables for a whole text at once: the same lookups as
// BidiClassTable::Of and ScriptTable::Of, with the table fetched once.

#include "ui/text/unicode/BidiClassTable.h"
#include "ui/text/unicode/ScriptTable.h"

#include <cstdint>
#include <span>

namespace Zerant::Global::Text::Detail {

// klassen[i] = BidiClassTable::Of(codepoints[i]); klassen is as long as the text.
void BidiClassesOf(std::span<const std::int32_t> codepoints, std::span<BidiClass> klassen) noexcept;
// skripte[i] = ScriptTable::Of(codepoints[i]); skripte is as long as the text.
void ScriptsOf(std::span<const std::int32_t> codepoints, std::span<Script> skripte) noexcept;

}
