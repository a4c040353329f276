// Where a face's space takes part in no lookup, shaping a left to right
// text splits before each space: the glyphs are those of the two pieces
// shaped alone. Checked on real faces over texts full of kerning pairs,
// ligatures and marks next to the spaces.
#include "ui/text/shaping/TextShaper.h"

#include "ui/text/shaping/tests/Schriften.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Zerant::Global::Text::Satz::Test {
namespace {

std::vector<ShapedGlyph> Geteilt(std::span<const std::int32_t> text, std::size_t stelle, const Fonts::TrueTypeFont& font)
{
    auto glyphen = *TextShaper::ShapeVisual(text.first(stelle), font, 0, true);
    const auto rest = TextShaper::ShapeVisual(text.subspan(stelle), font, 0, true);
    for (auto g : *rest) {
        g.Cluster += static_cast<std::int32_t>(stelle);
        glyphen.push_back(g);
    }
    return glyphen;
}

TEST(LeerzeichenTrennung, a_free_space_splits_the_shaping_exactly)
{
    const char* texte[] = {"AV AT To Wa Ty r. y, LT Yo", "office affiliate fluffig fi fl ffi ffl", "f i f l f f i",
        "V A T o W a", "\"Zitat\" 'x' (3 Anhänge) [Liste]", "e\u0301 a\u0308\u0304 o\u0323\u0302 i\u0307",
        " A V ", "  doppelt  Leerzeichen  ", "Ελλάδα Αθήνα ΑΥ ΤΟ", "Привет Гуляй ГА ТУ", "1 2 3 4.5 6,7 -8",
        "T\u0301 V\u0301 A", "fi\u0301 f\u0301i"};
    const std::filesystem::path pfade[] = {kDejaVuSans, kDejaVuSerif, kNotoSans, kNotoSerif, kLiberationSans,
        kLiberationSerif, kFreeSans, kFreeSerif};
    std::size_t freie = 0;
    std::size_t verschieden = 0;
    for (const auto& pfad : pfade) {
        const auto font = LadeSchrift(pfad);
        if (!font)
            continue;
        const bool trennt = TextShaper::TrenntVorLeerzeichen(*font);
        freie += trennt;
        if (pfad == kDejaVuSans) {
            EXPECT_TRUE(trennt) << "die Schrift der Listen";
        }
        for (const char* text : texte) {
            const auto cps = Codepunkte(text);
            const auto ganz = *TextShaper::ShapeVisual(cps, *font, 0, true);
            for (std::size_t i = 1; i < cps.size(); ++i) {
                if (cps[i] != ' ')
                    continue;
                const bool gleich = Geteilt(cps, i, *font) == ganz;
                ASSERT_TRUE(gleich || !trennt) << pfad << ": \"" << text << "\" vor " << i;
                verschieden += !gleich;
            }
        }
    }
    if (freie == 0)
        GTEST_SKIP() << "keine Schrift mit freiem Leerzeichen";
    // A face whose space kerns does split differently, so the check is
    // what keeps those faces off the shortcut.
    if (LadeSchrift(kLiberationSans)) {
        EXPECT_GT(verschieden, 0U);
    }
}

}
}
