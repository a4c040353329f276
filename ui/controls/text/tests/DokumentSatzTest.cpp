/*
 * Checks where the typesetting puts paragraphs, markers, cells and boxes, and what it draws of
 * them. Most tests build a document with the small helpers, typeset it through Setze without a
 * window and compare positions by arithmetic. The tests on drawing record into a DrawingContext
 * or, for the golden image, show a Satzflaeche in a TestFenster. Expected places are worked out
 * from the measured text sizes where text is involved, so they do not hang on a font's exact
 * widths.
 */
#include "ui/controls/text/codecs/DokumentHtml.h"
#include "ui/controls/text/DokumentSatz.h"
#include "ui/controls/text/Hyperlink.h"
#include "ui/controls/text/TextElement.h"
#include "ui/controls/text/tests/TextSchriften.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/graphics/DrawingList.h"
#include "ui/graphics/GlyphRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <filesystem>
#include <string>

namespace Zerant::UI::Test {
namespace {

// The golden images lie in the source tree, reached independently of the working directory.
std::filesystem::path Goldens()
{
    return std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/controls/text/tests/golden";
}

// Draws a document typeset for its width: the host of these tests.
class Satzflaeche : public FrameworkElement {
    // Dokument must be set before the first measure, which dereferences it.
    ZERANT_TYP(Satzflaeche, FrameworkElement)

