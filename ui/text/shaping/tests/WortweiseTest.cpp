// Shaping word by word through the face's word shapes must give the very
// glyphs whole-text shaping gives, bit for bit, wherever it is taken; and it
// must refuse every text and face the split before the space is not proven
// for.
#include "ui/text/shaping/TextShaper.h"
#include "ui/text/shaping/Wortspeicher.h"

#include "ui/text/shaping/tests/Schriften.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace Zerant::Global::Text::Satz::Test {
namespace {

// Compares the raw bytes, which is stricter than operator== and takes in every field. The empty
// case is settled first because data() of an empty vector may be null, which memcmp must not be
// given.
bool Bitgleich(const std::vector<ShapedGlyph>& a, const std::vector<ShapedGlyph>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(ShapedGlyph)) == 0);
}

// One glyph per line, for the messages of failed comparisons.
std::string Zeige(const std::vector<ShapedGlyph>& glyphen)
{
    std::string text;
    for (const auto& g : glyphen)
        text += g.ToString() + "\n";
    return text;
}

// Texts of words full of kerning pairs, ligatures and marks, digits and
// punctuation, joined by one to three spaces, with spaces before and after
// now and then: the same every run.
std::vector<std::string> Korpus()
{
    const char* woerter[] = {"AV", "To", "Wa", "Ty", "LT", "Yo", "r.", "y,", "office", "affiliate", "fluffig", "fi",
        "fl", "ffi", "f", "i", "l", "e\u0301", "a\u0308\u0304", "o\u0323\u0302", "T\u0301", "fi\u0301", "f\u0301i",
        "\u0301", "\u0301\u0302x", "2026-1184", "4.5", "6,7", "-8", "(3", "Anhänge)", "\"Zitat\"", "'x'", "[Liste]",
        "Re:", "Fwd:", "Müller", "Schäfer", "Übersicht", "Grüße", "Q4", "\u2013", "\u2014", "\u201Eja\u201C",
        "\u2018so\u2019", "Ende\u2026", "\u2022", "Ελλάδα", "ΑΥ", "ΤΟ", "Привет", "ГА", "ТУ", "Հայաստան", "\t",
        "a\u00A0b", "x\u200Dy"};
    // The seed is fixed and the draws use plain remainders instead of the standard distributions,
    // whose results differ between library implementations. Adding a word or a draw changes the
    // texts that follow.
    std::mt19937 zufall(20261216);
    std::vector<std::string> texte;
    for (int n = 0; n < 400; ++n) {
        std::string text;
        if (zufall() % 5 == 0)
            text += std::string(1 + zufall() % 2, ' ');
        const std::size_t anzahl = 1 + zufall() % 8;
        for (std::size_t w = 0; w < anzahl; ++w) {
            // One gap in seven on average gets two or three spaces, the others one. With runs of
            // spaces, a piece may consist of a space alone.
            if (w > 0)
                text += std::string(zufall() % 7 == 0 ? 2 + zufall() % 2 : 1, ' ');
            text += woerter[zufall() % std::size(woerter)];
        }
        if (zufall() % 5 == 0)
            text += std::string(1 + zufall() % 2, ' ');
        texte.push_back(text);
    }
    // Fixed edge cases the random part may miss: spaces only, runs at either end, pairs that would
    // kern or join without the space, and a mark directly after a space. They bring the corpus to
    // 410 texts.
    for (const char* fest : {" ", "  ", "   a", "a   ", "f f", "f i", "A V", "T o", "e \u0301", "1 2 3"})
        texte.emplace_back(fest);
    return texte;
}

const std::filesystem::path kSchriften[] = {kDejaVuSans, kDejaVuSerif, kNotoSans, kNotoSerif, kLiberationSans,
    kLiberationSerif, kFreeSans, kFreeSerif};

