/*
 * Tests the single-line text cell: how it stores its text, when it takes the fast shaping path,
 * how it shortens text and what a frame allocates. Zelle makes a cell with the test fonts, Lege
 * lays it out at a given width, and the tests then read the state that layout left behind. Shaping
 * is compared with the hb-shape program, pixels with those of the full path, and a small gallery
 * with a stored image. Path and shortening are known only after layout, so each test measures or
 * draws before asking for them. A last test checks comparison and printing of the code editor's
 * records.
 */
#include "base/testing/Allokationszaehler.h"
#include "ui/controls/text/Codeeditor.h"
#include "ui/controls/text/Zelltext.h"
#include "ui/controls/text/tests/TextSchriften.h"
#include "ui/framework/layout/UniformGrid.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/graphics/DrawingList.h"
#include "ui/text/faces/Schrift.h"
#include "ui/text/fonts/TrueTypeFont.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <algorithm>
#include <string>
#include <vector>

namespace Zerant::UI::Test {
namespace {

// Measured and arranged at that width, as a cell of a panel would be.
void Lege(Zelltext& z, double breite)
{
    z.Measure(breite, 20);
    z.Arrange(0, 0, breite, 20);
}

// The cell comes back unmeasured; callers measure it, or draw it in a TestFenster, before they ask
// for Schnellweg.
std::shared_ptr<Zelltext> Zelle(std::u16string_view text)
{
    auto z = Neu<Zelltext>();
    MitTestSchriften(*z);
    z->SetzeText(text);
    return z;
}

TEST(Zelltext, stores_line_breaks_as_spaces_and_cuts_at_4096_units_never_inside_a_pair)
{
    struct Fall {
        std::u16string eingabe;
        std::u16string erwartet;
    };
    const std::u16string lang(5000, u'x');
    std::u16string paarAmRand(4095, u'x');
    // The pair takes units 4095 and 4096, so a cut at 4096 would split it. The whole pair goes and
    // 4,095 units remain.
    paarAmRand += u"\U0001F600yy";
    // CR LF becomes one space, not two, so two of them give two spaces. A control character that
    // breaks no line, such as U+0007, stays as it is.
    const std::vector<Fall> faelle{
        {u"a\r\nb", u"a b"},
        {u"a\nb\tc\rd", u"a b c d"},
        {u"a\u2028b\u2029c", u"a b c"},
        {u"\r\n\r\n", u"  "},
        {u"a\u0007b", u"a\u0007b"},
        {lang, lang.substr(0, 4096)},
        {paarAmRand, paarAmRand.substr(0, 4095)},
    };
    for (const auto& f : faelle) {
        auto z = Neu<Zelltext>();
        z->SetzeText(f.eingabe);
        EXPECT_EQ(z->Zeichen(), f.erwartet) << Utf16ZuUtf8(f.eingabe.substr(0, 20));
    }
    auto z = Neu<Zelltext>();
    // The no-break space is kept and not turned into a plain one; Text() gives the same characters
    // in UTF-8.
    z->SetzeText(u"Mo\u00A0\u20AC");
    EXPECT_EQ(z->Text(), "Mo\u00A0\u20AC");
}

TEST(Zelltext, the_same_characters_again_neither_remeasure_nor_repaint_nor_allocate)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    auto z = Zelle(u"15.12.2026");
    TestFenster fenster(z, 120, 30);
    // The first picture settles layout and drawing, so whatever the later Bild reports would come
    // from setting the text again.
    fenster.Bild();
    const auto version = z->Version();
    long allokationen = Zerant::Test::AllokationenDiesesThreads();
    z->SetzeText(u"15.12.2026");
    // The difference is taken before the checks, so that nothing they allocate is counted.
    allokationen = Zerant::Test::AllokationenDiesesThreads() - allokationen;
    EXPECT_EQ(allokationen, 0);
    EXPECT_EQ(z->Version(), version);
    EXPECT_TRUE(z->IsMeasureValid());
    EXPECT_TRUE(fenster.Bild().IstLeer());

