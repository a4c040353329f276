/*
 * Checks the packed property tables from the encoding upwards. The first helpers decode a table of
 * their own from the packed text and test its shape, then compare its block-indexed and whole-text
 * lookups with a plain binary search over all code points. The decoding primitives are tested on
 * small inputs, and the remaining tests read single values through the public lookup classes. The
 * expected run and byte counts belong to the present packed data and have to be updated together
 * with it.
 */
#include "base/Exception.h"
#include "base/GeneralCategoryTable.h"
#include "ui/text/unicode/BidiClassTable.h"
#include "ui/text/unicode/GraphemTabelle.h"
#include "ui/text/unicode/IndicCategory.h"
#include "ui/text/unicode/JoiningTypeTable.h"
#include "ui/text/unicode/PackedRunTable.h"
#include "ui/text/unicode/PackedTables.h"
#include "ui/text/unicode/ScriptTable.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <span>
#include <vector>

namespace Zerant::Global::Text {
namespace {

// Wert has to be the type the table was packed for. The ASSERT macros leave only this helper, so
// the caller goes on with its next table.
template <typename Wert>
void PruefeForm(std::string_view packed, std::size_t runs, std::size_t bytes)
{
    const Detail::PackedRunTable<Wert> tabelle(packed);
    EXPECT_EQ(tabelle.Starts().size(), runs);
    // bytes is the size after Base64 decoding, not the length of the text.
    EXPECT_EQ(Detail::DecodeBase64(packed).size(), bytes);
    ASSERT_FALSE(tabelle.Starts().empty());
    // A first run at 0 gives every code point a run to fall into.
    EXPECT_EQ(tabelle.Starts()[0], 0);
    for (std::size_t i = 1; i < tabelle.Starts().size(); ++i) {
        // The binary search needs strictly ascending starts. Equal neighbouring values would mean
        // one run stored as two, which costs space without changing a lookup.
        ASSERT_LT(tabelle.Starts()[i - 1], tabelle.Starts()[i]) << i;
        ASSERT_NE(tabelle.Values()[i - 1], tabelle.Values()[i]) << "Läufe nicht maximal bei " << i;
    }
    EXPECT_LE(tabelle.Starts().back(), 0x10FFFF);
}

TEST(UnicodeTables, PackedFormHasTheExpectedRunsAndSizes)
{
    PruefeForm<std::uint8_t>(PackedTables::kBidiClass, 1267, 2646);
    // 2646 bytes are 882 groups of three, and each becomes four characters: 3528, without padding.
    EXPECT_EQ(PackedTables::kBidiClass.size(), 3528U);
    PruefeForm<std::uint8_t>(PackedTables::kJoiningType, 932, 1925);
    PruefeForm<std::uint16_t>(PackedTables::kIndicCategory, 1464, 4416);
    PruefeForm<std::uint8_t>(PackedTables::kScript, 1717, 3525);
}

// The block-indexed search against a plain search over all runs.
template <typename Wert>
void PruefeSuche(std::string_view packed)
{
    const Detail::PackedRunTable<Wert> tabelle(packed);
    const auto starts = tabelle.Starts();
    for (std::int32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        // upper_bound finds the first start above cp, and the run before it contains cp. With
        // starts {0, 9, 10} and cp = 9 it finds index 2, so run 1. The subtraction cannot go below
        // 0, as PruefeForm checks that the first start is 0.
        const auto run = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), cp) - starts.begin()) - 1;
        ASSERT_EQ(tabelle.Lookup(cp), tabelle.Values()[run]) << std::hex << cp;
    }

    // The whole-text lookup, whose cached run must end exactly at the next
    // start, forwards and backwards, with values outside the range between.
    std::vector<std::int32_t> text;
    for (std::int32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        text.push_back(cp);
    }
    // Between the two passes stand the values just outside either end, then jumps to the last code
    // point and back down, so a cached run has to be dropped in both directions.
    text.insert(text.end(), {-1, 0x110000, 0x10FFFF, 0x10000});
    for (std::int32_t cp = 0x10FFFF; cp >= 0; --cp) {
        text.push_back(cp);
    }
    std::vector<Wert> werte(text.size());
    tabelle.LookupAll(std::span<const std::int32_t>(text), std::span<Wert>(werte));
    // Lookup can serve as the reference here, since the loop above has compared it with the plain
    // search for all valid code points.
    for (std::size_t i = 0; i < text.size(); ++i) {
        ASSERT_EQ(werte[i], tabelle.Lookup(text[i])) << std::hex << text[i] << " at " << std::dec << i;
    }
}