    std::shared_ptr<FlowDocument> Dokument;
    // Made by measuring, so it is null until the first layout and replaced by each later one.
    std::shared_ptr<const DokumentSatz> Satz;

protected:
    // Takes the offered width as it is and lets the typesetting decide the height.
    Graphics::Size MeasureOverride(double width, double) override
    {
        Satz = DokumentSatz::Setze(*this, *Dokument, true, width);
        return {width, Satz->Hoehe()};
    }
    // Draws what the last measure typeset; the visible area is the whole element.
    void OnRender(Graphics::DrawingContext& kontext) override
    {
        Satz->Zeichne(kontext, 0, 0, RenderWidth(), RenderHeight());
    }
};

// A host with the test fonts but without a document; Setze uses it just for its fonts and
// direction.
std::shared_ptr<Satzflaeche> Flaeche()
{
    auto f = Neu<Satzflaeche>();
    MitTestSchriften(*f);
    return f;
}

// A paragraph with a single run and otherwise default settings.
std::shared_ptr<Paragraph> Absatz(const std::string& text)
{
    auto p = Neu<Paragraph>();
    auto r = Neu<UI::Run>();
    r->SetText(text);
    p->Inlines().Add(r);
    return p;
}

// Typesets without a window. The host ends with this call, while the caller goes on using the
// result.
std::shared_ptr<const DokumentSatz> Setze(const FlowDocument& d, double breite, bool rtl = false)
{
    auto host = Flaeche();
    if (rtl)
        host->SetFlowDirection(FlowDirection::RightToLeft);
    return DokumentSatz::Setze(*host, d, false, breite);
}

// A cell with one paragraph; zeilen is the number of rows it spans.
std::shared_ptr<TableCell> Zelle(const std::string& text, std::int32_t zeilen = 1)
{
    auto c = Neu<TableCell>();
    c->Blocks().Add(Absatz(text));
    c->SetRowSpan(zeilen);
    return c;
}

// Builds one row group with a row for each inner list. No columns are declared, so a case that
// needs set widths adds them itself.
std::shared_ptr<Table> Tabelle(std::initializer_list<std::vector<std::shared_ptr<TableCell>>> zeilen)
{
    auto t = Neu<Table>();
    auto g = Neu<TableRowGroup>();
    for (const auto& z : zeilen) {
        auto row = Neu<TableRow>();
        for (const auto& c : z)
            row->Cells().Add(c);
        g->Rows().Add(row);
    }
    t->RowGroups().Add(g);
    return t;
}

// NaN or infinity in one of the four numbers is enough to fail.
bool Endlich(const Graphics::Rect& r)
{
    return std::isfinite(r.X) && std::isfinite(r.Y) && std::isfinite(r.Width) && std::isfinite(r.Height);
}

// Each case builds a document, has it typeset at width 430 and checks the result, so 430 in the
// checks is the whole width.
TEST(DokumentSatz, places_blocks_by_the_rules_of_the_flow)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    struct Fall {
        const char* Name;
        std::function<void(FlowDocument&)> Baue;
        std::function<void(const DokumentSatz&)> Pruefe;
    };
    const std::vector<Fall> faelle = {
        {"default margins leave 12 between paragraphs",
            [](FlowDocument& d) {
                d.Blocks().Add(Absatz("Eins"));
                d.Blocks().Add(Absatz("Zwei"));
            },
            [](const DokumentSatz& s) {
                const auto& a = s.Absaetze();
                ASSERT_EQ(a.size(), 2u);
                // The first paragraph's bottom margin of 12 meets a top margin of 0.
                EXPECT_DOUBLE_EQ(a[1].Y, a[0].Y + a[0].Layout->Hoehe() + 12);
                // The last paragraph's bottom margin counts towards the height too.
                EXPECT_DOUBLE_EQ(s.Hoehe(), a[1].Y + a[1].Layout->Hoehe() + 12);
            }},
        {"a top margin of 20 after a bottom margin of 12 leaves 20",
            [](FlowDocument& d) {
                d.Blocks().Add(Absatz("Eins"));
                auto p = Absatz("Zwei");
                p->SetMargin(Thickness{0, 20, 0, 0});
                d.Blocks().Add(p);
            },
            [](const DokumentSatz& s) {
                const auto& a = s.Absaetze();
                // Adjoining margins are not added: the larger of 12 and 20 applies, not 32.
                EXPECT_DOUBLE_EQ(a[1].Y, a[0].Y + a[0].Layout->Hoehe() + 20);
            }},
        {"a marker ends 6 before the item's content at the offset",
            [](FlowDocument& d) {
                auto l = Neu<List>();
                l->SetMarkerStyle(TextMarkerStyle::Decimal);
                l->SetMargin(Thickness{10, 0, 0, 0});
                auto item = Neu<ListItem>();
                item->Blocks().Add(Absatz("Erster Punkt"));
                l->ListItems().Add(item);
                d.Blocks().Add(l);
            },
            [](const DokumentSatz& s) {
                ASSERT_EQ(s.Marken().size(), 1u);
                const auto& m = s.Marken()[0];
                // The margin of 10 and the indent of 24 put the content at 34, so the marker's
                // right edge lies at 28 whatever its width.
                EXPECT_DOUBLE_EQ(m.X, 10 + 24 - m.Layout->Breite() - 6);
                EXPECT_DOUBLE_EQ(s.Absaetze()[0].X, 10 + 24);
                // Marker and text share a baseline; their top edges need not agree.
                EXPECT_DOUBLE_EQ(m.Y + m.Layout->Zeilen()[0].Grundlinie,
                    s.Absaetze()[0].Y + s.Absaetze()[0].Layout->Zeilen()[0].Grundlinie);
            }},
        {"a list without markers records none and keeps counting",
            [](FlowDocument& d) {
                auto l = Neu<List>();
                l->SetMarkerStyle(TextMarkerStyle::None);
                for (const char* t : {"a", "b", "c"}) {
                    auto item = Neu<ListItem>();
                    item->Blocks().Add(Absatz(t));
                    l->ListItems().Add(item);
                }
                d.Blocks().Add(l);
            },
            [](const DokumentSatz& s) {
                EXPECT_TRUE(s.Marken().empty());
                EXPECT_EQ(s.Absaetze().size(), 3u);
            }},
        {"two star columns share what a pixel column leaves",
            [](FlowDocument& d) {
                auto t = Tabelle({{Zelle("a"), Zelle("b"), Zelle("c")}});
                // Without margins the table has the full 430 to divide.
                t->SetMargin(Thickness{});
                for (auto l : {GridLength::Star(1), GridLength::Star(1), GridLength::Pixel(100)}) {
                    auto c = Neu<TableColumn>();
                    c->SetWidth(l);
                    t->Columns().Add(c);
                }
                d.Blocks().Add(t);
            },
            [](const DokumentSatz& s) {
                const auto& z = s.Zellen();
                ASSERT_EQ(z.size(), 3u);
                EXPECT_DOUBLE_EQ(z[0].second.X, 2);
                // Three columns have four gaps of 2. From 430 that leaves 422, less the 100 pixels
                // 322, and half of it is 161.
                EXPECT_DOUBLE_EQ(z[0].second.Width, 161);
                EXPECT_DOUBLE_EQ(z[1].second.X, 2 + 161 + 2);
                EXPECT_DOUBLE_EQ(z[1].second.Width, 161);
                EXPECT_DOUBLE_EQ(z[2].second.Width, 100);
                // The last column begins at 328 and ends at 428; the closing gap brings it to 430.
                EXPECT_DOUBLE_EQ(z[2].second.X + z[2].second.Width + 2, 430);
            }},
        {"an auto column takes its widest cell, a star column the rest",
            [](FlowDocument& d) {
                auto t = Tabelle({{Zelle("Samstag"), Zelle("a")}, {Zelle("So"), Zelle("b")}});
                // Without gaps the two columns add up to exactly 430.
                t->SetCellSpacing(0);
                auto c = Neu<TableColumn>();
                c->SetWidth(GridLength::Auto());
                // Only the first column is declared; the second cell falls into one that behaves
                // as a star column.
                t->Columns().Add(c);
                d.Blocks().Add(t);
            },
            [](const DokumentSatz& s) {
                const auto& z = s.Zellen();
                ASSERT_EQ(z.size(), 4u);
                const double text = s.Absaetze()[0].Layout->Breite();
                // The cell is its text plus a padding of 4 on either side. The short text in the
                // second row gets the same width, since the wider cell decides.
                EXPECT_DOUBLE_EQ(z[0].second.Width, text + 8);
                EXPECT_DOUBLE_EQ(z[2].second.Width, text + 8);
                EXPECT_DOUBLE_EQ(z[1].second.Width, 430 - text - 8);
            }},
        {"a cell spanning two rows stretches the second",
            [](FlowDocument& d) {
                auto hoch = Neu<TableCell>();
                // Six paragraphs make this cell taller than the two rows beside it together.
                for (int i = 0; i < 6; ++i)
                    hoch->Blocks().Add(Absatz("Zeile"));
                hoch->SetRowSpan(2);
                // The second row lists one cell, because the spanning cell already fills its first
                // column.
                auto t = Tabelle({{hoch, Zelle("oben")}, {Zelle("unten")}});
                d.Blocks().Add(t);
            },
            [](const DokumentSatz& s) {
                const auto& z = s.Zellen();
                ASSERT_EQ(z.size(), 3u);
                // The spanning cell's content with its last margin and its padding.
                const double ende = s.Absaetze()[5].Y + s.Absaetze()[5].Layout->Hoehe() + 12 + 4;
                EXPECT_DOUBLE_EQ(z[0].second.Y + z[0].second.Height, ende);
                // The missing height goes to the second row, whose cell ends level with the
                // spanning one.
                EXPECT_DOUBLE_EQ(z[2].second.Y + z[2].second.Height, ende);
                EXPECT_DOUBLE_EQ(z[2].second.X, z[1].second.X);
                // The rows lie one cell gap of 2 apart, so the first row keeps its own height.
                EXPECT_DOUBLE_EQ(z[2].second.Y, z[1].second.Y + z[1].second.Height + 2);
            }},
        {"an empty container adds only its margins, border and padding",
            [](FlowDocument& d) {
                auto b = Neu<BlockUIContainer>();
                b->SetMargin(Thickness{0, 5, 0, 7});
                b->SetPadding(Thickness{0, 3, 0, 1});
                b->SetBorderThickness(Thickness{0, 2, 0, 2});
                b->SetBorderBrush(std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{255, 0, 0, 0}));
                d.Blocks().Add(b);
            },
            [](const DokumentSatz& s) {
                // Margins, border and padding add up to 20.
                EXPECT_DOUBLE_EQ(s.Hoehe(), 5 + 2 + 3 + 1 + 2 + 7);
                ASSERT_EQ(s.Kaesten().size(), 1u);
                // The box leaves out the margins: it starts below the 5 and is 2 + 3 + 1 + 2 = 8
                // high.
                EXPECT_EQ(s.Kaesten()[0].Rechteck, (Graphics::Rect{0, 5, 430, 8}));
                EXPECT_TRUE(s.Eingebettete().empty());
            }},
        {"superscript is set at 0.65 of its size",
            [](FlowDocument& d) {
                auto p = Absatz("E = mc");
                auto hoch = Neu<UI::Run>();
                hoch->SetText("2");
                // A size of its own shows that the factor applies to the run's size: 20 times 0.65
                // is 13, whereas the paragraph's 14 would give 9.1.
                hoch->SetValue(TextElement::FontSizeProperty(), 20.0);
                hoch->SetBaselineAlignment(BaselineAlignment::Superscript);
                p->Inlines().Add(hoch);
                d.Blocks().Add(p);
            },
            [](const DokumentSatz& s) {
                const auto& l = s.Absaetze()[0].Laeufe;
                ASSERT_EQ(l.size(), 2u);
                EXPECT_DOUBLE_EQ(l[0].Groesse, 14);
                EXPECT_DOUBLE_EQ(l[1].Groesse, 13);
                EXPECT_EQ(l[1].Lage, BaselineAlignment::Superscript);
            }},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.Name);
        // A new document for each case, so none sees the blocks of another.
        auto d = Neu<FlowDocument>();
        f.Baue(*d);
        f.Pruefe(*Setze(*d, 430));
    }
}

