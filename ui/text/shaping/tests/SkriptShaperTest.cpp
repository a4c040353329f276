/*
 * Calls the script shapers directly, not through TextShaper, on short code point sequences in Noto
 * faces. Each test gets its face through Noto, builds a shaper with For and compares the result
 * with the face's nominal glyphs and with the input indices reported as clusters. The cluster
 * vector is an output that the tests clear before using it for another call.
 */
#include "ui/text/shaping/tests/Schriften.h"

#include "ui/text/shaping/ArabicShaper.h"
#include "ui/text/shaping/SilbenShaper.h"
#include "ui/text/shaping/TextShaper.h"
#include "ui/text/shaping/ThaiShaper.h"

#include "base/Exception.h"
#include "testsupport/Systemschriften.h"

#include <gtest/gtest.h>

namespace Zerant::Global::Text::Satz::Test {
namespace {

const std::filesystem::path kNoto = Zerant::Test::Schriften::kNotoOrdner;

// Null when the face is not installed, which the tests turn into a failure, not a skip.
std::shared_ptr<const Fonts::TrueTypeFont> Noto(const std::string& name)
{
    return LadeSchrift(kNoto / name);
}

TEST(SkriptShaper, devanagari_moves_the_vowel_sign_i_and_forms_a_reph)
{
    const auto font = Noto("NotoSansDevanagari-Regular.ttf");
    ASSERT_TRUE(font);
    const auto shaper = DevanagariShaper::For(*font);
    std::vector<std::int32_t> cluster;
    // KA, VOWEL SIGN I: one syllable, the sign's glyph first.
    const auto ki = shaper.ShapeTracked(std::vector<std::int32_t>{0x0915, 0x093F}, &cluster);
    ASSERT_EQ(ki.size(), 2U);
    // Only the consonant is pinned to its nominal glyph; which glyph the sign takes in front of it
    // is left open.
    EXPECT_EQ(ki[1], font->GidForCodepoint(0x0915));
    EXPECT_EQ(cluster, (std::vector<std::int32_t>{0, 0}));
    // RA, VIRAMA, KA: KA's glyph, then the reph.
    cluster.clear();
    const auto rka = shaper.ShapeTracked(std::vector<std::int32_t>{0x0930, 0x094D, 0x0915}, &cluster);
    // Three code points leave two glyphs, because RA and VIRAMA merge into the reph.
    ASSERT_EQ(rka.size(), 2U);
    EXPECT_EQ(rka[0], font->GidForCodepoint(0x0915));
    EXPECT_NE(rka[1], font->GidForCodepoint(0x0930));
    // A virama at the end closes the syllable; ZWNJ is a syllable of its own.
    cluster.clear();
    shaper.ShapeTracked(std::vector<std::int32_t>{0x0915, 0x094D, 0x200C, 0x0915}, &cluster);
    // The last KA is at index 3 and keeps that cluster, so it was not drawn into the syllable
    // before the ZWNJ.
    EXPECT_EQ(cluster.back(), 3);
}

TEST(SkriptShaper, tamil_o_is_decomposed_around_its_consonant)
{
    // KA + O: the pre-base part first, all with KA's cluster.
    const auto font = Noto("NotoSansTamil-Regular.ttf");
    ASSERT_TRUE(font);
    std::vector<std::int32_t> cluster;
    const auto glyphen = BrahmicShaper::For(0, *font).ShapeTracked(std::vector<std::int32_t>{0x0B95, 0x0BCA}, &cluster);
    // U+0BCA has no glyph of its own here: it becomes U+0BC6 before the consonant and U+0BBE after
    // it, so two code points give three glyphs.
    ASSERT_EQ(glyphen.size(), 3U);
    EXPECT_EQ(glyphen[0], font->GidForCodepoint(0x0BC6));
    EXPECT_EQ(glyphen[1], font->GidForCodepoint(0x0B95));
    EXPECT_EQ(glyphen[2], font->GidForCodepoint(0x0BBE));
    EXPECT_EQ(cluster, (std::vector<std::int32_t>{0, 0, 0}));
    // An index without a script must throw, not fall back to some other script.
    EXPECT_THROW(BrahmicShaper::For(7, *font), ArgumentOutOfRangeException);
}

TEST(SkriptShaper, arabic_takes_joining_forms_and_lam_alef)
{
    const auto font = Noto("NotoSansArabic-Regular.ttf");
    ASSERT_TRUE(font);
    const auto shaper = ArabicShaper::For(*font);
    // These maps lead from a nominal glyph to its joining form. The at() calls below throw when
    // the face has no form for BEH, so a gap cannot pass as a match.
    const auto init = ArabicShaper::ReadSingleSubst(*font, "init");
    const auto medi = ArabicShaper::ReadSingleSubst(*font, "medi");
    const auto fina = ArabicShaper::ReadSingleSubst(*font, "fina");
    std::vector<std::int32_t> cluster;
    // BEH BEH BEH: initial, medial, final.
    const auto glyphen = shaper.ShapeTracked(std::vector<std::int32_t>{0x0628, 0x0628, 0x0628}, &cluster);
    const std::int32_t beh = font->GidForCodepoint(0x0628);
    // The shaper returns logical order, initial form first, although the text is read from right
    // to left.
    EXPECT_EQ(glyphen, (std::vector<std::int32_t>{init.at(beh), medi.at(beh), fina.at(beh)}));
    // LAM ALEF: one glyph standing for LAM.
    cluster.clear();
    const auto lamAlef = shaper.ShapeTracked(std::vector<std::int32_t>{0x0644, 0x0627}, &cluster);
    EXPECT_EQ(lamAlef.size(), 1U);
    EXPECT_EQ(cluster, std::vector<std::int32_t>{0});
}

TEST(SkriptShaper, thai_splits_sara_am_and_gives_marks_no_advance)
{
    const auto font = Noto("NotoSansThai-Regular.ttf");
    ASSERT_TRUE(font);
    std::vector<std::int32_t> cluster;
    const auto glyphen = ThaiShaper::For(*font).ShapePositionedTracked(std::vector<std::int32_t>{0x0E01, 0x0E33}, &cluster);
    ASSERT_EQ(glyphen.size(), 3U);
    EXPECT_EQ(glyphen[1].Glyph, font->GidForCodepoint(0x0E4D));
    EXPECT_EQ(glyphen[1].XAdvance, 0);
    EXPECT_EQ(glyphen[2].Glyph, font->GidForCodepoint(0x0E32));
    // Both halves of SARA AM, U+0E4D and U+0E32, carry cluster 1, the index of the one code point
    // they came from.
    EXPECT_EQ(cluster, (std::vector<std::int32_t>{0, 1, 1}));
    // A mark at the start has no base and stays where it is.
    cluster.clear();
    const auto allein = ThaiShaper::For(*font).ShapePositionedTracked(std::vector<std::int32_t>{0x0E48}, &cluster);
    EXPECT_EQ(allein[0], (ShapedGlyph{font->GidForCodepoint(0x0E48), 0, 0, 0, 0}));
}

}
}
