/*
 * Reads HTML snippets and checks the document that comes out. Most cases compare a short textual
 * picture of the block tree, made by Beschreibe; the tests on images, omitted end tags and size
 * limits look at the document itself. The limits are each passed by a small margin or by a wide
 * one, to show what is kept and what is dropped. The last test offers a local listener as the
 * target of every remote reference and checks that reading and writing never connect to it.
 */
#include "ui/controls/text/codecs/DokumentHtml.h"

#include "ui/controls/text/tests/DokumentBild.h"

#include "base/Exception.h"
#include "ui/controls/text/Hyperlink.h"
#include "ui/controls/text/TextElement.h"
#include "ui/core/Anwendung.h"
#include "ui/framework/layout/Image.h"
#include "ui/graphics/BitmapSource.h"

#include <arpa/inet.h>
#include <chrono>
#include <cmath>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Zerant::UI {
namespace {

using Testbild::Beschreibe;

// Without a resolver no image can be supplied, so an image shows as its alternative text in
// brackets, or not at all when it has none.
std::string Lies(std::string_view html, const DokumentHtml::Aufloeser& aufloeser = {})
{
    return Beschreibe(*DokumentHtml::Lies(html, aufloeser));
}

TEST(DokumentHtml, Cases)
{
    struct Fall {
        std::string_view html, bild;
    };
    // Sizes are in pixels: 12pt is 12 * 96 / 72 = 16, and 1.5em is 24, on a base of 16. Values out
    // of range are clamped: weight 1200 becomes 1000 and a red of 300 becomes ff. What the reader
    // does not accept leaves no trace, such as 50% as a size or a colour of eight digits. d3 is
    // underline (1) plus strikethrough (2). A style attribute does not override what b or h2 sets:
    // the weight stays 700 and the size 24.
    const Fall faelle[] = {
        { "", "P()" },
        { "a&nbsp;&nbsp;b a \n\tb", "P(\"a\u00A0\u00A0b a b\")" },
        { "<p>eins</p>\n<p>zwei</p>", "P(\"eins\")P(\"zwei\")" },
        { "  x  <b> y </b> z ", "P(\"x \"\"y \"{w700}\"z \")" },
        { "<SCRIPT>alert(1)</script>Text", "P(\"Text\")" },
        { "a<style>p{}", "P(\"a\")" },
        { "<b>fett<i>beides</b>nichts</i>", "P(\"fett\"{w700}\"beides\"{w700i}\"nichts\")" },
        { "<b>x</i>y", "P(\"x\"{w700}\"y\"{w700})" },
        { "<pre>a\r\n  b</pre>", "P(\"a\"{fmonospace}/\"  b\"{fmonospace})" },
        { "<a href=\"javascript:alert(1)\">x</a>", "P(\"x\")" },
        { "<a href=\"https://example.com/a\">x</a>", "P(<https://example.com/a>(\"x\"))" },
        { "<a href=\"/relativ\">x</a><a href=mailto:a@b.c>m</a>", "P(\"x\"<mailto:a@b.c>(\"m\"))" },
        { "<font size=7>a</font><font size=0>b</font><font size=x>c</font>", "P(\"a\"{s48}\"b\"{s10}\"c\")" },
        { "<font color=\"#f00\" face=\"'Comic Sans', serif\">a</font>", "P(\"a\"{#ff0000fComic Sans})" },
        { "<span style=\"font-weight:1200\">a</span><span style=\"font-weight:normal\">b</span>",
            "P(\"a\"{w1000}\"b\"{w400})" },
        { "<span style=\"font-size:12pt\">a</span><span style=\"font-size:1.5em\">b</span>"
          "<span style=\"font-size:50%\">c</span>",
            "P(\"a\"{s16}\"b\"{s24}\"c\")" },
        { "<span style=\"color:rgb(300,0,0)\">a</span><span style=\"color:rgb(-5,0,0)\">b</span>"
          "<span style=\"color:#ff000000\">c</span>",
            "P(\"a\"{#ff0000}\"b\"{#000000}\"c\")" },
        { "<b style=\"font-weight:300\">a</b><h2 style=\"font-size:8px\">h</h2>", "P(\"a\"{w700})P(\"h\"{w700s24})" },
        { "<u><s>x</s></u><sup>2</sup><sub>3</sub>", "P(\"x\"{d3}\"2\"{l1}\"3\"{l2})" },
        { "<table border=0><tr><td>a</table>", "T{2}[R[C[P(\"a\")]]]" },
        { "<table border=\"\"><tr><td>a</table>", "T{2}[R[C[P(\"a\")]]]" },
        { "<table border=1><tr><td colspan=2 rowspan=1001>a<td colspan=1>b</table>",
            "T{0}[R[C{2x1}{r}[P(\"a\")]C{r}[P(\"b\")]]]" },
        { "<table><td>a<td>b</table>", "T{2}[R[C[P(\"a\")]]R[C[P(\"b\")]]]" },
        { "<td>x</td><tr>y", "P(\"x\")P(\"y\")" },
        { "<img src=\"cid:logo\" alt=\"Logo\">", "P(\"[Logo]\")" },
        { "a<img src=x>b", "P(\"a\"\"b\")" },
        { "a<div/>b", "P(\"a\"\"b\")" },
        { "a<hr>b", "P(\"a\")P{r}()P(\"b\")" },
        { "a<br>b<br/>", "P(\"a\"/\"b\"/)" },
        { "<br>", "P(/)" },
        { "<ul><li>a<li>b<ol type=I start=4><li>c</ol></ul>",
            "L{1,1}[I[P(\"a\")]I[P(\"b\")L{9,4}[I[P(\"c\")]]]]" },
        { "<ol type=x start=-1><li>a</ol><li>frei<li>frei", "L{5,1}[I[P(\"a\")]]L{1,1}[I[P(\"frei\")]]L{1,1}[I[P(\"frei\")]]" },
        { "<p align=right>r</p><p style=\"text-align:justify;text-indent:12pt;line-height:0px\">j</p>",
            "P{a2}(\"r\")P{a5e16}(\"j\")" },
        { "<center>z</center><blockquote>q</blockquote><div align=middle>d</div>",
            "P{a1}(\"z\")P{m24,0,0,12}(\"q\")P(\"d\")" },
        { "<div style=\"text-align:center\"><p>innen</p></div>", "P(\"innen\")" },
        { "<p style=\"line-height:20px\"></p>x", "P(\"x\")" },
        { "a<!-- <b> -->b</q>c", "P(\"a\"\"b\"\"c\")" },
        { "<x-unbekannt style=\"font-style:italic\">k</x-unbekannt>", "P(\"k\"{i})" },
        { "1 < 2", "P(\"1 < 2\")" },
        { "<p>a<p>b<p>c", "P(\"a\")P(\"b\")P(\"c\")" },
        { "<table><tr><td>a<td>b<tr><td>c</table>", "T{2}[R[C[P(\"a\")]C[P(\"b\")]]R[C[P(\"c\")]]]" },
        { "<ul><li>a<ul><li>b</ul><li>c</ul>", "L{1,1}[I[P(\"a\")L{1,1}[I[P(\"b\")]]]I[P(\"c\")]]" },
        { "<table><tr><td><table><td>innen</table>aussen</table>",
            "T{2}[R[C[T{2}[R[C[P(\"innen\")]]]P(\"aussen\")]]]" },
        // An implied paragraph end stops at an open div: it used to close
        // the inner div, so its end tag closed the list and Y ran into Z.
        { "<div><ul><li><p>X<div><p></p></div>Y</p></li></ul>Z</div>",
            "L{1,1}[I[P(\"X\")P(\"Y\")]]P(\"Z\")" },
        { "<p>a<span><b><p>b", "P(\"a\")P(\"b\")" },
        { "zpipe < in > out", "P(\"zpipe < in > out\")" },
        // A list written straight into a list stays where it stands.
        { "<ol><li>A</li><ol><li>A1</li></ol><li>B</li></ol>",
            "L{5,1}[I[P(\"A\")L{5,1}[I[P(\"A1\")]]]I[P(\"B\")]]" },
        { "<ul><ul><li>a</ul><li>b</ul>", "L{1,1}[I[L{1,1}[I[P(\"a\")]]]I[P(\"b\")]]" },
    };
    // EXPECT lets all cases run, and the markup in the message names the one that failed.
    for (const Fall& f : faelle)
        EXPECT_EQ(Lies(f.html), f.bild) << f.html;
    // No text at all is an error, while the empty string in the first case gives a document with
    // one empty paragraph.
    EXPECT_THROW(DokumentHtml::Lies(std::nullopt), ArgumentNullException);
}

// Mail repeats a few addresses between many unique ones: every link keeps
// its own, also one seen long before and one that is no usable address.
TEST(DokumentHtml, LinksKeepTheirAddressesWhenTheyRepeat)
{
    // Each number is an address, and 0 is a link whose address is refused. The 2 comes back after
    // eleven other links and the 3 after fourteen, while 1 also follows itself directly. A reader
    // that remembers addresses must get each of these right.
    const int folge[] = { 1, 2, 0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 2, 0, 1, 1, 12, 0, 3 };
    std::string html;
    std::string bild = "P(";
    for (const int n : folge) {
        if (n == 0) {
            html += "<a href=\"javascript:void(0)\">j</a> ";
            // A refused link leaves its text as an ordinary run, and the space after it still
            // forms a run of its own.
            bild += "\"j\"\" \"";
        } else {
            html += fmt::format("<a href=\"https://example.com/{}\">{}</a> ", n, n);
            bild += fmt::format("<https://example.com/{}>(\"{}\")\" \"", n, n);
        }
    }
    EXPECT_EQ(Lies(html), bild + ")");
}

TEST(DokumentHtml, ImagesOnlyThroughTheResolver)
{
    // Records each source the reader asks for, in order, so that both the number of calls and the
    // exact text can be checked.
    std::vector<std::string> gefragt;
    const std::uint32_t pixel = 0xFF000000;
    const std::shared_ptr<const Graphics::ImageSource> quelle = Graphics::BitmapSource::Create(1, 1, { &pixel, 1 }, 96, 96);
    const DokumentHtml::Aufloeser aufloeser = [&](const std::string& src) {
        gefragt.push_back(src);
        // Only "cid:" sources get an image; for others the null pointer makes the reader fall back
        // to the alternative text.
        return src.starts_with("cid:") ? quelle : nullptr;
    };
    // The width "120px" is read as 120. The height "0" is not above 0, so it counts as not given
    // and the picture shows nan.
    EXPECT_EQ(Lies("a<img src=\"cid:logo@x\" alt=\"Logo\" width=\"120px\" height=\"0\">b<img src=\"http://x/y.png\" alt=\"Fern\">"
                   "<img src=\"\" alt=\"leer\">",
                  aufloeser),
        "P(\"a\")IMG{120,nan,Logo}P(\"b\"\"[Fern]\"\"[leer]\")");
    // The third image has an empty source and is missing here: the resolver is not asked for it,
    // though its alternative text still appears.
    EXPECT_EQ(gefragt, (std::vector<std::string> { "cid:logo@x", "http://x/y.png" }));

    const auto doc = DokumentHtml::Lies("<img src=cid:a>", aufloeser);
    // The casts are unchecked and rely on the image being the document's first block, wrapped in a
    // container.
    const auto& c = static_cast<const BlockUIContainer&>(*doc->Blocks()[0]);
    const auto& image = static_cast<const Image&>(*c.Child());
    EXPECT_EQ(image.Source(), quelle);
    EXPECT_EQ(image.Stretch(), Stretch::Uniform);
    // Together with Uniform this shrinks a large image in proportion but does not enlarge a small
    // one.
    EXPECT_EQ(image.StretchDirection(), StretchDirection::DownOnly);
    EXPECT_EQ(image.HorizontalAlignment(), HorizontalAlignment::Left);
    EXPECT_EQ(image.Automation().Rolle(), AutomationRolle::Bild);
    // In the text an image is represented by the object replacement character.
    EXPECT_EQ(doc->Text(), "\uFFFC\n");
    EXPECT_EQ(doc->PagePadding(), Thickness {});
}

// Mail leaves end tags out: each new p, li, td or tr closes the open one, so
// long lists keep their markers and many paragraphs stay paragraphs.
TEST(DokumentHtml, OmittedEndTagsCloseTheOpenElement)
{
    std::string absaetze, punkte, zellen;
    // 300 is well above the 128 elements that may be open at once. If the new tag did not close
    // the old one, later start tags would open nothing and the counts below would fall short.
    for (int i = 0; i < 300; ++i) {
        absaetze += fmt::format("<p>a{}", i);
        punkte += fmt::format("<li>p{}", i);
        // Each row ends in an open, empty cell, which the next tr or the end of the table has to
        // close along with the row.
        zellen += fmt::format("<tr><td>z{}<td>", i);
    }
    const auto a = DokumentHtml::Lies(absaetze);
    EXPECT_EQ(a->Blocks().Count(), 300);
    const auto l = DokumentHtml::Lies("<ul>" + punkte + "</ul>nach");
    // One list and the paragraph after it; more blocks would mean that the list had been broken
    // apart.
    ASSERT_EQ(l->Blocks().Count(), 2);
    EXPECT_EQ(static_cast<const List&>(*l->Blocks()[0]).ListItems().Count(), 300);
    const auto t = DokumentHtml::Lies("<table>" + zellen + "</table>");
    const auto& table = static_cast<const Table&>(*t->Blocks()[0]);
    ASSERT_EQ(table.RowGroups()[0]->Rows().Count(), 300);
    EXPECT_EQ(table.RowGroups()[0]->Rows()[299]->Cells().Count(), 2);
    // Checks the last row, where nesting would have piled up if cells had stayed open.
    EXPECT_EQ(Dokumente::Tiefe(*table.RowGroups()[0]->Rows()[299]->Cells()[0]), 1);
}

// A few MB of <hr> or <p>a</p> would make a million blocks; one reading
// stops adding at 200,000 and says so once, in bounded time.
TEST(DokumentHtml, CapsWhatOneReadingAdds)
{
    // Counts the messages and keeps the last one. It must exist before the reading starts.
    Testbild::Meldungen meldungen;
    // The million is the case that used to fail; the others only need to
    // pass the cap.
    const std::pair<std::string_view, int> faelle[] = { { "<hr>", 1'000'001 }, { "<p>a</p>", 210'000 },
        { "<li>x", 110'000 }, { "<table><tr><td>a</table>", 60'000 } };
    for (const auto& [stueck, anzahl] : faelle) {
        // Set back for each piece, since every reading has to report exactly once.
        meldungen.Anzahl = 0;
        std::string html;
        for (int i = 0; i < anzahl; ++i)
            html += stueck;
        // A steady clock, so that setting the system time during the run cannot distort the
        // measurement.
        const auto anfang = std::chrono::steady_clock::now();
        const auto doc = DokumentHtml::Lies(html);
        const double sekunden = std::chrono::duration<double>(std::chrono::steady_clock::now() - anfang).count();
        EXPECT_EQ(meldungen.Anzahl, 1) << stueck;
        // At most, not equal: elements inside lists and tables use up the share without being
        // blocks of the document.
        EXPECT_LE(doc->Blocks().Count(), DokumentHtml::kHoechstElemente) << stueck;
        EXPECT_LT(sekunden, 60) << stueck;
    }
    EXPECT_NE(meldungen.Letzte.find("200000"), std::string::npos) << meldungen.Letzte;
}

// The reading stops once the share is used up: everything up to the last
// element it may add is read, nothing after it.
TEST(DokumentHtml, ReadsUpToTheLastElementOfTheShare)
{
    Testbild::Meldungen meldungen;
    std::string html;
    // The <= makes one paragraph more than the share, numbered 0 to 200,000, so exactly the last
    // one has to be missing.
    for (int i = 0; i <= DokumentHtml::kHoechstElemente; ++i)
        html += "<p>" + std::to_string(i) + "</p>";
    const auto doc = DokumentHtml::Lies(html);
    EXPECT_EQ(meldungen.Anzahl, 1);
    ASSERT_EQ(doc->Blocks().Count(), DokumentHtml::kHoechstElemente);
    const std::string text = doc->Text();
    // The last number kept is 199999. The newline in front makes sure the whole paragraph matches
    // and not just the end of a longer number.
    const std::string letzter = "\n" + std::to_string(DokumentHtml::kHoechstElemente - 1) + "\n";
    EXPECT_EQ(text.substr(text.size() - letzter.size()), letzter);
}

TEST(DokumentHtml, CutsAtTwentyMillionCharacters)
{
    // One letter over the limit.
    std::string html(20'000'001, 'a');
    const auto doc = DokumentHtml::Lies(html);
    // The size equals the input's length only because one letter is lost and the closing newline
    // is added.
    EXPECT_EQ(doc->Text().size(), 20'000'001u) << "20,000,000 letters and the paragraph's newline";
}

TEST(DokumentHtml, LimitsOfOpenElementsAndContainers)
{
    // Past 128 open elements a start tag opens nothing; its text still lands.
    std::string tief;
    // With 200 spans open tags, the b comes after the limit of 128 and opens nothing, so x is
    // expected without a weight.
    for (int i = 0; i < 200; ++i)
        tief += "<span>";
    tief += "<b>x</b>";
    EXPECT_EQ(Lies(tief), "P(\"x\")");
    // A paragraph takes 100,000 inlines; the rest is dropped.
    std::string umbrueche;
    // Five line breaks too many. The text "Ende" after them is dropped with the surplus and does
    // not start a second paragraph.
    for (int i = 0; i < 100'005; ++i)
        umbrueche += "<br>";
    const auto voll = DokumentHtml::Lies(umbrueche + "Ende");
    ASSERT_EQ(voll->Blocks().Count(), 1);
    EXPECT_EQ(static_cast<const Paragraph&>(*voll->Blocks()[0]).Inlines().Count(), 100'000u);

    std::string listen;
    // 40 lists with an item each are 80 open elements, still below 128, so it is the depth of the
    // containers that is limited here. The innermost text must survive even so.
    for (int i = 0; i < 40; ++i)
        listen += "<ul><li>";
    listen += "tief";
    const auto doc = DokumentHtml::Lies(listen);
    EXPECT_NE(doc->Text().find("tief"), std::string::npos);
    EXPECT_LE(Dokumente::Hoehe(*doc->Blocks()[0], 1), Dokumente::kTiefe);
}

}
}

namespace Zerant::UI {
namespace {

// Remote images, backgrounds, style sheets, scripts and frames on a loopback
// listener: reading asks the resolver once per image with its "src" text
// and nothing ever connects.
TEST(DokumentHtml, FetchesNothing)
{
    // Listens on the loopback address only. A connection would complete in the listen queue
    // without accept, so it is enough to poll the socket later.
    const int lauscher = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(lauscher, 0);
    // The port stays 0, which lets the system choose a free one.
    sockaddr_in adresse {};
    adresse.sin_family = AF_INET;
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(lauscher, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse), 0);
    ASSERT_EQ(listen(lauscher, 16), 0);
    socklen_t laenge = sizeof adresse;
    // Reads back the chosen port, which goes into the addresses below.
    ASSERT_EQ(getsockname(lauscher, reinterpret_cast<sockaddr*>(&adresse), &laenge), 0);
    const std::string fern = fmt::format("http://127.0.0.1:{}", ntohs(adresse.sin_port));

    // Puts the listener's address into every place that might trigger a load, each with its own
    // file name.
    const std::string html = "<html><head><link rel=\"stylesheet\" href=\"" + fern + "/a.css\">"
        "<style>@import url(" + fern + "/b.css); body { background: url(" + fern + "/c.png) }</style>"
        "<script src=\"" + fern + "/d.js\"></script></head>"
        "<body background=\"" + fern + "/e.png\"><table background=\"" + fern + "/f.png\"><tr>"
        "<td style=\"background-image:url('" + fern + "/g.png')\">Zelle</td></tr></table>"
        "<img src=\"" + fern + "/h.png\" alt=\"Bild\"><img src=\"" + fern + "/h.png\">"
        "<iframe src=\"" + fern + "/i.html\"></iframe><a href=\"" + fern + "/j.html\">Link</a>"
        "<video src=\"" + fern + "/k.mp4\" poster=\"" + fern + "/l.png\"></video></body></html>";
    std::vector<std::string> gefragt;
    const auto doc = DokumentHtml::Lies(html, [&](const std::string& src) {
        gefragt.push_back(src);
        // Returning null keeps the images out of the document; the first one falls back to its
        // alternative text.
        return std::shared_ptr<const Graphics::ImageSource>();
    });
    EXPECT_EQ(doc->Text(), "Zelle\n[Bild]Link\n");
    // The same source is asked for twice, once per image, and the other references do not reach
    // the resolver.
    EXPECT_EQ(gefragt, (std::vector<std::string> { fern + "/h.png", fern + "/h.png" }));
    (void)DokumentHtml::Schreibe(doc.get());

    // Comes after both reading and writing. Waiting 300 milliseconds also catches a connection
    // started in the background; 0 means that none arrived in that time.
    pollfd warten { lauscher, POLLIN, 0 };
    EXPECT_EQ(poll(&warten, 1, 300), 0) << "a connection reached the listener";
    close(lauscher);
}

}
}
