/*
 * Samples the category lookup with code points of different categories, then checks the letter and
 * mark predicates against the same samples. The lookup accepts any of the tested integers,
 * including ones outside Unicode, and answers Cn instead of failing.
 */
#include "base/GeneralCategoryTable.h"

#include <gtest/gtest.h>
#include <utility>

namespace Zerant {
namespace {

TEST(GeneralCategoryTable, gives_the_category_of_each_kind_of_code_point)
{
    using G = GeneralCategory;
    // The edges are -1 and 0x110000, just outside the code space on either side; like the
    // unassigned 0x0378 they give Cn. The surrogate 0xD800 has a category of its own, Cs.
    const std::pair<std::int32_t, G> faelle[] = {
        {0x0041, G::Lu}, {0x00E9, G::Ll}, {0x01C5, G::Lt}, {0x02B0, G::Lm}, {0x05D0, G::Lo}, {0x0300, G::Mn},
        {0x0903, G::Mc}, {0x20DD, G::Me}, {0x0030, G::Nd}, {0x0028, G::Ps}, {0x00A0, G::Zs}, {0x2028, G::Zl},
        {0x200D, G::Cf}, {0xD800, G::Cs}, {0xE000, G::Co}, {0x0378, G::Cn}, {0x10FFFF, G::Cn}, {-1, G::Cn},
        {0x110000, G::Cn},
    };
    for (const auto& [cp, kategorie] : faelle) {
        EXPECT_EQ(GeneralCategoryTable::Of(cp), kategorie) << std::hex << cp;
    }
}

TEST(GeneralCategoryTable, letters_and_marks_span_their_five_and_three_categories)
{
    // One sample each of Lu, Ll, Lt, Lm and Lo.
    for (const std::int32_t buchstabe : {0x0041, 0x00E9, 0x01C5, 0x02B0, 0x05D0}) {
        EXPECT_TRUE(GeneralCategoryTable::IstBuchstabe(buchstabe)) << std::hex << buchstabe;
        EXPECT_FALSE(GeneralCategoryTable::IstMarke(buchstabe)) << std::hex << buchstabe;
    }
    // One sample each of Mn, Mc and Me.
    for (const std::int32_t marke : {0x0300, 0x0903, 0x20DD}) {
        EXPECT_TRUE(GeneralCategoryTable::IstMarke(marke)) << std::hex << marke;
        EXPECT_FALSE(GeneralCategoryTable::IstBuchstabe(marke)) << std::hex << marke;
    }
    // Digits and letter numbers are neither.
    for (const std::int32_t anderes : {0x0030, 0x2160, 0x0378, -1}) {
        EXPECT_FALSE(GeneralCategoryTable::IstBuchstabe(anderes)) << std::hex << anderes;
        EXPECT_FALSE(GeneralCategoryTable::IstMarke(anderes)) << std::hex << anderes;
    }
}

}
}