// Builds its host without Flaeche, which would bring the test fonts, and gives it a library that
// yields no face. Typesetting must then go on without the text.
TEST(DokumentSatz, a_paragraph_without_a_face_is_left_out)
{
    auto d = Neu<FlowDocument>();
    d->Blocks().Add(Absatz("unsichtbar"));
    auto host = Neu<Satzflaeche>();
    host->SetValue(TextElement::SchriftbibliothekProperty(),
        std::make_shared<Text::Schriftbibliothek>(Text::Schriftbibliothek::kStandardDateigroesse, 10, 10));
    const auto s = DokumentSatz::Setze(*host, *d, false, 300);
    EXPECT_TRUE(s->Absaetze().empty());
    // The paragraph's text is gone, but its bottom margin of 12 still takes up room.
    EXPECT_EQ(s->Hoehe(), 12);
}

// Reads the recorded drawing commands rather than pixels, so the raise can be checked exactly.
TEST(DokumentSatz, superscript_is_drawn_raised_by_a_third_of_its_full_size)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    auto d = Neu<FlowDocument>();
    auto p = Absatz("x");
    auto hoch = Neu<UI::Run>();
    hoch->SetText("2");
    hoch->SetBaselineAlignment(BaselineAlignment::Superscript);
    p->Inlines().Add(hoch);
    d->Blocks().Add(p);
    auto satz = Setze(*d, 200);
    Graphics::DrawingContext dc;
    satz->Zeichne(dc, 0, 0, 200, 100);
    auto liste = dc.Close();
    std::vector<double> ys;
    // The two runs are drawn as separate glyph runs, in text order: first the x, then the 2.
    for (const auto& c : liste->Commands())
        if (c.Kind == Graphics::DrawingCommandKind::DrawGlyphRun)
            ys.push_back(c.GlyphRun->OriginY());
    ASSERT_EQ(ys.size(), 2u);
    // Y grows downwards, so a raised run has the smaller value. The raise is 14 times 0.33 = 4.62,
    // taken from the full size and not from the reduced 9.1.
    EXPECT_NEAR(ys[0] - ys[1], 14 * 0.33, 1e-9);
}