TEST(UnicodeTables, LookupFindsTheRunOfEveryCodePoint)
{
    PruefeSuche<std::uint8_t>(PackedTables::kBidiClass);
    PruefeSuche<std::uint8_t>(PackedTables::kJoiningType);
    PruefeSuche<std::uint16_t>(PackedTables::kIndicCategory);
    PruefeSuche<std::uint8_t>(PackedTables::kScript);
}

TEST(UnicodeTables, VarintAcceptsLongFormsAndBase64Padding)
{
    // Four numbers in groups of seven bits, lowest group first, with the high bit set while more
    // follow. E5 8E 26 is 0x65 + (0x0E << 7) + (0x26 << 14) = 624485. The last number spends six
    // bytes on a zero, a longer form than it needs.
    const std::uint8_t bytes[] = {0x7F, 0xE5, 0x8E, 0x26, 0x80, 0x80, 0x80, 0x80, 0x01, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00};
    std::size_t pos = 0;
    EXPECT_EQ(Detail::ReadVarint(bytes, pos), 0x7F);
    EXPECT_EQ(Detail::ReadVarint(bytes, pos), 624485);
    EXPECT_EQ(Detail::ReadVarint(bytes, pos), 1 << 28);
    EXPECT_EQ(Detail::ReadVarint(bytes, pos), 0);
    EXPECT_EQ(pos, std::size(bytes));
    // pos now stands at the end, so another read has to throw and not run past the array.
    EXPECT_THROW(Detail::ReadVarint(bytes, pos), InvalidDataException);

    EXPECT_EQ(Detail::DecodeBase64("TWE="), (std::vector<std::uint8_t>{'M', 'a'}));
    EXPECT_EQ(Detail::DecodeBase64("TQ=="), (std::vector<std::uint8_t>{'M'}));
    EXPECT_EQ(Detail::DecodeBase64("TWFu"), (std::vector<std::uint8_t>{'M', 'a', 'n'}));
    // Two ways to be invalid: a character outside the alphabet, and a length that is not a
    // multiple of four because the padding is absent.
    EXPECT_THROW(Detail::DecodeBase64("TW!u"), InvalidDataException);
    EXPECT_THROW(Detail::DecodeBase64("TWF"), InvalidDataException);
}

// The conformance files that run are Unicode 16.0's, so characters new in
// 17.0 are checked here, one of each kind, with their 17.0 properties.
TEST(UnicodeTables, CharactersNewInUnicode17)
{
    struct Fall {
        std::int32_t cp;
        GeneralCategory kategorie;
        BidiClass bidi;
        Script skript;
        JoiningType verbindung;
        std::uint8_t graphem; // Grapheme_Cluster_Break | InCB << 4 | Extended_Pictographic << 6
    };
    // In the last column << binds tighter than |, so 4 | 2 << 4 is 4 + 32 = 36: break class 4 and
    // InCB 2.
    const Fall faelle[] = {
        {0x088F, GeneralCategory::Lo, BidiClass::AL, Script::Arabic, JoiningType::D, 0},
        {0x1ACF, GeneralCategory::Mn, BidiClass::NSM, Script::Inherited, JoiningType::T, 4 | 2 << 4},
        {0x20C1, GeneralCategory::Sc, BidiClass::ET, Script::Common, JoiningType::U, 0},
        {0x10940, GeneralCategory::Lo, BidiClass::R, Script::Sidetic, JoiningType::U, 0},
        {0x11B61, GeneralCategory::Mc, BidiClass::L, Script::Sharada, JoiningType::U, 8},
        {0x11DE0, GeneralCategory::Nd, BidiClass::L, Script::Tolong_Siki, JoiningType::U, 0},
        {0x1F6D8, GeneralCategory::So, BidiClass::ON, Script::Common, JoiningType::U, 1 << 6},
    };
    for (const Fall& f : faelle) {
        // The expectations below carry no message of their own; the trace adds the code point to a
        // failure of any of them.
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << f.cp);
        EXPECT_EQ(GeneralCategoryTable::Of(f.cp), f.kategorie);
        EXPECT_EQ(BidiClassTable::Of(f.cp), f.bidi);
        EXPECT_EQ(ScriptTable::Of(f.cp), f.skript);
        EXPECT_EQ(JoiningTypeTable::Of(f.cp), f.verbindung);
        EXPECT_EQ(GraphemEigenschaft(static_cast<char32_t>(f.cp)), f.graphem);
    }
}

