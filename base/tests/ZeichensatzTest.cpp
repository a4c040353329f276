#include "base/Zeichensatz.h"

#include "base/Exception.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace Zerant {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes AusHex(std::string_view hex)
{
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return bytes;
}

std::string Hex(std::span<const std::uint8_t> bytes)
{
    static constexpr char kZiffern[] = "0123456789abcdef";
    std::string hex;
    for (std::uint8_t b : bytes) {
        hex += kZiffern[b >> 4];
        hex += kZiffern[b & 15];
    }
    return hex;
}

Bytes Alle256()
{
    Bytes bytes;
    for (int b = 0; b < 256; ++b)
        bytes.push_back(static_cast<std::uint8_t>(b));
    return bytes;
}

// Python's codecs as the oracle. Mode "d" decodes the given bytes; mode "p"
// collects every two-byte sequence with a lead byte in the given range that
// the codec reads as one character. Either way it prints the bytes and their
// decoding with errors="replace" (UTF-8), both in hex.
constexpr const char* kOrakel = R"(
import sys
modus, codec = sys.argv[1], sys.argv[2]
if modus == "d":
    b = bytes.fromhex(sys.argv[3])
else:
    b = bytearray()
    for l in range(int(sys.argv[3], 16), int(sys.argv[4], 16) + 1):
        for t in range(0x40, 0xFF):
            try:
                if len(bytes([l, t]).decode(codec)) == 1:
                    b += bytes([l, t])
            except UnicodeDecodeError:
                pass
    b = bytes(b)
print(b.hex())
print(b.decode(codec, "replace").encode("utf-8").hex())
)";

struct Orakelantwort {
    Bytes eingabe;
    std::string utf8;
};

Orakelantwort FragePython(const std::string& argumente)
{
    std::string befehl = std::string("/usr/bin/python3 -c '") + kOrakel + "' " + argumente;
    FILE* rohr = popen(befehl.c_str(), "r");
    if (rohr == nullptr)
        throw std::runtime_error("popen");
    std::string ausgabe;
    char puffer[65536];
    for (std::size_t n; (n = fread(puffer, 1, sizeof puffer, rohr)) > 0;)
        ausgabe.append(puffer, n);
    if (pclose(rohr) != 0)
        throw std::runtime_error("python: " + argumente);
    std::size_t zeile = ausgabe.find('\n');
    Bytes utf8 = AusHex(std::string_view(ausgabe).substr(zeile + 1));
    return { AusHex(std::string_view(ausgabe).substr(0, zeile)), std::string(utf8.begin(), utf8.end()) };
}

class ZeichensatzGegenPython : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (access("/usr/bin/python3", X_OK) != 0)
            GTEST_SKIP() << "/usr/bin/python3 fehlt";
    }

    static void VergleicheBytes(int codePage, const char* codec, std::span<const std::uint8_t> bytes)
    {
        Orakelantwort erwartet = FragePython(std::string("d ") + codec + " " + Hex(bytes));
        EXPECT_EQ(Zeichensatz::DekodiereCodepage(codePage, bytes), erwartet.utf8)
            << codec << " " << Hex(bytes);
    }
};

TEST_F(ZeichensatzGegenPython, single_byte_code_pages_decode_every_byte_alike)
{
    // Undefined bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D in 1252) become U+FFFD in both.
    VergleicheBytes(1252, "cp1252", Alle256());
    VergleicheBytes(28592, "iso8859-2", Alle256());
}

// For the two-byte code pages every double-byte character Python knows is
// compared, then malformed input where both replace the same bytes. They
// differ on purpose elsewhere: Python's cp932 maps the undefined single bytes
// 0x80, 0xA0 and 0xFD-0xFF to U+0080 and private-use characters where iconv
// rejects them, and iconv's 936 knows 0x80 as "€" where Python's does not;
// those bytes are left out.
TEST_F(ZeichensatzGegenPython, japanese_932_matches_python)
{
    for (const char* leads : { "81 9f", "e0 fc" }) {
        Orakelantwort erwartet = FragePython(std::string("p cp932 ") + leads);
        ASSERT_GT(erwartet.eingabe.size(), 1000u);
        EXPECT_EQ(Zeichensatz::DekodiereCodepage(932, erwartet.eingabe), erwartet.utf8) << leads;
    }
    for (const char* hex : { "41c6dfb6c5ba", "81", "4181", "8120", "8541", "817f41", "82a0854041", "eaa5" })
        VergleicheBytes(932, "cp932", AusHex(hex));
}

TEST_F(ZeichensatzGegenPython, chinese_936_matches_python)
{
    Orakelantwort erwartet = FragePython("p cp936 81 fe");
    ASSERT_GT(erwartet.eingabe.size(), 40000u);
    EXPECT_EQ(Zeichensatz::DekodiereCodepage(936, erwartet.eingabe), erwartet.utf8);
    for (const char* hex : { "81", "4181", "8120", "ff", "8130", "a1a0", "a2a041", "d6d0cec4ff" })
        VergleicheBytes(936, "cp936", AusHex(hex));
}

