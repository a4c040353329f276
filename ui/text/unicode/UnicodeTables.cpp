// The four packed property tables and the general category. Each packed
// table is decoded on its first lookup, under the once-only initialisation
// of function-local statics, and only read after that.
#include "ui/text/unicode/BidiClassTable.h"
#include "ui/text/unicode/BulkLookup.h"
#include "ui/text/unicode/GeneralCategoryTable.h"
#include "ui/text/unicode/IndicCategory.h"
#include "ui/text/unicode/JoiningTypeTable.h"
#include "ui/text/unicode/PackedRunTable.h"
#include "ui/text/unicode/PackedTables.h"
#include "ui/text/unicode/ScriptTable.h"

namespace Zerant::Global::Text {

namespace GeneralCategoryTabelle {
// Defined in the generated GeneralCategoryTabelle.cpp.
std::uint8_t Kategorie(char32_t c) noexcept;
}

namespace {

// Of and BidiClassesOf both go through this accessor, so the class data is decoded once and held
// once.
const Detail::PackedRunTable<std::uint8_t>& BidiTabelle()
{
    static const Detail::PackedRunTable<std::uint8_t> tabelle(PackedTables::kBidiClass);
    return tabelle;
}

const Detail::PackedRunTable<std::uint8_t>& ScriptTabelle()
{
    static const Detail::PackedRunTable<std::uint8_t> tabelle(PackedTables::kScript);
    return tabelle;
}

}

// noexcept also covers the decoding that the first call triggers: an exception thrown there would
// end in std::terminate, not reach the caller.
BidiClass BidiClassTable::Of(std::int32_t codePoint) noexcept
{
    return static_cast<BidiClass>(BidiTabelle().Lookup(codePoint));
}

// Fetching the table once per text passes the guard of the static once, not once per code point.
void Detail::BidiClassesOf(std::span<const std::int32_t> codepoints, std::span<BidiClass> klassen) noexcept
{
    BidiTabelle().LookupAll(codepoints, klassen);
}

JoiningType JoiningTypeTable::Of(std::int32_t codePoint) noexcept
{
    static const Detail::PackedRunTable<std::uint8_t> tabelle(PackedTables::kJoiningType);
    return static_cast<JoiningType>(tabelle.Lookup(codePoint));
}

// The value packs two fields, the category in the low six bits and the position above them: U+094D
// gives 273 = 4 * 64 + 17, so position 4 and category 17.
std::uint16_t IndicCategory::Raw(std::int32_t codePoint) noexcept
{
    static const Detail::PackedRunTable<std::uint16_t> tabelle(PackedTables::kIndicCategory);
    return tabelle.Lookup(codePoint);
}

Script ScriptTable::Of(std::int32_t codePoint) noexcept
{
    return static_cast<Script>(ScriptTabelle().Lookup(codePoint));
}

void Detail::ScriptsOf(std::span<const std::int32_t> codepoints, std::span<Script> skripte) noexcept
{
    ScriptTabelle().LookupAll(codepoints, skripte);
}

GeneralCategory GeneralCategoryTable::Of(std::int32_t codePoint) noexcept
{
    // The cast turns negative values into large ones (-1 becomes 0xFFFFFFFF), so one comparison
    // turns away both ends before the generated lookup sees the value.
    if (static_cast<std::uint32_t>(codePoint) > 0x10FFFF) {
        return GeneralCategory::Cn;
    }
    return static_cast<GeneralCategory>(GeneralCategoryTabelle::Kategorie(static_cast<char32_t>(codePoint)));
}

bool GeneralCategoryTable::IstBuchstabe(std::int32_t codePoint) noexcept
{
    const GeneralCategory k = Of(codePoint);
    // Relies on the declaration order of GeneralCategory: inserting or moving an enumerator
    // between Lu and Lo changes what counts as a letter.
    return k >= GeneralCategory::Lu && k <= GeneralCategory::Lo;
}

bool GeneralCategoryTable::IstMarke(std::int32_t codePoint) noexcept
{
    const GeneralCategory k = Of(codePoint);
    // Depends on the enumerator order in the same way, here from Mn to Me.
    return k >= GeneralCategory::Mn && k <= GeneralCategory::Me;
}

}
