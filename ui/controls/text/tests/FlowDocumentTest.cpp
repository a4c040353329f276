/*
 * Builds small document trees from blocks, lists, tables and inlines and checks what they accept,
 * what text they give and which changes they report. Refused insertions are compared by their
 * exact message, which Meldung turns into a string, and then the tree is checked for being
 * unchanged. Absatz and Lauf make the paragraphs for the text tests. The tests share no state:
 * they build their own documents. Inside a test the steps do depend on order, because ownership,
 * nesting level and the count of reports carry over from one step to the next.
 */
#include "ui/controls/text/FlowDocument.h"

#include "ui/controls/text/Inline.h"
#include "ui/controls/text/TextElement.h"
#include "base/Exception.h"
#include "ui/graphics/Brush.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace Zerant::UI {
namespace {

// Runs f and gives the text of an InvalidOperationException, or "keine" when f returns normally.
// Exceptions of unrelated types pass through and fail the test, so argument errors are checked
// with EXPECT_THROW instead.
template <typename F>
std::string Meldung(F&& f)
{
    try {
        f();
    } catch (const InvalidOperationException& e) {
        return e.what();
    }
    return "keine";
}

TEST(FlowDocument, MarkerTexts)
{
    struct Fall {
        TextMarkerStyle stil;
        std::int32_t nummer;
        std::string_view text;
    };
    // Letters count without a zero digit: 28 is 1 * 26 + 2, so "ab"; 702 is 26 * 26 + 26, so "ZZ",
    // and 703 starts three letters. Numbers a style can't show, such as 0 in letters or 4000 in
    // Roman, and an unknown style fall back to decimal with a dot, not the bracket used after
    // letters.
    const Fall faelle[] = {
        { TextMarkerStyle::Decimal, 0, "0." },
        { TextMarkerStyle::Decimal, -3, "-3." },
        { TextMarkerStyle::LowerLatin, 0, "0." },
        { TextMarkerStyle::LowerLatin, 28, "ab)" },
        { TextMarkerStyle::UpperLatin, 27, "AA)" },
        { TextMarkerStyle::UpperLatin, 702, "ZZ)" },
        { TextMarkerStyle::UpperLatin, 703, "AAA)" },
        { TextMarkerStyle::UpperRoman, 4000, "4000." },
        { TextMarkerStyle::UpperRoman, 3999, "MMMCMXCIX." },
        { TextMarkerStyle::LowerRoman, 1994, "mcmxciv." },
        { TextMarkerStyle::LowerRoman, 0, "0." },
        { TextMarkerStyle::None, 5, "" },
        { TextMarkerStyle::Disc, 5, "\u2022" },
        { TextMarkerStyle::Circle, 5, "\u25E6" },
        { TextMarkerStyle::Square, 5, "\u25AA" },
        { TextMarkerStyle::Box, 5, "\u25A1" },
        { static_cast<TextMarkerStyle>(42), 7, "7." },
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(List::Marke(f.stil, f.nummer), f.text) << static_cast<int>(f.stil) << " " << f.nummer;
    // Buchstaben itself gives nothing for 0, so the "0." expected above for the letter styles has
    // to come from Marke.
    EXPECT_EQ(List::Buchstaben(0), "");
    EXPECT_EQ(List::Buchstaben(26), "Z");
}

TEST(FlowDocument, InsertRefusesSecondOwnerCycleAndDepth)
{
    auto doc = Neu<FlowDocument>();
    auto andere = Neu<FlowDocument>();
    auto p = Neu<Paragraph>();
    doc->Blocks().Add(p);
    // A refused Add must leave both sides as they were: the second document stays empty and the
    // paragraph keeps its first parent.
    EXPECT_EQ(Meldung([&] { andere->Blocks().Add(p); }), "Das Element gehört schon einem anderen Besitzer.");
    EXPECT_EQ(andere->Blocks().Count(), 0);
    EXPECT_EQ(p->Eltern(), doc.get());

    auto list = Neu<List>();
    auto item = Neu<ListItem>();
    list->ListItems().Add(item);
    auto innen = Neu<List>();
    item->Blocks().Add(innen);
    // This breaks two rules at once, as the item has an owner and is also an ancestor of innen.
    // The expected message shows that ownership is reported before the cycle.
    EXPECT_EQ(Meldung([&] { innen->ListItems().Add(item); }),
        "Das Element gehört schon einem anderen Besitzer.");
    // Clearing frees innen and empties the item, so the count of 0 below proves that the refused
    // list left nothing behind. The outer list has no owner, which leaves the cycle as the only
    // reason to refuse it.
    item->Blocks().Clear();
    EXPECT_EQ(innen->Eltern(), nullptr);
    // The list holds the item; the item may not take the list in.
    EXPECT_EQ(Meldung([&] { item->Blocks().Add(list); }),
        "Ein Element kann nicht sich selbst oder einen Vorfahren enthalten.");
    EXPECT_EQ(item->Blocks().Count(), 0);

    // With one block present, 2 lies past the end position 1. The bad index and the null pointer
    // must not alter the count.
    EXPECT_THROW(doc->Blocks().Insert(2, Neu<Paragraph>()), ArgumentOutOfRangeException);
    EXPECT_THROW(doc->Blocks().Insert(-1, Neu<Paragraph>()), ArgumentOutOfRangeException);
    EXPECT_THROW(doc->Blocks().Add(nullptr), ArgumentNullException);
    EXPECT_EQ(doc->Blocks().Count(), 1);

    // Each list or item one level deeper: 64 levels are taken, the 65th not.
    auto tief = Neu<FlowDocument>();
    BlockCollection* blocks = &tief->Blocks();
    int ebenen = 0;
    std::string fehler;
    // Each pass adds a list and then an item, two levels. The 32nd pass reaches level 64 with its
    // item, and the list of the 33rd is refused, which ends the loop with the message in fehler.
    while (fehler.empty()) {
        auto l = Neu<List>();
        fehler = Meldung([&] { blocks->Add(l); });
        if (fehler != "keine")
            break;
        // Meldung has returned "keine" here; without clearing it the loop condition would end the
        // loop after one pass.
        fehler.clear();
        ++ebenen;
        auto i = Neu<ListItem>();
        fehler = Meldung([&] { l->ListItems().Add(i); });
        if (fehler != "keine")
            break;
        fehler.clear();
        ++ebenen;
        blocks = &i->Blocks();
    }
    EXPECT_EQ(ebenen, 64);
    EXPECT_EQ(fehler, "Das Dokument wäre tiefer als 64 Ebenen verschachtelt.");

    // A detached subtree counts with its own height, its item a level as
    // when added later.
    auto oben = Neu<List>();
    auto obenItem = Neu<ListItem>();
    oben->ListItems().Add(obenItem);
    auto nochEins = Neu<FlowDocument>();
    nochEins->Blocks().Add(oben);
    // The list and its item make a height of 2. The item's depth is 1, although both a list and a
    // document lie above it.
    EXPECT_EQ(Dokumente::Hoehe(*oben, 1), 2);
    EXPECT_EQ(Dokumente::Tiefe(*obenItem), 1);
}

// Filled subtrees inserted whole must count every level, rows and groups
// seen through to their cells, as if added element by element.
TEST(FlowDocument, DepthCountsFilledRowsGroupsListsAndTables)
{
    // A row with one cell or a list with one item, a paragraph inside when
    // voll.
    const auto mitEinem = [](auto aussen, auto innen, bool voll, auto sammlung) {
        // The inner element is filled before it is attached and the outer one is returned without
        // an owner, so the whole subtree later enters the document in a single Add. The sammlung
        // lambdas return a reference so that Add reaches the element's own collection.
        if (voll)
            innen->Blocks().Add(Neu<Paragraph>());
        sammlung(*aussen).Add(innen);
        return aussen;
    };
    const auto zeile = [&](bool voll) {
        return mitEinem(Neu<TableRow>(), Neu<TableCell>(), voll, [](TableRow& r) -> auto& { return r.Cells(); });
    };
    const auto liste = [&](bool voll) {
        return mitEinem(Neu<List>(), Neu<ListItem>(), voll, [](List& l) -> auto& { return l.ListItems(); });
    };
    const auto gruppe = [&](bool voll) {
        auto g = Neu<TableRowGroup>();
        g->Rows().Add(zeile(voll));
        return g;
    };
    const auto tabelle = [&](bool voll) {
        auto t = Neu<Table>();
        t->RowGroups().Add(gruppe(voll));
        return t;
    };
    // Table k sits at level 2k - 1, its cell at 2k; the innermost table has
    // one empty row group.
    const auto kette = [](FlowDocument& doc, int tabellen) {
        BlockCollection* blocks = &doc.Blocks();
        Table* t = nullptr;
        for (int k = 1; k <= tabellen; ++k) {
            auto neu = Neu<Table>();
            // The raw pointer is taken before the move empties neu. From then on the tree owns the
            // table, so the returned pointer is valid only while the document keeps it.
            t = neu.get();
            blocks->Add(std::move(neu));
            auto g = Neu<TableRowGroup>();
            t->RowGroups().Add(g);
            // The last table gets no row, so the caller can choose what to put into its group.
            if (k < tabellen) {
                auto row = Neu<TableRow>();
                g->Rows().Add(row);
                auto cell = Neu<TableCell>();
                row->Cells().Add(cell);
                blocks = &cell->Blocks();
            }
        }
        return t;
    };
    struct Fall {
        const char* name;
        // Tables in the chain; the innermost one's row group or, with a row
        // added, its cell takes the subtree.
        int tabellen;
        std::function<std::shared_ptr<DokumentElement>(Table&, bool)> fuege;
    };
    // With 32 tables the innermost is at 63 and a new cell lands on 64; with 31 its cell is at 62,
    // so a list or table lands on 63 and its item or cell on 64. The paragraph added when voll is
    // set would then be at 65.
    const Fall faelle[] = {
        { "row into the group of a table at 63", 32,
            [&](Table& t, bool voll) {
                auto r = zeile(voll);
                t.RowGroups()[0]->Rows().Add(r);
                return std::shared_ptr<DokumentElement>(r);
            } },
        { "row group into a table at 63", 32,
            [&](Table& t, bool voll) {
                auto g = gruppe(voll);
                t.RowGroups().Add(g);
                return std::shared_ptr<DokumentElement>(g);
            } },
        { "list into a cell at 62", 31,
            [&](Table& t, bool voll) {
                auto l = liste(voll);
                t.RowGroups()[0]->Rows()[0]->Cells()[0]->Blocks().Add(l);
                return std::shared_ptr<DokumentElement>(l);
            } },
        { "table into a cell at 62", 31,
            [&](Table& t, bool voll) {
                auto n = tabelle(voll);
                t.RowGroups()[0]->Rows()[0]->Cells()[0]->Blocks().Add(n);
                return std::shared_ptr<DokumentElement>(n);
            } },
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        for (const bool voll : { false, true }) {
            // A fresh chain for each run, because the insertion accepted without the paragraph
            // changes the tree.
            auto doc = Neu<FlowDocument>();
            Table* innen = kette(*doc, f.tabellen);
            // The cases with 31 tables reach their cell through index 0 of the rows, so the row
            // must exist before the snapshot below is taken.
            if (f.tabellen == 31)
                innen->RowGroups()[0]->Rows().Add(zeile(false));
            const std::string vorher = doc->Text();
            const auto aenderungen = doc->Aenderungen();
            std::shared_ptr<DokumentElement> eingefuegt;
            const std::string fehler = Meldung([&] { eingefuegt = f.fuege(*innen, voll); });
            if (!voll) {
                // Reaching level 64 exactly is allowed.
                EXPECT_EQ(fehler, "keine");
                EXPECT_NE(eingefuegt, nullptr);
                continue;
            }
            // The refusal must come before anything is attached: neither the change counter nor
            // the text nor the counts may move.
            EXPECT_EQ(fehler, "Das Dokument wäre tiefer als 64 Ebenen verschachtelt.");
            EXPECT_EQ(doc->Aenderungen(), aenderungen);
            EXPECT_EQ(doc->Text(), vorher);
            EXPECT_EQ(innen->RowGroups().Count(), 1);
            const auto& zeilen = innen->RowGroups()[0]->Rows();
            EXPECT_EQ(zeilen.Count(), f.tabellen == 31 ? 1 : 0);
            // Only these cases have a row to index; with 32 tables the group is still empty.
            if (f.tabellen == 31) {
                EXPECT_EQ(zeilen[0]->Cells()[0]->Blocks().Count(), 0);
            }
        }
    }
}

TEST(FlowDocument, ClearFreesTheChildren)
{
    auto a = Neu<FlowDocument>();
    auto b = Neu<FlowDocument>();
    auto p = Neu<Paragraph>();
    auto q = Neu<Paragraph>();
    a->Blocks().Add(p);
    a->Blocks().Insert(0, q);
    EXPECT_EQ(a->Blocks()[0], q);
    // Had Clear left the old parent in place, adding p and q to the second document would throw
    // for a second owner.
    a->Blocks().Clear();
    EXPECT_EQ(p->Eltern(), nullptr);
    EXPECT_EQ(a->Blocks().Count(), 0);
    b->Blocks().Add(p);
    b->Blocks().Add(q);
    EXPECT_EQ(b->Blocks().Count(), 2);
}

TEST(FlowDocument, TextOfTablesListsAndContainers)
{
    auto doc = Neu<FlowDocument>();
    auto table = Neu<Table>();
    auto gruppe = Neu<TableRowGroup>();
    table->RowGroups().Add(gruppe);
    for (int r = 0; r < 2; ++r) {
        auto row = Neu<TableRow>();
        gruppe->Rows().Add(row);
        for (int c = 0; c < 2; ++c) {
            auto cell = Neu<TableCell>();
            row->Cells().Add(cell);
            // A container stands for its element; in a cell its "\n" becomes a blank.
            for (int k = 0; k <= r; ++k)
                cell->Blocks().Add(Neu<BlockUIContainer>());
        }
    }
    doc->Blocks().Add(table);
    auto list = Neu<List>();
    auto item = Neu<ListItem>();
    item->Blocks().Add(Neu<BlockUIContainer>());
    list->ListItems().Add(item);
    doc->Blocks().Add(list);
    const std::string fffc = "\xEF\xBF\xBC";
    // Row 0 has one container per cell, row 1 has two, joined by a blank. Tabs part the cells, a
    // line feed ends the row, and the container in the list item ends its own line.
    EXPECT_EQ(doc->Text(), fffc + "\t" + fffc + "\n" + fffc + " " + fffc + "\t" + fffc + " " + fffc + "\n" + fffc + "\n");
}

// Adds the inlines in the given order. They must not have an owner yet, since the new paragraph
// becomes it.
std::shared_ptr<Paragraph> Absatz(std::initializer_list<std::shared_ptr<Inline>> inlines)
{
    auto p = Neu<Paragraph>();
    for (const auto& x : inlines)
        p->Inlines().Add(x);
    return p;
}

std::shared_ptr<Run> Lauf(const std::string& text)
{
    auto run = Neu<UI::Run>();
    run->SetText(text);
    return run;
}

TEST(FlowDocument, ParagraphTextAndItsRuns)
{
    auto span = Neu<Span>();
    span->Inlines().Add(Lauf("b\u00E4"));
    auto p = Absatz({ Lauf("a"), Neu<LineBreak>(), span });
    std::vector<InlineLauf> laeufe;
    // Positions count UTF-16 units: "a" is at 0, the line break takes one unit at 1, and the
    // span's text starts at 2 with length 2, although it is three bytes in UTF-8. The span and its
    // run together give one entry.
    EXPECT_EQ(p->Sammle(laeufe), u"a\nb\u00E4");
    ASSERT_EQ(laeufe.size(), 3u);
    EXPECT_EQ(laeufe[1], (InlineLauf { p->Inlines()[1].get(), 1, 1 }));
    EXPECT_EQ(laeufe[2].Start, 2);
    EXPECT_EQ(laeufe[2].Laenge, 2);

    // A cell's paragraphs join with blanks; the row ends the line.
    auto doc = Neu<FlowDocument>();
    doc->Blocks().Add(p);
    auto table = Neu<Table>();
    auto gruppe = Neu<TableRowGroup>();
    auto row = Neu<TableRow>();
    auto cell = Neu<TableCell>();
    cell->Blocks().Add(Absatz({ Lauf("x") }));
    // The line feed at the end of this run must not show up as a blank before the tab: the cell
    // reads "x y".
    cell->Blocks().Add(Absatz({ Lauf("y\n") }));
    auto zweite = Neu<TableCell>();
    zweite->Blocks().Add(Absatz({ Lauf("z") }));
    row->Cells().Add(cell);
    row->Cells().Add(zweite);
    gruppe->Rows().Add(row);
    table->RowGroups().Add(gruppe);
    doc->Blocks().Add(table);
    EXPECT_EQ(doc->Text(), "a\nb\u00E4\nx y\tz\n");
}

TEST(FlowDocument, PropertiesValidateAndReportOnce)
{
    auto doc = Neu<FlowDocument>();
    EXPECT_TRUE(std::isnan(doc->PageWidth()));
    EXPECT_EQ(doc->PagePadding(), (Thickness { 16, 16, 16, 16 }));
    EXPECT_THROW(doc->SetPageWidth(0), ArgumentException);
    EXPECT_THROW(doc->SetPageWidth(-5), ArgumentException);
    doc->SetPageWidth(300);
    // NaN stands for no set width, so it is accepted where 0 and negative values are refused. It
    // never equals itself, hence the check with isnan.
    doc->SetPageWidth(std::nan(""));
    EXPECT_TRUE(std::isnan(doc->PageWidth()));

    auto cell = Neu<TableCell>();
    EXPECT_THROW(cell->SetColumnSpan(0), ArgumentException);
    EXPECT_THROW(cell->SetColumnSpan(1001), ArgumentException);
    EXPECT_THROW(cell->SetRowSpan(100'001), ArgumentException);
    EXPECT_THROW(Neu<List>()->SetStartIndex(-1), ArgumentException);
    EXPECT_THROW(Neu<Paragraph>()->SetTextIndent(INFINITY), ArgumentException);
    EXPECT_EQ(Neu<List>()->Margin(), (Thickness { 0, 0, 0, 12 }));
    EXPECT_EQ(Neu<Paragraph>()->Margin(), (Thickness { 0, 0, 0, 12 }));
    EXPECT_EQ(cell->Padding(), (Thickness { 4, 4, 4, 4 }));

    // Counts the reports and checks that the sender is the document itself, also when the change
    // happens deep inside it.
    int meldungen = 0;
    doc->Geaendert().Add([&](FlowDocument& d) {
        EXPECT_EQ(&d, doc.get());
        ++meldungen;
    });
    auto table = Neu<Table>();
    auto gruppe = Neu<TableRowGroup>();
    auto row = Neu<TableRow>();
    auto column = Neu<TableColumn>();
    row->Cells().Add(cell);
    gruppe->Rows().Add(row);
    table->RowGroups().Add(gruppe);
    table->Columns().Add(column);
    cell->SetBackground(std::make_shared<Graphics::SolidColorBrush>(Graphics::Color { 255, 1, 2, 3 }));
    EXPECT_EQ(meldungen, 0) << "a detached table reports nothing";

    // The filled table arrives as one change, however many elements it holds.
    doc->Blocks().Add(table);
    EXPECT_EQ(meldungen, 1);
    const std::int32_t vorher = doc->Aenderungen();
    cell->SetColumnSpan(3);
    column->SetWidth(GridLength::Pixel(40));
    table->SetCellSpacing(0);
    // One report from the insertion plus one each for the span, the column width and the spacing;
    // the counter moves in step.
    EXPECT_EQ(meldungen, 4);
    EXPECT_EQ(doc->Aenderungen(), vorher + 3);
    cell->SetColumnSpan(3);
    EXPECT_EQ(meldungen, 4) << "an equal value is no change";
    EXPECT_THROW(table->SetCellSpacing(-1), ArgumentException);
    EXPECT_EQ(meldungen, 4);

    // Text properties set on a block or on the document report as well.
    table->SetValue(TextElement::FontWeightProperty(), 700);
    EXPECT_EQ(meldungen, 5);
    doc->SetValue(TextElement::FontFamilyProperty(), std::string("Serif"));
    EXPECT_EQ(meldungen, 6);
    // Taking a set value away is a change too, just like setting it.
    table->ClearValue(TextElement::FontWeightProperty());
    EXPECT_EQ(meldungen, 7);
    // A paragraph outside a document has nobody to report to, so the count stays at 7.
    auto frei = Neu<Paragraph>();
    frei->SetValue(TextElement::FontSizeProperty(), 20.0);
    EXPECT_EQ(meldungen, 7);
    doc->Blocks().Clear();
    EXPECT_EQ(meldungen, 8);

    // A change inside a paragraph's inlines moves its document's counter,
    // also from a span and from a paragraph inside a list item.
    auto absatz = Neu<Paragraph>();
    // Plain Run would find the member function that the test class inherits from testing::Test, so
    // the name is qualified.
    auto lauf = Neu<UI::Run>();
    auto span = Neu<Span>();
    auto innen = Neu<UI::Run>();
    span->Inlines().Add(innen);
    absatz->Inlines().Add(lauf);
    absatz->Inlines().Add(span);
    auto liste = Neu<List>();
    auto punkt = Neu<ListItem>();
    auto imPunkt = Neu<Paragraph>();
    auto lauf2 = Neu<UI::Run>();
    imPunkt->Inlines().Add(lauf2);
    punkt->Blocks().Add(imPunkt);
    liste->ListItems().Add(punkt);
    doc->Blocks().Add(absatz);
    doc->Blocks().Add(liste);
    // Read only after both blocks are in, since adding them reports as well. The five changes
    // below then count from here.
    const int vorInlines = meldungen;
    lauf->SetText("neu");
    innen->SetValue(TextElement::FontWeightProperty(), 700);
    innen->SetValue(TextElement::ForegroundProperty(),
        std::shared_ptr<const Graphics::Brush>(std::make_shared<Graphics::SolidColorBrush>(Graphics::Color { 255, 9, 9, 9 })));
    span->SetTextDecorations(TextDecorations::Underline);
    lauf2->SetText("im Punkt");
    EXPECT_EQ(meldungen, vorInlines + 5);
    // Inlines added to or taken from a paragraph in the document count too.
    absatz->Inlines().Add(Neu<UI::Run>());
    // Takes lauf2 out of the paragraph in the list item; with the Add before it that makes two
    // more reports, 7 in all.
    imPunkt->Inlines().RemoveAt(0);
    EXPECT_EQ(meldungen, vorInlines + 7);
}

}
}
