/*
 * Checks that a text laid out paragraph by paragraph and updated edit by edit ends up the same as
 * the whole text formatted afresh. The random test changes a string, reports the change to
 * Absatzsatz::Aendere, formats the string again with TextFormatierer and compares the two in
 * Vergleiche. Aendere is called after the string has changed: it gets the new text, the replaced
 * range in old positions and the end of the insertion in new ones. A second test counts
 * formattings to show that an edit stays local.
 */
#include "ui/controls/text/Absatzsatz.h"
#include "ui/controls/text/tests/TextSchriften.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace Zerant::UI::Test {
namespace {

using Text::TextAusrichtung;

constexpr double kUnendlich = std::numeric_limits<double>::infinity();

// Pieces that meet at paragraph ends: every break kind (CR and LF apart
// too, so edits join and split CR LF), trailing blanks, right-to-left
// words, clusters, a lone surrogate and words long enough to wrap.
const std::vector<std::u16string> kStuecke = {
    u"a", u"bc", u" ", u"  ", u"\t", u"\n", u"\r", u"\r\n", u"\u2028", u"\u2029", u"\u05E9\u05DC\u05D5\u05DD",
    u"\u0628\u064A\u062A", u"e\u0301", u"\U0001F44D\U0001F3FD", u"\U0001F1E9\U0001F1EA", u"-", u"12",
    u"Donaudampfschiff", u"x-y", u"\xD800", u"(", u".",
};

std::u16string Zufallstext(std::mt19937& zufall, int stuecke)
{
    std::u16string t;
    for (int i = 0; i < stuecke; ++i)
        t += kStuecke[zufall() % kStuecke.size()];
    return t;
}

void VergleicheLaeufe(const Text::TextZeile& a, const Text::TextZeile& b)
{
    // ASSERT leaves only this helper; it guards the indexing below, and Vergleiche goes on with
    // its next line.
    ASSERT_EQ(a.Laeufe.size(), b.Laeufe.size());
    for (std::size_t i = 0; i < a.Laeufe.size(); ++i) {
        const auto& x = *a.Laeufe[i];
        const auto& y = *b.Laeufe[i];
        EXPECT_EQ(x.Glyphen(), y.Glyphen());
        EXPECT_EQ(x.Cluster(), y.Cluster());
        EXPECT_EQ(x.Schrift(), y.Schrift());
        EXPECT_EQ(x.X(), y.X());
        EXPECT_EQ(x.Breite(), y.Breite());
        ASSERT_EQ(x.Positionen().size(), y.Positionen().size());
        for (std::size_t g = 0; g < x.Positionen().size(); ++g) {
            EXPECT_EQ(x.Positionen()[g].X, y.Positionen()[g].X);
            EXPECT_EQ(x.Positionen()[g].Y, y.Positionen()[g].Y);
        }
    }
}

// Bit for bit: the layout put together from the paragraphs and the whole
// text's own, and every query against the whole text's layout.
void Vergleiche(const Absatzsatz& satz, const Text::TextLayout& ganz, std::mt19937& zufall)
{
    const auto& soll = ganz.Werte();
    const auto& ist = satz.Gesamt()->Werte();
    ASSERT_EQ(ist.Zeilen.size(), soll.Zeilen.size());
    for (std::size_t i = 0; i < soll.Zeilen.size(); ++i) {
        const auto& a = ist.Zeilen[i];
        const auto& b = soll.Zeilen[i];
        EXPECT_EQ(a.X, b.X) << "Zeile " << i;
        EXPECT_EQ(a.Oben, b.Oben) << "Zeile " << i;
        EXPECT_EQ(a.Grundlinie, b.Grundlinie) << "Zeile " << i;
        EXPECT_EQ(a.Hoehe, b.Hoehe);
        EXPECT_EQ(a.Breite, b.Breite);
        EXPECT_EQ(a.Start, b.Start) << "Zeile " << i;
        EXPECT_EQ(a.Anzahl, b.Anzahl) << "Zeile " << i;
        EXPECT_EQ(a.RechtsNachLinks, b.RechtsNachLinks);
        VergleicheLaeufe(a, b);
    }
    EXPECT_EQ(ist.Breite, soll.Breite);
    EXPECT_EQ(ist.Hoehe, soll.Hoehe);
    EXPECT_EQ(ist.CaretAnfang, soll.CaretAnfang);
    EXPECT_EQ(ist.CaretEnde, soll.CaretEnde);
    EXPECT_EQ(ist.Rtl, soll.Rtl);
    EXPECT_EQ(ist.ClusterAnfang, soll.ClusterAnfang);
    EXPECT_EQ(ist.HarterUmbruch, soll.HarterUmbruch);
    EXPECT_EQ(ist.CpZuUtf16, soll.CpZuUtf16);
    EXPECT_EQ(ist.Utf16ZuCp, soll.Utf16ZuCp);

    // From here on satz answers itself instead of through Gesamt(). Length and line count bound
    // the loops below, so a mismatch ends the comparison.
    ASSERT_EQ(satz.Laenge(), ganz.Laenge());
    ASSERT_EQ(satz.Zeilenzahl(), static_cast<std::int32_t>(soll.Zeilen.size()));
    EXPECT_EQ(satz.Breite(), ganz.Breite());
    EXPECT_EQ(satz.Hoehe(), ganz.Hoehe());
    for (std::int32_t i = -1; i <= ganz.Laenge() + 1; ++i) {
        const Graphics::Rect a = satz.Caret(i), b = ganz.Caret(i);
        EXPECT_EQ(a.X, b.X) << "Caret " << i;
        EXPECT_EQ(a.Y, b.Y) << "Caret " << i;
        EXPECT_EQ(a.Height, b.Height) << "Caret " << i;
        // ZeileVonCp wants a code point, while i counts UTF-16 units; the two drift apart after a
        // surrogate pair. The clamp keeps -1 and Laenge + 1 inside the table.
        const std::int32_t k = std::clamp(i, 0, ganz.Laenge());
        EXPECT_EQ(satz.ZeileVon(i), ganz.ZeileVonCp(soll.Utf16ZuCp[std::size_t(k)])) << "Zeile von " << i;
    }
    for (std::int32_t k = 0; k < satz.Zeilenzahl(); ++k) {
        const auto z = satz.ZeileNr(k);
        const auto& s = soll.Zeilen[std::size_t(k)];
        EXPECT_EQ(z.X, s.X);
        EXPECT_EQ(z.Oben, s.Oben);
        EXPECT_EQ(z.Grundlinie, s.Grundlinie);
        EXPECT_EQ(z.RechtsNachLinks, s.RechtsNachLinks);
    }
    // Hit tests in and around every line, at caret edges and beyond both ends.
    std::uniform_real_distribution<double> xs(-20, ganz.Breite() + 20);
    std::vector<std::pair<double, double>> punkte{{NAN, NAN}, {-1e13, -5}, {1e13, ganz.Hoehe() + 5}};
    for (const auto& z : soll.Zeilen) {
        // n % 3 puts y at the top, middle and bottom edge of the line, twice each; the bottom edge
        // may be where the next line starts.
        for (int n = 0; n < 6; ++n)
            punkte.emplace_back(xs(zufall), z.Oben + z.Hoehe * (n % 3) / 2);
    }
    // Exact caret edges are where a hit can tip to either side. All are tried at half the height
    // of the first line, even those taken from later lines.
    for (std::size_t c = 0; c < soll.CaretAnfang.size(); c += 3)
        punkte.emplace_back(soll.CaretAnfang[c], soll.Zeilen.front().Hoehe / 2);
    for (const auto& [x, y] : punkte)
        EXPECT_EQ(satz.IndexBei(x, y), ganz.IndexBei(x, y)) << "bei " << x << ", " << y;
    // The ends are drawn independently, so a may exceed b, and either may lie up to two units
    // outside the text. These draws use the generator that also makes the edits: adding one
    // changes all later steps.
    std::uniform_int_distribution<std::int32_t> is(-2, ganz.Laenge() + 2);
    for (int n = 0; n < 12; ++n) {
        const std::int32_t a = is(zufall), b = is(zufall);
        std::vector<Graphics::Rect> ist_, soll_;
        satz.Auswahl(a, b, &ist_);
        ganz.Auswahl(a, b, &soll_);
        EXPECT_EQ(ist_, soll_) << "Auswahl " << a << ".." << b;
    }
}

struct Fall {
    TextAusrichtung Ausrichtung;
    double Grenze;
    bool Rtl;
};

TEST(AbsatzsatzTest, ZufaelligeAenderungenGleichenDemGanzenSatz)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    // With an infinite Grenze lines end at hard breaks only; 90 and 70 force wrapping, and 0
    // leaves room for nothing.
    const Fall faelle[] = {
        {TextAusrichtung::Anfang, kUnendlich, false}, {TextAusrichtung::Links, kUnendlich, false},
        {TextAusrichtung::Mitte, kUnendlich, false},  {TextAusrichtung::Rechts, kUnendlich, true},
        {TextAusrichtung::Ende, kUnendlich, false},   {TextAusrichtung::Blocksatz, kUnendlich, true},
        {TextAusrichtung::Anfang, 90, false},         {TextAusrichtung::Mitte, 90, true},
        {TextAusrichtung::Blocksatz, 70, false},      {TextAusrichtung::Ende, 0, false},
    };
    std::mt19937 zufall(46);
    for (const Fall& f : faelle) {
        SCOPED_TRACE(testing::Message() << "Ausrichtung " << int(f.Ausrichtung) << ", Grenze " << f.Grenze
                                        << ", rtl " << f.Rtl);
        // The formatter below and its Formatiere call repeat these values; if one side differed,
        // the comparison would mean nothing.
        const Absatzsatz::Eingaben e{TestSchriften(), DejaVu(), 14, f.Grenze, f.Ausrichtung, f.Rtl};
        const Text::TextFormatierer formatierer(TestSchriften().get(), f.Rtl);
        std::u16string text = Zufallstext(zufall, 12);
        Absatzsatz satz(e, text);
        for (int schritt = 0; schritt < 60; ++schritt) {
            const auto n = static_cast<std::int32_t>(text.size());
            // The modulus n + 1 lets a equal n, which appends. Positions count UTF-16 units, so an
            // edit can cut through a surrogate pair or a CR LF.
            std::int32_t a = n == 0 ? 0 : static_cast<std::int32_t>(zufall() % std::uint32_t(n + 1));
            std::int32_t b = std::min(n, a + static_cast<std::int32_t>(zufall() % 6));
            if (zufall() % 4 == 0)
                b = a;
            // Zero pieces are possible; with a == b the step then changes nothing, and the layout
            // must still match.
            const std::u16string neu = Zufallstext(zufall, static_cast<int>(zufall() % 3));
            text.replace(std::size_t(a), std::size_t(b - a), neu);
            // Replacing 3..5 by one unit gives a = 3, b = 5 and the new end 4.
            satz.Aendere(text, a, b, a + static_cast<std::int32_t>(neu.size()));
            const auto ganz = formatierer.Formatiere(text, DejaVu(), f.Ausrichtung, 14, f.Grenze);
            SCOPED_TRACE(testing::Message() << "Schritt " << schritt);
            Vergleiche(satz, *ganz, zufall);
            // satz carries over from step to step, so later steps would only build on the layout
            // that already failed.
            if (testing::Test::HasFailure())
                return;
        }
    }
}