TEST(UnicodeTables, BidiClass)
{
    using K = BidiClass;
    // U+05FF is unassigned, yet expected as R, the default of its block. -1 and 0x110000 pin L as
    // the answer outside the code point range.
    const std::pair<std::int32_t, K> faelle[] = {
        {0x0000, K::BN}, {0x0009, K::S},  {0x000A, K::B},    {0x0020, K::WS}, {0x0030, K::EN},
        {0x002B, K::ES}, {0x0024, K::ET}, {0x002C, K::CS},   {0x0300, K::NSM}, {0x05D0, K::R},
        {0x0627, K::AL}, {0x0660, K::AN}, {0xFFFF, K::BN},   {0x10FFFF, K::BN}, {0x05FF, K::R},
        {0x2067, K::RLI}, {-1, K::L},     {0x110000, K::L},
    };
    for (const auto& [cp, klasse] : faelle) {
        EXPECT_EQ(BidiClassTable::Of(cp), klasse) << std::hex << cp;
    }
}

TEST(UnicodeTables, JoiningType)
{
    using J = JoiningType;
    // U+200D joins and U+200C does not, although they are neighbours. -5 pins U for values outside
    // the range.
    const std::pair<std::int32_t, J> faelle[] = {
        {0x0627, J::R}, {0x0628, J::D}, {0x0640, J::C}, {0x200D, J::C}, {0x200C, J::U},
        {0x064B, J::T}, {0xA872, J::L}, {0x0600, J::U}, {0x0041, J::U}, {-5, J::U},
    };
    for (const auto& [cp, typ] : faelle) {
        EXPECT_EQ(JoiningTypeTable::Of(cp), typ) << std::hex << cp;
    }
}

TEST(UnicodeTables, Script)
{
    using S = Script;
    // U+0640 lies in the Arabic block but is Common, as Script holds one value per character and
    // shared use shows only in Script_Extensions. Unassigned U+0378 and the invalid -1 both give
    // Unknown.
    const std::pair<std::int32_t, S> faelle[] = {
        {0x0041, S::Latin},     {0x0030, S::Common},    {0x0640, S::Common}, {0x0660, S::Arabic},
        {0x0300, S::Inherited}, {0x200D, S::Inherited}, {0x0378, S::Unknown}, {0x10FFFF, S::Unknown},
        {0x05D0, S::Hebrew},    {0x0915, S::Devanagari}, {0x4E00, S::Han},    {-1, S::Unknown},
    };
    for (const auto& [cp, skript] : faelle) {
        EXPECT_EQ(ScriptTable::Of(cp), skript) << std::hex << cp;
    }
    // The numbering: ordinal order of the long names, Unknown first.
    EXPECT_EQ(static_cast<int>(Script::Adlam), 1);
    EXPECT_EQ(static_cast<int>(Script::Beria_Erfe), 12);
    // Ol_Chiki comes before Old_Hungarian because the underscore (0x5F) sorts before "d" (0x64) in
    // ordinal order.
    EXPECT_EQ(static_cast<int>(Script::Ol_Chiki), 110);
    EXPECT_EQ(static_cast<int>(Script::Old_Hungarian), 112);
    EXPECT_EQ(static_cast<int>(Script::Zanabazar_Square), 174);
    EXPECT_EQ(ScriptName(Script::Ol_Onal), "Ol_Onal");
    EXPECT_EQ(ScriptName(static_cast<Script>(kScriptAnzahl)), "");
}

TEST(UnicodeTables, IndicCategory)
{
    // The numbers are the raw packed values: 80 for U+093F is 1 * 64 + 16, and 1 for U+0915 has
    // nothing in the upper field.
    const std::pair<std::int32_t, int> faelle[] = {
        {0x0915, 1}, {0x093F, 80}, {0x094D, 273}, {0x25CC, 3}, {0x200C, 34}, {0x200D, 35}, {0x0041, 0}, {0x110000, 0},
    };
    for (const auto& [cp, wert] : faelle) {
        EXPECT_EQ(IndicCategory::Raw(cp), wert) << std::hex << cp;
    }
    // Takes 273 apart by mask and shift and ties both halves to the named constants, so a change
    // to the packing or to the constants alone fails here.
    EXPECT_EQ(IndicCategory::Raw(0x094D) & 0x3F, IndicCategory::Virama);
    EXPECT_EQ(IndicCategory::Raw(0x094D) >> 6, IndicCategory::Bottom);
}

}
}
