/*
 * Checks the RTF reader and writer by turning documents into short text pictures with Beschreibe
 * and comparing those with expected strings. Corpus files and inline snippets pin what Lies
 * builds, and one hand-built document pins the exact bytes Schreibe emits and what is left after
 * reading them back. The round-trip test goes from HTML to a document, to RTF and back, and
 * compares a flattened character string because the structure may change on the way. The remaining
 * tests cover the element cap and the reader's group state. No test depends on another, and system
 * files or Python that are absent just shrink the round-trip input.
 */
#include "ui/controls/text/codecs/DokumentRtf.h"

#include "ui/controls/text/tests/DokumentBild.h"
#include "PythonHilfe.h"

#include "base/Exception.h"
#include "ui/controls/text/codecs/DokumentHtml.h"
#include "ui/core/Anwendung.h"
#include "testsupport/Umgebung.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>

namespace Zerant::UI {
namespace {

namespace fs = std::filesystem;

using Testbild::Beschreibe;

const fs::path kKorpus = fs::path(ZERANT_SOURCE_DIR) / "ui/controls/text/tests/rtf";

// Binary mode keeps the bytes and line ends as stored, which matters for code-page and binary
// data. A file that can't be opened gives an empty string rather than an error; for the corpus
// this shows up as a mismatch, since empty input reads as P().
std::string Datei(const fs::path& pfad)
{
    std::ifstream f(pfad, std::ios::binary);
    return { std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>() };
}

std::string Lies(std::string_view rtf) { return Beschreibe(*DokumentRtf::Lies(rtf)); }

// Files that other programs write or that stress the scanner.
TEST(DokumentRtf, ReadsTheCorpus)
{
    struct Fall {
        std::string_view datei, bild;
    };
    // In the pictures, d is a bit set: 1 for underline, 2 for strike-through, so both together
    // give d3. A background colour leaves no mark, which is why "blau" looks unformatted here and
    // is checked separately below.
    const Fall faelle[] = {
        { "cp1251.rtf", "P(\"Привет, мир!\"{fArial})" },
        { "cp1250.rtf", "P(\"Příliš žluťoučký\")" },
        { "surrogate.rtf", "P(\"Lachen 😀.\")P(\"Herz 💖!\")" },
        { "bin.rtf", "P(\"vorhernachher\")" },
        { "ziele.rtf", "P(\"sichtbar\")" },
        { "tief.rtf", "P(\"tief\"{w700i}\"nach\")" },
        { "formate.rtf",
            "P{a1}(\"fett\"{w700}\"kursiv\"{i}\"unter\"{d1}\"durch\"{d2}\"hoch\"{l1}\"Times\"{fTimes New Roman}"
            "\"rot\"{#ff0000}\"blau\"\"gross\"{s16})"
            "L{1,1}[I[P{m0,0,0,4}(\"eins\")]I[P{m0,0,0,4}(\"zwei\")]]"
            "T{2}[R[C[P(\"a\")]C[P(\"b\")]]R[C[P(\"d\")]]]"
            "P(\"Ende Verweis\")" },
    };
    for (const auto& [datei, bild] : faelle)
        EXPECT_EQ(Beschreibe(*DokumentRtf::Lies(Datei(kKorpus / datei))), bild) << datei;

    const auto doc = DokumentRtf::Lies(Datei(kKorpus / "formate.rtf"));
    // Counting the runs of the first paragraph from 0, "fett" is 0 and "blau" is 7, so a change to
    // the run order in the corpus file must move this index too. The static_cast relies on the
    // first block being a paragraph, as the picture above expects.
    const auto& absatz = static_cast<const Paragraph&>(*doc->Blocks()[0]);
    const auto* blau = dynamic_cast<const Graphics::SolidColorBrush*>(absatz.Inlines()[7]->Background().get());
    ASSERT_NE(blau, nullptr);
    EXPECT_EQ(blau->Color(), (Graphics::Color { 255, 0, 0, 255 }));
}

TEST(DokumentRtf, ReadsControlWords)
{
    struct Fall {
        std::string_view rtf, bild;
    };
    // Sizes come in half-points and lengths in twips, while the document uses 1/96 inch: \fs24 is
    // 12 pt, or 16, and \sl-360 is 360 / 15 = 24. A bare \fs counts as 1, hence 0.67, and \fs0
    // sets no size. With \slmult1 the line value is a multiple, not a length, and no height is
    // expected. An empty table cell leaves no cell in the picture.
    const Fall faelle[] = {
        { "", "P()" },
        { "}}}a{", "P(\"a\")" },
        { "{\\rtf1 \\'80\\'81\\'e9\\'zz}", "P(\"€\uFFFDézz\")" },
        { "{\\rtf1\\ansicpg932 \\'82\\'a0\\'82}", "P(\"あ\uFFFD\")" },
        { "{\\rtf1\\ansicpg99999 \\'e9}", "P(\"é\")" },
        { "{\\rtf1 \\u8364\\'80}", "P(\"€\")" },
        { "{\\rtf1\\uc0 \\u8364\\'80}", "P(\"€€\")" },
        { "{\\rtf1 \\u-3?\\u55357?\\u1114112?}", "P(\"\uFFFD\uFFFD\uFFFD\")" },
        { "{\\rtf1 \\u-8704?\\u-10179?}", "P(\"\uFFFD\uFFFD\")" },
        { "{\\rtf1 \\u-10179?x\\u-10179?\\par}", "P(\"\uFFFDx\uFFFD\")" },
        { "{\\rtf1{\\fonttbl\\f0 Arial;\\f1 Courier;}{\\f0 a}{\\f1 b}}", "P(\"a\"\"b\"{fCourier})" },
        { "{\\fs24 a}{\\fs0 b}{\\fs c}", "P(\"a\"{s16}\"b\"\"c\"{s0.67})" },
        { "{\\b a}{\\b\\b0 b}{\\b2 c}{\\b99999999999 d}", "P(\"a\"{w700}\"b\"\"c\"{w700}\"d\")" },
        { "{\\ul\\strike a}{\\ul\\ulnone b}{\\super\\nosupersub c}{\\b\\i\\plain d}", "P(\"a\"{d3}\"bc\"\"d\")" },
        { "a\\par\\par b\\sect c\\page\\\r\nd", "P(\"a\")P()P(\"b\")P(\"c\")P()P(\"d\")" },
        { "\\tab\\bullet\\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote\\~\\-\\_\\\\\\{\\}",
            "P(\"\t•—–‘’“”\u00A0\\{}\")" },
        { "a\\line b", "P(\"a\"/\"b\")" },
        { "\\sl-360 a\\par\\pard\\sl360\\slmult1 b\\par\\pard\\fi-300\\qj c",
            "P{h24}(\"a\")P(\"b\")P{a5e-20}(\"c\")" },
        { "{\\header Kopf}{\\*\\generator x}{\\pict 0102}{\\*\\zzz y}{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt z}}",
            "P(\"z\")" },
        { "\\pard\\plain{\\listtext\\pard\\plain \\u8226\\'95\\tab}\\ls1 eins\\par\\pard x",
            "L{1,1}[I[P{m0,0,0,4}(\"eins\")]]P(\"x\")" },
        { "\\trowd\\pard\\intbl\\cell\\pard\\intbl b\\cell\\row", "T{2}[R[C[P(\"b\")]]]" },
        { "\\trowd\\pard\\intbl a\\cell\\row\\pard x\\par\\trowd\\pard\\intbl b\\cell\\row",
            "T{2}[R[C[P(\"a\")]]]P(\"x\")T{2}[R[C[P(\"b\")]]]" },
    };
    for (const auto& [rtf, bild] : faelle)
        EXPECT_EQ(Lies(rtf), bild) << rtf;

    // The stacking strategy and page padding don't appear in the picture, so they are read from
    // the document itself. A negative \sl means an exact line height, which maps to
    // BlockLineHeight.
    const auto doc = DokumentRtf::Lies("\\sl-360 a");
    EXPECT_EQ(static_cast<const Paragraph&>(*doc->Blocks()[0]).LineStackingStrategy(),
        LineStackingStrategy::BlockLineHeight);
    EXPECT_EQ(doc->PagePadding(), Thickness {});
}

TEST(DokumentRtf, WritesTheFixedDialect)
{
    const auto leer = Neu<FlowDocument>();
    // Font 0 is listed even for an empty document because \deff0 refers to it; fonts used by runs
    // follow from \f1 on.
    const std::string kopf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Segoe UI;}}";
    EXPECT_EQ(DokumentRtf::Schreibe(leer.get()), kopf + "\r\n}");
    EXPECT_EQ(Lies(DokumentRtf::Schreibe(leer.get())), "P()");

