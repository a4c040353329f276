/*
 * Looks up the combined 16-bit category value in a table that is decoded once, on the first call.
 */
#include "ui/text/unicode/IndicCategory.h"

#include "ui/text/unicode/PackedRunTable.h"
#include "ui/text/unicode/PackedTables.h"

namespace Zerant::Global::Text {

std::uint16_t IndicCategory::Raw(std::int32_t codePoint) noexcept
{
    static const Detail::PackedRunTable<std::uint16_t> tabelle(PackedTables::kIndicCategory);
    return tabelle.Lookup(codePoint);
}

}
