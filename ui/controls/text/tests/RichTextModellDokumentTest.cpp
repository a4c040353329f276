/*
 * Checks the conversion between a flow document and the flat, paragraph-based rich text model in
 * both directions. Small builders assemble a document tree, Aus reads it into a model and In
 * writes a model back into a document. Most checks compare compact text pictures from Beschreibe,
 * which takes either side, so one string covers structure, formats and text. The later tests chain
 * the two directions, and finally the HTML and RTF codecs, to show what survives a round trip and
 * what is normalized on the way.
 */
#include "ui/controls/text/RichTextModell.h"

#include "DokumentBild.h"
#include "ModellBild.h"

#include "ui/controls/text/codecs/DokumentHtml.h"
#include "ui/controls/text/codecs/DokumentRtf.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace Zerant::UI {
namespace {

namespace fs = std::filesystem;
using Testbild::Beschreibe;

// Adds the children to whichever collection T has and returns the same pointer, so calls nest into
// a tree. Because of if constexpr only the matching branch is instantiated. Span also matches
// derived types, while the list and table types must match exactly; whatever is left, such as
// ListItem or TableCell, needs Blocks(). The comma fold adds the children from left to right,
// which fixes the document order.
template <typename T, typename... Kinder>
std::shared_ptr<T> Mit(std::shared_ptr<T> x, Kinder... kinder)
{
    if constexpr (std::is_base_of_v<Span, T>)
        (x->Inlines().Add(kinder), ...);
    else if constexpr (std::is_same_v<T, List>)
        (x->ListItems().Add(kinder), ...);
    else if constexpr (std::is_same_v<T, TableRow>)
        (x->Cells().Add(kinder), ...);
    else if constexpr (std::is_same_v<T, TableRowGroup>)
        (x->Rows().Add(kinder), ...);
    else if constexpr (std::is_same_v<T, Table>)
        (x->RowGroups().Add(kinder), ...);
    else
        (x->Blocks().Add(kinder), ...);
    return x;
}

std::shared_ptr<Run> R(const std::string& text)
{
    auto r = Neu<Run>();
    r->SetText(text);
    return r;
}

// Without an argument the paragraph has no inlines at all, which differs from P(""), where it
// holds one run with empty text.
std::shared_ptr<Paragraph> P(std::shared_ptr<Inline> x = nullptr)
{
    auto p = Neu<Paragraph>();
    if (x)
        p->Inlines().Add(std::move(x));
    return p;
}

std::shared_ptr<Paragraph> P(const std::string& text) { return P(R(text)); }

std::shared_ptr<FlowDocument> Dokument(std::shared_ptr<Block> b)
{
    auto d = Neu<FlowDocument>();
    d->Blocks().Add(std::move(b));
    return d;
}

// Writes into a fresh document, so the picture shows only what In produced.
std::string Geschrieben(const RichTextModell& m)
{
    auto d = Neu<FlowDocument>();
    m.In(*d);
    return Beschreibe(*d);
}

TEST(RichTextModellDokument, EmptyAndSkippedDocumentsGiveOneParagraph)
{
    // A null document is valid input and reads like an empty one: the model still has one
    // paragraph, so its picture is an empty string.
    EXPECT_EQ(Beschreibe(RichTextModell::Aus(nullptr)), "");
    EXPECT_EQ(RichTextModell::Aus(nullptr).Absaetze().Count(), 1);
    EXPECT_EQ(RichTextModell::Aus(Neu<FlowDocument>().get()).Absaetze().Count(), 1);
    // A table without rows adds no paragraph.
    const auto d = Dokument(Neu<Table>());
    EXPECT_EQ(RichTextModell::Aus(d.get()).Absaetze().Count(), 1);
    EXPECT_EQ(RichTextModell::Aus(d.get()).Laenge(), 0);
}

TEST(RichTextModellDokument, ReadsListsWithTheirLevels)
{
    // None reads as Disc; each nested list one level deeper, at most 8.
    auto innen = Mit(Neu<List>(), Mit(Neu<ListItem>(), P("tief")));
    // Wraps the innermost list nine times. Under the outer list at level 0 the x items would sit
    // at levels 1 to 9 and tief at 10; the limit turns 9 and 10 into 8, hence two x entries and
    // tief at E8.
    for (int k = 0; k < 9; ++k)
        innen = Mit(Neu<List>(), Mit(Neu<ListItem>(), P("x"), innen));
    auto zweite = Mit(Neu<List>(), Mit(Neu<ListItem>(), P("b")));
    // The second item holds nothing but a list. It adds no paragraph of its own, so b is followed
    // directly by the first x.
    auto oben = Mit(Neu<List>(), Mit(Neu<ListItem>(), P("a"), zweite), Mit(Neu<ListItem>(), innen));
    oben->SetMarkerStyle(TextMarkerStyle::None);
    // The temporary document is gone after this statement, so the model must stand on its own when
    // it is described below.
    const RichTextModell m = RichTextModell::Aus(Dokument(oben).get());
    EXPECT_EQ(Beschreibe(m),
        "[L1]a / [L1E1]b / [L1E1]x / [L1E2]x / [L1E3]x / [L1E4]x / [L1E5]x / [L1E6]x / [L1E7]x / [L1E8]x / [L1E8]x / "
        "[L1E8]tief");

    // The marker None is not kept on the way back either: the list is written with marker 1, the
    // value for Disc.
    auto ohne = Mit(Neu<List>(), Mit(Neu<ListItem>(), P("a")));
    ohne->SetMarkerStyle(TextMarkerStyle::None);
    EXPECT_EQ(Geschrieben(RichTextModell::Aus(Dokument(ohne).get())), "L{1,1}[I[P{m0,0,0,4}(\"a\")]]");
}

TEST(RichTextModellDokument, WritesListsNestedByLevel)
{
    RichTextModell m;
    // Each line feed starts a new paragraph, giving the five paragraphs with indexes 0 to 4 that
    // the table below describes.
    m.Einfuegen(0, u"a\nb\nc\nd\ne", {});
    const struct {
        TextMarkerStyle liste;
        std::int32_t ebene;
    } absaetze[] = { { TextMarkerStyle::Disc, 0 }, { TextMarkerStyle::Disc, 1 }, { TextMarkerStyle::Disc, 0 },
        { TextMarkerStyle::Decimal, 0 }, { TextMarkerStyle::None, 2 } };
    for (std::int32_t i = 0; i < 5; ++i) {
        m.Absaetze().Bearbeite(i).Liste = absaetze[i].liste;
        m.Absaetze().Bearbeite(i).Ebene = absaetze[i].ebene;
    }
    // b goes into a list inside a's item, and c returns to the outer list as its second item. d
    // has another marker and so opens a new list. e is no list item, so its level becomes a left
    // margin: level 2 gives 48, or 24 per level.
    EXPECT_EQ(Geschrieben(m),
        "L{1,1}[I[P{m0,0,0,4}(\"a\")L{1,1}[I[P{m0,0,0,4}(\"b\")]]]I[P{m0,0,0,4}(\"c\")]]"
        "L{5,1}[I[P{m0,0,0,4}(\"d\")]]"
        "P{m48,0,0,12}(\"e\")");

    // Reading takes the level from the nesting only: e comes back at 0.
    auto d = Neu<FlowDocument>();
    m.In(*d);
    EXPECT_EQ(Beschreibe(RichTextModell::Aus(d.get())), "[L1]a / [L1E1]b / [L1]c / [L5]d / e");

    // A deeper item without one above it opens its list at its own level.
    RichTextModell tief;
    // A new model already has one empty paragraph, so index 0 is valid without inserting text.
    tief.Absaetze().Bearbeite(0).Liste = TextMarkerStyle::Disc;
    tief.Absaetze().Bearbeite(0).Ebene = 1;
    EXPECT_EQ(Geschrieben(tief), "L{1,1}[I[P{m0,0,0,4}()]]");
}

TEST(RichTextModellDokument, ReadsTablesWithSpansIntoCells)
{
    // Row 0: a (two columns), b (two rows); row 1: c, d; row 2: empty cell.
    const auto zelle = [](std::shared_ptr<Block> inhalt, std::int32_t spalten, std::int32_t zeilen) {
        auto c = Neu<TableCell>();
        if (inhalt)
            c->Blocks().Add(std::move(inhalt));
        c->SetColumnSpan(spalten);
        c->SetRowSpan(zeilen);
        return c;
    };
    // The brush is shared, and the comparisons below test for this same object, not for an equal
    // colour.
    const auto rot = std::make_shared<const Graphics::SolidColorBrush>(Graphics::Color { 255, 255, 0, 0 });
    auto zeile1 = Mit(Neu<TableRow>(), zelle(P("c"), 1, 1), zelle(P("d"), 1, 1));
    zeile1->SetBackground(rot);
    auto tabelle = Mit(Neu<Table>(),
        Mit(Neu<TableRowGroup>(), Mit(Neu<TableRow>(), zelle(P("a"), 2, 1), zelle(P("b"), 1, 2)), zeile1),
        Mit(Neu<TableRowGroup>(), Mit(Neu<TableRow>(), zelle(nullptr, 1, 1))));
    tabelle->SetCellSpacing(3);
    tabelle->Columns().Add(Neu<TableColumn>());
    const RichTextModell m = RichTextModell::Aus(Dokument(tabelle).get());
    // Z gives row and column in the table grid. b stands in column 2 because a covers columns 0
    // and 1. Rows count on across row groups, so the second group's only row is row 2, and its
    // cell without blocks still gets an empty paragraph.
    EXPECT_EQ(Beschreibe(m), "[Z0:0]a / [Z0:2]b / [Z1:0]c / [Z1:1]d / [Z2:0]");
    const ZellBezug& c = *m.Absaetze()[2].Zelle;
    EXPECT_EQ(c.Hintergrund, rot);
    EXPECT_EQ(m.Absaetze()[0].Zelle->Spaltenweite, 2);
    // Cells of one table point to the same table object, even when they come from different row
    // groups. That identity ties the paragraphs together as one table.
    EXPECT_EQ(c.Tabelle, m.Absaetze()[4].Zelle->Tabelle);
    EXPECT_EQ(c.Tabelle->Zellabstand, 3);
    // Only the declared column is kept; the three columns the cells occupy do not add entries.
    EXPECT_EQ(c.Tabelle->Spalten.size(), 1u);

    // Written back: one row group, the row's background on its cells.
    auto d = Neu<FlowDocument>();
    m.In(*d);
    EXPECT_EQ(Beschreibe(*d), "T{3}[R[C{2x1}[P{m0,0,0,0}(\"a\")]C{1x2}[P{m0,0,0,0}(\"b\")]]"
                              "R[C[P{m0,0,0,0}(\"c\")]C[P{m0,0,0,0}(\"d\")]]R[C[P{m0,0,0,0}()]]]");
    // The cast is unchecked and relies on the first block being a table, as the picture above
    // expects.
    const auto& t = static_cast<const Table&>(*d->Blocks()[0]);
    EXPECT_EQ(t.RowGroups()[0]->Rows()[1]->Background(), nullptr);
    EXPECT_EQ(t.RowGroups()[0]->Rows()[1]->Cells()[0]->Background(), rot);
    EXPECT_EQ(t.Columns().Count(), 1);
}

TEST(RichTextModellDokument, FlattensTablesInsideCells)
{
    auto innen = Mit(Neu<Table>(),
        Mit(Neu<TableRowGroup>(), Mit(Neu<TableRow>(), Mit(Neu<TableCell>(), P("x"), P("y")), Mit(Neu<TableCell>(), P("z"))),
            Mit(Neu<TableRow>(), Mit(Neu<TableCell>(), P("w")))));
    auto aussen = Mit(Neu<Table>(),
        Mit(Neu<TableRowGroup>(), Mit(Neu<TableRow>(), Mit(Neu<TableCell>(), P("vor"), innen, Neu<BlockUIContainer>()))));
    const RichTextModell m = RichTextModell::Aus(Dokument(aussen).get());
    // An inner table becomes plain paragraphs of the outer cell, one per inner row. Paragraphs
    // within an inner cell are joined by a space and cells by a tab, so the first row reads "x y",
    // tab, "z". The BlockUIContainer leaves an empty paragraph.
    EXPECT_EQ(Beschreibe(m), "[Z0:0]vor / [Z0:0]x y\tz / [Z0:0]w / [Z0:0]");
    // The range holds the first and last paragraph index, both included: all four paragraphs
    // belong to the one outer cell.
    EXPECT_EQ(m.ZelleVon(0), (AbsatzBereich { 0, 3 }));
}

TEST(RichTextModellDokument, CascadesInlineFormats)
{
    auto fett = Neu<Span>();
    fett->SetValue(TextElement::FontWeightProperty(), 700);
    auto kursiv = R("bk");
    kursiv->SetValue(TextElement::FontStyleProperty(), FontStyle::Italic);
    kursiv->SetTextDecorations(TextDecorations::Underline);
    auto link = Neu<Hyperlink>();
    link->SetNavigateUri(std::make_shared<const Zerant::Uri>("https://x.de/"));
    link->Inlines().Add(R("l"));
    fett->Inlines().Add(R("b"));
    fett->Inlines().Add(kursiv);
    fett->Inlines().Add(Neu<LineBreak>());
    fett->Inlines().Add(link);
    auto p = P(fett);
    // An empty run leaves no trace in the model, so the two n runs get indexes 4 and 5.
    p->Inlines().Add(R(""));
    p->Inlines().Add(R("n"));
    p->Inlines().Add(R("n"));
    // Set on the paragraph, the family reaches every run, just as the span's weight reaches the
    // runs, the line break and the link inside it.
    p->SetValue(TextElement::FontFamilyProperty(), std::string("Serif"));
    p->SetTextAlignment(TextAusrichtung::Mitte);
    p->SetMargin({ 5, 5, 5, 5 });

    const RichTextModell m = RichTextModell::Aus(Dokument(p).get());
    // Two runs with the same values stay two.
    EXPECT_EQ(Beschreibe(m), "[A1]b^F|bk^FKU|\u2028^F|l^F|n|n");
    const EditAbsatz& a = m.Absaetze()[0];
    EXPECT_EQ(a.Laeufe[0].Format.Familie, "Serif");
    EXPECT_EQ(a.Laeufe[3].Format.Verweis->Text(), "https://x.de/");
    EXPECT_EQ(a.Laeufe[5].Format, a.Laeufe[4].Format);

    // One link per run; the margin is dropped, the line break is a line feed.
    EXPECT_EQ(Geschrieben(m),
        "P{a1}(\"b\"{w700fSerif}\"bk\"{w700id1fSerif}\"\n\"{w700fSerif}<https://x.de/>(\"l\"{w700fSerif})"
        "\"n\"{fSerif}\"n\"{fSerif})");
    auto d = Neu<FlowDocument>();
    m.In(*d);
    EXPECT_EQ(Beschreibe(RichTextModell::Aus(d.get())), Beschreibe(m));
}

TEST(RichTextModellDokument, AnEmptyParagraphKeepsItsTypingFormat)
{
    RichTextModell m;
    m.Einfuegen(0, u"x", Testbild::Fett());
    // Deleting the only character leaves a paragraph without text that must still remember bold
    // for the next typing.
    m.Loesche(0, 1);
    auto d = Neu<FlowDocument>();
    m.In(*d);
    std::int32_t gewicht = 0;
    // With no run to carry it, the weight is written as a local value on the paragraph itself,
    // from where reading picks it up again.
    ASSERT_TRUE(d->Blocks()[0]->TryReadLocalValue(TextElement::FontWeightProperty(), gewicht));
    EXPECT_EQ(gewicht, 700);
    EXPECT_EQ(Beschreibe(RichTextModell::Aus(d.get())), "^F");
}

// Reads the bytes unchanged, without newline translation. A file that cannot be opened gives an
// empty string.
std::string Datei(const fs::path& pfad)
{
    std::ifstream f(pfad, std::ios::binary);
    return { std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>() };
}

// Documents from both readers: the text survives the first round, the
// second changes nothing, and the runs cover each paragraph's text.
TEST(RichTextModellDokument, RoundTripsReadDocuments)
{
    std::vector<std::shared_ptr<FlowDocument>> dokumente;
    // Adjacent literals join and only the comma separates, so this list holds two documents: a
    // large mixed one and a small one with edge cases such as an empty table.
    for (const std::string html : {
             "<p>a <b>fett <i>beides</i></b> <a href=\"https://x.de\">link</a> 😀 € é<br>zwei</p>"
             "<ul><li>eins<ul><li>zwei<ol><li>drei</ol></li></ul></li><li><img src=x></ul>"
             "<table><tr><td colspan=2>a<p>b</td><td rowspan=2><table><tr><td>innen</table></td></tr>"
             "<tr style=\"background:red\"><td><ul><li>l</ul><td></table>"
             "<p style=\"text-align:right;line-height:30px;text-indent:8px\"><span style=\"color:red\">x</span>",
             "<ul style=\"list-style:none\"><li><ul><li>tief</ul></ul><table></table><p></p>" })
        dokumente.push_back(DokumentHtml::Lies(html));
    // These system files are optional: a path that does not exist adds no document.
    for (const fs::path& d : { fs::path("/usr/share/doc/base-passwd/users-and-groups.html"),
             fs::path("/usr/share/doc/libffi8/html") }) {
        if (fs::is_directory(d)) {
            for (const auto& e : fs::directory_iterator(d))
                dokumente.push_back(DokumentHtml::Lies(Datei(e.path())));
        } else if (fs::exists(d)) {
            dokumente.push_back(DokumentHtml::Lies(Datei(d)));
        }
    }
    // Unlike the paths above, this directory must exist, since directory_iterator throws
    // otherwise.
    for (const auto& e : fs::directory_iterator(fs::path(ZERANT_SOURCE_DIR) / "ui/controls/text/tests/rtf"))
        dokumente.push_back(DokumentRtf::Lies(Datei(e.path())));

    for (const auto& dokument : dokumente) {
        const RichTextModell m1 = RichTextModell::Aus(dokument.get());
        auto d = Neu<FlowDocument>();
        m1.In(*d);
        const RichTextModell m2 = RichTextModell::Aus(d.get());
        // Only the text is compared after the first round, because writing normalizes structure,
        // for example by dropping the level of paragraphs outside lists.
        EXPECT_EQ(m2.Text(0, m2.Laenge()), m1.Text(0, m1.Laenge()));
        // In has to replace the document's old content. If it appended, the picture taken after m3
        // is written could not equal this one.
        m2.In(*d);
        const std::string zweimal = Beschreibe(*d);
        const RichTextModell m3 = RichTextModell::Aus(d.get());
        EXPECT_EQ(Testbild::Vollbild(m3), Testbild::Vollbild(m2));
        m3.In(*d);
        EXPECT_EQ(Beschreibe(*d), zweimal);
        for (const EditAbsatz& a : m1.Absaetze()) {
            std::int32_t summe = 0;
            for (const FormatLauf& l : a.Laeufe)
                summe += l.Laenge;
            // Edits and formatting find positions by adding up run lengths, so a gap or overlap
            // here would shift them.
            EXPECT_EQ(summe, a.Laenge());
        }
    }
}

// What a copy puts on the clipboard as RTF and HTML pastes back into the
// model with its text, character formats, lists and cells.
TEST(RichTextModellDokument, CopiesThroughRtfAndHtml)
{
    RichTextModell m;
    m.Einfuegen(0, u"normal ", {});
    m.Einfuegen(m.Laenge(), u"fett", Testbild::Fett());
    m.Einfuegen(m.Laenge(), u" ", {});
    m.Einfuegen(m.Laenge(), u"kursiv", Testbild::Kursiv());
    ZeichenFormat unter;
    unter.Linien = TextDecorations::Underline;
    m.Einfuegen(m.Laenge(), u" unter", unter);
    // The leading line feed ends the formatted paragraph, so eins is paragraph 1 and the last line
    // paragraph 8. The trailing space belongs to the unlinked run before the link.
    m.Einfuegen(m.Laenge(), u"\neins\nzwei\ndrei\naa\nbb\ncc\ndd\né € 😀 ", {});
    ZeichenFormat link;
    link.Verweis = std::make_shared<const Zerant::Uri>("https://x.de/");
    m.Einfuegen(m.Laenge(), u"link", link);
    const auto liste = [&](std::int32_t i, TextMarkerStyle art, std::int32_t ebene) {
        m.Absaetze().Bearbeite(i).Liste = art;
        m.Absaetze().Bearbeite(i).Ebene = ebene;
    };
    liste(1, TextMarkerStyle::Disc, 0);
    liste(2, TextMarkerStyle::Disc, 1);
    liste(3, TextMarkerStyle::Decimal, 0);
    // Turns paragraphs 4 to 7 into a table of two rows and two columns, from aa at 0:0 to dd at
    // 1:1.
    Testbild::MacheTabelle(m, 4, 2, 2)->Spalten = { GridLength::Auto(), GridLength::Auto() };
    const std::string bild = Beschreibe(m);
    // Stops the test if the starting model is wrong, since this picture also serves as the
    // expected HTML result.
    ASSERT_EQ(bild, "normal |fett^F| |kursiv^K| unter^U / [L1]eins / [L1E1]zwei / [L5]drei / [Z0:0]aa / [Z0:1]bb / "
                    "[Z1:0]cc / [Z1:1]dd / é € 😀 |link");

    auto d = Neu<FlowDocument>();
    m.In(*d);
    const RichTextModell rtf = RichTextModell::Aus(DokumentRtf::Lies(DokumentRtf::Schreibe(d.get())).get());
    // The RTF dialect has one level of bullets and no links.
    EXPECT_EQ(Beschreibe(rtf), "normal |fett^F| |kursiv^K| unter^U / [L1]eins / [L1]zwei / [L1]drei / [Z0:0]aa / "
                               "[Z0:1]bb / [Z1:0]cc / [Z1:1]dd / é € 😀 link");
    const RichTextModell html = RichTextModell::Aus(DokumentHtml::Lies(DokumentHtml::Schreibe(d.get())).get());
    EXPECT_EQ(Beschreibe(html), bild);
    // The picture shows where a link's run starts but not its target, so the address is checked
    // separately.
    EXPECT_EQ(html.Absaetze()[8].Laeufe.back().Format.Verweis->Text(), "https://x.de/");
}

}
}
