#include "ui/text/shaping/tests/HbShape.h"
#include "ui/text/shaping/tests/Schriften.h"

#include "ui/text/shaping/TextShaper.h"
#include "ui/text/unicode/BidiAlgorithm.h"

#include <fribidi.h>
#include <random>
#include <thread>
#include <gtest/gtest.h>

namespace Zerant::Global::Text::Satz::Test {
namespace {

std::vector<std::int32_t> Cluster(const ShapedGlyphs& glyphen)
{
    std::vector<std::int32_t> cluster;
    for (const auto& g : *glyphen)
        cluster.push_back(g.Cluster);
    return cluster;
}

const Fonts::TrueTypeFont& DejaVu()
{
    const auto font = LadeSchrift(kDejaVuSans);
    if (!font)
        throw std::runtime_error("DejaVu Sans fehlt");
    return *font;
}

TEST(TextShaper, runs_come_in_visual_order_with_logical_clusters)
{
    const auto& font = DejaVu();
    struct Fall {
        std::vector<std::int32_t> Text;
        std::int32_t Richtung;
        std::vector<std::int32_t> Cluster;
    };
    const std::vector<Fall> faelle = {
        {{'a', 'b', 0x05D0, 0x05D1}, 0, {0, 1, 3, 2}},
        // Digits in a right-to-left line stay left to right, left of the
        // Hebrew run.
        {{0x05D0, 0x05D1, '1', '2'}, 1, {2, 3, 1, 0}},
        // A combining accent takes its base's cluster; at a run's start it
        // keeps its own.
        {{'e', 0x0301, 'x'}, 0, {0, 0, 2}},
        {{0x0301, 'x'}, 0, {0, 1}},
        // A joiner is shaped and joins the cluster before it.
        {{'a', 0x200D, 'b'}, 0, {0, 0, 2}},
        // Format controls are dropped.
        {{0x202B, 'a', 0x202C, 'b'}, 0, {1, 3}},
        {{0x202A, 0x202B, 0x202C, 0x2066, 0x2067, 0x2068, 0x2069}, 0, {}},
        {{}, 0, {}},
    };
    for (const auto& fall : faelle)
        EXPECT_EQ(Cluster(TextShaper::ShapeVisual(fall.Text, font, fall.Richtung, true)), fall.Cluster);
}

TEST(TextShaper, brackets_at_odd_levels_show_their_mirror)
{
    const auto& font = DejaVu();
    const std::vector<std::int32_t> text = {0x05D0, '(', 0x05D1, ')', '<'};
    const auto glyphen = TextShaper::ShapeVisual(text, font, 1, true);
    ASSERT_EQ(glyphen->size(), 5U);
    // Visual order: "<" mirrored as ">", ")" as "(", ... left to right.
    EXPECT_EQ((*glyphen)[0].Glyph, font.GidForCodepoint('>'));
    EXPECT_EQ((*glyphen)[0].Cluster, 4);
    EXPECT_EQ((*glyphen)[1].Glyph, font.GidForCodepoint('('));
    EXPECT_EQ((*glyphen)[1].Cluster, 3);
    EXPECT_EQ((*glyphen)[3].Glyph, font.GidForCodepoint(')'));
    EXPECT_EQ((*glyphen)[3].Cluster, 1);
    // At an even level nothing is mirrored.
    const auto links = TextShaper::ShapeVisual(std::vector<std::int32_t>{'(', 'a', ')'}, font, 0, true);
    EXPECT_EQ((*links)[0].Glyph, font.GidForCodepoint('('));
    EXPECT_EQ(TextShaper::Mirrored(0x2208), 0x220B);
    EXPECT_EQ(TextShaper::Mirrored('a'), 'a');
}

TEST(TextShaper, unmapped_code_points_give_glyph_zero)
{
    const auto& font = DejaVu();
    const auto glyphen = TextShaper::ShapeVisual(std::vector<std::int32_t>{0xE000, 'a'}, font, 0, true);
    ASSERT_EQ(glyphen->size(), 2U);
    EXPECT_EQ((*glyphen)[0].Glyph, 0);
    EXPECT_EQ((*glyphen)[0].XAdvance, font.AdvanceWidth(0));
}

std::int32_t VollerAlgorithmus(const std::vector<std::int32_t>& text)
{
    return BidiAlgorithm::Resolve(text, -1).ParagraphLevel & 1;
}

TEST(TextShaper, paragraph_direction_comes_from_the_first_strong_character)
{
    const struct {
        std::vector<std::int32_t> Text;
        std::int32_t Richtung;
    } faelle[] = {
        {{}, 0},
        {{'1', 0x05D0, 'a'}, 1},
        {{'a', 0x05D0}, 0},
        {{' ', '!', 0x0661, 0x0627}, 1},
        {{'1', '2', '.', ' '}, 0},
        // Inside an isolate nothing counts, an unmatched PDI ends none.
        {{0x2067, 'a', 0x2069, 0x05D0}, 1},
        {{0x2069, 0x2066, 0x05D0, 0x2069, 'a'}, 0},
        {{0x2068, 0x2067, 0x05D0, 0x2069, 'a', 0x2069, 0x0627}, 1},
        {{0x2066, 0x05D0}, 0},
        // Embeddings and overrides are not isolates: the letter behind counts.
        {{0x202B, 'a', 0x202C}, 0},
        {{0x202E, 0x05D0}, 1},
        // A paragraph separator does not stop the search.
        {{' ', 0x2029, 0x05D0}, 1},
        {{-1, 0x110000, 0x05D0}, 0},
    };
    for (const auto& fall : faelle) {
        EXPECT_EQ(TextShaper::ResolveParagraphBaseDirection(fall.Text), fall.Richtung);
        EXPECT_EQ(VollerAlgorithmus(fall.Text), fall.Richtung);
    }
}

TEST(TextShaper, paragraph_direction_matches_the_full_algorithm)
{
    // Each bidi class at least once; neutrals and isolate controls weigh
    // more so the first strong character often sits deep in the text.
    const std::int32_t vorrat[] = {'a', 0x05D0, 0x0627, '1', 0x0661, '$', '+', ',', 0x0300, 0x200B, 0x2029, '\t',
        ' ', '!', 0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069, 0x0378, -7, 0x110000};
    std::vector<double> gewichte(std::size(vorrat), 1.0);
    for (const std::size_t i : {3, 5, 8, 12, 13, 19, 20, 21, 22})
        gewichte[i] = 4.0;
    std::mt19937 zufall(45);
    std::discrete_distribution<std::size_t> zeichen(gewichte.begin(), gewichte.end());
    std::uniform_int_distribution<std::size_t> laenge(0, 16);
    for (int i = 0; i < 20000; ++i) {
        std::vector<std::int32_t> text(laenge(zufall));
        for (auto& cp : text)
            cp = vorrat[zeichen(zufall)];
        ASSERT_EQ(TextShaper::ResolveParagraphBaseDirection(text), VollerAlgorithmus(text)) << "Text " << i;
    }
}

// Mixed lines in one glyph per code point come out in fribidi's visual
// order (format controls aside).
TEST(TextShaper, mixed_lines_follow_fribidis_visual_order)
{
    const auto& font = DejaVu();
    const std::vector<std::string> zeilen = {
        "abc אבג def", "שלום (world) 123", "Preis: 12,50 € — מחיר", "אבג 1-2-3 xyz!", "(a [b] c) דהו",
        "مرحبا hello 42 عالم", "x \xE2\x80\x8F(y)\xE2\x80\x8F z", "עברית, English, עברית."};
    for (const auto& zeile : zeilen) {
        for (const std::int32_t richtung : {0, 1}) {
            const auto text = Codepunkte(zeile);
            std::vector<FriBidiChar> zeichen(text.begin(), text.end());
            std::vector<FriBidiStrIndex> logisch(text.size());
            FriBidiParType typ = richtung == 0 ? FRIBIDI_PAR_LTR : FRIBIDI_PAR_RTL;
            std::vector<FriBidiChar> sichtbar(text.size());
            ASSERT_TRUE(fribidi_log2vis(zeichen.data(), static_cast<FriBidiStrIndex>(zeichen.size()), &typ,
                                        sichtbar.data(), nullptr, logisch.data(), nullptr));
            std::vector<std::int32_t> erwartet;
            for (const auto l : logisch) {
                if (!TextShaper::IsInvisibleFormatControl(text[static_cast<std::size_t>(l)]))
                    erwartet.push_back(l);
            }
            // Arabic joins into other glyphs only where the font has forms;
            // DejaVu Sans has no rlig ligature for these words.
            EXPECT_EQ(Cluster(TextShaper::ShapeVisual(text, font, richtung, false)), erwartet)
                << zeile << " Richtung " << richtung;
        }
    }
}

}
}