    const auto doc = Neu<FlowDocument>();
    auto p = Neu<Paragraph>();
    p->SetTextAlignment(TextAusrichtung::Mitte);
    // Lengths are multiplied by 15 to get twips: 2 becomes \fi30. The line height 21.5 would be
    // 322.5 but is written as 322, so reading back gives 322 / 15 = 21.4666… instead of 21.5. The
    // minus sign in \sl-322 carries the BlockLineHeight strategy.
    p->SetTextIndent(2);
    p->SetLineHeight(21.5);
    p->SetLineStackingStrategy(LineStackingStrategy::BlockLineHeight);
    auto run = Neu<UI::Run>();
    run->SetText("a{b}\\c é€\uFFFD😀\t\n");
    run->SetValue(TextElement::FontWeightProperty(), 700);
    // Normal is set explicitly, so the writer emits \i0 instead of leaving the style out.
    run->SetValue(TextElement::FontStyleProperty(), FontStyle::Normal);
    // The overline has no counterpart in the expected RTF; what returns is underline alone, d1.
    run->SetTextDecorations(TextDecorations::Underline | TextDecorations::Overline);
    run->SetValue(TextElement::FontSizeProperty(), 16.0);
    run->SetValue(TextElement::FontFamilyProperty(), std::string("Arial"));
    // The first component is alpha, which the colour table can't hold. This brush and the
    // background below differ only in alpha, so they share entry 1; entry 0 is the empty one
    // before the first semicolon.
    run->SetValue(TextElement::ForegroundProperty(),
        std::shared_ptr<const Graphics::Brush>(std::make_shared<Graphics::SolidColorBrush>(Graphics::Color { 10, 1, 2, 3 })));
    run->SetBackground(std::make_shared<Graphics::SolidColorBrush>(Graphics::Color { 255, 1, 2, 3 }));
    p->Inlines().Add(run);
    doc->Blocks().Add(p);
    auto list = Neu<List>();
    auto item = Neu<ListItem>();
    auto q = Neu<Paragraph>();
    auto link = Neu<Hyperlink>();
    auto text = Neu<UI::Run>();
    text->SetText("Verweis");
    link->Inlines().Add(text);
    q->Inlines().Add(link);
    item->Blocks().Add(q);
    list->ListItems().Add(item);
    doc->Blocks().Add(list);
    auto table = Neu<Table>();
    auto gruppe = Neu<TableRowGroup>();
    auto row = Neu<TableRow>();
    auto cell = Neu<TableCell>();
    // Two paragraphs in one cell are written with \line between them, so they come back as one
    // paragraph with a line break.
    for (const char* t : { "x", "y" }) {
        auto z = Neu<Paragraph>();
        auto r = Neu<UI::Run>();
        r->SetText(t);
        z->Inlines().Add(r);
        cell->Blocks().Add(z);
    }
    row->Cells().Add(cell);
    // An empty cell still gets its \cellx edge and its \cell, keeping the row at two columns in
    // the RTF, but it is gone after reading back.
    row->Cells().Add(Neu<TableCell>());
    gruppe->Rows().Add(row);
    table->RowGroups().Add(gruppe);
    doc->Blocks().Add(table);

