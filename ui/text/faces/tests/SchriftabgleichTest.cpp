// Matching and fallback: the CSS order on made-up candidates, then real
// families with fontconfig's fc-match as the second opinion where CSS and
// fontconfig agree, variable fonts, and per-character fallback to the
// chain's Noto faces.
#include "ui/text/faces/Schriftabgleich.h"
#include "ui/text/faces/Schriftbibliothek.h"
#include "ui/text/faces/Schriftvariationen.h"

#include "ui/text/faces/tests/Schriftordner.h"
#include "ui/text/fonts/tests/FreeTypePeer.h"
#include "ui/text/shaping/tests/HbShape.h"

#include "base/Exception.h"
#include "base/Utf.h"
#include "testsupport/Systemschriften.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <tuple>

namespace Zerant::UI::Text {
namespace {

namespace fs = std::filesystem;
using namespace Test;

// Checks how a library of font faces picks one for a family, weight, width and slant, and which
// face stands in for a character the chosen one lacks. Candidates made up here carry their list
// index as source, so a test can name the winner as "0" or "1". The tests on real files gather
// them in a folder of their own, scan it, query the library and trace the returned face back to
// its entry's file. Scanned entries are parsed only when a query needs them, so the folder must
// stay in place until the last query. The last test covers variation settings read from CSS text.
std::vector<Schriftbibliothek::Eintrag_t> Kandidaten(std::initializer_list<std::tuple<int, int, bool>> stile)
{
    std::vector<Schriftbibliothek::Eintrag_t> liste;
    for (const auto& [gewicht, breite, kursiv] : stile) {
        auto e = std::make_shared<SchriftEintrag>();
        e->Gewicht = gewicht;
        e->Breite = breite;
        e->Kursiv = kursiv;
        e->Quelle = std::to_string(liste.size());
        liste.push_back(e);
    }
    return liste;
}

std::string Gewaehlt(const std::vector<Schriftbibliothek::Eintrag_t>& k, int w, int s, bool kursiv)
{
    const auto e = Schriftabgleich::Waehle(k, w, s, kursiv);
    // "-" stands for no candidate; it cannot clash with a source, since those are numbers here.
    return e ? e->Quelle : "-";
}

TEST(Schriftabgleich, CssReihenfolge)
{
    const auto k300_700 = Kandidaten({{300, 5, false}, {700, 5, false}});
    // From 400 to 500 the search goes up to 500 first, then down, then further up: 400 finds
    // nothing up to 500 and takes 300. For 600 it looks up first and gets 700; for 200 it looks
    // down first, finds nothing and comes back up to 300.
    EXPECT_EQ(Gewaehlt(k300_700, 400, 5, false), "0");
    EXPECT_EQ(Gewaehlt(k300_700, 500, 5, false), "0");
    EXPECT_EQ(Gewaehlt(k300_700, 600, 5, false), "1");
    EXPECT_EQ(Gewaehlt(k300_700, 200, 5, false), "0");
    const auto k400_450_500 = Kandidaten({{400, 5, false}, {450, 5, false}, {500, 5, false}});
    // 420 lies in the middle range, so the upward search reaches 450 before 400 is tried, although
    // 400 is nearer.
    EXPECT_EQ(Gewaehlt(k400_450_500, 420, 5, false), "1");
    EXPECT_EQ(Gewaehlt(k400_450_500, 500, 5, false), "2");
    // Width classes above 5 look wider first: 7 finds nothing there and takes 5 over 3. Class 4
    // looks narrower first, finds nothing and takes 6 over 8.
    EXPECT_EQ(Gewaehlt(Kandidaten({{400, 3, false}, {400, 5, false}}), 400, 7, false), "1");
    EXPECT_EQ(Gewaehlt(Kandidaten({{400, 6, false}, {400, 8, false}}), 400, 4, false), "0");
    // Stretch before style before weight; the first of equals.
    EXPECT_EQ(Gewaehlt(Kandidaten({{400, 5, false}, {700, 5, false}}), 700, 5, true), "1");
    EXPECT_EQ(Gewaehlt(Kandidaten({{400, 5, true}}), 400, 5, false), "0");
    // Width 4 rules out the first candidate before slant or weight is looked at, though both of
    // those match it exactly.
    EXPECT_EQ(Gewaehlt(Kandidaten({{700, 5, true}, {400, 4, false}}), 700, 4, true), "1");
    EXPECT_EQ(Gewaehlt(Kandidaten({{400, 5, false}, {400, 5, false}}), 400, 5, false), "0");
    EXPECT_EQ(Gewaehlt({}, 400, 5, false), "-");
    const auto k = Kandidaten({{300, 5, false}});
    // When no value passes the condition, the search for the largest yields the smallest int32 and
    // the one for the smallest yields the largest, so the result cannot be mistaken for a real
    // weight.
    EXPECT_EQ(Schriftabgleich::Groesste(k, [](const SchriftEintrag& e) { return e.Gewicht; },
                                        [](int g) { return g > 300; }),
              std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(Schriftabgleich::Kleinste(k, [](const SchriftEintrag& e) { return e.Gewicht; },
                                        [](int g) { return g < 300; }),
              std::numeric_limits<std::int32_t>::max());
}

// The source of the entry whose face `schrift` is (or was instanced from).
std::string QuelleVon(const Schriftbibliothek& b, const std::shared_ptr<const Schrift>& schrift)
{
    for (const auto& e : b.Eintraege()) {
        // A face that is no instance has a null Basis(), and an entry not yet parsed has a null
        // Schrift. Without the check on e.Schrift the two would compare equal and name the wrong
        // file.
        if (schrift && e.Schrift && (e.Schrift == schrift || e.Schrift == schrift->Basis()))
            return fs::path(e.Quelle).filename().string();
    }
    return "-";
}

TEST(Schriftbibliothek, FindeStimmtMitFcMatchUeberein)
{
    std::vector<fs::path> dateien;
    for (const auto& d : fs::directory_iterator(Zerant::Test::Schriften::kDejaVuOrdner)) {
        // Keeps the Condensed files, which belong to the same family, and leaves out Mono; the
        // prefix already leaves out Serif.
        if (d.path().filename().string().starts_with("DejaVuSans") &&
            d.path().filename().string().find("Mono") == std::string::npos)
            dateien.push_back(d.path());
    }
    for (const char* n : {"Regular", "Bold", "Italic", "BoldItalic"})
        dateien.push_back(fs::path(Zerant::Test::Schriften::kNotoOrdner) / ("NotoSans-" + std::string(n) + ".ttf"));
    // The four Noto paths are added without a look at the disk, so nine paths mean at least five
    // DejaVu files, and the last Noto file is tested for existence separately.
    if (dateien.size() < 9 || !fs::exists(dateien.back()))
        GTEST_SKIP() << "fonts-dejavu-core/-extra und fonts-noto-core fehlen";
    const auto o = Verweise(dateien);
    Schriftbibliothek b(Schriftbibliothek::kStandardDateigroesse, 100, 100);
    ASSERT_EQ(b.DurchsucheOrdner(o.Pfad(), 1), static_cast<int>(dateien.size()));
    struct Fall {
        const char* Familie;
        int Gewicht, Breite;
        bool Kursiv;
        const char* Datei;
    };
    // The expected files follow from what the family has: 300 looks down and gets ExtraLight, 500
    // goes down to 400, 600 looks up to Bold. Width 3 has nothing narrower and moves up to
    // Condensed; width 7 falls back to the normal width. The lower-case name checks that case does
    // not matter.
    const std::vector<Fall> faelle{
        {"DejaVu Sans", 400, 5, false, "DejaVuSans.ttf"},
        {"DejaVu Sans", 700, 5, false, "DejaVuSans-Bold.ttf"},
        {"DejaVu Sans", 200, 5, false, "DejaVuSans-ExtraLight.ttf"},
        {"DejaVu Sans", 300, 5, false, "DejaVuSans-ExtraLight.ttf"},
        {"DejaVu Sans", 500, 5, false, "DejaVuSans.ttf"},
        {"DejaVu Sans", 600, 5, false, "DejaVuSans-Bold.ttf"},
        {"DejaVu Sans", 900, 5, false, "DejaVuSans-Bold.ttf"},
        {"DejaVu Sans", 400, 5, true, "DejaVuSans-Oblique.ttf"},
        {"DejaVu Sans", 700, 5, true, "DejaVuSans-BoldOblique.ttf"},
        {"DejaVu Sans", 400, 4, false, "DejaVuSansCondensed.ttf"},
        {"DejaVu Sans", 400, 3, false, "DejaVuSansCondensed.ttf"},
        {"DejaVu Sans", 700, 4, true, "DejaVuSansCondensed-BoldOblique.ttf"},
        {"DejaVu Sans", 400, 7, false, "DejaVuSans.ttf"},
        {"dejavu sans", 400, 5, false, "DejaVuSans.ttf"},
        {"Noto Sans", 400, 5, false, "NotoSans-Regular.ttf"},
        {"Noto Sans", 700, 5, false, "NotoSans-Bold.ttf"},
        {"Noto Sans", 400, 5, true, "NotoSans-Italic.ttf"},
        {"Noto Sans", 700, 5, true, "NotoSans-BoldItalic.ttf"},
        {"Noto Sans", 300, 5, true, "NotoSans-Italic.ttf"},
        {"Noto Sans", 900, 5, false, "NotoSans-Bold.ttf"},
    };
    for (const auto& f : faelle) {
        const auto schrift = b.Finde(f.Familie, f.Gewicht, f.Breite, f.Kursiv);
        EXPECT_EQ(QuelleVon(b, schrift), f.Datei) << f.Familie << " " << f.Gewicht << " " << f.Breite << " " << f.Kursiv;
        // Fontconfig has its own weight scale and takes width as a whole percentage, hence the
        // conversion and the cast: class 4 is 87.5 percent and becomes 87. Slant 100 is
        // fontconfig's italic, which the Oblique files must answer to as well.
        const std::string muster = std::string(f.Familie) + ":weight=" + std::to_string(FcGewicht(f.Gewicht)) +
                                   ":width=" + std::to_string(static_cast<int>(Schrift::BreiteInProzent(f.Breite))) +
                                   ":slant=" + (f.Kursiv ? "100" : "0");
        // The single quotes keep a family name with a space in one shell argument. Only file names
        // are compared below, because the folders may differ between the library's links and
        // fontconfig's own list.
        const std::string fc = Ausgabe("fc-match --format '%{file}' '" + muster + "'");
        EXPECT_EQ(fs::path(fc).filename().string(), f.Datei) << muster;
        // Answers are kept until the next registration.
        EXPECT_EQ(b.Finde(f.Familie, f.Gewicht, f.Breite, f.Kursiv), schrift);
    }
    // Values outside the ranges give the same face as the nearest end: 0 counts as 1, a weight of
    // 5000 as 1000 and a width of 12 as 9.
    EXPECT_EQ(b.Finde("DejaVu Sans", 0, 0, false), b.Finde("DejaVu Sans", 1, 1, false));
    EXPECT_EQ(b.Finde("DejaVu Sans", 5000, 12, false), b.Finde("DejaVu Sans", 1000, 9, false));
    EXPECT_EQ(b.Finde("Keine Familie", 400, 5, false), nullptr);
    // Both families are registered here, so this also checks that the chain's Noto Sans comes
    // before DejaVu Sans.
    EXPECT_EQ(QuelleVon(b, b.Rueckfall(400, 5, false)), "NotoSans-Regular.ttf");

    // An application font hides the system faces of its family.
    b.Registriere(Global::Fonts::Test::LiesDatei(Zerant::Test::Schriften::kDejaVuSansFett), "eigen", 0,
                  true);
    // Asked for 400, the library must now give the bold face, the only one the application
    // registered for this family. It also shows that the answer kept for the same query in the
    // loop was dropped by the registration.
    const auto eigen = b.Finde("DejaVu Sans", 400, 5, false);
    ASSERT_TRUE(eigen);
    EXPECT_EQ(eigen->Gewicht(), 700);
    EXPECT_TRUE(b.Meldungen().empty());
}

TEST(Schriftbibliothek, VerschwundeneOderBeschaedigteDateiWirdDefekt)
{
    const fs::path dejavu = Zerant::Test::Schriften::kDejaVuOrdner;
    if (!fs::exists(dejavu / "DejaVuSans-Bold.ttf"))
        GTEST_SKIP() << "fonts-dejavu-core fehlt";
    const auto o = NeuerOrdner();
    // Copies, not links: one file is removed and another overwritten below, and writing through a
    // link would reach the installed font.
    fs::copy_file(dejavu / "DejaVuSans.ttf", o.Pfad() / "a.ttf");
    fs::copy_file(dejavu / "DejaVuSans-Bold.ttf", o.Pfad() / "b.ttf");
    fs::copy_file(dejavu / "DejaVuSans-Oblique.ttf", o.Pfad() / "c.ttf");
    Schriftbibliothek b(Schriftbibliothek::kStandardDateigroesse, 100, 100);
    ASSERT_EQ(b.DurchsucheOrdner(o.Pfad(), 1), 3);
    fs::remove(o.Pfad() / "a.ttf");
    // Damaged after the scan: found when the face is first parsed.
    std::ofstream(o.Pfad() / "c.ttf", std::ios::trunc) << std::string(64, 'A');
    // a.ttf is the best match but is gone, so it is marked defective and the choice runs again.
    // Upright comes before italic, so b.ttf wins over c.ttf in spite of its weight of 700.
    const auto schrift = b.Finde("DejaVu Sans", 400, 5, false);
    ASSERT_TRUE(schrift);
    EXPECT_EQ(schrift->Gewicht(), 700);
    // The only italic face is c.ttf, which fails to parse; with a.ttf already out, the bold face
    // is the last one left.
    EXPECT_EQ(b.Finde("DejaVu Sans", 400, 5, true), schrift);
    for (const auto& e : b.Eintraege())
        EXPECT_EQ(e.Defekt, !e.Quelle.ends_with("b.ttf")) << e.Quelle;
    // The exact list shows that each failure is reported once, in the order the files were tried.
    // The 64 letters read as a table count of 0x4141, or 16705 records, far more than 64 bytes can
    // hold, hence the second message.
    EXPECT_EQ(b.Meldungen(), (std::vector<SchriftMeldung>{{(o.Pfad() / "a.ttf").string(), "Datei nicht gefunden."},
                                                          {(o.Pfad() / "c.ttf").string(),
                                                           "Tabellenverzeichnis abgeschnitten."}}));
    // Without the chain's families the first registered family serves.
    EXPECT_EQ(b.Rueckfall(400, 5, false), schrift);
    Schriftbibliothek leer(1000, 1, 1);
    EXPECT_EQ(leer.Rueckfall(400, 5, false), nullptr);
}

TEST(Schriftbibliothek, VariableSchriftenFolgenDemStil)
{
    const fs::path karla = Zerant::Test::Schriften::kKarlaVariabel;
    const fs::path inter = Zerant::Test::Schriften::kInterVariabel;
    if (!fs::exists(karla) || !fs::exists(inter))
        GTEST_SKIP() << "fonts-karla und fonts-inter-variable fehlen";
    const auto o = Verweise({karla, inter});
    Schriftbibliothek b(Schriftbibliothek::kStandardDateigroesse, 100, 100);
    ASSERT_EQ(b.DurchsucheOrdner(o.Pfad(), 1), 2);
    // Weights such as 650 lie between the usual steps of 100 and must reach the axis as they are,
    // not rounded to a named style.
    for (const auto& [familie, gewicht] : std::vector<std::pair<std::string, int>>{
             {"Karla", 700}, {"Karla", 300}, {"Inter", 650}, {"Inter", 100}}) {
        const auto schrift = b.Finde(familie, gewicht, 5, false);
        ASSERT_TRUE(schrift) << familie;
        // Basis() is set only on an instance, so this tells a face built for the weight from the
        // file's default one.
        ASSERT_TRUE(schrift->Basis()) << familie << " " << gewicht;
        EXPECT_EQ(schrift->Achswerte().at("wght"), gewicht) << familie;
        // The same query must return the same object, not a second instance with equal values.
        EXPECT_EQ(b.Finde(familie, gewicht, 5, false), schrift);
    }
    EXPECT_TRUE(b.Meldungen().empty());
}

// An instance that cannot be built leaves the face as it is; Finde
// reports why under the entry's source instead of dropping it silently.
TEST(Schriftbibliothek, FindeMeldetEinenInstanzfehler)
{
    const fs::path karla = Zerant::Test::Schriften::kKarlaVariabel;
    if (!fs::exists(karla))
        GTEST_SKIP() << "fonts-karla fehlt";
    auto bytes = Global::Fonts::Test::LiesDatei(karla);
    // The table count is the big-endian 16-bit value at byte 4. The 16-byte directory records
    // start at byte 12, each with its tag at 0, offset at 8 and length at 12.
    const std::size_t tabellen = (std::size_t(bytes[4]) << 8) | bytes[5];
    bool gefunden = false;
    for (std::size_t t = 0; t < tabellen; ++t) {
        const std::size_t at = 12 + 16 * t;
        if (std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at) + 4) != "gvar")
            continue;
        const auto wert = [&](std::size_t o) {
            return (std::size_t(bytes[o]) << 24) | (std::size_t(bytes[o + 1]) << 16) | (std::size_t(bytes[o + 2]) << 8) | bytes[o + 3];
        };
        const std::size_t anfang = wert(at + 8), laenge = wert(at + 12);
        // The first four bytes of the table, its version, stay intact, while the counts and
        // offsets after them become the largest possible. The directory is untouched, so the font
        // still registers and the damage shows only when an instance is built.
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(anfang + 4),
                  bytes.begin() + static_cast<std::ptrdiff_t>(anfang + laenge), 0xFF);
        gefunden = true;
    }
    ASSERT_TRUE(gefunden);
    Schriftbibliothek b(Schriftbibliothek::kStandardDateigroesse, 10, 10);
    ASSERT_EQ(b.Registriere(bytes, "karla-kaputt", 0, true), 1);
    const auto schrift = b.Finde("Karla", 700, 5, false);
    ASSERT_TRUE(schrift);
    // No Basis() means the default face came back in place of the instance, so text still has
    // something to be drawn with.
    EXPECT_FALSE(schrift->Basis());
    const auto meldungen = b.Meldungen();
    ASSERT_EQ(meldungen.size(), 1u);
    EXPECT_EQ(meldungen[0].Quelle, "karla-kaputt");
    EXPECT_EQ(meldungen[0].Text, schrift->LetzterInstanzFehler());
}

