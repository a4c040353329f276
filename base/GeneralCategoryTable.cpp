/*
 * Looks up a code point's general category in the Unicode tables and answers the letter and mark
 * tests from it. Both tests go through Of, so they also accept out-of-range values.
 */
#include "base/GeneralCategoryTable.h"

#include "base/UnicodeTabellen.h"

namespace Zerant {

GeneralCategory GeneralCategoryTable::Of(std::int32_t codePoint) noexcept
{
    // The unsigned cast catches negative values with the same comparison: -1 becomes 0xFFFFFFFF.
    if (static_cast<std::uint32_t>(codePoint) > 0x10FFFF) {
        return GeneralCategory::Cn;
    }
    return static_cast<GeneralCategory>(UnicodeTabellen::AllgemeineKategorie(static_cast<char32_t>(codePoint)));
}

bool GeneralCategoryTable::IstBuchstabe(std::int32_t codePoint) noexcept
{
    const GeneralCategory k = Of(codePoint);
    // Relies on Lu to Lo standing next to each other in the enum.
    return k >= GeneralCategory::Lu && k <= GeneralCategory::Lo;
}

bool GeneralCategoryTable::IstMarke(std::int32_t codePoint) noexcept
{
    const GeneralCategory k = Of(codePoint);
    return k >= GeneralCategory::Mn && k <= GeneralCategory::Me;
}

}