TEST(Wortweise, gives_the_whole_texts_glyphs_bit_for_bit)
{
    const auto korpus = Korpus();
    // Counts the comparisons really made, so that the test cannot pass by refusing everything.
    std::size_t genommen = 0;
    bool kernendesLeerzeichen = false;
    for (const auto& pfad : kSchriften) {
        const auto font = LadeSchrift(pfad);
        if (!font)
            continue;
        // Decides what is expected of the face: without the split every text must be refused, with
        // it each result must equal whole-text shaping.
        const bool trennt = TextShaper::TrenntVorLeerzeichen(*font);
        if (pfad == kDejaVuSans) {
            EXPECT_TRUE(trennt) << "die Schrift der Listen";
        }
        // Only Liberation Sans can set this, and only when its space rules out the split.
        kernendesLeerzeichen = kernendesLeerzeichen || (pfad == kLiberationSans && !trennt);
        // One store per face across the corpus: later texts take their
        // words from it, so hits and misses are both compared. Twice round
        // for texts whose words were all kept.
        Wortspeicher woerter;
        for (int runde = 0; runde < 2; ++runde) {
            for (const auto& text : korpus) {
                const auto cps = Codepunkte(text);
                const auto wortweise = TextShaper::ShapeWortweise(cps, *font, woerter);
                if (!trennt) {
                    ASSERT_EQ(wortweise, nullptr) << pfad;
                    continue;
                }
                const auto ganz = TextShaper::ShapeVisual(cps, *font, 0, true);
                // On a face that splits, a refusal is still allowed, for instance when the random
                // words put Greek beside Latin. Such texts are left out of the count.
                if (!wortweise)
                    continue;
                ++genommen;
                ASSERT_TRUE(Bitgleich(*wortweise, *ganz)) << pfad << ": \"" << text << "\"\nwortweise:\n"
                                                          << Zeige(*wortweise) << "ganz:\n"
                                                          << Zeige(*ganz);
            }
        }
        // The store stays within its fixed number of places however many different words pass
        // through.
        EXPECT_LE(woerter.Anzahl(), Wortspeicher::kPlaetze);
    }
    if (genommen == 0)
        GTEST_SKIP() << "keine Schrift mit freiem Leerzeichen";
    // The single-script texts of the corpus go word by word.
    EXPECT_GT(genommen, 1000U);
    if (LadeSchrift(kLiberationSans)) {
        EXPECT_TRUE(kernendesLeerzeichen) << "ihr Leerzeichen kernt";
    }
}

TEST(Wortweise, refuses_what_the_split_is_not_proven_for)
{
    const auto font = LadeSchrift(kDejaVuSans);
    if (!font)
        GTEST_SKIP() << kDejaVuSans << " fehlt";
    // The face itself must allow the split; otherwise the refusals below would say nothing about
    // the texts.
    ASSERT_TRUE(TextShaper::TrenntVorLeerzeichen(*font));
    // Other scripts and directions, bidi controls and marks, two scripts
    // side by side, and nothing at all.
    const char* texte[] = {"", "שלום עולם", "a שלום b", "مرحبا بالعالم", "नमस्ते दुनिया", "สวัสดี ครับ",
        "Ελλάδα Athen", "Привет Paris", "a\u200Eb c", "a\u200Fb c", "a \u202Ab\u202C c", "a \u2066b\u2069 c",
        "a\u2028b c", "日本 語", "a\U0001F600 b"};
    // One store serves all refused texts, so the count of zero further down shows that none of
    // them left a piece behind before being turned away.
    Wortspeicher woerter;
    for (const char* text : texte) {
        EXPECT_EQ(TextShaper::ShapeWortweise(Codepunkte(text), *font, woerter), nullptr) << text;
    }
    // Words of three letters with a space at indices 3, 7, 11 and so on, one code point over the
    // limit: length is the only reason to refuse it.
    std::vector<std::int32_t> lang(TextShaper::kLaengsterWortweiserText + 1, 'a');
    for (std::size_t i = 3; i < lang.size(); i += 4)
        lang[i] = ' ';
    EXPECT_EQ(TextShaper::ShapeWortweise(lang, *font, woerter), nullptr);
    EXPECT_EQ(woerter.Anzahl(), 0U) << "nichts geformt";
    // One code point less is exactly the limit, which is still accepted.
    lang.pop_back();
    EXPECT_NE(TextShaper::ShapeWortweise(lang, *font, woerter), nullptr);
}