// Typesets the same document in both directions and expects each left edge at 300 minus the old
// right edge.
TEST(DokumentSatz, right_to_left_mirrors_every_position_about_the_width)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    auto d = Neu<FlowDocument>();
    auto b = Neu<Paragraph>();
    // Unequal margins and borders, since equal ones would look the same after mirroring.
    b->SetMargin(Thickness{30, 0, 10, 0});
    b->SetBorderThickness(Thickness{1, 0, 4, 0});
    b->SetBackground(std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{255, 240, 240, 240}));
    // The run is empty, yet the paragraph still counts as the first entry in Absaetze.
    b->Inlines().Add(Neu<UI::Run>());
    d->Blocks().Add(b);
    auto l = Neu<List>();
    auto item = Neu<ListItem>();
    item->Blocks().Add(Absatz("Punkt"));
    l->ListItems().Add(item);
    d->Blocks().Add(l);
    auto ltr = Setze(*d, 300);
    auto rtl = Setze(*d, 300, true);
    ASSERT_EQ(rtl->Kaesten().size(), 1u);
    const auto& k = rtl->Kaesten()[0];
    // Left to right the box runs from 30 to 290; mirrored about 300 it starts at 10.
    EXPECT_DOUBLE_EQ(k.Rechteck.X, 10);
    // The side borders change places with the box: 1 and 4 become 4 and 1.
    EXPECT_DOUBLE_EQ(k.Raender.Left, 4);
    EXPECT_DOUBLE_EQ(k.Raender.Right, 1);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_DOUBLE_EQ(rtl->Absaetze()[i].X, 300 - ltr->Absaetze()[i].X - ltr->Absaetze()[i].Breite);
    // A marker is mirrored by the width of its own text.
    EXPECT_DOUBLE_EQ(rtl->Marken()[0].X, 300 - ltr->Marken()[0].X - ltr->Marken()[0].Layout->Breite());
}

