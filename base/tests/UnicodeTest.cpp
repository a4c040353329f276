#include "base/Unicode.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace Zerant {
namespace {

// Debian's unicode-data package; it may carry an older Unicode version than
// the 17.0 our tables come from.
const std::filesystem::path kUnicodeDaten = "/usr/share/unicode";

constexpr char32_t kCodepunkte = 0x110000;

std::vector<std::string> Zeilen(const std::filesystem::path& datei)
{
    std::ifstream in(datei);
    if (!in) {
        ADD_FAILURE() << datei << " fehlt: das Debian-Paket unicode-data installieren (tools/deps.sh)";
        return {};
    }
    std::vector<std::string> zeilen;
    for (std::string zeile; std::getline(in, zeile);) {
        zeile = zeile.substr(0, zeile.find('#'));
        if (zeile.find(';') != std::string::npos) {
            zeilen.push_back(zeile);
        }
    }
    return zeilen;
}

std::vector<std::string> Felder(const std::string& zeile)
{
    std::vector<std::string> felder;
    std::istringstream in(zeile);
    for (std::string feld; std::getline(in, feld, ';');) {
        const auto anfang = feld.find_first_not_of(' ');
        const auto ende = feld.find_last_not_of(' ');
        felder.push_back(anfang == std::string::npos ? "" : feld.substr(anfang, ende - anfang + 1));
    }
    return felder;
}

char32_t Hex(const std::string& text)
{
    return static_cast<char32_t>(std::stoul(text, nullptr, 16));
}

struct Zeichen {
    bool vergeben = false;
    char32_t gross = 0;
    char32_t klein = 0;
};

// UnicodeData.txt: field 12 is the simple uppercase, 13 the simple lowercase
// mapping, empty where a code point maps to itself; "<..., First>" and
// "<..., Last>" bound ranges of code points without mappings.
std::vector<Zeichen> LiesUnicodeData()
{
    std::vector<Zeichen> zeichen(kCodepunkte);
    char32_t bereichsAnfang = 0;
    for (const auto& zeile : Zeilen(kUnicodeDaten / "UnicodeData.txt")) {
        const auto f = Felder(zeile);
        if (f.size() < 14) {
            ADD_FAILURE() << "Zeile ohne 14 Felder: " << zeile;
            continue;
        }
        const char32_t c = Hex(f[0]);
        if (f[1].ends_with(", First>")) {
            bereichsAnfang = c;
        }
        const char32_t von = f[1].ends_with(", Last>") ? bereichsAnfang : c;
        for (char32_t d = von; d <= c; ++d) {
            zeichen[d] = {true, d, d};
        }
        if (!f[12].empty()) {
            zeichen[c].gross = Hex(f[12]);
        }
        if (!f[13].empty()) {
            zeichen[c].klein = Hex(f[13]);
        }
    }
    return zeichen;
}

std::string U(char32_t c)
{
    std::ostringstream out;
    out << "U+" << std::hex << std::uppercase << static_cast<std::uint32_t>(c);
    return out.str();
}

TEST(Unicode, simple_case_mapping_agrees_with_unicode_data)
{
    const auto zeichen = LiesUnicodeData();
    ASSERT_TRUE(zeichen[U'A'].vergeben);
    std::size_t verglichen = 0;
    for (char32_t c = 0; c < kCodepunkte; ++c) {
        if (!zeichen[c].vergeben) {
            // Not yet assigned in the older file; we cannot check it here.
            continue;
        }
        const struct {
            const char* richtung;
            char32_t alt;
            char32_t neu;
        } vergleiche[] = {{"gross", zeichen[c].gross, GrossInvariant(c)}, {"klein", zeichen[c].klein, KleinInvariant(c)}};
        for (const auto& v : vergleiche) {
            // Later versions gave some old letters a case partner that the
            // older file does not know yet (U+019B got U+A7DC in 16.0): a code
            // point that mapped to itself may now map to one unassigned there.
            const bool neuerPartner = v.alt == c && v.neu < kCodepunkte && !zeichen[v.neu].vergeben;
            EXPECT_TRUE(v.alt == v.neu || neuerPartner) << U(c) << " " << v.richtung << ": " << U(v.neu) << " statt " << U(v.alt);
        }
        ++verglichen;
    }
    EXPECT_GT(verglichen, 100000u);
}

TEST(Unicode, white_space_agrees_with_prop_list)
{
    // White_Space has not changed across the versions Debian ships, so every
    // code point is compared, assigned or not.
    std::vector<bool> leer(kCodepunkte);
    for (const auto& zeile : Zeilen(kUnicodeDaten / "PropList.txt")) {
        const auto f = Felder(zeile);
        if (f.size() < 2 || f[1] != "White_Space") {
            continue;
        }
        const auto punkte = f[0].find("..");
        const char32_t von = Hex(f[0].substr(0, punkte));
        const char32_t bis = punkte == std::string::npos ? von : Hex(f[0].substr(punkte + 2));
        for (char32_t c = von; c <= bis; ++c) {
            leer[c] = true;
        }
    }
    ASSERT_TRUE(leer[U' ']);
    for (char32_t c = 0; c < kCodepunkte; ++c) {
        EXPECT_EQ(IstLeerraum(c), leer[c]) << U(c);
    }
    EXPECT_FALSE(IstLeerraum(0x110000));
    EXPECT_EQ(GrossInvariant(char32_t(0x110000)), char32_t(0x110000));
}

TEST(Unicode, text_casing_maps_code_points_and_keeps_what_has_no_case)
{
    // Simple mapping: ß has no single-letter uppercase and stays.
    EXPECT_EQ(GrossInvariant(std::string_view("Straße ǆ ÿ")), "STRAßE Ǆ Ÿ");
    EXPECT_EQ(KleinInvariant(std::string_view("ÄÖÜ ΣΑΣ İ")), "äöü σασ i");
    // Malformed UTF-8 comes out as U+FFFD, one per bad subsequence.
    EXPECT_EQ(GrossInvariant(std::string_view("a\xFF\xE2\x82z")), "A\xEF\xBF\xBD\xEF\xBF\xBDZ");

    // Pairs map as one code point (Deseret), lone surrogates stay as they are.
    const std::u16string text{u'a', 0xD801, 0xDC28, 0xDC00, u'b', 0xD800};
    const std::u16string gross{u'A', 0xD801, 0xDC00, 0xDC00, u'B', 0xD800};
    EXPECT_EQ(GrossInvariant(text), gross);
    EXPECT_EQ(KleinInvariant(gross), (std::u16string{u'a', 0xD801, 0xDC28, 0xDC00, u'b', 0xD800}));
}

TEST(Unicode, trimming_removes_white_space_at_both_ends_only)
{
    EXPECT_EQ(Trimme(std::u16string_view(u"\u3000 \t\u0085x y\u00A0\u2029")), u"x y");
    EXPECT_EQ(Trimme(std::u16string_view(u" \u2028 ")), u"");
    // Zero-width space and the byte-order mark are no White_Space.
    EXPECT_EQ(Trimme(std::u16string_view(u"\u200Bx\uFEFF")), u"\u200Bx\uFEFF");
    const std::u16string pair{u' ', 0xD83D, 0xDE00, u' '};
    EXPECT_EQ(Trimme(std::u16string_view(pair)), std::u16string_view(pair).substr(1, 2));

    EXPECT_EQ(Trimme(std::string_view("\xE3\x80\x80 x\xC2\xA0y \xE2\x80\xA8")), "x\xC2\xA0y");
    EXPECT_EQ(Trimme(std::string_view(" \n\r\t ")), "");
    // A malformed tail is U+FFFD, not white space, even when it looks like the
    // start of one (E3 80 is a truncated U+3000).
    EXPECT_EQ(Trimme(std::string_view(" x\xE3\x80")), "x\xE3\x80");
    EXPECT_EQ(Trimme(std::string_view("x\x80\x80\x80\x80 ")), "x\x80\x80\x80\x80");
}

}
}
