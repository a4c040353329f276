// Texts users saw set wrongly, against hb-shape on the same Debian fonts:
// emoji sequences with variation selectors, lam-alef, the default
// language system and Thai marks. hb-shape runs with the features our
// path applies for the script.
#include "ui/text/shaping/tests/HbShape.h"
#include "ui/text/shaping/tests/Schriften.h"

#include "ui/text/shaping/TextShaper.h"

#include <gtest/gtest.h>

#include <sstream>
#include <tuple>

namespace Zerant::Global::Text::Satz::Test {
namespace {

namespace fs = std::filesystem;

const std::set<std::string> kLatein = {"ccmp", "liga", "clig", "kern", "mark", "mkmk"};

std::string Text(const std::vector<ShapedGlyph>& glyphen, bool mitLage)
{
    std::ostringstream text;
    for (const auto& g : glyphen) {
        text << g.Glyph << '@' << g.Cluster;
        if (mitLage)
            text << '+' << g.XAdvance << '(' << g.XOffset << ',' << g.YOffset << ')';
        text << ' ';
    }
    return text.str();
}

// Each line shaped by us and by hb-shape gives the same glyphs and clusters
// (and with `mitLage` the same advances and offsets).
void Vergleiche(const fs::path& pfad, const std::vector<std::string>& zeilen, const std::string& richtung,
                const std::string& skript, const std::set<std::string>& features, bool mitLage)
{
    SCOPED_TRACE(pfad.filename().string());
    const auto font = LadeSchrift(pfad);
    ASSERT_TRUE(font);
    const auto hb = HbShape(pfad, zeilen, richtung, skript, features);
    ASSERT_EQ(hb.size(), zeilen.size());
    for (std::size_t i = 0; i < zeilen.size(); ++i) {
        const auto cps = Codepunkte(zeilen[i]);
        const auto wir = TextShaper::ShapeVisual(cps, *font, richtung == "rtl" ? 1 : 0, true);
        EXPECT_EQ(Text(*wir, mitLage), Text(hb[i], mitLage)) << zeilen[i];
    }
}

// What is missing of the peer and the fonts, by Debian package; empty
// when everything is there. These texts are the point of the tests, so a
// missing font fails them rather than passing them over.
std::string Fehlt(std::initializer_list<fs::path> pfade)
{
    static const std::pair<const char*, const char*> kPakete[] = {
        {"NotoColorEmoji", "fonts-noto-color-emoji"}, {"/tlwg/", "fonts-thai-tlwg"},
        {"/scheherazade/", "fonts-sil-scheherazade"}, {"/freefont/", "fonts-freefont-ttf"},
        {"/liberation2/", "fonts-liberation2"},       {"/noto/", "fonts-noto-core"},
    };
    std::string fehlt = HbShapeDa() ? "" : " hb-shape (libharfbuzz-bin)";
    for (const auto& p : pfade) {
        if (fs::exists(p))
            continue;
        fehlt += " " + p.string();
        for (const auto& [teil, paket] : kPakete) {
            if (p.string().find(teil) != std::string::npos) {
                fehlt += std::string(" (") + paket + ")";
                break;
            }
        }
    }
    return fehlt;
}

#define BRAUCHT(...)                                                                                                   \
    if (const auto fehlt = Fehlt({__VA_ARGS__}); !fehlt.empty())                                                       \
    FAIL() << "Es fehlt:" << fehlt << "; tools/deps.sh installiert es"

const std::vector<std::string> kEmoji = {
    "\u2764\uFE0F",                                         // red heart
    "\U0001F3F3\uFE0F\u200D\U0001F308",                     // rainbow flag
    "1\uFE0F\u20E3",                                        // keycap one
    "\u263A\uFE0F",                                         // smiling face
    "\u270C\uFE0F",                                         // victory hand
    "\u270C\U0001F3FB",                                     // with a skin tone
    "\U0001F468\u200D\U0001F469\u200D\U0001F467",           // family
    "\U0001F1E9\U0001F1EA",                                 // flag
    "\U0001F44D\U0001F3FD \u2764\uFE0F\u200D\U0001F525 \u00A9\uFE0F", // more in one line
};

// The variation sequences come from the character map's format 14; a
// selector the font lacks takes no place and never blocks a ligature.
TEST(HbFaelle, EmojiMitVariationswahl)
{
    BRAUCHT(Zerant::Test::Schriften::kNotoEmoji);
    Vergleiche(Zerant::Test::Schriften::kNotoEmoji, kEmoji, "ltr", "Zyyy", kLatein, true);
}

// A selector or tag the font has no glyph for is never drawn as .notdef:
// it keeps its cluster with the space's glyph and no advance, as hb-shape
// sets it.
TEST(HbFaelle, UnsichtbareOhneGlyphe)
{
    BRAUCHT(kLiberationSans);
    Vergleiche(kLiberationSans, {"a\uFE0F", "a\U000E0067\U000E0062b", "x\U000E0100y"}, "ltr", "Latn", kLatein,
               true);
    const auto font = LadeSchrift(kLiberationSans);
    const auto a = TextShaper::ShapeVisual(Codepunkte("a\uFE0F"), *font, 0, true);
    ASSERT_EQ(a->size(), 2u);
    EXPECT_EQ((*a)[1], (ShapedGlyph{font->GidForCodepoint(0x20), 0, 0, 0, 0}));
}

const std::vector<std::string> kArabisch = {
    "\u0644\u0627",                                         // la
    "\u0633\u0644\u0627\u0645",                             // salam
    "\u0627\u0644\u0644\u0647",                             // allah
    "\u0628\u0644\u0627\u062F",                             // bilad
    "\u0641\u0644\u0627\u0646",
    "\u0627\u0644\u0639\u0627\u0644\u0645",
    "\u0643\u0644\u0627\u0645 \u0627\u0644\u0633\u0644\u0627\u0645 \u0639\u0644\u064A\u0643\u0645",
};
// Alef with hamza or madda: hb-shape splits off the hamza for Scheherazade
// by its own normalisation, which we do not run; the Noto faces show the
// composed forms.
const std::vector<std::string> kHamza = {
    "\u0625\u0644\u0649",
    "\u0644\u0623\u0646",
    "\u0644\u0622 \u0644\u0625\u0644\u0627",
};

// Lam-alef and the other required forms, built by contextual lookups in
// these fonts: the glyphs and clusters hb-shape gives.
TEST(HbFaelle, LamAlef)
{
    const fs::path scheherazade = "/usr/share/fonts/truetype/scheherazade/Scheherazade-Regular.ttf";
    const fs::path naskh = "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf";
    const fs::path kufi = "/usr/share/fonts/truetype/noto/NotoKufiArabic-Regular.ttf";
    BRAUCHT(scheherazade, naskh, kufi);
    for (const auto& pfad : {scheherazade, naskh, kufi})
        Vergleiche(pfad, kArabisch, "rtl", "Arab", {"rlig", "calt"}, false);
    for (const auto& pfad : {naskh, kufi})
        Vergleiche(pfad, kHamza, "rtl", "Arab", {"rlig", "calt"}, false);
}

// Without a language the default language system counts: FreeSerif's
// Turkish lookups must not take the fi ligature from English words.
TEST(HbFaelle, StandardSprachsystem)
{
    BRAUCHT(kFreeSerif);
    const std::vector<std::string> woerter = {"five", "fi", "office", "fluffy", "finden", "Affinität"};
    Vergleiche(kFreeSerif, woerter, "ltr", "Latn", kLatein, true);
    const auto font = LadeSchrift(kFreeSerif);
    EXPECT_EQ(TextShaper::ShapeVisual(Codepunkte("five"), *font, 0, true)->size(), 3u);
}

// Noto's Devanagari and Bengali faces list the old and the new Indic
// scripts (deva and dev2, beng and bng2) with different lookups for half
// forms, below-base forms and vattu: a run takes its own script's, the new
// one first, as hb-shape does, never both. The glyphs are compared: a
// syllable keeps one cluster here.
TEST(HbFaelle, SprachsystemDerSchrift)
{
    const fs::path bengali = "/usr/share/fonts/truetype/noto/NotoSansBengali-Regular.ttf";
    BRAUCHT(Zerant::Test::Schriften::kNotoDevanagari, bengali);
    const std::set<std::string> indisch = {"ccmp", "locl", "nukt", "akhn", "rphf", "rkrf", "blwf", "abvf", "half",
                                           "pstf", "vatu", "cjct", "pres", "abvs", "blws", "psts", "haln", "calt",
                                           "clig"};
    const std::vector<std::tuple<fs::path, std::string, std::vector<std::string>>> faelle = {
        // Old-style half forms of TTA took the place of its conjuncts.
        {Zerant::Test::Schriften::kNotoDevanagari, "Deva",
         {"\u0938\u094D\u091F\u0947\u091F\u094D\u0938", "\u092C\u094B\u091F\u094D\u0938\u0935\u093E\u0928\u093E",
          "\u091F\u094D\u0935\u0940", "\u0906\u0907\u0932\u0948\u0902\u0921\u094D\u0938"}},
        // Ya-phala and ra-phala came apart into half forms.
        {bengali, "Beng",
         {"\u09AE\u09A7\u09CD\u09AF", "\u09B0\u09BE\u099C\u09CD\u09AF", "\u09AC\u09CD\u09B0\u09BF\u099F\u09C7\u09A8",
          "\u09AC\u09CD\u09B0\u09C1\u09A8\u09C7\u0987", "\u0997\u09CD\u09B0\u09CD\u09AF\u09BE\u09A8\u09CD\u09A1",
          "\u09AB\u09CD\u09AF\u09BE\u09B0\u09CB"}},
    };
    const auto glyphen = [](const std::vector<ShapedGlyph>& lauf) {
        std::vector<std::int32_t> ids;
        for (const auto& g : lauf)
            ids.push_back(g.Glyph);
        return ids;
    };
    for (const auto& [pfad, skript, woerter] : faelle) {
        const auto font = LadeSchrift(pfad);
        ASSERT_TRUE(font);
        const auto hb = HbShape(pfad, woerter, "ltr", skript, indisch);
        ASSERT_EQ(hb.size(), woerter.size());
        for (std::size_t i = 0; i < woerter.size(); ++i)
            EXPECT_EQ(glyphen(*TextShaper::ShapeVisual(Codepunkte(woerter[i]), *font, 0, true)), glyphen(hb[i]))
                << pfad.filename() << ": " << woerter[i];
    }
}

const std::vector<std::string> kThai = {
    "\u0E01\u0E34",                     // ki
    "\u0E01\u0E35",
    "\u0E14\u0E39",
    "\u0E1A\u0E34\u0E19",               // bin
    "\u0E1B\u0E35",
    "\u0E01\u0E48",
    "\u0E19\u0E49\u0E33",               // nam
    "\u0E17\u0E48\u0E32\u0E19\u0E49\u0E33",
    "\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35",
};

// Marks on their base by the font's attachments, or where the font draws
// them: the offsets hb-shape gives.
TEST(HbFaelle, ThaiMarken)
{
    const fs::path kinnari = "/usr/share/fonts/truetype/tlwg/Kinnari.ttf";
    const fs::path garuda = "/usr/share/fonts/truetype/tlwg/Garuda.ttf";
    BRAUCHT(Zerant::Test::Schriften::kNotoThai, kinnari, garuda);
    for (const auto& pfad : {fs::path(Zerant::Test::Schriften::kNotoThai), kinnari, garuda})
        Vergleiche(pfad, kThai, "ltr", "Thai", {"mark"}, true);
}

}
}
