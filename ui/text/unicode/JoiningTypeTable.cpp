/*
 * Looks up the stored byte in a table decoded on first use; stored values must follow the enum's
 * numbering.
 */
#include "ui/text/unicode/JoiningTypeTable.h"

#include "ui/text/unicode/PackedRunTable.h"
#include "ui/text/unicode/PackedTables.h"

namespace Zerant::Global::Text {

JoiningType JoiningTypeTable::Of(std::int32_t codePoint) noexcept
{
    static const Detail::PackedRunTable<std::uint8_t> tabelle(PackedTables::kJoiningType);
    return static_cast<JoiningType>(tabelle.Lookup(codePoint));
}

}