// The HTML leaves list items and cells unclosed, and the reader has to end them. The same document
// is then typeset at ever smaller widths.
TEST(DokumentSatz, mail_read_from_html_typesets_within_its_width)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    const auto d = DokumentHtml::Lies(
        "<h1>Rundbrief</h1><p>Liebe Leserinnen und Leser, <b>heute</b> mit <i>vielen</i> Neuigkeiten"
        " aus dem Verein und einer langen Zeile, die umbrechen muss.</p>"
        "<ul><li>Sommerfest<li>Mitgliederversammlung<ol><li>Bericht<li>Wahlen</ol></ul>"
        "<table border=1><tr><td>Termin<td>Ort<tr><td colspan=2>Alle sind eingeladen."
        "</table><p>Gruß<br>der Vorstand<sup>1</sup></p>");
    double vorher = 0;
    for (double breite : {800.0, 320.0, 120.0}) {
        SCOPED_TRACE(breite);
        const auto s = Setze(*d, breite);
        // Heading, text, four list items, three cells and the closing lines make ten paragraphs;
        // the line break starts no new one.
        EXPECT_EQ(s->Absaetze().size(), 10u);
        EXPECT_EQ(s->Marken().size(), 4u);
        EXPECT_EQ(s->Zellen().size(), 3u);
        // The widths fall from 800 to 120, so more lines wrap and each height must exceed the one
        // before.
        EXPECT_GT(s->Hoehe(), vorher);
        vorher = s->Hoehe();
        for (const auto& a : s->Absaetze()) {
            EXPECT_TRUE(Endlich(a.Huelle()));
            EXPECT_GE(a.X, 0);
            // Holds at 120 as well, where indents and columns leave little room.
            EXPECT_LE(a.X + a.Breite, breite);
        }
        for (const auto& [zelle, r] : s->Zellen())
            EXPECT_LE(r.X + r.Width, breite);
    }
}

// Zeichne returns how many pieces it drew, which shows that hidden ones are skipped.
TEST(DokumentSatz, drawing_visits_only_what_touches_the_visible_area)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    auto d = Neu<FlowDocument>();
    auto brush = std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{255, 220, 220, 255});
    for (int i = 0; i < 1000; ++i) {
        auto p = Absatz("Absatz " + std::to_string(i));
        // With a background each paragraph counts twice, once for its box and once for its text.
        p->SetBackground(brush);
        d->Blocks().Add(p);
    }
    auto satz = Setze(*d, 400);
    const auto& a = satz->Absaetze();
    ASSERT_EQ(a.size(), 1000u);
    const double y = a[500].Y;
    Graphics::DrawingContext dc;
    // The band begins at the top of paragraph 500 and ends 1 above paragraph 502.
    const std::size_t gezeichnet = satz->Zeichne(dc, 0, y, 400, a[502].Y - y - 1);
    // Paragraphs 500 and 501 with their boxes; 499 ends 12 above the band.
    EXPECT_EQ(gezeichnet, 4u);
    Graphics::DrawingContext alles;
    // The whole area gives 1000 boxes and 1000 texts.
    EXPECT_EQ(satz->Zeichne(alles, 0, 0, 400, satz->Hoehe()), 2000u);
    Graphics::DrawingContext daneben;
    // The area begins at 401, just right of the 400 wide typesetting, so skipping works sideways
    // too.
    EXPECT_EQ(satz->Zeichne(daneben, 401, 0, 100, satz->Hoehe()), 0u);
}

