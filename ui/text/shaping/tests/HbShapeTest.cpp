// Our shaping of iso-codes' names against hb-shape's, the features cut to
// the set our path applies. Latin, Greek, Cyrillic and Hebrew words agree
// except where a named limit of ours explains it; the test lists those.
#include "ui/text/fonts/tests/FontFixtures.h"
#include "ui/text/shaping/tests/HbShape.h"
#include "ui/text/shaping/tests/Schriften.h"

#include "ui/text/shaping/TextShaper.h"
#include "testsupport/Systemschriften.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace Zerant::Global::Text::Satz::Test {
namespace {

const std::set<std::string> kLatein = {"ccmp", "liga", "clig", "kern", "mark", "mkmk"};
const std::set<std::string> kHebraeisch = {"ccmp", "rlig", "calt", "mark", "dist", "kern"};

struct Fall {
    std::filesystem::path Schrift;
    std::string Sprache;
    std::string Skript;
    std::string Richtung;
};

std::string Text(const std::vector<ShapedGlyph>& glyphen)
{
    std::ostringstream text;
    for (const auto& g : glyphen)
        text << g.Glyph << '@' << g.Cluster << '+' << g.XAdvance << '(' << g.XOffset << ',' << g.YOffset << ") ";
    return text.str();
}

// hb-shape places a mark by fallback rules when the font has no
// attachment for it; we leave it where the font draws it, as we attach
// marks only through the font's "mark" feature. Such a word differs in the
// offsets of marks alone.
bool NurFallbackMarken(const std::vector<std::int32_t>& text, const std::vector<ShapedGlyph>& wir,
                       const std::vector<ShapedGlyph>& hb)
{
    if (wir.size() != hb.size())
        return false;
    for (std::size_t i = 0; i < wir.size(); ++i) {
        const auto& a = wir[i];
        const auto& b = hb[i];
        if (a.Glyph != b.Glyph || a.Cluster != b.Cluster || a.XAdvance != b.XAdvance)
            return false;
        const bool versetzt = a.XOffset != b.XOffset || a.YOffset != b.YOffset;
        const bool marke = a.XOffset == 0 && a.YOffset == 0 && a.XAdvance == 0 && i > 0 && wir[i - 1].Cluster == a.Cluster
            && std::any_of(text.begin() + a.Cluster, text.end(), TextShaper::IsCombining);
        if (versetzt && !marke)
            return false;
    }
    return true;
}

// The words joined by spaces into lines of at least `laenge` code points.
std::vector<std::string> Zeilen(const std::vector<std::string>& woerter, std::size_t laenge)
{
    std::vector<std::string> zeilen;
    std::string zeile;
    for (const auto& wort : woerter) {
        zeile += zeile.empty() ? wort : " " + wort;
        if (Codepunkte(zeile).size() >= laenge) {
            zeilen.push_back(zeile);
            zeile.clear();
        }
    }
    return zeilen;
}

// The words (or with `zeilenLaenge` the lines made of them) that differ,
// with both results; `erklaert` counts those a named limit explains.
std::vector<std::string> Abweichungen(const Fall& fall, const std::set<std::string>& features, std::size_t& anzahl,
                                      std::size_t& erklaert, std::size_t zeilenLaenge = 0)
{
    std::vector<std::string> abweichend;
    const auto font = LadeSchrift(fall.Schrift);
    const auto woerter = zeilenLaenge > 0 ? Zeilen(IsoWoerter(fall.Sprache), zeilenLaenge) : IsoWoerter(fall.Sprache);
    anzahl = woerter.size();
    if (!font || woerter.empty())
        return abweichend;
    const auto erwartet = HbShape(fall.Schrift, woerter, fall.Richtung, fall.Skript, features);
    EXPECT_EQ(erwartet.size(), woerter.size());
    for (std::size_t i = 0; i < woerter.size() && i < erwartet.size(); ++i) {
        const auto text = Codepunkte(woerter[i]);
        const auto ergebnis = TextShaper::ShapeVisual(text, *font, fall.Richtung == "rtl" ? 1 : 0, true);
        if (*ergebnis == erwartet[i])
            continue;
        if (NurFallbackMarken(text, *ergebnis, erwartet[i]))
            ++erklaert;
        else
            abweichend.push_back(woerter[i] + ": wir " + Text(*ergebnis) + "| hb " + Text(erwartet[i]));
    }
    return abweichend;
}

// Every case's words (or lines, see Abweichungen) agree with hb-shape's, but
// for at most one in `anteil` that a named limit explains.
void ErwarteGleich(const std::vector<Fall>& faelle, std::size_t anteil, std::size_t zeilenLaenge = 0)
{
    for (const auto& fall : faelle) {
        std::size_t anzahl = 0;
        std::size_t erklaert = 0;
        const auto abweichend = Abweichungen(fall, kLatein, anzahl, erklaert, zeilenLaenge);
        EXPECT_LE(erklaert, anzahl / anteil) << fall.Schrift << " " << fall.Sprache;
        EXPECT_GT(anzahl, 0U) << fall.Sprache;
        std::string liste;
        for (std::size_t i = 0; i < abweichend.size() && i < 5; ++i)
            liste += "\n  " + abweichend[i];
        EXPECT_TRUE(abweichend.empty()) << fall.Schrift << " " << fall.Sprache << ": " << abweichend.size() << " von "
                                        << anzahl << liste;
    }
}

TEST(HbShape, kerns_avatar_by_gpos_pair_adjustment)
{
    const auto font = LadeSchrift(kDejaVuSans);
    if (!font)
        GTEST_SKIP() << "DejaVu Sans fehlt";
    const auto glyphen = TextShaper::ShapeVisual(Codepunkte("AVATAR"), *font, 0, true);
    std::vector<std::int32_t> vorschuebe;
    for (const auto& g : *glyphen)
        vorschuebe.push_back(g.XAdvance);
    EXPECT_EQ(vorschuebe, (std::vector<std::int32_t>{1270, 1270, 1242, 1092, 1401, 1423}));
    const auto ohne = TextShaper::ShapeVisual(Codepunkte("AVATAR"), *font, 0, false);
    vorschuebe.clear();
    for (const auto& g : *ohne)
        vorschuebe.push_back(g.XAdvance);
    EXPECT_EQ(vorschuebe, (std::vector<std::int32_t>{1401, 1401, 1401, 1251, 1401, 1423}));
}

TEST(HbShape, simple_scripts_agree_word_for_word)
{
    if (!HbShapeDa())
        GTEST_SKIP() << "hb-shape fehlt (libharfbuzz-bin)";
    const std::vector<Fall> faelle = {
        {kDejaVuSans, "de", "Latn", "ltr"},       {kDejaVuSerif, "de", "Latn", "ltr"},
        {kLiberationSans, "de", "Latn", "ltr"},   {kLiberationSerif, "de", "Latn", "ltr"},
        {kFreeSans, "de", "Latn", "ltr"},         {kFreeSerif, "de", "Latn", "ltr"},
        {kNotoSans, "de", "Latn", "ltr"},         {kNotoSerif, "de", "Latn", "ltr"},
        {kDejaVuSans, "el", "Grek", "ltr"},       {kNotoSans, "el", "Grek", "ltr"},
        {kDejaVuSans, "ru", "Cyrl", "ltr"},       {kNotoSans, "ru", "Cyrl", "ltr"},
        {kLiberationSans, "ru", "Cyrl", "ltr"},
    };
    ErwarteGleich(faelle, 50);
}

// Texts of many glyphs take other paths than words do (lookups passed over
// by the text's digest), so whole lines are compared too.
TEST(HbShape, long_lines_agree_as_their_words_do)
{
    if (!HbShapeDa())
        GTEST_SKIP() << "hb-shape fehlt (libharfbuzz-bin)";
    const std::vector<Fall> faelle = {
        {kDejaVuSans, "de", "Latn", "ltr"},
        {kLiberationSans, "de", "Latn", "ltr"},
        {kNotoSans, "de", "Latn", "ltr"},
        {kDejaVuSans, "ru", "Cyrl", "ltr"},
    };
    ErwarteGleich(faelle, 10, 80);
}

TEST(HbShape, chinese_and_japanese_agree_word_for_word)
{
    if (!HbShapeDa())
        GTEST_SKIP() << "hb-shape fehlt (libharfbuzz-bin)";
    const std::filesystem::path sammlung = Zerant::Test::Schriften::kNotoCjk;
    std::ifstream datei(sammlung, std::ios::binary);
    ASSERT_TRUE(datei) << sammlung;
    const std::vector<std::uint8_t> ttc{std::istreambuf_iterator<char>(datei), std::istreambuf_iterator<char>()};
    // Face 2 is Noto Sans CJK SC.
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(Fonts::Test::FaceAusSammlung(ttc, 2));
    const auto font = Fonts::TrueTypeFont::Parse(*bytes, bytes);
    for (const std::string sprache : {"zh_CN", "ja"}) {
        const auto woerter = IsoWoerter(sprache);
        ASSERT_FALSE(woerter.empty()) << sprache;
        const auto erwartet = HbShape(sammlung, woerter, "ltr", "Hani", kLatein, 2);
        ASSERT_EQ(erwartet.size(), woerter.size());
        std::size_t abweichend = 0;
        for (std::size_t i = 0; i < woerter.size(); ++i) {
            const auto glyphen = TextShaper::ShapeVisual(Codepunkte(woerter[i]), *font, 0, true);
            if (*glyphen != erwartet[i] && ++abweichend <= 5)
                ADD_FAILURE() << sprache << ": " << woerter[i] << ": wir " << Text(*glyphen) << "| hb "
                              << Text(erwartet[i]);
        }
        EXPECT_EQ(abweichend, 0U) << sprache << " von " << woerter.size();
    }
}

TEST(HbShape, hebrew_agrees_word_for_word)
{
    if (!HbShapeDa())
        GTEST_SKIP() << "hb-shape fehlt (libharfbuzz-bin)";
    for (const auto& schrift : {kNotoHebrew, kDejaVuSans, kFreeSans}) {
        std::size_t anzahl = 0;
        std::size_t erklaert = 0;
        const auto abweichend = Abweichungen(Fall{schrift, "he", "Hebr", "rtl"}, kHebraeisch, anzahl, erklaert);
        std::string liste;
        for (std::size_t i = 0; i < abweichend.size() && i < 5; ++i)
            liste += "\n  " + abweichend[i];
        EXPECT_TRUE(abweichend.empty()) << schrift << ": " << abweichend.size() << " von " << anzahl << liste;
    }
}

}
}
