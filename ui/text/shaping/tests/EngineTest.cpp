// The GSUB and GPOS engines on small feaLib fonts and the legacy kerning on
// copies of real fonts without GPOS, against hb-shape where its answer is
// ours, and the engines' limits.
#include "ui/text/shaping/tests/HbShape.h"
#include "ui/text/shaping/tests/Schriften.h"

#include "ui/text/shaping/GsubEngine.h"
#include "ui/text/shaping/MotorSpeicher.h"
#include "ui/text/shaping/TextShaper.h"

#include "ui/text/fonts/GlyphKerning.h"
#include "ui/text/fonts/OpenTypeLeser.h"

#include "base/Exception.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

namespace Zerant::Global::Text::Satz::Test {
namespace {

using Fonts::OpenTypeTag;

// The feature tags handed to HbShape wherever this file asks it for Latin text.
const std::set<std::string> kLatein = {"ccmp", "liga", "clig", "kern", "mark", "mkmk"};

// Null when there is no fixture directory; the tests either skip on that or have checked for the
// directory beforehand.
std::shared_ptr<const Fonts::TrueTypeFont> Fixtur(const std::string& name)
{
    if (Fixturen().empty())
        return nullptr;
    return LadeSchrift(Fixturen() / name);
}

TEST(Engines, fealib_fonts_shape_as_hb_shape_does)
{
    if (Fixturen().empty() || !HbShapeDa())
        GTEST_SKIP() << "fontTools oder hb-shape fehlt";
    // Each font comes with words that its rules should and should not change: "xfiy" has a
    // ligature between plain letters, and the last word for marken.ttf starts with a mark that has
    // no base before it.
    const std::vector<std::pair<std::string, std::vector<std::string>>> faelle = {
        {"ligaturen.ttf", {"ffi", "fi", "ff", "fffi", "xfiy"}},
        {"ligaturen-kurz-zuerst.ttf", {"ffi", "fff"}},
        {"erweiterung.ttf", {"fi", "afib"}},
        {"mehrfach.ttf", {"a", "ab", "bab", "xy"}},
        {"ketten.ttf", {"acd", "bcd", "bde", "adf", "cd", "efi", "ef"}},
        {"marken.ttf", {"a\u0301", "a\u0301\u0301", "b\u0302", "ab", "xz", "yz", "cd", "c\u0301d", "\u0301a"}},
    };
    for (const auto& [name, woerter] : faelle) {
        const auto font = Fixtur(name);
        ASSERT_TRUE(font) << name;
        const auto erwartet = HbShape(Fixturen() / name, woerter, "ltr", "Latn", kLatein);
        // An assertion, not an expectation, because the loop below indexes the answers by word.
        ASSERT_EQ(erwartet.size(), woerter.size()) << name;
        for (std::size_t i = 0; i < woerter.size(); ++i) {
            const auto glyphen = TextShaper::ShapeVisual(Codepunkte(woerter[i]), *font, 0, true);
            // Compares whole glyph records, so a wrong cluster, advance or offset fails as well as
            // a wrong glyph id.
            EXPECT_EQ(*glyphen, erwartet[i]) << name << ": " << woerter[i];
        }
    }
}

// Where each glyph lands (pen position plus offset) and where the pen ends.
std::vector<std::array<std::int32_t, 4>> Lagen(const std::vector<ShapedGlyph>& glyphen)
{
    // Two results that share out the same kerning differently compare equal here. With advances
    // 600 and 500 and a kerning of -40, putting it all on the first gives 560 and 500: the second
    // glyph lands at 560 and the pen ends at 1060. Split in halves, the advances are 580 and 480
    // and the second glyph has an XOffset of -20: it lands at 580 - 20 = 560, and the pen ends at
    // 580 + 480 = 1060.
    std::vector<std::array<std::int32_t, 4>> lagen;
    std::int32_t stift = 0;
    for (const auto& g : glyphen) {
        lagen.push_back({g.Glyph, g.Cluster, stift + g.XOffset, g.YOffset});
        stift += g.XAdvance;
    }
    // The closing entry holds the end of the pen. Without it a wrong advance on the last glyph
    // would go unnoticed, as no later glyph is placed by it.
    lagen.push_back({-1, -1, stift, 0});
    return lagen;
}

TEST(Engines, a_mark_between_f_and_i_prevents_the_ligature)
{
    const auto font = Fixtur("ligaturen.ttf");
    if (!font)
        GTEST_SKIP() << "fontTools fehlt";
    const auto glyphen = TextShaper::ShapeVisual(Codepunkte("f\u0301i"), *font, 0, true);
    // Three glyphs for three code points show that nothing was joined; the first and last must
    // still be the plain letters.
    ASSERT_EQ(glyphen->size(), 3U);
    EXPECT_EQ((*glyphen)[0].Glyph, font->GidForCodepoint('f'));
    EXPECT_EQ((*glyphen)[2].Glyph, font->GidForCodepoint('i'));
}

TEST(Engines, ligatures_keep_the_smallest_cluster_and_check_the_map)
{
    const auto font = Fixtur("ligaturen.ttf");
    if (!font)
        GTEST_SKIP() << "fontTools fehlt";
    const auto* gsub = MotorSpeicher::Gsub(*font);
    ASSERT_NE(gsub, nullptr);
    const std::int32_t f = font->GidForCodepoint('f');
    const std::int32_t i = font->GidForCodepoint('i');
    constexpr std::uint32_t kLiga[] = {OpenTypeTag("liga")};
    // The clusters fall on purpose: the ligature must take 2, the smaller one, although the first
    // glyph carries 3. With rising clusters, taking the first would pass too.
    std::vector<std::int32_t> cluster = {3, 2};
    const std::vector<std::int32_t> glyphen = {f, i};
    EXPECT_EQ(gsub->ApplyTracked(glyphen, &cluster, kLiga).size(), 1U);
    EXPECT_EQ(cluster, std::vector<std::int32_t>{2});
    // Two clusters for three glyphs: the engine must reject the map rather than shape with it.
    std::vector<std::int32_t> kurz = {0, 1};
    const std::vector<std::int32_t> drei = {f, f, i};
    try {
        gsub->ApplyTracked(drei, &kurz, kLiga);
        // Reached only when the call above did not throw.
        ADD_FAILURE() << "keine Ausnahme";
    } catch (const ArgumentException& fehler) {
        EXPECT_STREQ(fehler.what(), "Je Glyphe ist genau ein Cluster noetig.");
        EXPECT_EQ(fehler.ParamName(), "cluster");
    }
}

TEST(Engines, multiple_substitution_copies_the_cluster)
{
    const auto font = Fixtur("mehrfach.ttf");
    if (!font)
        GTEST_SKIP() << "fontTools fehlt";
    const auto* gsub = MotorSpeicher::Gsub(*font);
    ASSERT_NE(gsub, nullptr);
    constexpr std::uint32_t kCcmp[] = {OpenTypeTag("ccmp")};
    // Starting at 5 instead of 0 shows that clusters are copied from the map and not counted anew:
    // the three glyphs that replace the first letter all carry 5, and the single one for the
    // second keeps 6.
    std::vector<std::int32_t> cluster = {5, 6};
    const std::vector<std::int32_t> glyphen = {font->GidForCodepoint('a'), font->GidForCodepoint('b')};
    const auto ergebnis = gsub->ApplyTracked(glyphen, &cluster, kCcmp);
    EXPECT_EQ(ergebnis, (std::vector<std::int32_t>{font->GidForCodepoint('x'), font->GidForCodepoint('y'),
                                                   font->GidForCodepoint('z'), font->GidForCodepoint('c')}));
    EXPECT_EQ(cluster, (std::vector<std::int32_t>{5, 5, 5, 6}));
}

TEST(Engines, fonts_without_gpos_kern_by_the_legacy_table_as_hb_shape)
{
    if (Fixturen().empty() || !HbShapeDa())
        GTEST_SKIP() << "fontTools oder hb-shape fehlt";
    auto woerter = IsoWoerter("de", 300);
    // Added to the word list for its capitals; A before V is a pair that the right-to-left test
    // below requires to kern in the DejaVu copy.
    woerter.push_back("AVATAR");
    for (const std::string name : {"DejaVuSans-ohneGPOS.ttf", "LiberationSans-ohneGPOS.ttf"}) {
        const auto font = Fixtur(name);
        ASSERT_TRUE(font);
        // Guards the premise: with a GPOS engine present, the comparison would no longer exercise
        // the legacy table.
        ASSERT_EQ(MotorSpeicher::Gpos(*font), nullptr);
        const auto erwartet = HbShape(Fixturen() / name, woerter, "ltr", "Latn", kLatein);
        ASSERT_EQ(erwartet.size(), woerter.size());
        std::size_t abweichend = 0;
        for (std::size_t i = 0; i < woerter.size(); ++i) {
            const auto glyphen = TextShaper::ShapeVisual(Codepunkte(woerter[i]), *font, 0, true);
            // hb-shape splits a legacy kerning value between the two
            // glyphs; the glyphs land where ours do.
            if (Lagen(*glyphen) != Lagen(erwartet[i])) {
                // Every differing word is reported by itself, and the count then gives the total
                // for the font.
                ++abweichend;
                ADD_FAILURE() << name << ": " << woerter[i];
            }
        }
        EXPECT_EQ(abweichend, 0U) << name;
    }
}

TEST(Engines, glyph_kerning_prefers_specific_pairs_and_gpos)
{
    const auto font = Fixtur("kerning.ttf");
    if (!font)
        GTEST_SKIP() << "fontTools fehlt";
    const auto kerning = Fonts::GlyphKerning::Build(*font);
    ASSERT_TRUE(kerning);
    const auto g = [&](char c) { return font->GidForCodepoint(c); };
    // GPOS a b -80 beats the class pair (-30, in an earlier lookup) and the
    // kern table's -50.
    EXPECT_EQ(kerning->Between(g('a'), g('b')), -80);
    // The class pair by itself, which shows that it does apply where no specific pair overrides
    // it.
    EXPECT_EQ(kerning->Between(g('c'), g('b')), -30);
    // valueFormat 0x0005: XAdvance is the second field.
    EXPECT_EQ(kerning->Between(g('c'), g('d')), -20);
    // A pair lookup behind an extension is not followed.
    EXPECT_EQ(kerning->Between(g('x'), g('y')), 0);
    // The kern table, a cross-stream subtable read like a plain one.
    EXPECT_EQ(kerning->Between(g('e'), g('f')), -25);
    EXPECT_EQ(kerning->Between(g('f'), g('i')), -10);
    // Pairs are ordered: the -80 for a before b says nothing about b before a.
    EXPECT_EQ(kerning->Between(g('b'), g('a')), 0);
}

TEST(Engines, right_to_left_legacy_kerning_takes_the_pair_in_visual_order)
{
    const auto font = Fixtur("DejaVuSans-ohneGPOS.ttf");
    if (!font)
        GTEST_SKIP() << "fontTools fehlt";
    const auto kerning = Fonts::GlyphKerning::Build(*font);
    ASSERT_TRUE(kerning);
    const std::int32_t a = font->GidForCodepoint('A');
    const std::int32_t v = font->GidForCodepoint('V');
    // With a kerning of 0 the advance check below would pass even if no kerning had been applied.
    ASSERT_NE(kerning->Between(a, v), 0);
    // "VA" inside a right-to-left override shows A left of V.
    const std::vector<std::int32_t> text = {0x202E, 'V', 'A', 0x202C};
    const auto glyphen = TextShaper::ShapeVisual(text, *font, 0, true);
    // Only the two letters remain; the override and its closing control give no glyphs.
    ASSERT_EQ(glyphen->size(), 2U);
    EXPECT_EQ((*glyphen)[0].Glyph, a);
    // The kerning goes on the advance of the glyph that stands left on screen, looked up as (A,
    // V), although the text has V first. The right glyph keeps its plain advance.
    EXPECT_EQ((*glyphen)[0].XAdvance, font->AdvanceWidth(a) + kerning->Between(a, v));
    EXPECT_EQ((*glyphen)[1].XAdvance, font->AdvanceWidth(v));
}


// Lookups are built the first time any thread applies them and then
// shared: a font's first texts shaped from eight threads at once give what
// one thread gives on a copy of the font (kerning classes, ligature sets,
// marks and the Devanagari features).
TEST(Engines, lookups_built_on_first_use_agree_across_threads)
{
    const std::vector<std::pair<std::filesystem::path, std::vector<std::string>>> faelle = {
        {kDejaVuSans, {"AVATAR Wasserfall", "office affine", "T\u0301o V.A."}},
        {Zerant::Test::Schriften::kNotoDevanagari, {"\u0915\u094D\u0937\u0924\u094D\u0930\u093F\u092F",
                                                    "\u0930\u094D\u0915 \u0915\u093F \u0939\u093F\u0902\u0926\u0940"}},
    };
    for (const auto& [pfad, texte] : faelle) {
        std::ifstream datei(pfad, std::ios::binary);
        // A missing system font fails the test here; it does not skip as a missing fixture does.
        ASSERT_TRUE(datei) << pfad << " fehlt (fonts-dejavu-core, fonts-noto-core; tools/deps.sh)";
        const auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(datei),
                                                                       std::istreambuf_iterator<char>());
        // Two font objects over the same bytes. The first is shaped to the end on this thread for
        // the expected glyphs; the second is not shaped until the threads start, so their first
        // texts meet its lookups unbuilt.
        const auto vorbild = Fonts::TrueTypeFont::Parse(*bytes, bytes);
        const auto geteilt = Fonts::TrueTypeFont::Parse(*bytes, bytes);
        std::vector<std::vector<ShapedGlyph>> erwartet;
        for (const auto& text : texte)
            erwartet.push_back(*TextShaper::ShapeVisual(Codepunkte(text), *vorbild, 0, true));
        // Sized before any thread starts, so each thread appends to a vector of its own and none
        // of these vectors moves while the threads run.
        std::vector<std::vector<std::vector<ShapedGlyph>>> ergebnisse(8);
        {
            // The threads join when this vector is destroyed at the end of the block, so the
            // results are complete before they are compared.
            std::vector<std::jthread> faeden;
            for (auto& ergebnis : ergebnisse) {
                // Capturing by reference is sound here: the loop variable is itself a reference,
                // so each thread holds on to its element of the results, and the font and texts
                // outlive the block.
                faeden.emplace_back([&] {
                    for (const auto& text : texte)
                        ergebnis.push_back(*TextShaper::ShapeVisual(Codepunkte(text), *geteilt, 0, true));
                });
            }
        }
        for (const auto& ergebnis : ergebnisse)
            EXPECT_EQ(ergebnis, erwartet) << pfad;
    }
}

}
}