    const std::string rtf = DokumentRtf::Schreibe(doc.get());
    EXPECT_EQ(rtf,
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Segoe UI;}{\\f1 Arial;}}{\\colortbl ;\\red1\\green2\\blue3;}\r\n"
        "\\pard\\qc\\fi30\\sl-322\\slmult0 {\\b\\i0\\ul\\fs24\\f1\\cf1\\highlight1 "
        "a\\{b\\}\\\\c \\u233?\\u8364?\\u-3?\\u-10179?\\u-8704?\\tab \\line }\\par\r\n"
        "\\pard{\\pntext\\bullet\\tab}{\\*\\pn\\pnlvlblt\\pnindent360{\\pntxtb\\bullet}}{{Verweis}}\\par\r\n"
        "\\trowd\\cellx2000\\cellx4000\r\n\\pard\\intbl {x}\\line {y}\\cell\r\n\\pard\\intbl \\cell\r\n\\row\r\n\\pard\r\n"
        "}");
    // What survives reading back: the emoji, the formatting, the list and the
    // cell's two paragraphs as one with a line break; not the link's address.
    EXPECT_EQ(Lies(rtf),
        "P{a1e2h21.466666666666665}(\"a{b}\\c é€\uFFFD😀\t\"{w700d1#010203fArials16}/)"
        "L{1,1}[I[P{m0,0,0,4}(\"Verweis\")]]T{2}[R[C[P(\"x\"/\"y\")]]]");
    // Null is an error in both directions, whereas an empty string is valid input and reads as one
    // empty paragraph.
    EXPECT_THROW(DokumentRtf::Schreibe(nullptr), ArgumentNullException);
    EXPECT_THROW(DokumentRtf::Lies(std::nullopt), ArgumentNullException);
}

