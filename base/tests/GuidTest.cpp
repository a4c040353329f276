/*
 * Checks Guid as sixteen stored bytes and as text, in both directions, and the properties of
 * generated ones. One constant byte sequence serves as the known value for formatting, parsing and
 * construction from bytes.
 */
#include "base/Guid.h"

#include "base/Exception.h"

#include <gtest/gtest.h>

#include <vector>

namespace Zerant {
namespace {

// The property set every named string property of MAPI uses, as it is stored.
constexpr std::uint8_t kPublicStrings[16] = { 0x29, 0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x46 };

TEST(Guid, text_forms_reverse_the_little_endian_fields)
{
    // The first field is stored as 29 03 02 00 and printed as 00020329, while the last eight bytes
    // keep their order, so C0 00 stays c000.
    Guid guid(std::span<const std::uint8_t, 16>(kPublicStrings, 16));
    EXPECT_EQ(guid.ToString(), "00020329-0000-0000-c000-000000000046");
    EXPECT_EQ(guid.ToString('N'), "0002032900000000c000000000000046");
    EXPECT_FALSE(guid.IstLeer());
    EXPECT_TRUE(Guid::Empty().IstLeer());
    EXPECT_EQ(Guid::Empty().ToString(), "00000000-0000-0000-0000-000000000000");
}

// Case, surrounding spaces, braces around the hyphenated form and missing hyphens make no
// difference to the value.
TEST(Guid, parses_every_accepted_form_to_the_same_bytes)
{
    Guid erwartet(std::span<const std::uint8_t, 16>(kPublicStrings, 16));
    for (const char* text : { "00020329-0000-0000-c000-000000000046", "00020329-0000-0000-C000-000000000046",
             "{00020329-0000-0000-c000-000000000046}", "0002032900000000C000000000000046",
             " 00020329-0000-0000-c000-000000000046 " }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Guid::Parse(text), erwartet);
    }
}

TEST(Guid, rejects_malformed_text)
{
    // Covers a digit too few and too many, a wrong separator, a hyphen moved by one place at the
    // right total length, a non-hex digit, unpaired braces and braces around the form without
    // hyphens.
    for (const char* text : { "", "00020329-0000-0000-c000-00000000004", "00020329-0000-0000-c000-0000000000467",
             "00020329x0000-0000-c000-000000000046", "0002032-90000-0000-c000-000000000046",
             "00020329-0000-0000-c000-00000000004g", "{00020329-0000-0000-c000-000000000046",
             "{0002032900000000c000000000000046}", "00020329-0000-0000-c000-000000000046}" }) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Guid::Parse(text), FormatException);
    }
}

TEST(Guid, from_bytes_needs_sixteen)
{
    std::vector<std::uint8_t> lang(kPublicStrings, kPublicStrings + 16);
    // A seventeenth byte is ignored, but fifteen are refused.
    lang.push_back(0xFF);
    EXPECT_EQ(Guid::AusBytes(lang).ToString(), "00020329-0000-0000-c000-000000000046");
    lang.resize(15);
    EXPECT_THROW(Guid::AusBytes(lang), ArgumentException);
}

TEST(Guid, new_guids_are_random_version_4)
{
    Guid a = Guid::NewGuid();
    Guid b = Guid::NewGuid();
    EXPECT_NE(a, b);
    for (const Guid& g : { a, b }) {
        std::string text = g.ToString();
        // Index 14 starts the third group and holds the version. Index 19 starts the fourth, whose
        // top two bits are 10, so the digit is 8, 9, a or b.
        EXPECT_EQ(text[14], '4') << text;
        EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
        EXPECT_EQ(Guid::Parse(text), g);
    }
}

}
}
