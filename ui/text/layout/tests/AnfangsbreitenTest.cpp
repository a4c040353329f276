// The widths of a cut search's candidates, taken mostly from the whole
// text's shaping, against Breite of each candidate shaped afresh: for every
// beginning of every text of a corpus (list labels, Latin with kerning and
// ligature pairs, Hebrew, Arabic, mixed scripts, marks, brackets) in
// several faces and both directions, equal bit for bit; and the glyphs put
// together for a layout equal the face's own.
#include "ui/text/layout/TextFormatierer.h"

#include "ui/text/faces/Schriftbibliothek.h"
#include "ui/text/fonts/tests/FreeTypePeer.h"

#include "base/Exception.h"
#include "base/Utf.h"
#include "testsupport/Systemschriften.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Zerant::UI::Text {
namespace {

namespace fs = std::filesystem;

// Candidates are a beginning of a text plus this ellipsis, the form a cut search tries. A seeded
// corpus supplies the texts; for each face, direction and library setting one Anfangsbreiten is
// built per text and asked for the width at each cut. The reference is the formatter's Breite of
// the candidate written out in full. Counters record how often the shortcut answered, so the run
// also fails if nearly everything took the slow way. A second test swaps the ellipsis for awkward
// endings and checks the argument errors.
constexpr std::u16string_view kEllipse = u"\u2026";

// Seeded, so a failure names a text that comes back.
std::vector<std::u16string> Korpus()
{
    // Joined at random, these put kerning pairs, ligatures, marks, digits, brackets and several
    // scripts next to one another, so cuts fall inside and between them.
    const char* woerter[] = {"Re:", "Termin", "am", "Montag", "Protokoll", "Rechnung", "Nr.", "2026-1184", "Müller",
        "Schäfer", "Büromöbel", "Fwd:", "Übersicht", "Q4", "(3", "Anhänge)", "Grüße", "Köln", "office", "affiliate",
        "fluffig", "AVATAR", "Toyota", "Wasser", "Type,", "r.", "y.", "LT", "Yo", "\"Zitat\"", "[Liste]", "e\u0301te",
        "a\u0308\u0304b", "שלום", "עולם", "مرحبا", "بالعالم", "١٢٣", "Ελλάδα", "Привет", "Լույս", "日本語", "😀",
        "x\u200Dy", "--", "…", "\u00A0", "a\u0301"};
    // Fixed texts for the edges: empty, a lone space, leading and trailing spaces, a mark with no
    // base before it and a hard break in the middle.
    std::vector<std::u16string> texte = {u"", u" ", u"a", u"fi", u"  zwei  Leerzeichen  ", u"Ende ",
        u"\u0301 am Anfang", u"Zeile\neins", u"1 2 3 4 5 6 7 8 9 10 11 12", u"(Klammer [auf) zu]"};
    // A linear congruential generator in 32-bit arithmetic that wraps on overflow. It takes bits
    // 16 to 30 as the result, giving 0 to 32767, and needs no library distribution, so the texts
    // are the same on each platform.
    std::uint32_t zufall = 4711;
    const auto naechste = [&] {
        zufall = zufall * 1103515245u + 12345u;
        return (zufall >> 16) & 0x7FFF;
    };
    for (int t = 0; t < 120; ++t) {
        std::string text;
        // Between 5 and 64, counted in UTF-8 bytes. The last word is added whole, so a text may
        // run past its target.
        const std::size_t ziel = 5 + naechste() % 60;
        while (text.size() < ziel) {
            if (!text.empty())
                text += naechste() % 7 == 0 ? "  " : " ";
            text += woerter[naechste() % std::size(woerter)];
        }
        texte.push_back(Utf8ZuUtf16(text));
    }
    return texte;
}

std::vector<std::int32_t> Codepunkte(std::u16string_view text)
{
    std::vector<std::int32_t> cps;
    for (std::size_t i = 0; i < text.size();)
        cps.push_back(static_cast<std::int32_t>(LiesCodepunkt(text, i)));
    return cps;
}

// Comparing the bits is stricter than comparing doubles: 0.0 and -0.0 would pass as equal there,
// and a NaN would not even equal itself.
std::uint64_t Bits(double d) { return std::bit_cast<std::uint64_t>(d); }

TEST(Anfangsbreiten, every_beginning_equals_breite_of_the_candidate_bit_for_bit)
{
    namespace Schriften = Zerant::Test::Schriften;
    const fs::path dateien[] = {Schriften::kDejaVuSans, Schriften::kDejaVuSerif, Schriften::kNotoSans,
        Schriften::kNotoHebrew, Schriften::kNotoArabic, Schriften::kLiberationSans};
    Schriftbibliothek bibliothek(Schriftbibliothek::kStandardDateigroesse, 10, 20);
    // The faces are loaded a second time, apart from the library's registered ones, so the same
    // face can be tried with and without a library.
    std::vector<std::shared_ptr<const Schrift>> schriften;
    for (const auto& d : dateien) {
        if (!fs::exists(d))
            continue;
        bibliothek.Registriere(Global::Fonts::Test::LiesDatei(d), d.string(), 1, true);
        schriften.push_back(Schrift::Laden(Global::Fonts::Test::LiesDatei(d)));
    }
    if (schriften.empty())
        GTEST_SKIP() << "keine Schriften";
    const auto texte = Korpus();
    std::size_t schnell = 0, geteilt = 0, alle = 0;
    for (const auto& schrift : schriften) {
        for (const bool rtl : {false, true}) {
            // With a null library the formatter has no fallback to turn to, so a script the face
            // lacks stays in that face.
            for (Schriftbibliothek* b : {&bibliothek, static_cast<Schriftbibliothek*>(nullptr)}) {
                const TextFormatierer formatierer(b, rtl);
                for (const auto& text : texte) {
                    const Anfangsbreiten breiten(formatierer, text, kEllipse, schrift, 14);
                    for (std::size_t l = 0; l <= text.size(); ++l) {
                        // A cut before a low surrogate would split a pair and leave half a
                        // character in the candidate.
                        if (l < text.size() && IstTiefSurrogat(text[l]))
                            continue;
                        std::u16string kandidat(text.substr(0, l));
                        kandidat += kEllipse;
                        const double erwartet = formatierer.Breite(kandidat, schrift, 14);
                        ASSERT_EQ(Bits(breiten.Breite(l)), Bits(erwartet))
                            << schrift->Familie() << (rtl ? " rtl " : " ltr ") << (b ? "mit" : "ohne")
                            << " Bibliothek: \"" << Utf16ZuUtf8(kandidat) << "\"";
                        ++alle;
                        // An empty result means that no glyphs were put together for this cut; the
                        // width has been checked above all the same.
                        if (const auto glyphen = breiten.Glyphen(l)) {
                            ASSERT_EQ(*glyphen, *schrift->Forme(Codepunkte(kandidat), false))
                                << schrift->Familie() << ": \"" << Utf16ZuUtf8(kandidat) << "\"";
                        }
                        if (breiten.Schnell(l)) {
                            ++schnell;
                            // Counts the quick answers whose candidate holds a space, so that cuts
                            // beyond the first word are known to be covered.
                            geteilt += kandidat.find(u' ') != std::u16string::npos;
                        }
                    }
                }
            }
        }
    }
    // The shortcut must carry the Latin part of the corpus, or the test
    // proves nothing about it.
    EXPECT_GT(schnell, alle / 10);
    // More than a quarter of the quick answers must contain a space; otherwise the shortcut would
    // have been tried mainly on single words.
    EXPECT_GT(geteilt, schnell / 4);
}

TEST(Anfangsbreiten, an_ending_the_shortcut_cannot_take_still_gives_breite)
{
    const fs::path datei = Zerant::Test::Schriften::kDejaVuSans;
    if (!fs::exists(datei))
        GTEST_SKIP() << datei << " fehlt";
    const auto schrift = Schrift::Laden(Global::Fonts::Test::LiesDatei(datei));
    const TextFormatierer formatierer(nullptr, false);
    const std::u16string text = u"Termin am Montag";
    // Each ending can change what stands before it or how it is laid out: nothing at all, a
    // trailing space, a mark that joins the last letter, a hard break, a right-to-left letter and
    // a plain letter that may kern.
    for (const std::u16string_view ende : {u"", u" ", u"\u0301", u"…\n", u"ש", u"x"}) {
        const Anfangsbreiten breiten(formatierer, text, ende, schrift, 14);
        for (std::size_t l = 0; l <= text.size(); ++l) {
            std::u16string kandidat(text.substr(0, l));
            kandidat += ende;
            EXPECT_EQ(Bits(breiten.Breite(l)), Bits(formatierer.Breite(kandidat, schrift, 14))) << Utf16ZuUtf8(kandidat);
        }
    }
    const Anfangsbreiten breiten(formatierer, text, kEllipse, schrift, 14);
    // The full length is still a valid cut, as the loops above show; one more is out of range.
    EXPECT_THROW(breiten.Breite(text.size() + 1), ArgumentOutOfRangeException);
    EXPECT_THROW(Anfangsbreiten(formatierer, text, kEllipse, nullptr, 14), ArgumentNullException);
    EXPECT_THROW(Anfangsbreiten(formatierer, text, kEllipse, schrift, 0), ArgumentOutOfRangeException);
}

}
}