// A few MB of \par would make a million paragraphs; one reading stops at
// the same share as the HTML reader and says so once.
TEST(DokumentRtf, CapsWhatOneReadingAdds)
{
    // Must exist before the reading starts so that the message raised during it is counted.
    Testbild::Meldungen meldungen;
    std::string rtf = "{\\rtf1 ";
    for (int i = 0; i < 1'000'001; ++i)
        rtf += "\\par ";
    const auto doc = DokumentRtf::Lies(rtf + "}");
    EXPECT_EQ(meldungen.Anzahl, 1);
    EXPECT_EQ(doc->Blocks().Count(), DokumentHtml::kHoechstElemente);
    EXPECT_NE(meldungen.Letzte.find("RTF"), std::string::npos) << meldungen.Letzte;
    EXPECT_NE(meldungen.Letzte.find("200000"), std::string::npos) << meldungen.Letzte;
}

// Non-space characters with their bold and italic: what a round trip keeps
// of text and character formatting.
class Zeichen {
public:
    // Collected text with '*' after each bold byte and '/' after each italic one. Nothing marks
    // block boundaries, so a paragraph that turns into a line break still compares equal.
    std::string Aus;

    // Lists are followed to any depth, but in a table cell just the direct paragraphs count.
    // Weight and style start as false for each paragraph; values set on the blocks themselves are
    // not looked at.
    void Bloecke(const BlockCollection& blocks)
    {
        for (const auto& b : blocks) {
            if (const auto* p = AlsTyp<Paragraph>(*b))
                Inlines(p->Inlines(), false, false);
            else if (const auto* list = AlsTyp<List>(*b)) {
                for (const auto& item : list->ListItems())
                    Bloecke(item->Blocks());
            } else if (const auto* table = AlsTyp<Table>(*b)) {
                for (const auto& gruppe : table->RowGroups())
                    for (const auto& row : gruppe->Rows())
                        for (const auto& cell : row->Cells())
                            for (const auto& z : cell->Blocks())
                                if (const auto* p = AlsTyp<Paragraph>(*z))
                                    Inlines(p->Inlines(), false, false);
            }
        }
    }

private:
    void Inlines(const InlineCollection& inlines, bool fett, bool kursiv)
    {
        for (const auto& x : inlines) {
            std::int32_t gewicht = 0;
            const bool f = x->TryReadLocalValue(TextElement::FontWeightProperty(), gewicht) ? gewicht >= 600 : fett;
            FontStyle stil {};
            const bool k = x->TryReadLocalValue(TextElement::FontStyleProperty(), stil) ? stil == FontStyle::Italic : kursiv;
            if (const auto* run = AlsTyp<Run>(*x)) {
                for (const char c : run->Text()) {
                    // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is
                    // signed and would be dropped like spaces. Marks are added per byte, so a bold
                    // é gets two stars, equally on both sides of the comparison.
                    if (static_cast<unsigned char>(c) > ' ') {
                        Aus += c;
                        if (f)
                            Aus += '*';
                        if (k)
                            Aus += '/';
                    }
                }
            } else if (const auto* span = AlsTyp<Span>(*x)) {
                Inlines(span->Inlines(), f, k);
            }
        }
    }
};