TEST(Wortweise, a_space_first_in_a_lookup_keeps_the_split_one_second_refuses_it)
{
    if (Fixturen().empty())
        GTEST_SKIP() << "fontTools fehlt";
    // The first face has lookups that begin with the space and must still split. The other three
    // must be refused for every text.
    const struct {
        const char* Name;
        bool Trennt;
    } faelle[] = {{"leerzeichen-vorn.ttf", true}, {"leerzeichen-kernt.ttf", false},
        {"leerzeichen-ligatur.ttf", false}, {"DejaVuSans-ohneGPOS.ttf", false}};
    const char* texte[] = {"a f", "a  fi", "b a", " a b", "f ab \u0301", "ab f f", " ", "a \u0301b f", "ff f  a"};
    for (const auto& fall : faelle) {
        const auto font = LadeSchrift(Fixturen() / fall.Name);
        // The fixtures were built at this point, so a missing file is an error and not a reason to
        // skip.
        ASSERT_NE(font, nullptr) << fall.Name;
        EXPECT_EQ(TextShaper::TrenntVorLeerzeichen(*font), fall.Trennt) << fall.Name;
        Wortspeicher woerter;
        for (const char* text : texte) {
            const auto cps = Codepunkte(text);
            const auto wortweise = TextShaper::ShapeWortweise(cps, *font, woerter);
            if (!fall.Trennt) {
                EXPECT_EQ(wortweise, nullptr) << fall.Name << ": " << text;
                continue;
            }
            const auto ganz = TextShaper::ShapeVisual(cps, *font, 0, true);
            // Unlike in the corpus test, a refusal is a failure here, because each of these texts
            // has to go word by word.
            ASSERT_NE(wortweise, nullptr) << text;
            EXPECT_TRUE(Bitgleich(*wortweise, *ganz)) << fall.Name << ": \"" << text << "\"\nwortweise:\n"
                                                      << Zeige(*wortweise) << "ganz:\n"
                                                      << Zeige(*ganz);
        }
    }
    // What the face does across the space's start: " f" is one ligature
    // (glyph 11) and the space before "a" kerns.
    const auto vorn = LadeSchrift(Fixturen() / "leerzeichen-vorn.ttf");
    Wortspeicher woerter;
    // The pieces are "b", " a" and " f", since a split falls before each space. Kerning and
    // ligature both start at a space and so lie inside one piece.
    const auto glyphen = TextShaper::ShapeWortweise(Codepunkte("b a f"), *vorn, woerter);
    ASSERT_NE(glyphen, nullptr);
    // Five code points give four glyphs: b, space, a and the ligature. The ligature's cluster is
    // 3, the index of its space in the whole text, not its place within the piece.
    ASSERT_EQ(glyphen->size(), 4U);
    EXPECT_EQ((*glyphen)[1].XAdvance, 250);
    EXPECT_EQ((*glyphen)[3].Glyph, 11);
    EXPECT_EQ((*glyphen)[3].Cluster, 3);
}

// Makes glyphs that differ in advance and cluster: Glyphen(5, 3) has advances 600, 601, 602 and
// clusters 0, 1, 2, so a lost or swapped glyph shows up in a comparison.
std::vector<ShapedGlyph> Glyphen(std::int32_t glyph, std::size_t anzahl)
{
    std::vector<ShapedGlyph> glyphen;
    for (std::size_t i = 0; i < anzahl; ++i)
        glyphen.push_back(ShapedGlyph{glyph, 600 + static_cast<std::int32_t>(i), -3, 4, static_cast<std::int32_t>(i)});
    return glyphen;
}