    // A line feed that becomes the space already there is no change either.
    z->SetzeText(u"15.12. 2026");
    const auto zweite = z->Version();
    // The comparison has to use the stored form: the raw input differs from the last one, but what
    // would be stored is the same.
    z->SetzeText(u"15.12.\n2026");
    EXPECT_EQ(z->Version(), zweite);
    z->SetzeText(u"15.12.2027");
    EXPECT_EQ(z->Version(), zweite + 1);
    EXPECT_FALSE(z->IsMeasureValid());
}

// The glyphs and advances (font units) of hb-shape with kerning and
// ligatures off, which is exactly what the fast path does.
std::vector<std::pair<std::int32_t, std::int32_t>> HbShape(const std::string& text)
{
    // The text stands in single quotes for the shell, so it must not contain one. Without names
    // and clusters each entry is just a glyph number and an advance. If the program fails, the
    // output is empty, and so is the returned list.
    const std::string befehl = "hb-shape --features=-kern,-liga --no-glyph-names --no-clusters --text='" + text
        + "' " + kDejaVuSans.string() + " 2>/dev/null";
    std::string ausgabe;
    if (FILE* f = popen(befehl.c_str(), "r")) {
        char puffer[4096];
        while (std::size_t n = std::fread(puffer, 1, sizeof puffer, f))
            ausgabe.append(puffer, n);
        pclose(f);
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> glyphen;
    // "[20+1303|17+651]": glyph id, "+", advance.
    std::size_t i = ausgabe.find('[');
    // i stands on the character before an entry. In the example the first turn reads 20 and 1303
    // and stops on the bar, the second reads 17 and 651 and stops on the bracket, which ends the
    // loop.
    while (i != std::string::npos && i + 1 < ausgabe.size()) {
        char* ende = nullptr;
        const long glyph = std::strtol(ausgabe.c_str() + i + 1, &ende, 10);
        // An entry of another form ends the reading; the list is then too short and fails the
        // caller's size check.
        if (*ende != '+')
            break;
        const long vorschub = std::strtol(ende + 1, &ende, 10);
        glyphen.emplace_back(static_cast<std::int32_t>(glyph), static_cast<std::int32_t>(vorschub));
        i = *ende == '|' ? static_cast<std::size_t>(ende - ausgabe.c_str()) : std::string::npos;
    }
    return glyphen;
}

TEST(Zelltext, fast_path_places_the_glyphs_harfbuzz_gives_without_kerning_and_ligatures)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    if (std::system("hb-shape --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "hb-shape fehlt";
    const auto schrift = DejaVu();
    const double upem = schrift->Font()->UnitsPerEm();
    for (const std::string text : {"15.12.2026", "KW 51", "12:45 Uhr", "Mo Di Mi Do Fr Sa So", "Dezember",
             "office fjord AVATAR", "Gr\u00FC\u00DFe \u2013 \u20AC 9,99", "(3/4) #1 @ 100%"}) {
        const auto erwartet = HbShape(text);
        const std::u16string u16 = Utf8ZuUtf16(text);
        // One glyph for each UTF-16 unit is a condition for comparing by index. It holds because
        // ligatures are off, even for "office", and no text here needs surrogate pairs.
        ASSERT_EQ(erwartet.size(), u16.size()) << text;
        // The caller provides the space for glyphs and positions, one entry for each unit.
        std::vector<std::int32_t> glyphen(u16.size());
        std::vector<Graphics::Point> positionen(u16.size());
        double gesamt = 0, natuerlich = 0;
        // At one pixel per font unit the positions are HarfBuzz's sums.
        ASSERT_TRUE(Zelltext::FormeEinfach(*schrift, u16, upem, glyphen, positionen, gesamt, natuerlich)) << text;
        // x is the sum of the advances before glyph i, so it grows only after the check. Whole
        // font units add up exactly in a double, which is why no tolerance is needed.
        double x = 0;
        for (std::size_t i = 0; i < u16.size(); ++i) {
            EXPECT_EQ(glyphen[i], erwartet[i].first) << text << " #" << i;
            EXPECT_EQ(positionen[i].X, x) << text << " #" << i;
            EXPECT_EQ(positionen[i].Y, 0);
            x += erwartet[i].second;
        }
        EXPECT_EQ(gesamt, x) << text;
    }
}

TEST(Zelltext, takes_the_fast_path_only_for_simple_mapped_left_to_right_text)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    struct Fall {
        std::u16string text;
        FlowDirection richtung;
        bool schnell;
    };
    const std::vector<Fall> faelle{
        {u"15.12.2026", FlowDirection::LeftToRight, true},
        {u"\u20AC 12,50 \u2013 Gr\u00FC\u00DFe", FlowDirection::LeftToRight, true},
        {u"15.12.2026", FlowDirection::RightToLeft, false},
        {u"Feier \U0001F389", FlowDirection::LeftToRight, false},
        {u"Cafe\u0301", FlowDirection::LeftToRight, false},
        {u"\u05E9\u05DC\u05D5\u05DD", FlowDirection::LeftToRight, false},
        {u"Trenn\u00ADstrich", FlowDirection::LeftToRight, false},
        // In range but without a glyph in DejaVu Sans.
        {u"\u20C0", FlowDirection::LeftToRight, false},
    };
    // Leaving the fast path must not leave the cell without a size, so the width is checked for
    // both outcomes.
    for (const auto& f : faelle) {
        auto z = Zelle(f.text);
        z->SetFlowDirection(f.richtung);
        z->Measure(500, 40);
        EXPECT_EQ(z->Schnellweg(), f.schnell) << Utf16ZuUtf8(f.text);
        EXPECT_GT(z->DesiredSize().Width, 0) << Utf16ZuUtf8(f.text);
    }
    // A flow direction change prepares the cell again.
    auto z = Zelle(u"15.12.2026");
    z->Measure(500, 40);
    EXPECT_TRUE(z->Schnellweg());
    // The path is chosen while measuring, so the new direction has to make the old measurement
    // invalid.
    z->SetFlowDirection(FlowDirection::RightToLeft);
    EXPECT_FALSE(z->IsMeasureValid());
    z->Measure(500, 40);
    EXPECT_FALSE(z->Schnellweg());
}

TEST(Zelltext, fast_and_full_path_draw_the_same_pixels)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    // One run of digits and separators keeps its order in a right-to-left
    // paragraph, so only the path differs.
    for (const auto* text : {u"15.12.2026", u"1234567890", u"12:45", u"3,50"}) {
        auto schnell = Zelle(text);
        auto voll = Zelle(text);
        voll->SetFlowDirection(FlowDirection::RightToLeft);
        // Fixed to the left on both cells, so that the opposite directions do not place the text
        // at different edges.
        schnell->SetTextAlignment(Text::TextAusrichtung::Links);
        voll->SetTextAlignment(Text::TextAusrichtung::Links);
        TestFenster a(schnell, 100, 24);
        TestFenster b(voll, 100, 24);
        a.Bild();
        b.Bild();
        ASSERT_TRUE(schnell->Schnellweg());
        ASSERT_FALSE(voll->Schnellweg());
        const auto pa = a.Flaeche().Pixel();
        const auto pb = b.Flaeche().Pixel();
        // Three iterators suffice because both windows have the same size; the second range must
        // not be shorter.
        EXPECT_TRUE(std::equal(pa.begin(), pa.end(), pb.begin())) << Utf16ZuUtf8(text);
        // Two surfaces filled with this one value would also be equal, so at least one pixel has
        // to differ from it.
        EXPECT_NE(std::count(pa.begin(), pa.end(), 0xFFFFFFFFu), static_cast<long>(pa.size()));
    }
}

TEST(Zelltext, trailing_spaces_do_not_widen_it_and_a_narrow_cell_ends_in_an_ellipsis)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    auto mit = Zelle(u"Mittwoch   ");
    auto ohne = Zelle(u"Mittwoch");
    mit->Measure(500, 40);
    ohne->Measure(500, 40);
    ASSERT_TRUE(mit->Schnellweg());
    EXPECT_EQ(mit->DesiredSize().Width, ohne->DesiredSize().Width);
    EXPECT_EQ(mit->DesiredSize().Height, ohne->DesiredSize().Height);