TEST(Zeichensatz, names_and_code_pages_share_one_table)
{
    struct Fall {
        const char* name;
        int codePage;
        const char* iconv;
    };
    for (const Fall& f : std::initializer_list<Fall> { { "UTF-8", 65001, "UTF-8" }, { "utf-16le", 1200, "UTF-16LE" },
             { "US-ASCII", 20127, "ASCII" }, { "Windows-1252", 1252, "CP1252" }, { "latin1", 28591, "ISO-8859-1" },
             { "ISO-8859-15", 28605, "ISO-8859-15" }, { "Shift_JIS", 932, "CP932" }, { "GB2312", 936, "CP936" },
             { "ks_c_5601-1987", 949, "CP949" }, { "Big5", 950, "CP950" }, { "KOI8-R", 20866, "KOI8-R" },
             { "koi8-u", 21866, "KOI8-U" }, { "ISO-2022-JP", 50220, "ISO-2022-JP" }, { "EUC-JP", 51932, "EUC-JP" },
             { "GB18030", 54936, "GB18030" }, { "IBM437", 437, "CP437" }, { "cp850", 850, "CP850" },
             { "ibm852", 852, "CP852" }, { "cp866", 866, "CP866" }, { "windows-874", 874, "CP874" } }) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(Zeichensatz::CodepageAusName(f.name), f.codePage);
        EXPECT_EQ(Zeichensatz::IconvName(f.name), f.iconv);
        EXPECT_EQ(Zeichensatz::IconvNameAusCodepage(f.codePage), f.iconv);
    }
    for (int codePage : { 1250, 1251, 1253, 1254, 1255, 1256, 1257, 1258, 28592, 28593, 28594, 28595, 28596, 28597,
             28598, 28599, 28603 })
        EXPECT_TRUE(Zeichensatz::IconvNameAusCodepage(codePage)) << codePage;

    for (const char* unbekannt : { "", "utf-9", "x-unbekannt", "utf", " utf-8", "utf-8 " })
        EXPECT_FALSE(Zeichensatz::Bekannt(unbekannt)) << unbekannt;
    EXPECT_EQ(Zeichensatz::IconvNameAusCodepage(28600), std::nullopt);
    EXPECT_THROW(Zeichensatz::Dekodiere("x-unbekannt", Bytes {}), ArgumentException);
    EXPECT_THROW(Zeichensatz::KodiereCodepage(4711, "a"), ArgumentException);
}

TEST(Zeichensatz, names_outside_the_table_decode_through_iconv)
{
    struct Fall {
        const char* name;
        const char* hex;
        const char* utf8;
    };
    // The bytes are what Python's codecs write for the text.
    for (const Fall& f : std::initializer_list<Fall> {
             { "iso-8859-10", "d0bf", "Ðŋ" },
             { "ISO_8859-14", "d0b8", "Ŵẁ" },
             { "iso8859-16", "aafea4", "Șț€" },
             { "utf-7", "47722b4150774133772d65", "Grüße" },
             { "big5-hkscs", "adbbb4e4", "香港" },
             { "iso-2022-kr", "1b2429430e475131390f", "한국" },
             { "iso-2022-jp-2", "1b2442467c4b5c1b2842", "日本" },
             { "macintosh", "80db", "Ä€" },
             { "cp858", "d58e", "€Ä" },
             { "mac-cyrillic", "86e6", "Жж" },
             { "x-mac-cyrillic", "86e6", "Жж" },
         }) {
        SCOPED_TRACE(f.name);
        EXPECT_TRUE(Zeichensatz::Bekannt(f.name));
        EXPECT_EQ(Zeichensatz::Dekodiere(f.name, AusHex(f.hex)), f.utf8);
    }
    // Only names reach iconv, never its suffixes or paths.
    const std::string lang(60, 'a');
    for (const char* unbekannt : { "utf-8//translit", "iso-8859-1//ignore", "../utf-8", "x-", lang.c_str() })
        EXPECT_FALSE(Zeichensatz::Bekannt(unbekannt)) << unbekannt;
}

TEST(Zeichensatz, utf16_and_utf32_honour_a_byte_order_mark_and_default_to_big_endian)
{
    struct Fall {
        const char* name;
        const char* hex;
        const char* utf8;
    };
    for (const Fall& f : std::initializer_list<Fall> {
             { "utf-16", "00410042", "AB" },
             { "utf-16", "feff00410042", "AB" },
             { "utf-16", "fffe41004200", "AB" },
             { "UTF-16", "feff", "" },
             { "utf-32", "00000041", "A" },
             { "utf-32", "0000feff00000041", "A" },
             { "utf-32", "fffe000041000000", "A" },
             // A mark in a name with a byte order is a character.
             { "utf-16be", "feff0041", "\xEF\xBB\xBF" "A" },
         }) {
        SCOPED_TRACE(std::string(f.name) + " " + f.hex);
        EXPECT_EQ(Zeichensatz::Dekodiere(f.name, AusHex(f.hex)), f.utf8);
    }
    EXPECT_EQ(Zeichensatz::CodepageAusName("utf-16"), 1200);
    EXPECT_EQ(Zeichensatz::IconvNameAusCodepage(1200), "UTF-16LE");
}

