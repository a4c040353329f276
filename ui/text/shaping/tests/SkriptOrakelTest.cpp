// The script shapers against hb-shape on iso-codes' names: the simple words
// named here agree; the rest are counted per script (printed), since our
// shapers are a simplification of the full Indic, Arabic and Thai models.
#include "ui/text/shaping/tests/HbShape.h"
#include "ui/text/shaping/tests/Schriften.h"

#include "ui/text/shaping/TextShaper.h"
#include "testsupport/Systemschriften.h"

#include <gtest/gtest.h>

#include <iostream>

namespace Zerant::Global::Text::Satz::Test {
namespace {

const std::filesystem::path kNoto = Zerant::Test::Schriften::kNotoOrdner;

// One row of the comparison: the font file, the language whose names are read, then script,
// direction and features for hb-shape.
struct SkriptFall {
    std::string Schrift;
    std::string Sprache;
    std::string Skript;
    std::string Richtung;
    std::set<std::string> Features;
    // Words that must agree.
    std::vector<std::string> Einfach;
};

const std::set<std::string> kArabisch = {"isol", "init", "medi", "fina", "rlig", "mark"};
const std::set<std::string> kIndisch = {"ccmp", "locl", "nukt", "akhn", "rphf", "rkrf", "blwf", "abvf", "half",
                                        "pstf", "vatu", "cjct", "pres", "abvs", "blws", "psts", "haln", "calt",
                                        "clig", "dist", "abvm", "blwm", "mark", "mkmk"};
const std::set<std::string> kThai = {"mark"};

TEST(SkriptOrakel, simple_words_agree_and_the_rest_is_counted)
{
    if (!HbShapeDa())
        GTEST_SKIP() << "hb-shape fehlt (libharfbuzz-bin)";
    const std::vector<SkriptFall> faelle = {
        {"NotoSansArabic-Regular.ttf", "ar", "Arab", "rtl", kArabisch, {"مصر", "ليبيا"}},
        {"NotoNaskhArabic-Regular.ttf", "ar", "Arab", "rtl", kArabisch, {}},
        {"NotoSansArabic-Regular.ttf", "fa", "Arab", "rtl", kArabisch, {}},
        {"NotoSansDevanagari-Regular.ttf", "hi", "Deva", "ltr", kIndisch, {"भारत"}},
        {"NotoSansBengali-Regular.ttf", "bn", "Beng", "ltr", kIndisch, {}},
        {"NotoSansTamil-Regular.ttf", "ta", "Taml", "ltr", kIndisch, {}},
        {"NotoSansMalayalam-Regular.ttf", "ml", "Mlym", "ltr", kIndisch, {}},
        {"NotoSansTelugu-Regular.ttf", "te", "Telu", "ltr", kIndisch, {}},
        {"NotoSansKannada-Regular.ttf", "kn", "Knda", "ltr", kIndisch, {}},
        {"NotoSansKhmer-Regular.ttf", "km", "Khmr", "ltr", kIndisch, {}},
        {"NotoSansMyanmar-Regular.ttf", "my", "Mymr", "ltr", kIndisch, {}},
        {"NotoSansThai-Regular.ttf", "th", "Thai", "ltr", kThai, {}},
    };
    for (const auto& fall : faelle) {
        const auto pfad = kNoto / fall.Schrift;
        const auto font = LadeSchrift(pfad);
        if (!font) {
            // A missing face fails the test but does not end it, so the remaining scripts are
            // still compared.
            ADD_FAILURE() << pfad << " fehlt";
            continue;
        }
        auto woerter = IsoWoerter(fall.Sprache, 300);
        // The words that must agree go to the end of the list, where the loop below recognises
        // them by index alone.
        woerter.insert(woerter.end(), fall.Einfach.begin(), fall.Einfach.end());
        const auto erwartet = HbShape(pfad, woerter, fall.Richtung, fall.Skript, fall.Features);
        // This has to be fatal, since erwartet is indexed by word number below.
        ASSERT_EQ(erwartet.size(), woerter.size()) << fall.Schrift;
        std::size_t gleich = 0;
        for (std::size_t i = 0; i < woerter.size(); ++i) {
            // The comparison yields 1 for "rtl" and 0 otherwise, which is the base direction
            // ShapeVisual takes.
            const auto glyphen = TextShaper::ShapeVisual(Codepunkte(woerter[i]), *font, fall.Richtung == "rtl", true);
            const bool stimmt = *glyphen == erwartet[i];
            gleich += stimmt ? 1 : 0;
            // With two simple words in a list of 302, indices 300 and 301 must agree. The
            // subtraction cannot wrap, as these words were appended to the same list, and a row
            // without simple words never gets in here.
            if (i >= woerter.size() - fall.Einfach.size()) {
                EXPECT_TRUE(stimmt) << fall.Schrift << ": " << woerter[i];
            }
        }
        // The count is only printed. A drop in agreement among the other words does not fail the
        // test, so compare this output before and after changing a shaper.
        std::cout << fall.Sprache << " " << fall.Schrift << ": " << gleich << " von " << woerter.size()
                  << " Woertern wie hb-shape\n";
    }
}

}
}