// A change formats its own paragraph and at most its neighbours; a wrong
// range or length falls back to the whole text rather than a wrong layout.
TEST(AbsatzsatzTest, NurBeruehrteAbsaetzeWerdenNeuGesetzt)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    const Absatzsatz::Eingaben e{TestSchriften(), DejaVu(), 14, kUnendlich, TextAusrichtung::Anfang, false};
    std::u16string text;
    for (int i = 0; i < 200; ++i)
        text += u"Zeile mit etwas Text\n";
    Absatzsatz satz(e, text);
    EXPECT_EQ(satz.Absatzzahl(), 201);

    const struct {
        const char* name;
        std::int32_t anfang, ende;
        std::u16string neu;
        std::int64_t hoechstens;
    } faelle[] = {
        {"mitten in einer Zeile", 2105, 2105, u"x", 1},
        {"am Zeilenanfang", 2100, 2100, u"x", 2},
        {"ein Umbruch dazu", 2110, 2110, u"\n", 2},
        {"zwei Zeilen zu einer", 2110, 2130, u"", 2},
        {"CR vor LF", 2099, 2099, u"\r", 3},
    };
    for (const auto& f : faelle) {
        text.replace(std::size_t(f.anfang), std::size_t(f.ende - f.anfang), f.neu);
        // The count is static and keeps running, so only the difference says anything. It is read
        // again before the reference layout is built.
        const auto vorher = Absatzsatz::Formatierungen();
        satz.Aendere(text, f.anfang, f.ende, f.anfang + static_cast<std::int32_t>(f.neu.size()));
        EXPECT_LE(Absatzsatz::Formatierungen() - vorher, f.hoechstens) << f.name;
        const auto ganz = Text::TextFormatierer(TestSchriften().get(), false)
                              .Formatiere(text, DejaVu(), TextAusrichtung::Anfang, 14, kUnendlich);
        EXPECT_EQ(satz.Zeilenzahl(), static_cast<std::int32_t>(ganz->Zeilen().size())) << f.name;
        EXPECT_EQ(satz.Gesamt()->Werte().CpZuUtf16, ganz->Werte().CpZuUtf16) << f.name;
    }

    const auto vorher = Absatzsatz::Formatierungen();
    // The text is unchanged, yet the call claims five units became 99; that is 94 more than the
    // text holds, so every paragraph is formatted once.
    satz.Aendere(text, 0, 5, 99);
    EXPECT_EQ(Absatzsatz::Formatierungen() - vorher, satz.Absatzzahl()) << "lengths that do not add up";
    EXPECT_EQ(satz.Laenge(), static_cast<std::int32_t>(text.size()));
}

}
}