TEST(DokumentSatz, caps_hold_for_deep_nesting_and_nested_auto_tables)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    auto d = Neu<FlowDocument>();
    // Lists nested to the collections' limit: the deepest ones are left out.
    BlockCollection* ebene = &d->Blocks();
    for (int i = 0; i < 30; ++i) {
        auto l = Neu<List>();
        auto item = Neu<ListItem>();
        item->Blocks().Add(Absatz("Tiefe " + std::to_string(i)));
        l->ListItems().Add(item);
        ebene->Add(l);
        // The next list goes into the item just added, after its paragraph. The pointer stays good
        // because the document holds the item.
        ebene = &item->Blocks();
    }
    auto s = Setze(*d, 600);
    EXPECT_EQ(s->Absaetze().size(), 30u);
    // Auto columns in tables in auto columns: every level measures again.
    auto d2 = Neu<FlowDocument>();
    ebene = &d2->Blocks();
    for (int i = 0; i < 20; ++i) {
        auto zelle = Zelle("Zelle");
        auto t = Tabelle({{zelle, Zelle("daneben")}});
        for (int c = 0; c < 2; ++c) {
            auto spalte = Neu<TableColumn>();
            // An auto column has to measure its content to find its width, and that content is the
            // next table. Measuring just twice at each of 20 levels would already mean 2^20, about
            // a million, passes at the bottom.
            spalte->SetWidth(GridLength::Auto());
            t->Columns().Add(spalte);
        }
        ebene->Add(t);
        ebene = &zelle->Blocks();
    }
    const auto start = std::chrono::steady_clock::now();
    auto s2 = Setze(*d2, 600);
    // A wide limit: it is there to catch growth that doubles with each level, not to time the
    // typesetting.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    // Each level takes padding and gaps from the width, yet the rectangles must stay finite
    // numbers.
    for (const auto& [zelle, r] : s2->Zellen())
        EXPECT_TRUE(Endlich(r));
}

// First checks structure and single pixels, which say more on failure than a differing image, and
// compares the golden image last.
TEST(DokumentSatz, small_mail_with_list_table_and_link_matches_its_golden_image)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    auto f = Flaeche();
    f->Dokument = DokumentHtml::Lies(
        "<p><b>Einladung</b> zum <a href=\"https://example.org/fest\" style=\"color:#0000ff\">Sommerfest</a></p>"
        "<ul><li>Grillen</li><li>Musik</li></ul>"
        "<table border=1 cellspacing=2><tr><td>Samstag</td><td>14 Uhr</td></tr></table>");
    // The cast relies on the order in the HTML: paragraph, list, then the table at index 2.
    auto& tabelle = static_cast<Table&>(*f->Dokument->Blocks()[2]);
    // Colours the second cell, the one with the time.
    tabelle.RowGroups()[0]->Rows()[0]->Cells()[1]->SetBackground(
        std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{255, 255, 224, 160}));
    f->Dokument->SetPagePadding(Thickness{8, 8, 8, 8});
    TestFenster fenster(f, 260, 170);
    // Lays out and draws; Satz is null before this.
    fenster.Bild();
    const auto& s = *f->Satz;
    ASSERT_EQ(s.Marken().size(), 2u);
    ASSERT_EQ(s.Zellen().size(), 2u);
    EXPECT_NE(s.Absaetze()[0].Text.find(u"Sommerfest"), std::u16string::npos);
    bool verweis = false;
    // Quelle leads back from a typeset run to the run in the document, whose parent is the link.
    for (const auto& l : s.Absaetze()[0].Laeufe)
        verweis = verweis || (l.Quelle && l.Quelle->Parent() && dynamic_cast<const Hyperlink*>(l.Quelle->Parent()));
    EXPECT_TRUE(verweis);
    // The link is drawn in its colour, the highlighted cell shows its background.
    const auto& erste = s.Absaetze()[0].Huelle();
    // Counts pixels of pure blue within the first paragraph's height. Blended edge pixels do not
    // match, so more than 20 means that real strokes were drawn. A row is 260 pixels, the window's
    // width.
    std::size_t blau = 0;
    for (auto yy = static_cast<std::size_t>(erste.Y); yy < static_cast<std::size_t>(erste.Bottom()); ++yy)
        for (std::size_t xx = 0; xx < 260; ++xx)
            blau += fenster.Flaeche().Pixel()[yy * 260 + xx] == 0xFF0000FFu;
    EXPECT_GT(blau, 20u);
    const auto& zelle = s.Zellen()[1].second;
    const auto pixel = fenster.Flaeche().Pixel();
    // A point 3 left of the cell's right edge at half its height lies in the padding of 4, clear
    // of the text.
    const auto px = static_cast<std::size_t>(zelle.X + zelle.Width - 3);
    const auto py = static_cast<std::size_t>(zelle.Y + zelle.Height / 2);
    // The value is opacity, red, green, blue: 255, 255, 224, 160 is FF FF E0 A0.
    EXPECT_EQ(pixel[py * 260 + px], 0xFFFFE0A0u);
    fenster.PruefeGolden("dokumentsatz_mail", Goldens());
}

}
}
