/*
 * Checks the charset and transfer coding layer of the mail code against fixed input and output
 * pairs, then against itself. Decoders return byte vectors, so AlsText turns results into strings
 * that can be compared with literals. The round trip test feeds the output of both encoders back
 * into the matching decoders, and it also measures the line length that the quoted-printable
 * encoder keeps.
 */
#include "mail/mime/Kodierung.h"

#include <gtest/gtest.h>

namespace Zerant::Global::Mail {
namespace {

std::string AlsText(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Copies byte for byte with no charset step, so values that are not valid UTF-8 can be compared
// too.
std::vector<std::uint8_t> B(std::string_view text)
{
    return {text.begin(), text.end()};
}

TEST(Kodierung, charset_names_are_cleaned_before_lookup)
{
    EXPECT_TRUE(Kodierung::Zeichensatz("\"UTF-8\""));
    // Blanks around the name and a language suffix after "*" are cut off, so " iso-8859-1*de "
    // resolves as "iso-8859-1". "*utf-8" below has nothing before the star, which leaves no name
    // to look up.
    const auto latin = Kodierung::Zeichensatz(" iso-8859-1*de ");
    ASSERT_TRUE(latin);
    EXPECT_EQ(*latin, "iso-8859-1");
    EXPECT_FALSE(Kodierung::Zeichensatz("x-gibt-es-nicht"));
    EXPECT_FALSE(Kodierung::Zeichensatz(""));
    EXPECT_FALSE(Kodierung::Zeichensatz("  \t"));
    EXPECT_FALSE(Kodierung::Zeichensatz("*utf-8"));
}

TEST(Kodierung, text_falls_back_to_utf8_then_windows_1252)
{
    struct Fall {
        std::string bytes, charset, erwartet;
    };
    // A label of utf-8 is binding: the bad byte 0xFF becomes U+FFFD and Windows-1252 is not tried.
    // That fallback applies when the label is empty or unknown and the bytes are not UTF-8.
    const Fall faelle[] = {
        {"\xC3\xA4", "us-ascii", "ä"},          // 8-bit text behind a us-ascii label
        {"\xE4", "", "ä"},                      // not UTF-8: Windows-1252
        {"\x80\x9F", "nonsense", "€Ÿ"},         // unknown label: Windows-1252 too
        {"\xC3\xA4", "iso-8859-1", "Ã¤"},       // the label wins when it resolves
        {"\xE4\xBD\xA0", "utf-8", "你"},
        {"\xFF", "utf-8", "\xEF\xBF\xBD"},      // bad bytes in a UTF-8 part
        {"\xA4", "iso-8859-15", "€"},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(Kodierung::Text(AlsBytes(f.bytes), f.charset), f.erwartet) << f.charset;
}

TEST(Kodierung, base64_reads_both_alphabets_and_skips_noise)
{
    const std::string klar = "Zerant: ein Test?>";
    const std::string b64 = "WmVyYW50OiBlaW4gVGVzdD8+";
    EXPECT_EQ(AlsText(Kodierung::Base64(AlsBytes(b64))), klar);
    EXPECT_EQ(AlsText(Kodierung::Base64(AlsBytes("WmVy\r\nYW50 OiBlaW4g\tVGVzdD8+"))), klar);
    EXPECT_EQ(AlsText(Kodierung::Base64(AlsBytes("WmVyYW50OiBlaW4gVGVzdD8-"))), klar);
    // Padding ends the data: "YQ==" gives "a", and the "YWJj" after it is ignored instead of
    // adding "abc".
    EXPECT_EQ(AlsText(Kodierung::Base64(AlsBytes("YQ==YWJj"))), "a");
    // "_" has the value 63 and "8" the value 60, so the 18 bits are sixteen ones and two zeros:
    // two bytes 0xFF, and the two spare bits are dropped.
    EXPECT_EQ(AlsText(Kodierung::Base64(AlsBytes("__8"))), "\xFF\xFF");
    EXPECT_EQ(AlsText(Kodierung::Base64(AlsBytes("YW"))), "a"); // leftover bits dropped
}

TEST(Kodierung, quoted_printable_decoding)
{
    struct Fall {
        std::string ein, aus;
        Kodierung::Unterstrich unterstrich = Kodierung::Unterstrich::Bleibt;
    };
    // Blanks after "=" are accepted only if a line break or the end of input follows; "a=  b"
    // stays as it is. So do escapes without two hex digits, such as "=XY" or "=4".
    const Fall faelle[] = {
        {"a=3Db", "a=b"},
        {"a=3db", "a=b"},
        {"a=\r\nb", "ab"},
        {"a=  \r\nb", "ab"},
        {"a=\nb", "ab"},
        {"a=XYb", "a=XYb"},
        {"a=  b", "a=  b"},
        {"a=", "a"},
        {"a=  ", "a"},
        {"a=4", "a=4"},
        {"a_b", "a b", Kodierung::Unterstrich::AlsLeerzeichen},
        {"a_b", "a_b"},
        {"x  \r\ny", "x  \r\ny"},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(AlsText(Kodierung::QuotedPrintable(AlsBytes(f.ein), f.unterstrich)), f.aus) << f.ein;
}

TEST(Kodierung, quoted_printable_encoding)
{
    EXPECT_EQ(Kodierung::QuotedPrintableSchreiben("über"), "=C3=BCber");
    // A blank or tab at the end of the text is escaped, while the one inside "a b" stays readable.
    EXPECT_EQ(Kodierung::QuotedPrintableSchreiben("a "), "a=20");
    EXPECT_EQ(Kodierung::QuotedPrintableSchreiben("a\t"), "a=09");
    EXPECT_EQ(Kodierung::QuotedPrintableSchreiben("a b"), "a b");
    EXPECT_EQ(Kodierung::QuotedPrintableSchreiben("a=b"), "a=3Db");
    EXPECT_EQ(Kodierung::QuotedPrintableSchreiben("a\r\nb"), "a\r\nb");
    EXPECT_EQ(Kodierung::QuotedPrintableSchreiben("a\rb"), "a\r\nb");
    EXPECT_EQ(Kodierung::QuotedPrintableSchreiben("a\n"), "a\r\n");
    EXPECT_EQ(Kodierung::QuotedPrintableSchreiben(""), "");
    // A line holds 76 characters including the "=" of the soft break, which leaves 75 for text.
    EXPECT_EQ(Kodierung::QuotedPrintableSchreiben(std::string(80, 'x')), std::string(75, 'x') + "=\r\n" + std::string(5, 'x'));
    // An escape that does not fit moves whole to the next line.
    EXPECT_EQ(Kodierung::QuotedPrintableSchreiben(std::string(74, 'x') + "="),
        std::string(74, 'x') + "=\r\n=3D");
}

TEST(Kodierung, encoders_round_trip_through_the_decoders)
{
    std::string text;
    // Most pieces end in a blank, so many blanks land right before a line break: i = 6 adds
    // "wort\t " and i = 7 the break.
    for (int i = 0; i < 600; ++i)
        text += (i % 7 == 0) ? "\r\n" : (i % 5 == 0 ? "ä = " : "wort\t ");
    const auto qp = Kodierung::QuotedPrintableSchreiben(text);
    // The step of 2 skips the CRLF. On a last line without one, zeile is the size, so pos passes
    // the end and the loop stops.
    for (std::size_t zeile = 0, pos = 0; pos < qp.size(); pos = zeile + 2) {
        zeile = qp.find("\r\n", pos);
        if (zeile == std::string::npos)
            zeile = qp.size();
        EXPECT_LE(zeile - pos, 76u);
    }
    EXPECT_EQ(AlsText(Kodierung::QuotedPrintable(AlsBytes(qp), Kodierung::Unterstrich::Bleibt)), text);

    std::vector<std::uint8_t> bytes(1000);
    // 37 is odd, so the low byte runs through all 256 values before it repeats.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 37);
    // 0 to 3 cover each padding case, and 56 to 58 lie around the 57 bytes that fill one line.
    for (const std::size_t n : {0, 1, 2, 3, 56, 57, 58, 1000}) {
        const std::span<const std::uint8_t> teil(bytes.data(), n);
        EXPECT_EQ(Kodierung::Base64(AlsBytes(Kodierung::Base64Schreiben(teil))), B(AlsText({teil.begin(), teil.end()})));
    }
}

TEST(Kodierung, base64_lines_hold_76_characters)
{
    const std::vector<std::uint8_t> bytes57(57, 'a'), bytes58(58, 'a');
    const auto eine = Kodierung::Base64Schreiben(bytes57);
    // 57 bytes make 19 groups of 4 characters, so 76, plus a CRLF that the last line carries as
    // well.
    EXPECT_EQ(eine.size(), 78u);
    EXPECT_EQ(eine.substr(76), "\r\n");
    const auto zwei = Kodierung::Base64Schreiben(bytes58);
    EXPECT_EQ(zwei, eine + "YQ==\r\n");
    EXPECT_EQ(Kodierung::Base64Schreiben({}), "");
}

}
}