struct Ersatz {
    // A null Familie means that DejaVu Sans is expected to need no replacement for this language.
    const char* Sprache;
    const char* Familie;
};

TEST(Schriftbibliothek, FuerZeichenNimmtDieKette)
{
    namespace Schriften = Zerant::Test::Schriften;
    const std::vector<fs::path> dateien{Schriften::kDejaVuSans,     Schriften::kNotoArabic, Schriften::kNotoHebrew,
                                        Schriften::kNotoDevanagari, Schriften::kNotoThai,   Schriften::kNotoEmoji,
                                        Schriften::kNotoCjk};
    for (const auto& d : dateien) {
        if (!fs::exists(d))
            GTEST_SKIP() << d << " fehlt";
    }
    const auto o = Verweise(dateien);
    Schriftbibliothek b(Schriftbibliothek::kStandardDateigroesse, 100, 100);
    // The CJK file is a collection, so the scan may count more faces than the seven files.
    ASSERT_GT(b.DurchsucheOrdner(o.Pfad(), 1), 6);
    const auto dejavu = b.Finde("DejaVu Sans", 400, 5, false);
    ASSERT_TRUE(dejavu);
    EXPECT_THROW(b.FuerZeichen(0x41, nullptr), ArgumentNullException);
    // Where DejaVu Sans has no glyph, the chain's face for the script does;
    // where it has one, it keeps the character: its Hebrew and Arabic are
    // complete enough for these names.
    const std::vector<Ersatz> faelle{{"he", nullptr},
                                     {"ar", nullptr},
                                     {"hi", "Noto Sans Devanagari"},
                                     {"th", "Noto Sans Thai"},
                                     {"zh_CN", "Noto Sans CJK SC"}};
    for (const auto& f : faelle) {
        const auto woerter = Global::Text::Satz::Test::IsoWoerter(f.Sprache, 200);
        ASSERT_FALSE(woerter.empty()) << f.Sprache;
        int ersetzt = 0;
        for (const auto& wort : woerter) {
            // LiesCodepunkt moves i past the character it reads; the loop has no step of its own.
            for (std::size_t i = 0; i < wort.size();) {
                const auto c = static_cast<std::int32_t>(LiesCodepunkt(std::string_view(wort), i));
                const auto ersatz = b.FuerZeichen(c, dejavu);
                // There are three outcomes: the base face keeps what it can draw, a replacement
                // must come from the expected family, and a character that neither can draw is not
                // counted.
                if (dejavu->KannZeichnen(c)) {
                    EXPECT_EQ(ersatz, dejavu) << f.Sprache << " U+" << std::hex << c;
                } else if (ersatz->KannZeichnen(c)) {
                    // With a null Familie the name is compared with "", so any replacement fails
                    // the test for Hebrew and Arabic.
                    EXPECT_EQ(ersatz->Familie(), f.Familie ? f.Familie : "") << f.Sprache << " U+" << std::hex << c;
                    ++ersetzt;
                }
            }
        }
        // Without this count a language would pass even if none of its characters had been
        // replaced.
        EXPECT_EQ(ersetzt > 0, f.Familie != nullptr) << f.Sprache;
    }
    // Emoji go to the colour face even where DejaVu Sans has a glyph.
    ASSERT_TRUE(dejavu->KannZeichnen(0x1F600));
    EXPECT_EQ(b.FuerZeichen(0x1F600, dejavu)->Familie(), "Noto Color Emoji");
    EXPECT_EQ(b.FuerZeichen(0x41, dejavu), dejavu);
    // A private-use character that none of these faces is expected to draw gives back the base
    // face, not null.
    EXPECT_EQ(b.FuerZeichen(0x10FFFD, dejavu), dejavu);
    EXPECT_EQ(b.Kette(*dejavu), b.Kette(*dejavu));
    // A regional indicator is shown as emoji by default. U+2600 is an emoji with text as its
    // default, and U+1FB00 lies close to the emoji blocks without being one, so a plain range
    // check would get them wrong.
    EXPECT_TRUE(Schriftbibliothek::IstEmojiDarstellung(0x1F1E6));
    EXPECT_FALSE(Schriftbibliothek::IstEmojiDarstellung(0x2600));
    EXPECT_FALSE(Schriftbibliothek::IstEmojiDarstellung(0x1FB00));
}

