/*
 * Builds small documents by hand and compares the writer's HTML with the exact string expected, so
 * that tag order, escaping and number format are all pinned down. Lauf makes a run, Absatz puts an
 * inline into a paragraph, and Schreibe puts one block into a new document and writes it. The last
 * test goes the other way, from HTML through the reader to the writer and back again.
 */
#include "ui/controls/text/codecs/DokumentHtml.h"

#include "base/Exception.h"
#include "ui/controls/text/Hyperlink.h"
#include "ui/controls/text/TextElement.h"

#include <gtest/gtest.h>

namespace Zerant::UI {
namespace {

// A run with no formatting of its own; the tests set local values on it where they need them.
std::shared_ptr<Run> Lauf(const std::string& text)
{
    auto run = Neu<Run>();
    run->SetText(text);
    return run;
}

std::shared_ptr<Paragraph> Absatz(std::shared_ptr<Inline> x)
{
    auto p = Neu<Paragraph>();
    p->Inlines().Add(std::move(x));
    return p;
}

// The document holds this block alone, so the result is that block's markup and nothing else.
std::string Schreibe(std::shared_ptr<Block> block)
{
    auto doc = Neu<FlowDocument>();
    doc->Blocks().Add(std::move(block));
    return DokumentHtml::Schreibe(doc.get());
}

TEST(DokumentHtmlSchreiben, InlinesAndParagraphs)
{
    EXPECT_EQ(Schreibe(Absatz(Lauf("a<b"))), "<p>a&lt;b</p>");
    // A newline inside a run's text is written as a br element.
    EXPECT_EQ(Schreibe(Absatz(Lauf("x\ny"))), "<p>x<br>y</p>");

    // Fixes the nesting: b outside i, and the span with the remaining properties innermost.
    auto formatiert = Lauf("t");
    formatiert->SetValue(TextElement::FontWeightProperty(), 700);
    formatiert->SetValue(TextElement::FontStyleProperty(), FontStyle::Italic);
    formatiert->SetValue(TextElement::ForegroundProperty(),
        std::shared_ptr<const Graphics::Brush>(DokumentHtml::Farbe("red")));
    EXPECT_EQ(Schreibe(Absatz(formatiert)), "<p><b><i><span style=\"color:#ff0000;\">t</span></i></b></p>");

    // Values at the edges: weight 599 gets neither a b element nor a font-weight, 13.3333 is
    // rounded to 13.33, and the ampersand is escaped inside the style attribute too. U+00E4 is
    // written as its decimal number, 228, so it leaves the writer as plain ASCII.
    auto alles = Lauf("\u00E4'");
    alles->SetValue(TextElement::FontWeightProperty(), 599);
    alles->SetValue(TextElement::FontFamilyProperty(), std::string("A&B"));
    alles->SetValue(TextElement::FontSizeProperty(), 13.3333);
    alles->SetTextDecorations(TextDecorations::Underline | TextDecorations::Strikethrough);
    alles->SetBaselineAlignment(BaselineAlignment::Superscript);
    alles->SetBackground(DokumentHtml::Farbe("#0a0b0c"));
    EXPECT_EQ(Schreibe(Absatz(alles)),
        "<p><u><s><sup><span style=\"font-family:A&amp;B;font-size:13.33px;background-color:#0a0b0c;\">"
        "&#228;&#39;</span></sup></s></u></p>");

    // Only local values count: the paragraph's own font is not repeated.
    auto p = Absatz(Lauf("x"));
    p->SetValue(TextElement::FontWeightProperty(), 700);
    // Start alignment and an indent of 0 produce no style attribute at all.
    p->SetTextAlignment(TextAusrichtung::Anfang);
    p->SetTextIndent(0);
    EXPECT_EQ(Schreibe(p), "<p>x</p>");
    auto q = Absatz(Lauf("x"));
    q->SetTextAlignment(TextAusrichtung::Blocksatz);
    // A negative indent is kept, and a very large number switches to exponent form, 1E+21.
    q->SetTextIndent(-12.5);
    q->SetLineHeight(1e21);
    EXPECT_EQ(Schreibe(q), "<p style=\"text-align:justify;text-indent:-12.5px;line-height:1E+21px\">x</p>");

    auto span = Neu<Span>();
    span->SetValue(TextElement::FontStyleProperty(), FontStyle::Italic);
    span->Inlines().Add(Lauf("a"));
    span->Inlines().Add(Neu<LineBreak>());
    // Without an address the link still gets its a element, with an empty href. Its own weight of
    // 700 is not written, whereas the italic of the surrounding span is.
    auto link = Neu<Hyperlink>();
    link->SetValue(TextElement::FontWeightProperty(), 700);
    link->Inlines().Add(Lauf("l"));
    span->Inlines().Add(link);
    // A link without content is written as well. Both & and the quotation marks are escaped, as
    // the address stands inside a quoted attribute.
    auto mitZiel = Neu<Hyperlink>();
    mitZiel->SetNavigateUri(std::make_shared<const Uri>("https://example.com/?a=1&b=\"2\""));
    span->Inlines().Add(mitZiel);
    EXPECT_EQ(Schreibe(Absatz(span)),
        "<p><i>a<br><a href=\"\">l</a><a href=\"https://example.com/?a=1&amp;b=&quot;2&quot;\"></a></i></p>");
}

TEST(DokumentHtmlSchreiben, ListsTablesAndLimits)
{
    // The first paragraph of an item is written without p tags and the second with them. Type and
    // start appear because they differ from a decimal list starting at 1.
    auto roemisch = Neu<List>();
    roemisch->SetMarkerStyle(TextMarkerStyle::UpperRoman);
    roemisch->SetStartIndex(4);
    auto item = Neu<ListItem>();
    item->Blocks().Add(Absatz(Lauf("a")));
    item->Blocks().Add(Absatz(Lauf("b")));
    roemisch->ListItems().Add(item);
    EXPECT_EQ(Schreibe(roemisch), "<ol type=\"I\" start=\"4\"><li>a<p>b</p></li></ol>");
    // Decimal numbering needs no type attribute, and an empty list keeps its tags.
    auto dezimal = Neu<List>();
    dezimal->SetMarkerStyle(TextMarkerStyle::Decimal);
    EXPECT_EQ(Schreibe(dezimal), "<ol></ol>");
    // A bullet list drops its start index: the 7 appears nowhere in the output.
    auto punkte = Neu<List>();
    punkte->SetMarkerStyle(TextMarkerStyle::Box);
    punkte->SetStartIndex(7);
    auto innen = Neu<ListItem>();
    innen->Blocks().Add(Neu<List>());
    punkte->ListItems().Add(innen);
    EXPECT_EQ(Schreibe(punkte), "<ul><li><ul></ul></li></ul>");

    // Makes a new table on each call; the two results differ only in the border of one cell.
    const auto tabelle = [](bool rand) {
        auto table = Neu<Table>();
        auto gruppe = Neu<TableRowGroup>();
        auto row = Neu<TableRow>();
        auto a = Neu<TableCell>();
        a->SetColumnSpan(2);
        a->SetRowSpan(3);
        a->Blocks().Add(Absatz(Lauf("a")));
        auto b = Neu<TableCell>();
        // A border on a single side of one cell is enough to give the whole table border="1".
        if (rand)
            b->SetBorderThickness(Thickness { 0, 0, 0, 0.5 });
        row->Cells().Add(a);
        row->Cells().Add(b);
        gruppe->Rows().Add(row);
        table->RowGroups().Add(gruppe);
        // The column leaves no markup behind, nor do the second cell's spans, which were not set.
        table->Columns().Add(Neu<TableColumn>());
        return table;
    };
    EXPECT_EQ(Schreibe(tabelle(false)), "<table><tr><td colspan=\"2\" rowspan=\"3\"><p>a</p></td><td></td></tr></table>");
    EXPECT_EQ(Schreibe(tabelle(true)),
        "<table border=\"1\"><tr><td colspan=\"2\" rowspan=\"3\"><p>a</p></td><td></td></tr></table>");
    // A container without a child contributes nothing.
    EXPECT_EQ(Schreibe(Neu<BlockUIContainer>()), "");

    auto leer = Neu<FlowDocument>();
    EXPECT_EQ(DokumentHtml::Schreibe(leer.get()), "");
    EXPECT_THROW(DokumentHtml::Schreibe(nullptr), ArgumentNullException);
}

// What the writer writes reads back with its text, formatting, lists,
// tables and links.
TEST(DokumentHtmlSchreiben, ReadsBack)
{
    const std::string html = "<p style=\"text-align:center\"><b>fett</b> <i>schräg</i> <u>unter</u> <s>durch</s> "
                             "<sup>2</sup><sub>3</sub><span style=\"color:#102030;font-family:Serif;font-size:12.5px;\">"
                             "farbig</span> <a href=\"mailto:a@b.de\">Post</a> a&amp;b&lt;c x<br>y</p>"
                             "<ol type=\"a\" start=\"3\"><li>eins</li><li>zwei<ul><li>innen</li></ul></li></ol>"
                             "<table border=\"1\"><tr><td colspan=\"2\"><p>z</p></td></tr><tr><td><p>u</p></td>"
                             "<td><p>v</p></td></tr></table>";
    const auto erst = DokumentHtml::Lies(html);
    const std::string geschrieben = DokumentHtml::Schreibe(erst.get());
    const auto wieder = DokumentHtml::Lies(geschrieben);
    // The second writing is compared with the first and not with the input, because the writer has
    // its own spelling: the ä of the input, for example, comes out as a numeric reference.
    EXPECT_EQ(DokumentHtml::Schreibe(wieder.get()), geschrieben);
    EXPECT_EQ(wieder->Text(), erst->Text());
    // The literal is needed besides the comparison above, which would also hold if both readings
    // lost the same text. Cells of a row are separated by a tab, paragraphs end with a newline.
    EXPECT_EQ(erst->Text(), "fett schräg unter durch 23farbig Post a&b<c x\ny\neins\nzwei\ninnen\nz\nu\tv\n");
}

}
}