namespace Zerant::Global::Text::Satz::Test {
namespace {

// The engines and shaper tables of a font are built once and shared: four
// threads that meet a fresh font at the same time get the same results.
TEST(TextShaper, threads_share_one_fonts_engines)
{
    std::ifstream datei(kNotoArabic, std::ios::binary);
    ASSERT_TRUE(datei);
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(datei),
                                                             std::istreambuf_iterator<char>());
    const auto font = Fonts::TrueTypeFont::Parse(*bytes, bytes);
    const auto text = Codepunkte("مصر (Ägypten) ليبيا");
    std::vector<ShapedGlyphs> ergebnisse(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < ergebnisse.size(); ++t)
        threads.emplace_back([&, t] { ergebnisse[t] = TextShaper::ShapeVisual(text, *font, -1, true); });
    for (auto& thread : threads)
        thread.join();
    for (const auto& ergebnis : ergebnisse)
        EXPECT_EQ(*ergebnis, *ergebnisse[0]);
}

}
}

namespace Zerant::Global::Text::Satz::Test {
namespace {

TEST(TextShaper, arabic_at_an_even_level_takes_the_default_path)
{
    const auto font = LadeSchrift(kNotoArabic);
    ASSERT_TRUE(font);
    // BEH BEH inside LRO ... PDF: nominal glyphs, no joining forms.
    const std::vector<std::int32_t> text = {0x202D, 0x0628, 0x0628, 0x202C};
    const auto glyphen = TextShaper::ShapeVisual(text, *font, 0, true);
    ASSERT_EQ(glyphen->size(), 2U);
    EXPECT_EQ((*glyphen)[0].Glyph, font->GidForCodepoint(0x0628));
    EXPECT_EQ((*glyphen)[1].Glyph, font->GidForCodepoint(0x0628));
    EXPECT_EQ(Cluster(glyphen), (std::vector<std::int32_t>{1, 2}));
    // At an odd level the same letters join.
    const auto verbunden = TextShaper::ShapeVisual(std::vector<std::int32_t>{0x0628, 0x0628}, *font, 1, true);
    EXPECT_NE((*verbunden)[0].Glyph, font->GidForCodepoint(0x0628));
}

TEST(TextShaper, without_features_latin_keeps_nominal_glyphs_and_advances)
{
    const auto& font = DejaVu();
    const auto glyphen = TextShaper::ShapeVisual(Codepunkte("ffiAV"), font, 0, false);
    ASSERT_EQ(glyphen->size(), 5U);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ((*glyphen)[i].Glyph, font.GidForCodepoint(static_cast<std::int32_t>("ffiAV"[i])));
        EXPECT_EQ((*glyphen)[i].XAdvance, font.AdvanceWidth((*glyphen)[i].Glyph));
    }
}


// The shaper drops exactly the explicit embeddings, overrides and isolates,
// by FriBidi's classes over the whole code space, and nothing beyond it.
TEST(TextShaper, invisible_format_controls_are_the_explicit_bidi_classes)
{
    for (std::int32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        const auto typ = fribidi_get_bidi_type(static_cast<FriBidiChar>(cp));
        const bool explizit = FRIBIDI_IS_EXPLICIT(typ) || FRIBIDI_IS_ISOLATE(typ);
        ASSERT_EQ(TextShaper::IsInvisibleFormatControl(cp), explizit) << std::hex << cp;
    }
    EXPECT_FALSE(TextShaper::IsInvisibleFormatControl(-1));
    EXPECT_FALSE(TextShaper::IsInvisibleFormatControl(0x110000 + 0x202A));
}

}
}
