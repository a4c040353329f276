// The cut with an ellipsis asks the formatter only for widths while it
// halves; these tests hold it to the search that lays out every candidate.
#include "base/Unicode.h"
#include "base/Utf.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/controls/text/tests/TextSchriften.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace Zerant::UI::Test {
namespace {

// As a width limit this means no limit, so the formatter has no width to wrap at and a layout's
// width is that of the text itself.
constexpr double kUnendlich = std::numeric_limits<double>::infinity();
// The last test sets no font size on its block yet expects exactly the widths measured at this
// size, so this must stay equal to the size that block resolves to.
constexpr double kGroesse = 14;

struct Schnitt {
    std::u16string Text;
    double Breite = 0;
    std::int64_t Aufrufe = 0;
};

// Every round lays its candidate out and compares the layout's width.
Schnitt Halbierend(const Text::TextFormatierer& f, std::u16string_view text, double breite)
{
    const auto schrift = DejaVu();
    // The bare ellipsis is the answer until a candidate fits, so a width of 0 still yields it
    // although it is wider than that. Its own layout is the first call counted.
    Schnitt s{u"\u2026", f.Formatiere(u"\u2026", schrift, Text::TextAusrichtung::Anfang, kGroesse, kUnendlich)->Breite(), 1};
    // Both are prefix lengths in UTF-16 units: unten is the longest one accepted so far, oben the
    // longest not yet ruled out.
    std::size_t unten = 0, oben = text.size();
    for (int runde = 0; runde < 32; ++runde) {
        // Rounds up so that the last open length is tried: with unten 3 and oben 4 it gives 4,
        // where rounding down would give 3 and end the search without testing 4.
        std::size_t mitte = (unten + oben + 1) / 2;
        // A cut before a low surrogate would split a pair, so it moves back one unit and leaves
        // the whole character out. At the end of the text there is no unit to look at, hence the
        // size check.
        if (mitte < text.size() && IstTiefSurrogat(text[mitte]))
            --mitte;
        // Reached when the range is used up, and also when the step back over a pair lands on
        // unten, where another round would try the same length again.
        if (unten >= mitte)
            break;
        // Whitespace before the ellipsis is dropped from the candidate only; mitte keeps the
        // untrimmed length for the search.
        std::size_t ende = mitte;
        while (ende > 0 && IstLeerraum(text[ende - 1]))
            --ende;
        std::u16string kandidat(text.substr(0, ende));
        kandidat += u"\u2026";
        const double w = f.Formatiere(kandidat, schrift, Text::TextAusrichtung::Anfang, kGroesse, kUnendlich)->Breite();
        ++s.Aufrufe;
        if (w <= breite) {
            // The count is passed along because assigning a fresh Schnitt would otherwise reset it
            // to 0.
            s = {kandidat, w, s.Aufrufe};
            // Takes mitte and not ende: in a run of spaces ende can fall back to unten or below,
            // and the range would stop shrinking.
            unten = mitte;
        } else {
            oben = mitte - 1;
        }
    }
    // Kerning, joining and trimming mean that a longer prefix need not be wider, so this is the
    // last candidate accepted on this path, not necessarily the longest that fits. A search
    // probing other lengths could end elsewhere.
    return s;
}

// Kerning at the cut, spaces and tabs, pairs, marks, fallback faces, both
// directions, joining Arabic, hard breaks, a lone surrogate, ligatures.
const std::vector<std::u16string>& Texte()
{
    static const std::vector<std::u16string> texte = [] {
        std::vector<std::u16string> t{
            u"AVATAR To Ty Wolke LT. VA",
            u"Re: Termin   am\tMontag    ",
            u"ab\U0001D400\U0001D400\U0001D400cd\U0001F600e",
            u"e\u0301e\u0301 n\u0303o\u0308 Za\u0300\u0301hl",
            u"Posteingang \u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD 123",
            u"\u05E9\u05DC\u05D5\u05DD abc \u05E2\u05D5\u05DC\u05DD",
            u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 42",
            u"12.34 \u0627\u0644\u0639\u0631\u0628\u064A\u0629",
            u"Zeile eins\nZeile zwei ist l\u00E4nger\r\ndrei",
            u"offizielle fflagge fi fl \u00A0\u00A0gesch\u00fctzt",
            u"kaputt\xD800 und \xDC00 weiter",
            u"\u200D\u200Dx\u200Dy",
            u"Gr\u00FC\u00DFe aus K\u00F6ln (3 Anh\u00E4nge) \u2014 Q4/2026",
        };
        // A seeded mix of the same pieces.
        const std::u16string stuecke[] = {u"Wa", u"To", u" ", u"  ", u"\t", u"\U0001D400", u"e\u0301", u"\u05E9\u05DC",
            u"\u0645\u0631\u062D", u"7", u"\u2026", u"\n", u"ffi", u"\u00C4", u"\U0001F600", u".", u"AV"};
        // The fixed seed gives the same texts in each run, so a failure can be repeated.
        std::mt19937 zufall(4711);
        for (int i = 0; i < 40; ++i) {
            std::u16string s;
            // 3 to 16 pieces, joined without regard to what meets at the seams.
            const auto n = 3 + zufall() % 14;
            for (std::uint32_t k = 0; k < n; ++k)
                s += stuecke[zufall() % std::size(stuecke)];
            t.push_back(std::move(s));
        }
        return t;
    }();
    return texte;
}

// Widths across the text and exactly at candidates' widths, where `<=`
// decides.
std::vector<double> Breiten(const Text::TextFormatierer& f, std::u16string_view text)
{
    const double voll = f.Breite(text, DejaVu(), kGroesse);
    std::vector<double> b{0, 1, f.Breite(u"\u2026", DejaVu(), kGroesse)};
    for (int k = 1; k < 16; ++k)
        b.push_back(voll * k / 16);
    // Every third prefix keeps the number of widths down. The prefixes are neither trimmed nor
    // kept off surrogate pairs, so some are not candidates of the search.
    for (std::size_t n = 1; n < text.size(); n += 3) {
        std::u16string kandidat(text.substr(0, n));
        kandidat += u"\u2026";
        const double w = f.Breite(kandidat, DejaVu(), kGroesse);
        // The exact width must accept its candidate and the next smaller double must refuse it, so
        // an error in the last bit shows up as a different cut.
        b.insert(b.end(), {w, std::nextafter(w, 0.0), std::nextafter(w, kUnendlich)});
    }
    return b;
}

// Equality is exact, without a tolerance, because the search compares with `<=` and one differing
// bit could pick another cut.
TEST(TextBlockKuerzung, the_width_alone_equals_the_layouts_width_to_the_last_bit)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    for (const bool rtl : {false, true}) {
        const Text::TextFormatierer f(TestSchriften().get(), rtl);
        for (const auto& text : Texte()) {
            const double breite = f.Breite(text, DejaVu(), kGroesse);
            // Without a width the alignment moves lines, not the width.
            for (std::int32_t a = 0; a <= 5; ++a) {
                const auto layout =
                    f.Formatiere(text, DejaVu(), static_cast<Text::TextAusrichtung>(a), kGroesse, kUnendlich);
                EXPECT_EQ(breite, layout->Breite()) << Utf16ZuUtf8(text) << " rtl " << rtl << " " << a;
            }
        }
    }
    // A long text and a short one after it, as the kept arrays are let go.
    const Text::TextFormatierer f(TestSchriften().get(), false);
    std::u16string lang;
    for (int i = 0; i < 900; ++i)
        lang += u"Wort ";
    for (const auto& text : {lang, std::u16string(u"To AV")}) {
        EXPECT_EQ(f.Breite(text, DejaVu(), kGroesse),
            f.Formatiere(text, DejaVu(), Text::TextAusrichtung::Anfang, kGroesse, kUnendlich)->Breite());
    }
    EXPECT_EQ(Text::TextFormatierer().Breite(u"", DejaVu(), kGroesse), 0);
    EXPECT_THROW(Text::TextFormatierer().Breite(u"a", nullptr, kGroesse), ArgumentNullException);
    EXPECT_THROW(Text::TextFormatierer().Breite(u"a", DejaVu(), 0), ArgumentOutOfRangeException);
}

