/*
 * Answers script lookups, for one code point or for a whole text, from a single packed table that
 * is decoded on the first call and shared by both functions.
 */
#include "ui/text/unicode/ScriptTable.h"

#include "ui/text/unicode/PackedRunTable.h"
#include "ui/text/unicode/PackedTables.h"

namespace Zerant::Global::Text {
namespace {

const Detail::PackedRunTable<std::uint8_t>& ScriptTabelle()
{
    static const Detail::PackedRunTable<std::uint8_t> tabelle(PackedTables::kScript);
    return tabelle;
}

}

Script ScriptTable::Of(std::int32_t codePoint) noexcept
{
    return static_cast<Script>(ScriptTabelle().Lookup(codePoint));
}

void Detail::ScriptsOf(std::span<const std::int32_t> codepoints, std::span<Script> skripte) noexcept
{
    ScriptTabelle().LookupAll(codepoints, skripte);
}

}
