/*
 * Checks the editable text model and the paragraph list beneath it by making small edits and
 * comparing a one-line picture of the result. In that picture " / " parts paragraphs, "|" parts
 * format runs, "^F" marks bold, "^K" italic, and a bracket holds list, level, alignment or the
 * cell's row and column. Positions run through the whole text, a paragraph break taking one, and
 * an edit is checked by its returned position as well as by the picture. Two tests with fixed
 * seeds make long random edit sequences, one watching snapshots and run invariants, the other
 * holding the list against a plain vector.
 */
#include "ui/controls/text/RichTextModell.h"

#include "DokumentBild.h"
#include "ModellBild.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace Zerant::UI {
namespace {

using Testbild::Beschreibe;
using Testbild::Fett;

// Changes the weight alone, so text formatted through it keeps its other attributes.
ZeichenFormat MachFett(const ZeichenFormat& f)
{
    ZeichenFormat g = f;
    g.Gewicht = 700;
    return g;
}

// Fills an empty model through Einfuegen itself, so line breaks in the text become paragraphs and
// the whole text starts in one format.
RichTextModell Modell(std::u16string_view text, const ZeichenFormat& format = {})
{
    RichTextModell m;
    m.Einfuegen(0, text, format);
    return m;
}

// "vor", a table of two rows of two cells aa bb / cc dd, "nach".
RichTextModell MitTabelle()
{
    RichTextModell m = Modell(u"vor\naa\nbb\ncc\ndd\nnach");
    // Paragraph 0 stays outside, so paragraphs 1 to 4 become the cells, row by row: aa is 0:0, bb
    // 0:1, cc 1:0, dd 1:1.
    Testbild::MacheTabelle(m, 1, 2, 2);
    return m;
}

// Runs merge by this equality: brushes by identity, sizes with NaN equal
// to NaN, addresses by their text.
TEST(ZeichenFormat, ComparesMemberWise)
{
    // Same colour but two objects: swapping one for the other below must make the formats unequal.
    const auto rot = std::make_shared<const Graphics::SolidColorBrush>(Graphics::Color { 255, 255, 0, 0 });
    const auto auchRot = std::make_shared<const Graphics::SolidColorBrush>(Graphics::Color { 255, 255, 0, 0 });
    ZeichenFormat a;
    // NaN is unequal to itself under plain floating-point comparison, so a copied format would
    // differ from its source without special handling.
    a.Groesse = std::nan("");
    a.Farbe = rot;
    a.Verweis = std::make_shared<const Zerant::Uri>("https://x.de/");
    ZeichenFormat b = a;
    b.Verweis = std::make_shared<const Zerant::Uri>("https://x.de/");
    EXPECT_EQ(a, b);
    b.Farbe = auchRot;
    EXPECT_FALSE(a == b);
    b = a;
    b.Groesse.reset();
    EXPECT_FALSE(a == b);
    b = a;
    // a never sets a weight, so an explicit 400 already makes a different format.
    b.Gewicht = 400;
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(b.Fett());
    // Bold starts below 700: 600 counts, 400 does not.
    b.Gewicht = 600;
    EXPECT_TRUE(b.Fett());

    ZeichenFormat f;
    f.Familie = "Arial";
    f.Groesse = 12;
    f.Gewicht = 700;
    f.Stil = FontStyle::Italic;
    f.Linien = TextDecorations::Underline;
    f.Lage = BaselineAlignment::Subscript;
    f.Verweis = a.Verweis;
    // Unset brushes print as nothing, enumerations as their numbers, and Fett and Kursiv follow
    // from weight and style.
    EXPECT_EQ(f.ToString(), "ZeichenFormat { Familie = Arial, Groesse = 12, Gewicht = 700, Stil = 1, Linien = 1, "
                            "Farbe = , Hintergrund = , Lage = 2, Verweis = https://x.de/, Fett = True, Kursiv = True }");
}

TEST(RichTextModell, CountsOnePositionPerParagraphBreak)
{
    // Even an empty model has one paragraph, so a position always has somewhere to land; 7 is
    // pulled back to its start.
    RichTextModell leer;
    EXPECT_EQ(leer.Laenge(), 0);
    EXPECT_EQ(leer.Absaetze().Count(), 1);
    EXPECT_EQ(leer.Lage(7), (AbsatzStelle { 0, 0 }));

    // a and b take 0 and 1, the break 2, c and d 3 and 4. So position 2 is still the end of "ab",
    // and 3 the start of "cd".
    const RichTextModell m = Modell(u"ab\ncd");
    EXPECT_EQ(m.Laenge(), 5);
    EXPECT_EQ(m.Lage(2), (AbsatzStelle { 0, 2 }));
    EXPECT_EQ(m.Lage(3), (AbsatzStelle { 1, 0 }));
    EXPECT_EQ(m.Lage(-4), (AbsatzStelle { 0, 0 }));
    EXPECT_EQ(m.Lage(99), (AbsatzStelle { 1, 2 }));
    EXPECT_EQ(m.Global(1, 1), 4);
    // Paragraph -1 is pulled up to 0 while the offset 1 is kept.
    EXPECT_EQ(m.Global(-1, 1), 1);
    EXPECT_EQ(m.Text(0, 5), u"ab\ncd");
    // The two ends may come in either order.
    EXPECT_EQ(m.Text(4, 1), u"b\nc");
}

TEST(RichTextModell, InsertsTextAndSplitsParagraphs)
{
    struct Fall {
        std::u16string_view text;
        std::int32_t stelle;
        std::u16string_view neu;
        std::string bild;
        std::int32_t ergebnis;
    };
    // CR LF is one break, so "x\r\ny" at 1 adds three positions and returns 4. LF followed by CR
    // is two breaks, which leaves an empty paragraph: six positions from 1 give 7. U+2028 is no
    // paragraph break and stays in the text as a character.
    const Fall faelle[] = {
        { u"ab", 1, u"x\r\ny", "ax / yb", 4 },
        { u"ab", 1, u"x\ry\n\rz", "ax / y /  / zb", 7 },
        { u"ab", 2, u"\n", "ab / ", 3 },
        { u"ab\ncd", 3, u"", "ab / cd", 3 },
        { u"ab\ncd", 4, u"\u2028", "ab / c\u2028d", 5 },
    };
    for (const Fall& f : faelle) {
        RichTextModell m = Modell(f.text);
        EXPECT_EQ(m.Einfuegen(f.stelle, f.neu, {}), f.ergebnis) << Utf16ZuUtf8(f.neu);
        EXPECT_EQ(Beschreibe(m), f.bild) << Utf16ZuUtf8(f.neu);
    }

    // A split paragraph passes its settings on, the empty middle one too.
    RichTextModell m = Modell(u"ab");
    m.Absaetze().Bearbeite(0).Liste = TextMarkerStyle::Disc;
    m.Absaetze().Bearbeite(0).Ebene = 2;
    // The breaks come in bold, yet the empty paragraph between them shows no bold.
    m.Einfuegen(1, u"\n\n", Fett());
    EXPECT_EQ(Beschreibe(m), "[L1E2]a / [L1E2] / [L1E2]b");
}

TEST(RichTextModell, InsertedTextTakesOrJoinsRunFormats)
{
    RichTextModell m = Modell(u"ab", Fett());
    // The given format counts, not that of the text in front, so a second run begins.
    m.Einfuegen(2, u"cd", {});
    EXPECT_EQ(Beschreibe(m), "ab^F|cd");
    // Typing at a run's end with the run's format continues it.
    m.Einfuegen(2, u"x", m.FormatBei(2));
    // At position 0 there is no character in front, and the format comes out as that of the first
    // run.
    m.Einfuegen(0, u"y", m.FormatBei(0));
    EXPECT_EQ(Beschreibe(m), "yabx^F|cd");
    // A different format where two runs meet joins the run it equals.
    m.Einfuegen(4, u"z", {});
    EXPECT_EQ(Beschreibe(m), "yabx^F|zcd");
    // Position 1 lies inside the bold run "yabx", which is cut into "y" and "abx" around the new
    // run.
    m.Einfuegen(1, u"n", {});
    EXPECT_EQ(Beschreibe(m), "y^F|n|abx^F|zcd");

    // An emptied paragraph keeps the first deleted character's format and
    // gives it up to the first text typed with another.
    m.Loesche(0, m.Laenge());
    EXPECT_EQ(Beschreibe(m), "^F");
    m.Einfuegen(0, u"k", Testbild::Kursiv());
    EXPECT_EQ(Beschreibe(m), "k^K");
}

TEST(RichTextModell, DeletesWithinAndAcrossParagraphs)
{
    // Positions are a 0, b 1, c 2, break 3, d 4, e 5, break 6, f 7, end 8. Ends may be swapped,
    // and equal ends delete nothing. {2, 5} takes c, the break and d, so e moves up behind "ab";
    // {3, 4} takes the break alone.
    struct Fall {
        std::int32_t a, b;
        std::string bild;
    };
    // ab (bold) c / de / f
    const Fall faelle[] = {
        { 1, 2, "a^F|c / de / f" },
        { 2, 1, "a^F|c / de / f" },
        { 0, 3, "^F / de / f" },
        { 2, 5, "ab^F|e / f" },
        { 3, 4, "ab^F|cde / f" },
        { 1, 8, "a^F" },
        { 0, 8, "^F" },
        { 4, 4, "ab^F|c / de / f" },
    };
    for (const Fall& f : faelle) {
        RichTextModell m = Modell(u"ab", Fett());
        m.Einfuegen(2, u"c\nde\nf", {});
        m.Loesche(f.a, f.b);
        EXPECT_EQ(Beschreibe(m), f.bild) << f.a << ".." << f.b;
    }

    // Deleting a run joins its equal neighbours into one.
    RichTextModell m = Modell(u"ac");
    m.Einfuegen(1, u"b", Fett());
    m.Loesche(1, 2);
    // The text would read "ac" with two runs as well, so the run count is checked directly.
    EXPECT_EQ(m.Absaetze()[0].Laeufe.size(), 1u);
}

TEST(RichTextModell, DeletionAcrossCellsKeepsTheTable)
{
    // vor 0..3, aa 4..6, bb 7..9, cc 10..12, dd 13..15, nach 16..20
    struct Fall {
        std::int32_t a, b;
        std::string bild;
    };
    // Deletion empties text but keeps the breaks at cell borders. {1, 8} takes "or", "aa" and the
    // first b, and leaves cell 0:0 empty; {14, 18} takes the last d and "na" but not the break at
    // 15; {0, 20} leaves six empty paragraphs.
    const Fall faelle[] = {
        { 1, 8, "v / [Z0:0] / [Z0:1]b / [Z1:0]cc / [Z1:1]dd / nach" },
        { 14, 18, "vor / [Z0:0]aa / [Z0:1]bb / [Z1:0]cc / [Z1:1]d / ch" },
        { 0, 20, " / [Z0:0] / [Z0:1] / [Z1:0] / [Z1:1] / " },
        { 5, 6, "vor / [Z0:0]a / [Z0:1]bb / [Z1:0]cc / [Z1:1]dd / nach" },
    };
    for (const Fall& f : faelle) {
        RichTextModell m = MitTabelle();
        m.Loesche(f.a, f.b);
        EXPECT_EQ(Beschreibe(m), f.bild) << f.a << ".." << f.b;
    }

    // Two paragraphs of one cell join like plain ones.
    RichTextModell m = MitTabelle();
    // Splitting "aa" gives two paragraphs that both refer to cell 0:0, so the break at 5 may be
    // deleted again, unlike one between two cells.
    m.Einfuegen(5, u"\n", {});
    EXPECT_EQ(Beschreibe(m), "vor / [Z0:0]a / [Z0:0]a / [Z0:1]bb / [Z1:0]cc / [Z1:1]dd / nach");
    m.Loesche(5, 6);
    EXPECT_EQ(Beschreibe(m), "vor / [Z0:0]aa / [Z0:1]bb / [Z1:0]cc / [Z1:1]dd / nach");
}

TEST(RichTextModell, FormatsRangesAndEmptyParagraphs)
{
    RichTextModell m = Modell(u"ab\n\ncd");
    // The ends are swapped: 1 to 5 covers b, the empty paragraph and c. An empty paragraph takes
    // the format too, for text typed there later.
    m.Formatiere(5, 1, MachFett);
    EXPECT_EQ(Beschreibe(m), "a|b^F / ^F / c^F|d");
    // Once the formats are equal again, the runs must merge back into one per paragraph.
    m.Formatiere(0, 6, [](const ZeichenFormat&) { return ZeichenFormat {}; });
    EXPECT_EQ(Beschreibe(m), "ab /  / cd");

    // Positions 1 and 4 lie in paragraphs 0 and 2; paragraph settings apply to whole paragraphs,
    // however little of them the range touches.
    m.Absatzformat(4, 1, [](EditAbsatz& a) { a.Ausrichtung = TextAusrichtung::Rechts; });
    EXPECT_EQ(Beschreibe(m), "[A2]ab / [A2] / [A2]cd");
}

TEST(RichTextModell, InsertsModelsWithoutMergingTables)
{
    // A table between the head and the tail of a paragraph; the tail goes
    // to a new paragraph of its own.
    RichTextModell tabelle = MitTabelle().Ausschnitt(4, 15);
    // The later insertions rest on this piece, so the test stops here if it is wrong.
    ASSERT_EQ(Beschreibe(tabelle), "[Z0:0]aa / [Z0:1]bb / [Z1:0]cc / [Z1:1]dd");
    RichTextModell m = Modell(u"xy");
    m.Absaetze().Bearbeite(0).Ausrichtung = TextAusrichtung::Mitte;
    // x takes 0, a break 1, the table's eleven positions 2 to 12, another break 13. The returned
    // 14 is the start of the tail "y".
    EXPECT_EQ(m.Einfuegen(1, tabelle), 14);
    EXPECT_EQ(Beschreibe(m), "[A1]x / [Z0:0]aa / [Z0:1]bb / [Z1:0]cc / [Z1:1]dd / y");

    // Inside a cell everything stays in that cell.
    RichTextModell z = MitTabelle();
    // No extra breaks are needed here: 5 plus the eleven inserted positions is 16, just before the
    // cell's remaining "a".
    EXPECT_EQ(z.Einfuegen(5, tabelle), 16);
    EXPECT_EQ(Beschreibe(z), "vor / [Z0:0]aaa / [Z0:0]bb / [Z0:0]cc / [Z0:0]dda / [Z0:1]bb / [Z1:0]cc / [Z1:1]dd / nach");

    // Plain paragraphs: the first joins the head, the last the tail.
    RichTextModell p = Modell(u"p\nq", Fett());
    RichTextModell n = Modell(u"xy");
    // "p\nq" has three positions, so the caret lands at 1 + 3 = 4, between q and y.
    EXPECT_EQ(n.Einfuegen(1, p), 4);
    EXPECT_EQ(Beschreibe(n), "x|p^F / q^F|y");
    // A model into itself.
    EXPECT_EQ(n.Einfuegen(0, n), 5);
    // The source is also the target, so it must be read as it was before the edit. The inserted
    // last paragraph ends in "y" and meets the old "x" in the same format, which makes the single
    // run "yx".
    EXPECT_EQ(Beschreibe(n), "x|p^F / q^F|yx|p^F / q^F|y");
}

TEST(RichTextModell, CutsOutRangesWithTheirFormats)
{
    RichTextModell m = MitTabelle();
    m.Formatiere(0, 2, MachFett);
    // A cell reference survives even when only part of the cell is cut out.
    EXPECT_EQ(Beschreibe(m.Ausschnitt(1, 5)), "o^F|r / [Z0:0]a");
    // An empty range still carries the format at its position.
    EXPECT_EQ(Beschreibe(m.Ausschnitt(0, 0)), "^F");
    EXPECT_EQ(Beschreibe(m.Ausschnitt(20, 16)), "nach");
}

TEST(RichTextModell, FindsNeighbourCells)
{
    const RichTextModell m = MitTabelle();
    // Paragraph indexes with both ends included. A paragraph outside a table is a range of its
    // own, as {0, 0} shows.
    EXPECT_EQ(m.TabelleVon(2), (AbsatzBereich { 1, 4 }));
    EXPECT_EQ(m.TabelleVon(0), (AbsatzBereich { 0, 0 }));
    EXPECT_EQ(m.ZelleVon(0), (AbsatzBereich { 0, 0 }));
    // Here the answer is in text positions instead: "bb" runs from 7 to 9.
    EXPECT_EQ(m.ZellBereich(2), (Spanne { 7, 9 }));
    EXPECT_EQ(m.NachbarZelle(1, true), (Spanne { 7, 9 }));
    EXPECT_EQ(m.NachbarZelle(2, false), (Spanne { 4, 6 }));
    // There is no neighbour before the first cell or after the last, even with text following, nor
    // for a paragraph outside a table.
    EXPECT_EQ(m.NachbarZelle(1, false), std::nullopt);
    EXPECT_EQ(m.NachbarZelle(4, true), std::nullopt);
    EXPECT_EQ(m.NachbarZelle(0, true), std::nullopt);
    // The two plain paragraphs count as one entry each beside the four cells.
    EXPECT_EQ(m.Zellen(0, 5).size(), 6u);
    // Two paragraphs outside any cell count as being in the same one, although a table lies
    // between them.
    EXPECT_TRUE(m.GleicheZelle(0, 5));
    EXPECT_FALSE(m.GleicheZelle(0, 1));
}

TEST(RichTextModell, AddsRowsBelowSpannedCells)
{
    // Row 0: A (two rows high) and B; row 1: C beside A; row 2: D and E.
    RichTextModell m = Modell(u"A\nB\nC\nD\nE");
    auto tabelle = std::make_shared<TabellenFormat>();
    const struct {
        std::int32_t zeile, spalte, zeilenweite;
    } zellen[] = { { 0, 0, 2 }, { 0, 1, 1 }, { 1, 1, 1 }, { 2, 0, 1 }, { 2, 1, 1 } };
    for (std::int32_t k = 0; k < 5; ++k) {
        ZellBezug z;
        z.Tabelle = tabelle;
        z.Zeile = zellen[k].zeile;
        z.Spalte = zellen[k].spalte;
        z.Zeilenweite = zellen[k].zeilenweite;
        z.Spaltenweite = k == 0 ? 1 : 2;
        z.Innen = { 3, 3, 3, 3 };
        m.Absaetze().Bearbeite(k).Zelle = std::make_shared<const ZellBezug>(z);
    }
    // A starts at 0 and B at 2, so the first new cell starts at 4. The rows behind move down by
    // one: C from 1 to 2, D and E from 2 to 3.
    EXPECT_EQ(m.ZeileEinfuegen(1), 4);
    EXPECT_EQ(Beschreibe(m), "[Z0:0]A / [Z0:1]B / [Z1:0] / [Z1:1] / [Z2:1]C / [Z3:0]D / [Z3:1]E");
    // The new cell has the padding of the others but a row span of 1, although A in its column
    // spans two. The reference is used only before the next edit.
    const ZellBezug& neu = *m.Absaetze()[2].Zelle;
    EXPECT_EQ(neu.Zeilenweite, 1);
    EXPECT_EQ(neu.Innen, (Thickness { 3, 3, 3, 3 }));
    EXPECT_EQ(m.Absaetze()[3].Zelle->Spaltenweite, 2);
    // Cells belong together by sharing one format object, so a new row must point to the same one.
    EXPECT_EQ(neu.Tabelle, tabelle);

    // Below the last row: the new row ends the table.
    EXPECT_EQ(m.ZeileEinfuegen(6), 12);
    // The two empty cells take only their breaks, 4 and 5; C starts at 6, D at 8, E at 10, and the
    // new row at 12.
    EXPECT_EQ(Beschreibe(m), "[Z0:0]A / [Z0:1]B / [Z1:0] / [Z1:1] / [Z2:1]C / [Z3:0]D / [Z3:1]E / [Z4:0] / [Z4:1]");
}

TEST(RichTextModell, CapsInsertionsAtTenMillionPositions)
{
    Testbild::Meldungen meldungen;
    // Two positions below the limit, so that the next insertion fits only in part.
    RichTextModell m = Modell(std::u16string(RichTextModell::kHoechstLaenge - 2, u'a'));
    EXPECT_EQ(meldungen.Anzahl, 0);
    // Of "xyz" only x and y fit; the returned position 5 follows what really went in, and one
    // message reports the cut.
    EXPECT_EQ(m.Einfuegen(3, u"xyz", {}), 5);
    EXPECT_EQ(m.Laenge(), RichTextModell::kHoechstLaenge);
    EXPECT_EQ(m.Text(0, 6), u"aaaxya");
    EXPECT_EQ(meldungen.Anzahl, 1);
    EXPECT_NE(meldungen.Letzte.find("10000000"), std::string::npos) << meldungen.Letzte;
    // At the limit nothing goes in and the position stays.
    EXPECT_EQ(m.Einfuegen(7, u"\n", {}), 7);
    EXPECT_EQ(m.Absaetze().Count(), 1);

    // A surrogate pair is not split by the cut.
    m.Loesche(0, 1);
    // One position is free but the character needs two UTF-16 units, so nothing goes in and the
    // length stays one below the limit.
    EXPECT_EQ(m.Einfuegen(0, u"\U0001F600", {}), 0);
    EXPECT_EQ(m.Laenge(), RichTextModell::kHoechstLaenge - 1);

    // A model that does not fit goes in as its plain text, cut, in the
    // format at the position.
    RichTextModell t = MitTabelle();
    m.Formatiere(0, 1, [](const ZeichenFormat&) { return Fett(); });
    // Just the "v" of "vor" fits. It turns bold like the character in front of position 1, and the
    // table structure is dropped.
    EXPECT_EQ(m.Einfuegen(1, t), 2);
    EXPECT_EQ(m.Absaetze().Count(), 1);
    EXPECT_EQ(Beschreibe(m.Ausschnitt(0, 3)), "av^F|a");
}

// Checks what the edits must keep: run lengths add up to the paragraph's length, neighbouring runs
// differ in format, and no paragraph is without a run. Returns void because the ASSERT macros
// require it.
void PruefeInvarianten(const RichTextModell& m)
{
    for (const EditAbsatz& a : m.Absaetze()) {
        std::int32_t summe = 0;
        for (std::size_t k = 0; k < a.Laeufe.size(); ++k) {
            summe += a.Laeufe[k].Laenge;
            // An empty paragraph is exempt: its run has length 0 and is there to hold the format.
            if (!a.Text.empty()) {
                ASSERT_GT(a.Laeufe[k].Laenge, 0) << Beschreibe(a);
                if (k > 0) {
                    ASSERT_FALSE(a.Laeufe[k].Format == a.Laeufe[k - 1].Format) << Beschreibe(a);
                }
            }
        }
        ASSERT_EQ(summe, a.Laenge()) << Beschreibe(a);
        ASSERT_FALSE(a.Laeufe.empty());
    }
    ASSERT_EQ(m.Text(0, m.Laenge()).size(), static_cast<std::size_t>(m.Laenge()));
}

// Snapshots must not see what later edits of the model do, whichever
// paragraphs they share; the edits keep the run invariants.
TEST(RichTextModell, CopiesStayAsTheyWereTaken)
{
    std::mt19937 zufall(4711);
    // The upper bound is included, so wuerfel(m.Laenge()) can hit the very end and wuerfel(4)
    // reaches the default branch.
    const auto wuerfel = [&](std::int32_t n) { return std::uniform_int_distribution<std::int32_t>(0, n)(zufall); };
    RichTextModell m;
    std::u16string zeilen;
    for (int k = 0; k < 300; ++k)
        zeilen += u"zeile\n";
    m.Einfuegen(0, zeilen, {});

    std::vector<std::pair<RichTextModell, std::string>> schnappschuesse;
    for (int schritt = 0; schritt < 400; ++schritt) {
        // The picture is taken along with the copy, before this step's edit.
        schnappschuesse.emplace_back(m.Klone(), Beschreibe(m));
        const std::int32_t a = wuerfel(m.Laenge());
        const std::int32_t b = wuerfel(m.Laenge());
        switch (wuerfel(4)) {
        case 0:
            m.Einfuegen(a, wuerfel(3) == 0 ? u"x\ny\n" : u"t", wuerfel(1) ? Fett() : ZeichenFormat {});
            break;
        case 1:
            m.Loesche(a, std::min(m.Laenge(), a + wuerfel(40)));
            break;
        case 2:
            m.Formatiere(a, b, [](const ZeichenFormat& f) { return f.Fett() ? ZeichenFormat {} : Fett(); });
            break;
        case 3:
            m.Absatzformat(a, b, [](EditAbsatz& x) { x.Ebene = (x.Ebene + 1) % 9; });
            break;
        default:
            m.Einfuegen(b, m.Ausschnitt(a, std::min(m.Laenge(), a + wuerfel(30))));
            break;
        }
        PruefeInvarianten(m);
    }
    // Compared only after the last step, so that each copy has lived through all edits made after
    // it.
    for (const auto& [kopie, bild] : schnappschuesse)
        ASSERT_EQ(Beschreibe(kopie), bild);
}

TEST(RichTextModell, ACopySharesTheParagraphsNotChanged)
{
    RichTextModell m = Modell(u"a\nb\nc\nd");
    const RichTextModell kopie = m.Klone();
    // Position 2 is the start of paragraph 1, the only one that may be replaced.
    m.Einfuegen(2, u"x", {});
    // Addresses are compared, not contents: sharing is the point, and an equal copy would not do.
    EXPECT_EQ(&m.Absaetze()[0], &kopie.Absaetze()[0]);
    EXPECT_NE(&m.Absaetze()[1], &kopie.Absaetze()[1]);
    EXPECT_EQ(&m.Absaetze()[3], &kopie.Absaetze()[3]);
    EXPECT_EQ(Beschreibe(kopie), "a / b / c / d");
}

// The paragraph list against a plain vector, over many parts.
TEST(AbsatzListe, KeepsOrderAcrossParts)
{
    std::mt19937 zufall(17);
    const auto wuerfel = [&](std::int32_t n) { return std::uniform_int_distribution<std::int32_t>(0, n)(zufall); };
    AbsatzListe liste;
    std::vector<std::int32_t> vorbild;
    std::int32_t naechste = 0;
    // Numbers the paragraphs through Ebene to tell them apart. It moves the counter on, so the
    // vector must take the number before this is called.
    const auto absatz = [&] {
        EditAbsatz a;
        a.Ebene = naechste++;
        return a;
    };
    for (int schritt = 0; schritt < 2000; ++schritt) {
        const auto n = static_cast<std::int32_t>(vorbild.size());
        const std::int32_t i = wuerfel(n);
        switch (wuerfel(3)) {
        case 0: {
            std::vector<EditAbsatz> neue;
            const std::int32_t anzahl = wuerfel(200);
            for (std::int32_t k = 0; k < anzahl; ++k) {
                vorbild.insert(vorbild.begin() + i + k, naechste);
                neue.push_back(absatz());
            }
            liste.InsertRange(i, std::move(neue));
            break;
        }
        case 1:
            vorbild.insert(vorbild.begin() + i, naechste);
            liste.Insert(i, absatz());
            break;
        case 2: {
            // Limits the count to what is left behind i; at i == n it removes nothing.
            const std::int32_t anzahl = std::min(wuerfel(150), n - i);
            vorbild.erase(vorbild.begin() + i, vorbild.begin() + i + anzahl);
            liste.RemoveRange(i, anzahl);
            break;
        }
        default:
            // i may equal n, which is a valid place to insert but holds no paragraph to change.
            if (i < n) {
                vorbild[static_cast<std::size_t>(i)] = -vorbild[static_cast<std::size_t>(i)];
                liste.Bearbeite(i).Ebene = vorbild[static_cast<std::size_t>(i)];
            }
            break;
        }
        ASSERT_EQ(liste.Count(), static_cast<std::int32_t>(vorbild.size()));
        std::size_t k = 0;
        for (const EditAbsatz& a : liste)
            ASSERT_EQ(a.Ebene, vorbild[k++]);
        // The loop above walks with the iterator; this one checks access by index at every seventh
        // place.
        for (std::int32_t j = 0; j < liste.Count(); j += 7)
            ASSERT_EQ(liste[j].Ebene, vorbild[static_cast<std::size_t>(j)]);
    }
    EXPECT_THROW((void)liste[liste.Count()], ArgumentOutOfRangeException);
    // Inserting at Count() appends and is allowed; one further throws.
    EXPECT_THROW(liste.Insert(liste.Count() + 1, {}), ArgumentOutOfRangeException);
}

}
}