    const double voll = ohne->DesiredSize().Width;
    // A width exactly equal to the desired one still counts as enough.
    Lege(*ohne, voll);
    EXPECT_FALSE(ohne->Gekuerzt());
    // "Mittw" plus the ellipsis fit, not one letter more.
    const auto schrift = DejaVu();
    const auto& font = *schrift->Font();
    // An advance times 14 over the units per em is the width at size 14. The sum has no kerning,
    // like the fast path.
    double mittw = 0;
    for (char16_t c : std::u16string_view(u"Mittw"))
        mittw += font.AdvanceWidth(font.GidForCodepoint(c)) * 14.0 / font.UnitsPerEm();
    const double ellipse = font.AdvanceWidth(font.GidForCodepoint(0x2026)) * 14.0 / font.UnitsPerEm();
    // The half pixel absorbs rounding but is too little for the next letter, so exactly five units
    // are kept.
    Lege(*ohne, mittw + ellipse + 0.5);
    EXPECT_TRUE(ohne->Gekuerzt());
    EXPECT_EQ(ohne->Behalten(), 5u);
    // Narrower than the ellipsis: the ellipsis alone.
    Lege(*ohne, ellipse / 2);
    EXPECT_TRUE(ohne->Gekuerzt());
    EXPECT_EQ(ohne->Behalten(), 0u);

