// What the formatter's shortcuts rest on: no grapheme rule joins two code
// points below U+0300 or from U+2010 to U+2027 but CR LF, those below
// U+0590 and the same dashes leave a paragraph left to right at level 0,
// detecting a paragraph's direction resolves it at that level, and the
// remembered coverage of a face picks the face the library's fallback
// picks.
#include "ui/text/layout/TextFormatierer.h"

#include "ui/text/faces/Schriftbibliothek.h"
#include "ui/text/fonts/tests/FreeTypePeer.h"
#include "ui/text/shaping/TextShaper.h"
#include "ui/text/unicode/BidiAlgorithm.h"
#include "ui/text/unicode/BidiClassTable.h"
#include "ui/text/unicode/Graphemgrenzen.h"

#include "base/Utf.h"
#include "testsupport/Systemschriften.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace Zerant::UI::Text {
namespace {

namespace fs = std::filesystem;

std::vector<std::int32_t> Codepunkte(std::u16string_view text)
{
    std::vector<std::int32_t> cps;
    for (std::size_t i = 0; i < text.size();)
        cps.push_back(static_cast<std::int32_t>(LiesCodepunkt(text, i)));
    return cps;
}

// Every code point below `bis`, then U+2010 to U+2027.
std::vector<std::int32_t> BisUndStriche(std::int32_t bis)
{
    std::vector<std::int32_t> menge;
    for (std::int32_t c = 0; c < bis; ++c)
        menge.push_back(c);
    for (std::int32_t c = 0x2010; c < 0x2028; ++c)
        menge.push_back(c);
    return menge;
}

TEST(FormatiererAbkuerzung, below_the_combining_marks_and_among_the_dashes_only_cr_lf_stays_one_cluster)
{
    const auto menge = BisUndStriche(0x300);
    for (const std::int32_t a : menge) {
        for (const std::int32_t b : menge) {
            const std::array<std::int32_t, 2> text{a, b};
            std::array<bool, 2> anfang{};
            Global::Text::Graphemgrenzen::Bestimme(text, anfang);
            ASSERT_EQ(anfang[1], !(a == 0x0D && b == 0x0A)) << a << " " << b;
        }
    }
}

TEST(FormatiererAbkuerzung, detecting_the_direction_resolves_at_the_level_found)
{
    using Global::Text::BidiAlgorithm;
    const std::u16string absaetze[] = {u"Posteingang", u"123 \u05E9\u05DC\u05D5\u05DD abc", u"(\u05D0) b",
        u"\u0627\u0644\u0639\u0631\u0628\u064A\u0629 12.5 km", u"\u2067\u05D0\u2069 x", u"\u202B\u05D0 a\u202C b",
        u"!? \u0661\u0662 \u0627", u"", u"\u200F", u"a\u200Fb \u05D0"};
    for (const auto& absatz : absaetze) {
        const auto cps = Codepunkte(absatz);
        const auto erkannt = BidiAlgorithm::Resolve(cps, -1);
        const std::int32_t stufe = Global::Text::Satz::TextShaper::ResolveParagraphBaseDirection(cps);
        EXPECT_EQ(erkannt.ParagraphLevel & 1, stufe) << Utf16ZuUtf8(absatz);
        EXPECT_EQ(*erkannt.Levels, *BidiAlgorithm::Resolve(cps, stufe).Levels) << Utf16ZuUtf8(absatz);
    }
}

TEST(FormatiererAbkuerzung, below_hebrew_and_among_the_dashes_everything_is_left_to_right_at_level_0)
{
    using Global::Text::BidiClass;
    const auto alle = BisUndStriche(0x590);
    for (const std::int32_t c : alle) {
        switch (Global::Text::BidiClassTable::Of(c)) {
        case BidiClass::R: case BidiClass::AL: case BidiClass::AN: case BidiClass::LRE: case BidiClass::LRO:
        case BidiClass::RLE: case BidiClass::RLO: case BidiClass::PDF: case BidiClass::LRI: case BidiClass::RLI:
        case BidiClass::FSI: case BidiClass::PDI:
            FAIL() << "U+" << std::hex << c;
        default:
            break;
        }
    }
    // Numbers and neutrals before any letter, and then in reverse.
    for (const bool rueckwaerts : {false, true}) {
        auto text = alle;
        if (rueckwaerts)
            std::reverse(text.begin(), text.end());
        const auto ergebnis = Global::Text::BidiAlgorithm::Resolve(text, -1);
        EXPECT_EQ(ergebnis.ParagraphLevel, 0);
        EXPECT_EQ(*ergebnis.Levels, std::vector<std::int32_t>(text.size(), 0));
    }
}

TEST(FormatiererAbkuerzung, remembered_coverage_picks_the_librarys_fallback_face)
{
    const fs::path dateien[] = {Zerant::Test::Schriften::kDejaVuSans, Zerant::Test::Schriften::kNotoHebrew,
        Zerant::Test::Schriften::kNotoArabic};
    Schriftbibliothek bibliothek(Schriftbibliothek::kStandardDateigroesse, 10, 20);
    for (const auto& d : dateien) {
        if (!fs::exists(d))
            GTEST_SKIP() << d << " fehlt";
        bibliothek.Registriere(Global::Fonts::Test::LiesDatei(d), d.string(), 1, true);
    }
    std::u16string text;
    for (char16_t c = 0x21; c < 0x3000; c = static_cast<char16_t>(c + 7)) {
        if (c != 0x2028 && c != 0x2029)
            text += c;
    }
    const auto cps = Codepunkte(text);
    const TextFormatierer formatierer(&bibliothek, false);
    // Twice per face, so the second pass answers from what was remembered,
    // and a second face in between must not see the first one's answers.
    for (const auto* familie : {"DejaVu Sans", "Noto Sans Hebrew", "DejaVu Sans", "Noto Sans Hebrew"}) {
        const auto gewaehlt = bibliothek.Finde(familie, 400, 5, false);
        ASSERT_TRUE(gewaehlt) << familie;
        const auto layout = formatierer.Formatiere(text, gewaehlt, TextAusrichtung::Anfang, 14, INFINITY);
        std::size_t geprueft = 0;
        for (const auto& zeile : layout->Zeilen()) {
            for (const auto& lauf : zeile.Laeufe) {
                for (const std::int32_t c : lauf->Cluster()) {
                    if (!layout->Werte().ClusterAnfang[static_cast<std::size_t>(c)])
                        continue;
                    const std::int32_t cp = cps[static_cast<std::size_t>(c)];
                    ASSERT_EQ(lauf->Schrift(), bibliothek.FuerZeichen(cp, gewaehlt)) << familie << " U+" << std::hex << cp;
                    ++geprueft;
                }
            }
        }
        EXPECT_GT(geprueft, cps.size() / 2) << familie;
    }
}

}
}
