#include "base/Utf.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <unordered_map>

namespace Zerant {
namespace {

constexpr char16_t F = 0xFFFD;

struct Utf8Fall {
    const char* name;
    std::string eingabe;
    std::u16string erwartet;
};

TEST(Utf, utf8_to_utf16_replaces_each_maximal_bad_subsequence_once)
{
    const Utf8Fall faelle[] = {
        {"edges of each length", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF",
            {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF}},
        {"next to the surrogates", "\xED\x9F\xBF\xEE\x80\x80", {0xD7FF, 0xE000}},
        {"four bytes", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", {0xD800, 0xDC00, 0xDBFF, 0xDFFF}},
        {"overlong two bytes", "\xC0\xAF\xC1\xBF", {F, F, F, F}},
        {"overlong three bytes", "\xE0\x80\xAF", {F, F, F}},
        {"overlong four bytes", "\xF0\x80\x80\xAF", {F, F, F, F}},
        {"high surrogate in UTF-8", "\xED\xA0\x80", {F, F, F}},
        {"low surrogate in UTF-8", "\xED\xBF\xBF", {F, F, F}},
        {"encoded surrogate pair", "\xED\xA0\xBD\xED\xB8\x80", {F, F, F, F, F, F}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {F, F, F, F}},
        {"bytes F5 to FF", "\xF5\x80\xF8\xFE\xFF", {F, F, F, F, F}},
        {"lone continuation bytes", "\x80\xBF", {F, F}},
        {"truncated at the end", "a\xE2\x82", {u'a', F}},
        {"truncated four bytes at the end", "\xF0\x9F\x98", {F}},
        {"truncated before ASCII", "\xE2\x82" "A\xF0\x9F" "B", {F, u'A', F, u'B'}},
        {"truncated before a lead byte", "\xE2\xF0\x9F\x98\x80", {F, 0xD83D, 0xDE00}},
        // The example of the Unicode standard (§3.9, U+FFFD substitution).
        {"standard's example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
            {u'a', F, F, F, u'b', F, u'c', F, F, u'd'}},
        {"empty", "", {}},
        {"NUL kept", std::string("a\0b", 3), {u'a', 0, u'b'}},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        EXPECT_EQ(Utf8ZuUtf16(fall.eingabe), fall.erwartet);
        EXPECT_EQ(Utf16Laenge(fall.eingabe), fall.erwartet.size());
        // The repair of outside bytes replaces exactly the same.
        EXPECT_EQ(Utf8Repariert(fall.eingabe), Utf16ZuUtf8(fall.erwartet));
    }
}

// The ASCII fast path reads 16 and 8 bytes at once: a non-ASCII sequence at
// every offset around those blocks must come out the same as in the middle.
TEST(Utf, ascii_fast_path_hands_over_at_every_offset)
{
    const std::pair<std::string, std::u16string> einschuebe[] = {
        {"\xC3\xA4", u"\u00E4"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xFF", {F}},
        {"\xE2\x82", {F}},
    };
    for (const auto& [bytes, units] : einschuebe) {
        for (std::size_t vorne = 0; vorne < 40; ++vorne) {
            for (std::size_t hinten : {0, 1, 7, 8, 9, 15, 16, 17, 25}) {
                const std::string eingabe = std::string(vorne, 'x') + bytes + std::string(hinten, 'y');
                const std::u16string erwartet = std::u16string(vorne, u'x') + units + std::u16string(hinten, u'y');
                ASSERT_EQ(Utf8ZuUtf16(eingabe), erwartet) << vorne << " " << hinten;
            }
        }
    }
}

TEST(Utf, utf16_to_utf8_replaces_lone_surrogates)
{
    const std::pair<std::u16string, std::string> faelle[] = {
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {{0xD800}, "\xEF\xBF\xBD"},
        {{0xDC00}, "\xEF\xBF\xBD"},
        {{0xD800, u'A'}, "\xEF\xBF\xBD" "A"},
        {{0xDC00, 0xD800}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {{0xD800, 0xD800, 0xDC00}, "\xEF\xBF\xBD\xF0\x90\x80\x80"},
        {{u'a', 0x7FF, 0x800, 0xFFFF}, "a\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
        {{}, ""},
    };
    for (const auto& [eingabe, erwartet] : faelle) {
        EXPECT_EQ(Utf16ZuUtf8(eingabe), erwartet);
    }
}

TEST(Utf, every_scalar_value_round_trips)
{
    std::string utf8;
    std::u16string utf16;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        AnhaengenUtf8(utf8, c);
        AnhaengenUtf16(utf16, c);
    }
    EXPECT_EQ(Utf8ZuUtf16(utf8), utf16);
    EXPECT_EQ(Utf16ZuUtf8(utf16), utf8);
    EXPECT_EQ(Utf16Laenge(utf8), utf16.size());

    std::size_t i = 0;
    char32_t erwartet = 0;
    while (i < utf16.size()) {
        ASSERT_EQ(LiesCodepunkt(utf16, i), erwartet);
        erwartet = erwartet == 0xD7FF ? 0xE000 : erwartet + 1;
    }
}

TEST(Utf, invalid_code_points_append_as_replacement)
{
    for (const char32_t c : {char32_t(0xD800), char32_t(0xDFFF), char32_t(0x110000), char32_t(0xFFFFFFFF)}) {
        std::string utf8;
        std::u16string utf16;
        AnhaengenUtf8(utf8, c);
        AnhaengenUtf16(utf16, c);
        EXPECT_EQ(utf8, "\xEF\xBF\xBD");
        EXPECT_EQ(utf16, std::u16string(1, F));
    }
}

TEST(Utf, reading_code_points_steps_over_pairs_and_lone_surrogates)
{
    const std::u16string text{u'a', 0xD83D, 0xDE00, 0xDC00, 0xD800};
    std::size_t i = 0;
    EXPECT_EQ(LiesCodepunkt(text, i), U'a');
    EXPECT_EQ(LiesCodepunkt(text, i), U'\U0001F600');
    EXPECT_EQ(i, 3u);
    EXPECT_EQ(LiesCodepunkt(text, i), char32_t(F));
    EXPECT_EQ(LiesCodepunkt(text, i), char32_t(F));
    EXPECT_EQ(i, 5u);

    const std::string utf8 = "\xE0\x80\xC3\xA4";
    std::size_t j = 0;
    EXPECT_EQ(LiesCodepunkt(utf8, j), char32_t(F));
    EXPECT_EQ(j, 1u);
    EXPECT_EQ(LiesCodepunkt(utf8, j), char32_t(F));
    EXPECT_EQ(LiesCodepunkt(utf8, j), U'ä');
    EXPECT_EQ(j, 4u);
}

TEST(Utf, prefix_never_ends_inside_a_pair)
{
    const std::u16string text{u'a', u'b', 0xD83D, 0xDE00, u'c'};
    const std::u16string_view view = text;
    EXPECT_EQ(Utf16Praefix(view, 0), u"");
    EXPECT_EQ(Utf16Praefix(view, 2), u"ab");
    EXPECT_EQ(Utf16Praefix(view, 3), u"ab");
    EXPECT_EQ(Utf16Praefix(view, 4), view.substr(0, 4));
    EXPECT_EQ(Utf16Praefix(view, 5), view);
    EXPECT_EQ(Utf16Praefix(view, 99), view);

    // A lone high surrogate is no pair: it may end the prefix.
    const std::u16string lone{u'a', 0xD800, u'b'};
    EXPECT_EQ(Utf16Praefix(lone, 2).size(), 2u);
}

TEST(Utf, ascii_case_folding_touches_only_ascii_letters)
{
    EXPECT_EQ(AsciiKlein("ÄBC-xyZ@[`{"), "Äbc-xyz@[`{");
    EXPECT_EQ(AsciiGross("äbc-XYz@[`{"), "äBC-XYZ@[`{");
    EXPECT_TRUE(GleichOhneAsciiFall("INBOX", "inbox"));
    EXPECT_FALSE(GleichOhneAsciiFall("Ä", "ä"));
    EXPECT_FALSE(GleichOhneAsciiFall("inbox", "inbox2"));
    EXPECT_TRUE(EndetOhneAsciiFall("Bild.PNG", ".png"));
    EXPECT_FALSE(EndetOhneAsciiFall("png", ".png"));
    EXPECT_TRUE(BeginntOhneAsciiFall("Content-Type: x", "content-type"));
    EXPECT_FALSE(BeginntOhneAsciiFall("Con", "content"));
}

TEST(Utf, case_insensitive_keys_find_each_other_in_both_kinds_of_map)
{
    std::map<std::string, int, AsciiFallLos> geordnet{{"Subject", 1}, {"from", 2}};
    EXPECT_EQ(geordnet.count("SUBJECT"), 1u);
    EXPECT_EQ(geordnet.count("FROM"), 1u);
    EXPECT_FALSE(geordnet.emplace("SUBJECT", 3).second);
    // Non-ASCII bytes order after ASCII, as their code points do.
    EXPECT_TRUE(AsciiFallLos{}("z", "\xC3\xA4"));
    EXPECT_TRUE(AsciiFallLos{}("ab", "ABC"));

    std::unordered_map<std::string, int, AsciiFallLosHash, AsciiFallLosGleich> gestreut{{"Message-ID", 1}};
    EXPECT_EQ(gestreut.count("message-id"), 1u);
    EXPECT_EQ(AsciiFallLosHash{}("X-Mailer"), AsciiFallLosHash{}("x-MAILER"));
}

}
}
