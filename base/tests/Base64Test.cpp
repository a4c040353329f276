/*
 * Checks Base64 encoding and its two decoders. The lenient decoder skips foreign characters and
 * stops at padding, while the strict one returns no value for any deviation from the chosen
 * alphabet and padding. Fixed samples pin the exact text, and a final sweep sends growing input
 * through encoder and decoders and expects the same bytes back.
 */
#include "base/Base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Zerant;

std::string Text(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

TEST(Base64, KodiertMitUndOhnePolsterUndZeilen)
{
    EXPECT_EQ(Base64::Kodiere(""), "");
    EXPECT_EQ(Base64::Kodiere("M"), "TQ==");
    EXPECT_EQ(Base64::Kodiere("Ma"), "TWE=");
    EXPECT_EQ(Base64::Kodiere("Man"), "TWFu");
    EXPECT_EQ(Base64::Kodiere("\xff\xff\xff"), "////");
    // Three 0xFF bytes are four groups of value 63, so the text shows nothing but the replaceable
    // last character of the alphabet.
    EXPECT_EQ(Base64::Kodiere("\xff\xff\xff", ','), ",,,,");
    EXPECT_EQ(Base64::Kodiere("Ma", '/', Base64::Polster::Ohne), "TWE");
    const std::string lang(60, 'x');
    const std::string zeilen = Base64::Kodiere(lang, '/', Base64::Polster::Mit, 76);
    // 60 bytes give 80 characters, split into lines of 76 and 4, each closed by CRLF.
    EXPECT_EQ(zeilen.size(), 80u + 2 * 2);
    EXPECT_EQ(zeilen.substr(76, 2), "\r\n");
    EXPECT_EQ(zeilen.substr(zeilen.size() - 2), "\r\n");
    // 57 bytes fill one line of 76 exactly: a single CRLF follows and no empty line is added.
    EXPECT_EQ(Base64::Kodiere(std::string(57, 'x'), '/', Base64::Polster::Mit, 76).size(), 78u);
}

TEST(Base64, NachsichtigUeberspringtFremdesUndEndetAmPolster)
{
    EXPECT_EQ(Text(Base64::DekodiereNachsichtig("TW\r\nFu")), "Man");
    EXPECT_EQ(Text(Base64::DekodiereNachsichtig("TQ==TWFu")), "M");
    // The URL alphabet is accepted without being asked for: 63, 63, 62, 62 join to FF FF BE.
    EXPECT_EQ(Text(Base64::DekodiereNachsichtig("__--")), "\xff\xff\xbe");
    // Three characters carry 18 bits: two bytes come out and the last two bits are dropped.
    EXPECT_EQ(Text(Base64::DekodiereNachsichtig("TWF")), "Ma");
}

TEST(Base64, StrengWeistJedeAbweichungAb)
{
    struct Fall {
        std::string_view text;
        char zeichen63;
        Base64::Polster polster;
        // No value means that the strict decoder must refuse the text.
        std::optional<std::string> erwartet;
    };
    const Fall faelle[] = {
        { "TWFu", '/', Base64::Polster::Mit, "Man" },
        { "TWE=", '/', Base64::Polster::Mit, "Ma" },
        { "TQ==", '/', Base64::Polster::Mit, "M" },
        { "////", '/', Base64::Polster::Mit, "\xff\xff\xff" },
        { "TWF", '/', Base64::Polster::Mit, std::nullopt },
        { "TW!u", '/', Base64::Polster::Mit, std::nullopt },
        { "TQ=A", '/', Base64::Polster::Mit, std::nullopt },
        { "====", '/', Base64::Polster::Mit, std::nullopt },
        { "TW\nu", '/', Base64::Polster::Mit, std::nullopt },
        { "TWE", ',', Base64::Polster::Ohne, "Ma" },
        { ",,,,", ',', Base64::Polster::Ohne, "\xff\xff\xff" },
        { "////", ',', Base64::Polster::Ohne, std::nullopt },
        { "TWFuT", ',', Base64::Polster::Ohne, std::nullopt },
        { "TWE=", ',', Base64::Polster::Ohne, std::nullopt },
    };
    for (const Fall& f : faelle) {
        const auto bytes = Base64::DekodiereStreng(f.text, f.zeichen63, f.polster);
        EXPECT_EQ(bytes ? std::optional(Text(*bytes)) : std::nullopt, f.erwartet) << f.text;
    }
}

TEST(Base64, JedeLaengeKommtUnveraendertZurueck)
{
    // Whole groups take a faster path than the bytes around them: every
    // length and line width crosses the border between the two.
    std::string bytes;
    for (std::size_t n = 0; n <= 200; ++n) {
        // Zero means no line breaks; 5 is not a multiple of four, so its breaks fall inside
        // groups.
        for (const std::size_t zeile : { std::size_t{0}, std::size_t{76}, std::size_t{5} }) {
            const std::string text = Base64::Kodiere(bytes, '/', Base64::Polster::Mit, zeile);
            EXPECT_EQ(Text(Base64::DekodiereNachsichtig(text)), bytes) << n << " " << zeile;
            if (zeile == 0) {
                // Each started group of three bytes costs four characters: 4 bytes give 6 / 3 * 4
                // = 8.
                EXPECT_EQ(text.size(), (n + 2) / 3 * 4);
                EXPECT_EQ(Text(*Base64::DekodiereStreng(text)), bytes) << n;
                EXPECT_EQ(Text(*Base64::DekodiereStreng(Base64::Kodiere(bytes, ',', Base64::Polster::Ohne), ',',
                              Base64::Polster::Ohne)),
                    bytes)
                    << n;
            }
        }
        // Appended after the checks, so round n works on exactly n bytes. The odd factor keeps the
        // values from repeating within the sweep.
        bytes.push_back(static_cast<char>(n * 97 + 13));
    }
}

}