std::string Zeichenfolge(const FlowDocument& doc)
{
    Zeichen z;
    z.Bloecke(doc.Blocks());
    return z.Aus;
}

TEST(DokumentRtf, RoundTripsTheHtmlCorpus)
{
    // Built-in page that gives the test input on any machine: nested formatting and lists,
    // unclosed tags, a table inside a cell and inline styles.
    std::vector<std::string> html = { "<p>a <b>fett <i>beides</i></b> <a href=\"https://x.de\">link</a> 😀 € é</p>"
                                      "<ul><li>eins<ul><li>zwei</li></ul></li></ul>"
                                      "<table><tr><td>a<p>b</td><td><table><tr><td>innen</table></td></tr></table>"
                                      "<p style=\"text-align:right;line-height:30px\"><span style=\"color:red\">x</span>" };
    for (const fs::path& d : { fs::path("/usr/share/doc/base-passwd/users-and-groups.html"),
             fs::path("/usr/share/doc/libffi8/html") }) {
        if (fs::is_directory(d)) {
            for (const auto& e : fs::directory_iterator(d))
                html.push_back(Datei(e.path()));
        } else if (fs::exists(d)) {
            html.push_back(Datei(d));
        }
    }
    // The HTML corpus's generated newsletters, when Python is there.
    if (HtmlTest::HatPython()) {
        // The generated pages are loaded into html within this scope, so the comparison loop below
        // no longer needs the folder.
        const Zerant::Test::TempOrdner post("zerant-rtf-post");
        const std::string befehl = std::string("/usr/bin/python3 '") + ZERANT_SOURCE_DIR
            + "/ui/controls/text/tests/html_orakel.py' erzeuge '" + post.Pfad().string() + "' >/dev/null";
        EXPECT_EQ(std::system(befehl.c_str()), 0);
        for (const auto& e : fs::directory_iterator(post.Pfad()))
            html.push_back(Datei(e.path()));
    }
    for (const std::string& h : html) {
        const auto doc = DokumentHtml::Lies(h);
        const std::string rtf = DokumentRtf::Schreibe(doc.get());
        const auto zurueck = DokumentRtf::Lies(rtf);
        EXPECT_EQ(Zeichenfolge(*zurueck), Zeichenfolge(*doc)) << h.substr(0, 200);
        // A second round changes nothing.
        const std::string zweimal = DokumentRtf::Schreibe(zurueck.get());
        // The fixed point is checked from the second text on, not against rtf: the first reading
        // may already simplify the document, for instance by joining a cell's paragraphs or losing
        // an empty cell.
        EXPECT_EQ(DokumentRtf::Schreibe(DokumentRtf::Lies(zweimal).get()), zweimal) << h.substr(0, 200);
    }
}

TEST(DokumentRtf, GroupStatesCompareAsValues)
{
    DokumentRtf::Zustand a;
    DokumentRtf::Zustand b = a;
    // Groesse starts as NaN, meaning no size set, and NaN is unequal to itself in a plain
    // floating-point comparison. Equality of states therefore has to treat two NaN sizes as the
    // same, or two fresh states would differ.
    EXPECT_EQ(a, b);
    b.Ziel = "pntext";
    EXPECT_NE(a, b);
    EXPECT_EQ(a.ToString(),
        "Zustand { Fett = False, Kursiv = False, Unter = False, Durch = False, Lage = 0, Schrift = -1, Farbe = 0, "
        "Hintergrund = -1, Groesse = nan, Ueberspringen = False, Ziel = , UnicodeErsatz = 1 }");
    // Bytes 0x80 to 0x9F are where Windows-1252 departs from Latin-1; 0x9D is unassigned there and
    // becomes U+FFFD, while 0xE9 keeps its own number as code point.
    EXPECT_EQ(DokumentRtf::Windows1252(0x80), U'€');
    EXPECT_EQ(DokumentRtf::Windows1252(0x9D), U'\uFFFD');
    EXPECT_EQ(DokumentRtf::Windows1252(0x9F), U'Ÿ');
    EXPECT_EQ(DokumentRtf::Windows1252(0xE9), U'é');
}

}
}