TEST(Schriftvariationen, LiesWieCss)
{
    using Werte = Schrift::Achswerte_t;
    struct Fall {
        const char* Text;
        Werte Erwartet;
    };
    // A bad entry drops out alone and its neighbours stay: a tag of five letters, inf, nan, an
    // open quote, a doubled sign or text after the number. A closing quote may touch the number, a
    // quoted tag may hold a space, and the last of equal tags wins, so 150 gives way to 300. The
    // comma splits "wght 1,5" into weight 1 and a useless "5".
    const std::vector<Fall> faelle{
        {"'wght' 700, \"wdth\" 80, slnt -10", {{"wght", 700}, {"wdth", 80}, {"slnt", -10}}},
        {"wght700", {}},
        {"wghtx 5, 'opsz'12", {{"opsz", 12}}},
        {"  wght\t+1.5e2 ,wght 300", {{"wght", 300}}},
        {"wght inf, wdth nan, 'ital 1, wght 1,5", {{"wght", 1}}},
        {"'wg t' 3, wght 1 000, wght --1, wght +-1", {{"wg t", 3}}},
        {"   ", {}},
        {"wght .5", {{"wght", 0.5}}},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(*Schriftvariationen::Lies(f.Text), f.Erwartet) << f.Text;
    // Here the returned handles are compared, not their contents: both an empty text and one
    // without a valid entry give the shared empty value.
    EXPECT_EQ(Schriftvariationen::Lies(""), Schriftvariationen::Leer());
    EXPECT_EQ(Schriftvariationen::Lies("wght700"), Schriftvariationen::Leer());
    // Only the first 64 entries count.
    std::string lang;
    // The 64 equal entries end up as one value in the map but still use up the limit, so "wght 2",
    // the 65th, is ignored.
    for (int i = 0; i < 64; ++i)
        lang += "xxxx 1,";
    EXPECT_EQ(*Schriftvariationen::Lies(lang + "wght 2"), (Werte{{"xxxx", 1}}));
}

}
}