TEST(Wortspeicher, keeps_short_pieces_by_script_and_only_values_that_fit)
{
    Wortspeicher woerter;
    const std::vector<std::int32_t> wort{' ', 'T', 'o'};
    // 65535 is the highest glyph number the store accepts; 65536 is among the refused cases below.
    const auto glyphen = Glyphen(65535, 3);
    woerter.Merke(wort, Script::Latin, glyphen);
    // The target starts with an unrelated glyph, which must still be there after a hit.
    std::vector<ShapedGlyph> ziel{ShapedGlyph{1, 2, 3, 4, 5}};
    ASSERT_TRUE(woerter.Versuche(wort, Script::Latin, ziel));
    ASSERT_EQ(ziel.size(), 4U) << "angehängt";
    EXPECT_EQ(std::vector<ShapedGlyph>(ziel.begin() + 1, ziel.end()), glyphen);
    ziel.clear();
    // The script is part of the key, and a stored piece does not answer for its own beginning.
    // Neither miss may touch the target.
    EXPECT_FALSE(woerter.Versuche(wort, Script::Greek, ziel));
    EXPECT_FALSE(woerter.Versuche(std::vector<std::int32_t>{' ', 'T'}, Script::Latin, ziel));
    EXPECT_TRUE(ziel.empty());

    // A second store of the piece keeps the first glyphs.
    woerter.Merke(wort, Script::Latin, Glyphen(7, 1));
    ASSERT_TRUE(woerter.Versuche(wort, Script::Latin, ziel));
    EXPECT_EQ(ziel, glyphen);

    struct Fall {
        const char* Name;
        std::vector<std::int32_t> Stueck;
        std::vector<ShapedGlyph> Glyphen;
    };
    const std::vector<std::int32_t> lang(Wortspeicher::kLaengstesStueck + 1, 'a');
    const std::vector<std::int32_t> kurz{'b'};
    // Values outside the store's limits are not cut down to fit: Merke drops the whole piece, and
    // a later lookup misses.
    const Fall faelle[] = {
        {"zu langes Stück", lang, Glyphen(3, 1)},
        {"zu viele Glyphen", kurz, Glyphen(3, Wortspeicher::kLaengstesStueck + 1)},
        {"Code Point über U+FFFF", {0x1F600}, Glyphen(3, 1)},
        {"negativer Code Point", {-1}, Glyphen(3, 1)},
        {"leeres Stück", {}, Glyphen(3, 1)},
        {"Glyphe über 65535", kurz, {ShapedGlyph{65536, 0, 0, 0, 0}}},
        {"negative Glyphe", kurz, {ShapedGlyph{-1, 0, 0, 0, 0}}},
        {"Cluster über 255", kurz, {ShapedGlyph{1, 0, 0, 0, 256}}},
        {"Versatz über 16 Bit", kurz, {ShapedGlyph{1, 0, 40000, 0, 0}}},
        {"Versatz unter 16 Bit", kurz, {ShapedGlyph{1, 0, 0, -40000, 0}}},
    };
    for (const auto& fall : faelle) {
        // A fresh store for each case, since several share the piece "b" and the count must show
        // that this very call kept nothing.
        Wortspeicher leer;
        leer.Merke(fall.Stueck, Script::Latin, fall.Glyphen);
        EXPECT_FALSE(leer.Versuche(fall.Stueck, Script::Latin, ziel)) << fall.Name;
        EXPECT_EQ(leer.Anzahl(), 0U) << fall.Name;
    }
    // Large advances and no glyphs at all are kept as they are.
    const std::vector<ShapedGlyph> weit{ShapedGlyph{1, -70000, -32768, 32767, 0}, ShapedGlyph{2, 1 << 30, 0, 0, 1}};
    woerter.Merke(kurz, Script::Common, weit);
    woerter.Merke(std::vector<std::int32_t>{'c'}, Script::Common, {});
    ziel.clear();
    ASSERT_TRUE(woerter.Versuche(kurz, Script::Common, ziel));
    EXPECT_EQ(ziel, weit);
    ziel.clear();
    // A piece without glyphs is a hit that appends nothing, so callers must go by the return value
    // and not by whether the target grew.
    EXPECT_TRUE(woerter.Versuche(std::vector<std::int32_t>{'c'}, Script::Common, ziel));
    EXPECT_TRUE(ziel.empty());
}

