// Line breaks and run order against Pango (PangoCairo, unhinted, unrounded,
// DejaVu Sans as its only font): paragraphs of iso-codes' German, Russian
// and Greek names at several widths, and mixed Hebrew and Latin lines.
#include "ui/text/layout/TextFormatierer.h"

#include "ui/text/fonts/tests/FreeTypePeer.h"
#include "ui/text/shaping/tests/HbShape.h"

#include "base/Utf.h"
#include "testsupport/Systemschriften.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace Zerant::UI::Text {
namespace {

namespace fs = std::filesystem;

// Both sides get the same font file, size and widths, so differences come down to breaking and
// shaping. The paragraphs go as JSON to a Python script, whose answer holds for each paragraph and
// width a list of lines with start, width and runs. Line starts are compared first, and widths
// only where all starts agree. Two known differences are printed instead of failed. Positions on
// both sides count code points, which is why the helpers decode UTF-8 before indexing. Without a
// usable answer from the script the tests are skipped.
const fs::path kDejaVu = Zerant::Test::Schriften::kDejaVuSans;
constexpr double kGroesse = 20;

// Runs the script over all paragraphs at once and returns its answer, indexed by paragraph and
// then by width. A failed start, a non-zero exit status or empty output gives a null JSON value,
// which the callers turn into a skip. Output that is not JSON makes the parser throw.
nlohmann::json Pango(const std::vector<std::string>& absaetze, const std::vector<double>& breiten)
{
    const nlohmann::json eingabe{{"schrift", kDejaVu.string()}, {"familie", "DejaVu Sans"}, {"groesse", kGroesse},
                                 {"breiten", breiten}, {"absaetze", absaetze}};
    // The process id keeps test processes that run at the same time from overwriting each other's
    // input.
    const auto datei = fs::temp_directory_path() / ("zerant-pango-" + std::to_string(::getpid()) + ".json");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the script opens it.
    std::ofstream(datei) << eingabe.dump();
    std::string text;
    FILE* rohr = popen(("/usr/bin/python3 " ZERANT_SOURCE_DIR "/ui/text/layout/tests/pango_zeilen.py < '" +
                        datei.string() + "' 2>/dev/null")
                           .c_str(),
                       "r");
    char puffer[65536];
    // A line longer than the buffer arrives in several pieces; appending them puts it together
    // again.
    while (rohr && std::fgets(puffer, sizeof puffer, rohr))
        text += puffer;
    // pclose waits for the script, so the input file may be removed only after it.
    const int status = rohr ? pclose(rohr) : -1;
    fs::remove(datei);
    if (status != 0 || text.empty())
        return nullptr;
    return nlohmann::json::parse(text);
}

std::shared_ptr<const TextLayout> Unsere(const std::shared_ptr<const Schrift>& schrift, const std::string& text,
                                         double breite)
{
    const auto utf16 = Utf8ZuUtf16(text);
    return TextFormatierer().Formatiere(utf16, schrift, TextAusrichtung::Links, kGroesse, breite);
}

// Decodes into one element per code point, so the line starts of both sides can be used as indexes
// directly.
std::u32string Codepunkte(const std::string& text)
{
    std::u32string c;
    for (std::size_t i = 0; i < text.size();)
        c.push_back(LiesCodepunkt(std::string_view(text), i));
    return c;
}

// The text around code point `cp`, marked with "|".
std::string Umgebung(const std::string& text, int cp)
{
    const auto c = Codepunkte(text);
    std::string s;
    // Up to 12 code points on either side: for cp 20 it shows 8 to 31. With cp -1, used when one
    // side has no such line, it shows 0 to 10 and sets no mark.
    for (int k = std::max(0, cp - 12); k < std::min<int>(static_cast<int>(c.size()), cp + 12); ++k) {
        if (k == cp)
            s += "|";
        AnhaengenUtf8(s, c[static_cast<std::size_t>(k)]);
    }
    return s;
}

TEST(PangoVergleich, ZeilenumbruecheUndBreiten)
{
    if (!fs::exists(kDejaVu))
        GTEST_SKIP() << "fonts-dejavu-core fehlt";
    std::vector<std::string> absaetze;
    for (const char* sprache : {"de", "ru", "el"}) {
        const auto woerter = Global::Text::Satz::Test::IsoWoerter(sprache, 160);
        // Blocks of 40 words; a shorter rest is dropped. A language with all 160 words gives four
        // paragraphs, so three languages give twelve and the check below needs nine.
        for (std::size_t a = 0; a + 40 <= woerter.size(); a += 40) {
            std::string absatz;
            for (std::size_t i = a; i < a + 40; ++i)
                absatz += (absatz.empty() ? "" : " ") + woerter[i];
            absaetze.push_back(absatz);
        }
    }
    ASSERT_GE(absaetze.size(), 9u);
    const std::vector<double> breiten{120, 250, 400};
    const auto pango = Pango(absaetze, breiten);
    if (pango.is_null())
        GTEST_SKIP() << "Pango fehlt (gir1.2-pango-1.0, python3-gi-cairo)";
    const auto schrift = Schrift::Laden(Global::Fonts::Test::LiesDatei(kDejaVu));
    int zeilen = 0, gleich = 0, unterschiede = 0;
    for (std::size_t a = 0; a < absaetze.size(); ++a) {
        for (std::size_t b = 0; b < breiten.size(); ++b) {
            const auto layout = Unsere(schrift, absaetze[a], breiten[b]);
            const auto& ihre = pango[a][b];
            // Only the starts are compared: since lines follow one another, equal starts mean
            // equal breaks.
            std::vector<int> unsereStarts, ihreStarts;
            for (const auto& z : layout->Zeilen())
                unsereStarts.push_back(z.Start);
            for (const auto& z : ihre)
                ihreStarts.push_back(z[0].get<int>());
            if (unsereStarts != ihreStarts) {
                // The first line where the two differ, with its surroundings.
                std::size_t i = 0;
                while (i < unsereStarts.size() && i < ihreStarts.size() && unsereStarts[i] == ihreStarts[i])
                    ++i;
                // -1 stands for a side that ran out of lines before a difference was found.
                const int wir = i < unsereStarts.size() ? unsereStarts[i] : -1;
                const int sie = i < ihreStarts.size() ? ihreStarts[i] : -1;
                // Where the break rules differ on purpose (UAX #14 breaks after
                // a hyphen before an opening bracket, ours only inside a word),
                // the difference is listed, not failed.
                const auto cps = Codepunkte(absaetze[a]);
                // True when Pango's line starts with an opening bracket directly after a hyphen.
                // The bounds come first because sie may be -1 or, for an empty last line, the
                // text's length.
                const bool regel = sie > 1 && sie < static_cast<int>(cps.size()) && cps[static_cast<std::size_t>(sie) - 1] == U'-' &&
                                   cps[static_cast<std::size_t>(sie)] == U'(';
                if (regel)
                    std::printf("Regelunterschied bei Breite %g: wir %s, Pango %s\n", breiten[b],
                                Umgebung(absaetze[a], wir).c_str(), Umgebung(absaetze[a], sie).c_str());
                else
                    ADD_FAILURE() << "Breite " << breiten[b] << ", Zeile " << i << ": wir " << Umgebung(absaetze[a], wir)
                                  << ", Pango " << Umgebung(absaetze[a], sie);
                unterschiede += regel;
                // After a different break the lines no longer hold the same text, so their widths
                // are not comparable.
                continue;
            }
            for (std::size_t i = 0; i < ihre.size(); ++i) {
                ++zeilen;
                // Both leave the trailing spaces out of a line's width.
                const double breite = layout->Zeilen()[i].Breite;
                const double ihreBreite = ihre[i][2].get<double>();
                // Pango keeps the advance a word had before it was split after
                // its hyphen (the kerning into the next letter); ours is the
                // piece on the line. Listed, not failed.
                const auto& zeile = layout->Zeilen()[i];
                const auto cps = Codepunkte(absaetze[a]);
                // v starts just past the line and steps back over its spaces, so that cps[v - 1]
                // is the last visible code point.
                std::size_t v = static_cast<std::size_t>(zeile.Start + zeile.Anzahl);
                while (v > static_cast<std::size_t>(zeile.Start) && cps[v - 1] == U' ')
                    --v;
                // A hyphen at the very end of the paragraph does not count: no next letter was
                // split from it, so its width has to match.
                const bool bindestrich = v > 0 && cps[v - 1] == U'-' && v < cps.size();
                if (std::abs(breite - ihreBreite) <= 0.01)
                    ++gleich;
                else if (bindestrich)
                    std::printf("Bindestrich am Zeilenende bei Breite %g: %.3f statt %.3f bei %s\n", breiten[b], breite,
                                ihreBreite, Umgebung(absaetze[a], static_cast<int>(v)).c_str());
                else
                    ADD_FAILURE() << "Breite " << breiten[b] << ", Zeile " << i << ": " << breite << " statt "
                                  << ihreBreite << " bei " << Umgebung(absaetze[a], layout->Zeilen()[i].Start);
            }
        }
    }
    // Guards against a run that passes because hardly any lines were compared.
    EXPECT_GT(zeilen, 300);
    std::printf("%d Zeilen gleich umbrochen, %d davon gleich breit (0.01 px); %d Regelunterschiede\n", zeilen, gleich,
                unterschiede);
}

TEST(PangoVergleich, HebraeischUndLateinInPangosLaufreihenfolge)
{
    if (!fs::exists(kDejaVu))
        GTEST_SKIP() << "fonts-dejavu-core fehlt";
    const auto he = Global::Text::Satz::Test::IsoWoerter("he", 60);
    const auto de = Global::Text::Satz::Test::IsoWoerter("de", 60);
    if (he.size() < 30 || de.size() < 30)
        GTEST_SKIP() << "iso-codes fehlt";
    std::vector<std::string> zeilen;
    // Nine lines, i from 0 to 24, each using three words of either language, with Hebrew stretches
    // of two words and of one.
    for (std::size_t i = 0; i + 3 < 30; i += 3)
        zeilen.push_back(de[i] + " " + he[i] + " " + he[i + 1] + " " + de[i + 1] + " " + he[i + 2] + " " + de[i + 2]);
    // This line begins and ends with Hebrew, so its first strong letter is right to left, unlike
    // the nine above.
    zeilen.push_back(he[0] + " " + de[0] + " " + de[1] + " " + he[1]);
    // JSON has no infinity, so a width no line reaches takes the place of the INFINITY used on our
    // side.
    const auto pango = Pango(zeilen, {1e6});
    if (pango.is_null())
        GTEST_SKIP() << "Pango fehlt (gir1.2-pango-1.0, python3-gi-cairo)";
    const auto schrift = Schrift::Laden(Global::Fonts::Test::LiesDatei(kDejaVu));
    for (std::size_t a = 0; a < zeilen.size(); ++a) {
        const auto layout = Unsere(schrift, zeilen[a], INFINITY);
        ASSERT_EQ(layout->Zeilen().size(), 1u);
        // Maximal stretches of one direction, in visual order, by their first code point.
        std::vector<std::pair<int, int>> unsere, ihre;
        for (const auto& lauf : layout->Zeilen()[0].Laeufe) {
            // A right-to-left run lists its clusters from high to low, so the first code point is
            // the smallest entry, not the front one.
            const int anfang = *std::min_element(lauf->Cluster().begin(), lauf->Cluster().end());
            const int rtl = layout->Werte().Rtl[static_cast<std::size_t>(anfang)];
            // Neighbouring runs of one direction are merged, since the two sides may cut a stretch
            // into runs differently. The smallest code point then stands for the whole stretch.
            if (unsere.empty() || unsere.back().second != rtl)
                unsere.emplace_back(anfang, rtl);
            else
                unsere.back().first = std::min(unsere.back().first, anfang);
        }
        for (const auto& lauf : pango[a][0][0][3]) {
            const int anfang = lauf[0].get<int>(), rtl = lauf[1].get<int>();
            if (ihre.empty() || ihre.back().second != rtl)
                ihre.emplace_back(anfang, rtl);
            else
                ihre.back().first = std::min(ihre.back().first, anfang);
        }
        EXPECT_EQ(unsere, ihre) << zeilen[a];
    }
}

}
}