TEST(Zeichensatz, every_code_page_of_the_table_opens)
{
    for (int codePage : { 65001, 1200, 1201, 12000, 12001, 20127, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258,
             874, 28591, 28592, 28593, 28594, 28595, 28596, 28597, 28598, 28599, 28603, 28605, 20866, 21866, 932, 936,
             949, 950, 50220, 51932, 54936, 437, 850, 852, 866 }) {
        SCOPED_TRACE(codePage);
        EXPECT_EQ(Zeichensatz::DekodiereCodepage(codePage, Zeichensatz::KodiereCodepage(codePage, "Abc 12")),
            "Abc 12");
    }
}

TEST(Zeichensatz, decoding_replaces_bad_sequences_and_goes_on)
{
    struct Fall {
        int codePage;
        const char* hex;
        const char* utf8;
    };
    for (const Fall& f : std::initializer_list<Fall> {
             { 65001, "41e2824142", "A\xEF\xBF\xBD" "AB" }, // one U+FFFD per maximal bad sequence
             { 65001, "eda080", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" },
             { 1200, "410000d84200", "A\xEF\xBF\xBD" "B" }, // a lone surrogate is one unit
             { 1200, "410042", "A\xEF\xBF\xBD" }, // a half unit at the end
             { 1200, "41004200" "3d", "AB\xEF\xBF\xBD" },
             { 1201, "0041d83dde00", "A\xF0\x9F\x98\x80" },
             { 12000, "41000000ffff110042000000", "A\xEF\xBF\xBD" "B" },
             { 20127, "41e442", "A\xEF\xBF\xBD" "B" },
             { 50220, "1b244224221b284241", "\xE3\x81\x82" "A" },
             { 50220, "1b2442ff24221b2842", "\xEF\xBF\xBD\xE3\x81\x82" },
             { 54936, "81308533", "\xC2\xAE" },
             { 54936, "813085", "\xEF\xBF\xBD" },
             { 949, "b0a1c7d1", "\xEA\xB0\x80\xED\x95\x9C" },
         }) {
        SCOPED_TRACE(f.hex);
        EXPECT_EQ(Zeichensatz::DekodiereCodepage(f.codePage, AusHex(f.hex)), f.utf8);
    }
    EXPECT_EQ(Zeichensatz::Dekodiere("utf-16", Bytes {}), "");

    // Descriptors are reused: a text that ends in the two-byte mode must not
    // leave the next one there.
    EXPECT_EQ(Zeichensatz::Dekodiere("iso-2022-jp", AusHex("1b24422422")), "\xE3\x81\x82");
    EXPECT_EQ(Zeichensatz::Dekodiere("iso-2022-jp", AusHex("2422")), "$\"");
    EXPECT_EQ(Hex(Zeichensatz::Kodiere("iso-2022-jp", "あ")), "1b244224221b2842");
}

TEST(Zeichensatz, encoding_writes_question_marks_for_missing_characters)
{
    struct Fall {
        const char* name;
        const char* utf8;
        const char* hex;
    };
    for (const Fall& f : std::initializer_list<Fall> {
             { "windows-1252", "Grüße €", "4772fcdf652080" },
             { "iso-8859-1", "a€b", "613f62" },
             { "us-ascii", "ä\xF0\x9F\x98\x80z", "3f3f7a" },
             { "iso-8859-2", "Łódź", "a3f364bc" },
             { "windows-1252", "a\xFF" "b", "613f62" }, // malformed input
             { "utf-16", "a\xF0\x9F\x98\x80", "feff0061d83dde00" }, // big-endian behind its mark
             { "utf-16le", "a\xF0\x9F\x98\x80", "61003dd800de" },
             { "iso-8859-16", "Șț€", "aafea4" },
             { "utf-8", "a\xC3", "61efbfbd" },
             // The shift sequence back to ASCII closes the text.
             { "iso-2022-jp", "あ", "1b244224221b2842" },
             { "iso-2022-jp", "あ€", "1b244224221b28423f" },
             { "shift_jis", "日本", "93fa967b" },
         }) {
        SCOPED_TRACE(f.utf8);
        std::string hex = f.hex;
        std::erase(hex, ' ');
        EXPECT_EQ(Hex(Zeichensatz::Kodiere(f.name, f.utf8)), hex);
    }
}

}
}
