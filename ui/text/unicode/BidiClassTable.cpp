/*
 * Decodes the packed class table on first use and answers single and bulk lookups from that one
 * shared instance. The cast relies on the stored bytes following the enum's numbering.
 */
#include "ui/text/unicode/BidiClassTable.h"

#include "ui/text/unicode/PackedRunTable.h"
#include "ui/text/unicode/PackedTables.h"

namespace Zerant::Global::Text {
namespace {

const Detail::PackedRunTable<std::uint8_t>& BidiTabelle()
{
    static const Detail::PackedRunTable<std::uint8_t> tabelle(PackedTables::kBidiClass);
    return tabelle;
}

}

BidiClass BidiClassTable::Of(std::int32_t codePoint) noexcept
{
    return static_cast<BidiClass>(BidiTabelle().Lookup(codePoint));
}

void Detail::BidiClassesOf(std::span<const std::int32_t> codepoints, std::span<BidiClass> klassen) noexcept
{
    BidiTabelle().LookupAll(codepoints, klassen);
}

}