TEST(TextBlockKuerzung, cuts_where_laying_out_every_candidate_cuts_with_one_formatter_call)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    for (const bool rtl : {false, true}) {
        const Text::TextFormatierer f(TestSchriften().get(), rtl);
        for (const auto& text : Texte()) {
            for (const double breite : Breiten(f, text)) {
                const auto soll = Halbierend(f, text, breite);
                // The counter belongs to the class and keeps running, so only differences mean
                // anything. It is read after the reference search, whose layouts therefore cannot
                // enter the difference.
                const auto vorher = TextBlock::Formatierungen();
                const auto ist = TextBlock::KuerzeMitEllipse(f, text, DejaVu(), kGroesse, breite);
                ASSERT_LE(TextBlock::Formatierungen() - vorher, 1);
                ASSERT_EQ(Utf16ZuUtf8(ist.Text), Utf16ZuUtf8(soll.Text))
                    << Utf16ZuUtf8(text) << " @ " << breite << " rtl " << rtl;
                ASSERT_TRUE(ist.Layout);
                EXPECT_EQ(ist.Layout->Breite(), soll.Breite);
            }
        }
    }
}

TEST(TextBlockKuerzung, a_block_shows_the_same_cut_in_any_alignment)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    const Text::TextFormatierer f(TestSchriften().get(), false);
    const std::u16string text = u"Einladung zum Sommerfest AV To";
    for (const auto ausrichtung : {Text::TextAusrichtung::Anfang, Text::TextAusrichtung::Mitte}) {
        for (const double breite : {30.0, 95.5, 140.0}) {
            auto t = Neu<TextBlock>();
            // The block has to resolve to the same face as DejaVu() in the reference search, or
            // the widths would not match.
            MitTestSchriften(*t);
            t->SetText(Utf16ZuUtf8(text));
            t->SetTextTrimming(TextTrimming::CharacterEllipsis);
            t->SetTextAlignment(ausrichtung);
            // Read after the setters, so the difference covers Measure and Arrange together: the
            // one layout may come from either, but not from both.
            const auto vorher = TextBlock::Formatierungen();
            t->Measure(breite, 20);
            t->Arrange(0, 0, breite, 20);
            // Only the winner is laid out, at the start or already in the box.
            EXPECT_EQ(TextBlock::Formatierungen() - vorher, 1);
            // The reference is laid out from the start without a width for both alignments, so
            // centring must change neither the cut nor the line's width.
            const auto soll = Halbierend(f, text, breite);
            EXPECT_EQ(Utf16ZuUtf8(t->Inhalt()), Utf16ZuUtf8(soll.Text)) << breite;
            ASSERT_TRUE(t->Layout());
            EXPECT_EQ(t->Layout()->Zeilen().front().Breite, soll.Breite) << breite;
        }
    }
}

}
}