    // The cut never ends on a space: "Mo " is skipped for "Mo".
    auto woche = Zelle(u"Mo Di");
    woche->Measure(500, 40);
    const double mo = (font.AdvanceWidth(font.GidForCodepoint('M')) + font.AdvanceWidth(font.GidForCodepoint('o'))
                          + font.AdvanceWidth(font.GidForCodepoint(' ')))
        * 14.0 / font.UnitsPerEm();
    // There is room for "Mo ", three units, and the ellipsis, yet only two are kept.
    Lege(*woche, mo + ellipse + 0.5);
    EXPECT_EQ(woche->Behalten(), 2u);
}

TEST(Zelltext, a_fast_path_frame_with_new_digits_allocates_nothing)
{
#ifdef ZERANT_KEIN_EIGENES_NEW
    GTEST_SKIP() << "der Sanitizer bringt eigene Allokationsfunktionen mit";
#endif
    ZERANT_BRAUCHT_SCHRIFTEN();
    auto z = Zelle(u"08:15");
    // Context and list live outside the frame function and are used again for each frame; new ones
    // would bring allocations of their own.
    Graphics::DrawingContext kontext;
    auto liste = Graphics::DrawingList::CreateReusable();
    int minute = 15;
    const auto bild = [&] {
        // The digits come from the counter, so each frame brings a changed text: 15 gives "08:15",
        // and 60 wraps to "08:00". The array lies on the stack and has no terminating zero, which
        // is why its length is passed.
        const char16_t zeit[] = {u'0', u'8', u':', static_cast<char16_t>(u'0' + minute / 10 % 6),
            static_cast<char16_t>(u'0' + minute % 10)};
        ++minute;
        z->SetzeText(zeit, 5);
        z->Measure(80, 20);
        z->Arrange(0, 0, 80, 20);
        kontext.Open(liste);
        z->Zeichne(&kontext);
        kontext.Close();
    };
    // The first frames may allocate; the counter is read only after them.
    bild();
    bild();
    const long vorher = Zerant::Test::AllokationenDiesesThreads();
    for (int i = 0; i < 5; ++i)
        bild();
    EXPECT_EQ(Zerant::Test::AllokationenDiesesThreads() - vorher, 0);
    EXPECT_TRUE(z->Schnellweg());

    // Cut and centred at six widths, the ellipsis is drawn at six places and
    // still nothing is allocated.
    z->SetTextAlignment(Text::TextAusrichtung::Mitte);
    int runde = 0;
    const auto kurz = [&] {
        // The widths run through 10, 15, 20, 25, 30 and 35 and start over. The text stays the
        // same, so here only width and position change.
        const double breite = 10 + (runde++ % 6) * 5;
        z->Measure(breite, 20);
        z->Arrange(0, 0, breite, 20);
        kontext.Open(liste);
        z->Zeichne(&kontext);
        kontext.Close();
    };
    // Six rounds use each width once, ending at the widest, where the text must still be cut. The
    // 24 counted rounds then repeat all six widths four times.
    for (int i = 0; i < 6; ++i)
        kurz();
    ASSERT_TRUE(z->Gekuerzt());
    const long gekuerzt = Zerant::Test::AllokationenDiesesThreads();
    for (int i = 0; i < 24; ++i)
        kurz();
    EXPECT_EQ(Zerant::Test::AllokationenDiesesThreads() - gekuerzt, 0);
}