TEST(Wortspeicher, a_piece_in_use_outlives_a_flood_of_new_ones)
{
    Wortspeicher woerter;
    const std::vector<std::int32_t> oft{' ', 'a', 'm'};
    const auto glyphen = Glyphen(5, 3);
    woerter.Merke(oft, Script::Latin, glyphen);
    std::vector<ShapedGlyph> ziel;
    std::vector<std::vector<std::int32_t>> fruehe;
    for (std::int32_t i = 0; i < 20000; ++i) {
        // Spells i in three base 26 letters, lowest first: 0 gives " aaa", 27 gives " bba". After
        // 17576 pieces the spelling starts over, so the first eight are stored once more at 17576
        // to 17583, with 2416 further stores behind them.
        const std::vector<std::int32_t> neu{' ', 'a' + i % 26, 'a' + i / 26 % 26, 'a' + i / 676 % 26};
        woerter.Merke(neu, Script::Latin, Glyphen(i, 1));
        if (i < 8)
            fruehe.push_back(neu);
        ziel.clear();
        // This lookup in every round is what keeps the piece in use; it is stored only once,
        // before the loop.
        ASSERT_TRUE(woerter.Versuche(oft, Script::Latin, ziel)) << i;
        ASSERT_EQ(ziel, glyphen);
    }
    EXPECT_EQ(woerter.Anzahl(), Wortspeicher::kPlaetze) << "voll, nicht mehr";
    // Pieces nobody asked for again are gone.
    for (const auto& alt : fruehe) {
        // These were stored but never looked up, so they must have made way even after their
        // second round.
        EXPECT_FALSE(woerter.Versuche(alt, Script::Latin, ziel));
    }
}

TEST(Wortspeicher, serves_several_threads)
{
    Wortspeicher woerter;
    // Distinct for every i below 676; the loop stays below 600, so a piece stands for exactly one
    // i.
    const auto wort = [](std::int32_t i) { return std::vector<std::int32_t>{' ', 'a' + i % 26, 'a' + i / 26 % 26}; };
    std::vector<std::thread> faeden;
    // One counter per thread, so the threads write to separate elements and the counts need no
    // lock.
    std::vector<int> fehler(4, 0);
    for (int t = 0; t < 4; ++t) {
        faeden.emplace_back([&, t] {
            std::vector<ShapedGlyph> ziel;
            for (std::int32_t n = 0; n < 20000; ++n) {
                // 7 and 600 share no factor, so each thread meets all 600 pieces in every 600
                // steps. The shift by t makes the threads reach the same pieces at different
                // steps, mixing hits with stores.
                const std::int32_t i = (n * 7 + t) % 600;
                ziel.clear();
                // The glyph number is i itself, so a hit that returned another piece's glyphs or a
                // half-written entry would count as an error. A miss is no error; it stores the
                // piece.
                if (woerter.Versuche(wort(i), Script::Latin, ziel))
                    fehler[static_cast<std::size_t>(t)] += ziel != Glyphen(i, 2);
                else
                    woerter.Merke(wort(i), Script::Latin, Glyphen(i, 2));
            }
        });
    }
    // The counters may be read only after all threads have ended.
    for (auto& faden : faeden)
        faden.join();
    EXPECT_EQ(fehler, std::vector<int>(4, 0));
    EXPECT_LE(woerter.Anzahl(), Wortspeicher::kPlaetze);
}

}
}