// Calendar cells as the date controls show them, kept for a person to look at.
TEST(Zelltext, gallery_of_cells_matches_its_golden_image)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    auto gitter = Neu<UniformGrid>();
    gitter->SetColumns(3);
    MitTestSchriften(*gitter);
    // A local type called Zelle would hide the function of that name, which the loop below calls.
    struct Zelle_t {
        std::u16string text;
        Text::TextAusrichtung ausrichtung;
        FlowDirection richtung;
    };
    const std::vector<Zelle_t> zellen{
        {u"15.12.2026", Text::TextAusrichtung::Anfang, FlowDirection::LeftToRight},
        {u"Mo", Text::TextAusrichtung::Mitte, FlowDirection::LeftToRight},
        {u"KW 51", Text::TextAusrichtung::Rechts, FlowDirection::LeftToRight},
        {u"Dezember 2026", Text::TextAusrichtung::Anfang, FlowDirection::LeftToRight},
        {u"\u05D3\u05E6\u05de\u05D1\u05E8", Text::TextAusrichtung::Anfang, FlowDirection::RightToLeft},
        {u"Caf\u00E9 a\u0301", Text::TextAusrichtung::Ende, FlowDirection::LeftToRight},
    };
    // Keeps the cells within reach after they join the grid, in the order of the table, so that
    // z[3] is "Dezember 2026".
    std::vector<std::shared_ptr<Zelltext>> z;
    for (const auto& c : zellen) {
        z.push_back(Zelle(c.text));
        z.back()->SetTextAlignment(c.ausrichtung);
        z.back()->SetFlowDirection(c.richtung);
        gitter->FuegeHinzu(z.back());
    }
    TestFenster fenster(gitter, 210, 48);
    fenster.Bild();
    // Makes sure that the picture shows what it is meant to cover: both paths and an ellipsis.
    // Hebrew text and a combining accent send the last two cells down the full path, while
    // "Dezember 2026" is fast but too wide for its column.
    EXPECT_TRUE(z[0]->Schnellweg());
    EXPECT_TRUE(z[3]->Schnellweg());
    EXPECT_TRUE(z[3]->Gekuerzt());
    EXPECT_FALSE(z[4]->Schnellweg());
    EXPECT_FALSE(z[5]->Schnellweg());
    fenster.PruefeGolden("zelltext_galerie", std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/controls/text/tests/golden");
}

TEST(Zelltext, refuses_justified_alignment)
{
    auto z = Neu<Zelltext>();
    // The refusal must leave the cell unchanged: after the exception it still has the alignment it
    // started with.
    EXPECT_ANY_THROW(z->SetTextAlignment(Text::TextAusrichtung::Blocksatz));
    EXPECT_EQ(z->TextAlignment(), Text::TextAusrichtung::Anfang);
}

}
}

namespace Zerant::UI::Test {
namespace {

TEST(Codeeditor, records_compare_by_value_and_print_their_fields)
{
    const CodeDiagnose d{3, 4, 2, "unbekannt"};
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(d, (CodeDiagnose{3, 4, 2, "unbekannt"}));
    // Differs in Schwere alone, so a comparison that left this field out would be noticed.
    EXPECT_NE(d, (CodeDiagnose{3, 4, 1, "unbekannt"}));
    EXPECT_EQ(d.ToString(), "CodeDiagnose { Anfang = 3, Laenge = 4, Schwere = 2, Meldung = unbekannt }");
    // Truth values print with a capital letter, as True and False.
    EXPECT_EQ((CodeSuchOptionen{true, false, true}).ToString(),
        "CodeSuchOptionen { GrossKlein = True, GanzesWort = False, Regex = True }");
    EXPECT_EQ((CodeVorschlag{"a", 1, "b", "c", "d", "e"}).ToString(),
        "CodeVorschlag { Text = a, Art = 1, Beschreibung = b, Einfuegen = c, Sortierung = d, Filter = e }");
}

}
}
