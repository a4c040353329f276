// The reader against html5lib, the HTML5 tree builder, on Debian's HTML
// manuals, on HTML a word processor wrote and on generated newsletter mail:
// the oracle script reads
// html5lib's tree into the reader's block model and prints paragraphs, words
// with their bold, italic and link, tables and lists; our document must give
// the same lines.
#include "ui/controls/text/codecs/DokumentHtml.h"

#include "base/Unicode.h"
#include "base/Utf.h"
#include "ui/controls/text/Hyperlink.h"
#include "ui/controls/text/TextElement.h"
#include "ui/controls/text/tests/Buerotext.h"
#include "PythonHilfe.h"
#include "testsupport/Umgebung.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <vector>

namespace Zerant::UI {
namespace {

namespace fs = std::filesystem;

// Each HTML file is read twice, by our reader and by the Python oracle, and both results become a
// Zeilen object holding four lists of plain text lines. Our side fills it by walking the document
// tree with Bloecke, the other by sorting the script's output in Orakel, and Vergleiche reports
// the first difference in each list. The overload that takes a path repeats this for our own
// written HTML. The tests only choose the files: installed manuals, generated mail, short
// fragments and exports of a word processor. They skip when html5lib cannot be imported.
const std::string kOrakel = std::string(ZERANT_SOURCE_DIR) + "/ui/controls/text/tests/html_orakel.py";
// Documents with headings, bold and italic, nested lists, tables with spans
// and links, as flat ODF text written by hand.
const fs::path kBuerodokumente = fs::path(ZERANT_SOURCE_DIR) / "ui/controls/text/codecs/tests/libreoffice";

// Runs the command through the shell and returns what it prints on standard output. The result is
// empty when the pipe cannot be opened or the command ends with a status other than 0.
std::string Ausgabe(const std::string& befehl)
{
    std::string aus;
    FILE* p = popen(befehl.c_str(), "r");
    if (!p)
        return aus;
    char puffer[65536];
    std::size_t n;
    // A short read is still appended in full; the loop ends when fread delivers nothing more.
    while ((n = fread(puffer, 1, sizeof puffer, p)) > 0)
        aus.append(puffer, n);
    // The exit status is known only after pclose, so partial output of a script that broke off is
    // dropped here instead of being compared.
    return pclose(p) == 0 ? aus : std::string();
}

// One code point with the formatting of its run, so that a word can be put together across several
// runs.
struct Zeichen {
    char32_t c;
    bool fett, kursiv;
    std::string link;
};

// The result of one reading, ours or the oracle's. Each kind of line has its own list and keeps
// document order within it, so a wrong table does not shift the comparison of the words.
class Zeilen {
public:
    std::vector<std::string> P, W, T, L;

    // Walks the blocks in document order and descends into list items and cells. The parameter
    // listen is the number of lists around these blocks, 0 at the top. Blocks other than
    // paragraphs, lists and tables add no line.
    void Bloecke(const BlockCollection& blocks, int listen)
    {
        for (const auto& b : blocks) {
            if (const auto* p = AlsTyp<Paragraph>(*b)) {
                Absatz(*p);
            } else if (const auto* list = AlsTyp<List>(*b)) {
                // A list inside an item of a top-level list, starting at 4 and holding one item,
                // prints "L 2", its marker number, 4 and 1. The line is added before the items are
                // visited, so an outer list precedes its inner ones.
                L.push_back(fmt::format("L {} {} {} {}", listen + 1, static_cast<int>(list->MarkerStyle()),
                    list->StartIndex(), list->ListItems().Count()));
                for (const auto& item : list->ListItems())
                    Bloecke(item->Blocks(), listen + 1);
            } else if (const auto* table = AlsTyp<Table>(*b)) {
                // Builds one line for the whole table from column span x row span. A row with a
                // cell 2 wide and 3 high and a plain cell, followed by a row with one plain cell,
                // gives "T 2x3,1x1|1x1".
                std::string zeile = "T ";
                // Declared outside the loop over the groups, so rows of different groups are
                // joined by the same bar and group borders do not show.
                bool ersteZeile = true;
                for (const auto& gruppe : table->RowGroups()) {
                    for (const auto& row : gruppe->Rows()) {
                        zeile += ersteZeile ? "" : "|";
                        ersteZeile = false;
                        bool ersteZelle = true;
                        for (const auto& cell : row->Cells()) {
                            zeile += fmt::format("{}{}x{}", ersteZelle ? "" : ",", cell->ColumnSpan(), cell->RowSpan());
                            ersteZelle = false;
                        }
                    }
                }
                T.push_back(zeile);
                // The second pass runs after the table's own line is stored, so tables nested in
                // cells come later in T. The cells pass listen on unchanged, as a table adds no
                // list level.
                for (const auto& gruppe : table->RowGroups()) {
                    for (const auto& row : gruppe->Rows()) {
                        for (const auto& cell : row->Cells())
                            Bloecke(cell->Blocks(), listen);
                    }
                }
            }
        }
    }

private:
    // Flattens nested inlines into characters. The link is handed down the recursion, while bold
    // and italic are read from the run alone; a weight set on a surrounding span is not looked at.
    void Inlines(const InlineCollection& inlines, const std::string& link, std::vector<Zeichen>& aus)
    {
        for (const auto& x : inlines) {
            if (const auto* run = AlsTyp<Run>(*x)) {
                // 400 and Normal stand for a run without local values of its own.
                std::int32_t gewicht = 400;
                run->TryReadLocalValue(TextElement::FontWeightProperty(), gewicht);
                FontStyle stil = FontStyle::Normal;
                run->TryReadLocalValue(TextElement::FontStyleProperty(), stil);
                const std::string text = run->Text();
                // The loop has no increment because LiesCodepunkt moves i past the code point it
                // reads. Weights from 600 up count as bold, so 599 prints "-" and 600 prints "b".
                for (std::size_t i = 0; i < text.size();)
                    aus.push_back({ LiesCodepunkt(text, i), gewicht >= 600, stil == FontStyle::Italic, link });
            } else if (AlsTyp<LineBreak>(*x)) {
                // Becomes a white space character, so the words on both sides of a line break stay
                // separate.
                aus.push_back({ U'\n', false, false, link });
            } else if (const auto* h = AlsTyp<Hyperlink>(*x)) {
                // A hyperlink with an address replaces the link passed in; one without an address
                // leaves the outer link in force.
                Inlines(h->Inlines(), h->NavigateUri() ? h->NavigateUri()->Text() : link, aus);
            } else if (const auto* span = AlsTyp<Span>(*x)) {
                Inlines(span->Inlines(), link, aus);
            }
        }
    }

    // Splits the paragraph at white space into W lines and joins the same words with single spaces
    // into one P line, so differences in the amount of white space do not count.
    void Absatz(const Paragraph& p)
    {
        std::vector<Zeichen> zeichen;
        Inlines(p.Inlines(), {}, zeichen);
        // The closing space ends the last word; without it that word would be missing from both
        // lists.
        zeichen.push_back({ U' ', false, false, {} });
        std::string text, wort;
        // Points into zeichen, which must not grow during the loop below. A word takes its
        // formatting and link from its first character, so a word that turns bold halfway prints
        // "-".
        const Zeichen* erstes = nullptr;
        for (const Zeichen& z : zeichen) {
            if (IstLeerraum(z.c)) {
                if (!wort.empty()) {
                    text += (text.empty() ? "" : " ") + wort;
                    W.push_back(fmt::format("W {}\t{}{}\t{}", wort, erstes->fett ? "b" : "-", erstes->kursiv ? "i" : "-",
                        erstes->link));
                }
                wort.clear();
                continue;
            }
            if (wort.empty())
                erstes = &z;
            AnhaengenUtf8(wort, z.c);
        }
        // A paragraph without words leaves no line.
        if (!text.empty())
            P.push_back("P " + text);
    }
};

// The first difference of two line lists, with the lines around it.
std::string Unterschied(const std::vector<std::string>& unsere, const std::vector<std::string>& orakel)
{
    // Counts the equal lines at the start, stopping at the end of the shorter list.
    std::size_t i = 0;
    while (i < unsere.size() && i < orakel.size() && unsere[i] == orakel[i])
        ++i;
    // Equal lists give the empty string, which is what the callers expect.
    if (i == unsere.size() && i == orakel.size())
        return {};
    std::string aus = fmt::format("line {} of {} (oracle {}):\n", i, unsere.size(), orakel.size());
    // Shows three positions from the first difference on. With five lines of ours against four and
    // the first four equal, i is 4 and the oracle's side prints "(none)". The number is counted
    // from 0.
    for (std::size_t k = i; k < i + 3; ++k) {
        aus += "  ours:   " + (k < unsere.size() ? unsere[k] : std::string("(none)")) + "\n";
        aus += "  oracle: " + (k < orakel.size() ? orakel[k] : std::string("(none)")) + "\n";
    }
    return aus;
}

// Runs the script in its "lies" mode and sorts its lines by their first letter. The single quotes
// keep a path with spaces together as one argument.
Zeilen Orakel(const fs::path& datei)
{
    Zeilen orakel;
    std::istringstream aus(Ausgabe("/usr/bin/python3 '" + kOrakel + "' lies '" + datei.string() + "'"));
    for (std::string zeile; std::getline(aus, zeile);) {
        // Whatever does not begin with P, W or T lands in L, so an unexpected line of output shows
        // up as a difference in the lists.
        auto& ziel = zeile[0] == 'P' ? orakel.P : zeile[0] == 'W' ? orakel.W : zeile[0] == 'T' ? orakel.T : orakel.L;
        ziel.push_back(zeile);
    }
    return orakel;
}

void Vergleiche(const Zeilen& unsere, const Zeilen& orakel, const std::string& was)
{
    // A failed script yields no lines at all, and this check tells that apart from a real
    // difference. ASSERT leaves only this function, so the caller carries on with its next
    // comparison.
    ASSERT_FALSE(orakel.P.empty()) << was;
    EXPECT_EQ(Unterschied(unsere.P, orakel.P), "") << was << " paragraphs";
    EXPECT_EQ(Unterschied(unsere.W, orakel.W), "") << was << " words";
    EXPECT_EQ(Unterschied(unsere.T, orakel.T), "") << was << " tables";
    EXPECT_EQ(Unterschied(unsere.L, orakel.L), "") << was << " lists";
}

// The file read by us and by the oracle; then what our writer makes of our
// document, read by the oracle, must still give our lines.
void Vergleiche(const fs::path& datei, const fs::path& ablage)
{
    std::ifstream ein(datei, std::ios::binary);
    const std::string html { std::istreambuf_iterator<char>(ein), std::istreambuf_iterator<char>() };
    const auto doc = DokumentHtml::Lies(html);
    Zeilen unsere;
    unsere.Bloecke(doc->Blocks(), 0);
    Vergleiche(unsere, Orakel(datei), datei.string());

    // The name is the same for every file and is overwritten each time, so ablage must not be the
    // folder the caller takes its input from.
    const fs::path geschrieben = ablage / "geschrieben.html";
    // The stream is a temporary: it is closed at the end of the statement, so the file is complete
    // before the script opens it.
    std::ofstream(geschrieben, std::ios::binary) << DokumentHtml::Schreibe(doc.get());
    Vergleiche(unsere, Orakel(geschrieben), datei.string() + " as written by us");
}

Zerant::Test::TempOrdner NeuerOrdner()
{
    return Zerant::Test::TempOrdner("zerant-korpus");
}

// Tries the import with the same interpreter that Orakel calls; another Python on the machine may
// lack the module.
bool HatHtml5lib()
{
    return HtmlTest::HatPython() && std::system("/usr/bin/python3 -c 'import html5lib' 2>/dev/null") == 0;
}

TEST(DokumentHtmlKorpus, DebianManuals)
{
    if (!HatHtml5lib())
        GTEST_SKIP() << "python3-html5lib fehlt (tools/deps.sh)";
    std::vector<fs::path> dateien = { "/usr/share/doc/base-passwd/users-and-groups.html",
        "/usr/share/doc/libre2-9/syntax.html" };
    if (fs::is_directory("/usr/share/doc/libffi8/html")) {
        for (const auto& e : fs::directory_iterator("/usr/share/doc/libffi8/html"))
            dateien.push_back(e.path());
    }
    const auto ablage = NeuerOrdner();
    for (const fs::path& d : dateien) {
        // A missing file fails the test but does not stop it, so the others are still compared.
        if (fs::exists(d))
            Vergleiche(d, ablage.Pfad());
        else
            ADD_FAILURE() << d << " fehlt (tools/deps.sh)";
    }
}

TEST(DokumentHtmlKorpus, GeneratedNewsletters)
{
    if (!HatHtml5lib())
        GTEST_SKIP() << "python3-html5lib fehlt (tools/deps.sh)";
    const auto ordner = NeuerOrdner();
    // Separate from ordner, which is still being iterated while the written files are stored.
    const auto ablage = NeuerOrdner();
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + kOrakel + "' erzeuge '" + ordner.Pfad().string() + "'").c_str()), 0);
    for (const auto& e : fs::directory_iterator(ordner.Pfad()))
        Vergleiche(e.path(), ablage.Pfad());
}

// Markup that used to read out of order or lose text: DocBook's lists of
// paragraphs in divs, shell lines and template tags in prose, a table of
// contents with lists written straight into lists.
TEST(DokumentHtmlKorpus, FragmentsThatUsedToReadWrong)
{
    if (!HatHtml5lib())
        GTEST_SKIP() << "python3-html5lib fehlt (tools/deps.sh)";
    // The expected lines come from the oracle, so a new case needs nothing but its markup.
    const std::string_view faelle[] = {
        "<div><ul><li><p>X<div><p></p></div>Y</p></li></ul>Z</div>",
        "<div class=itemizedlist><ul><li><p>eins<div class=note><p>Hinweis</div>zwei</p><li><p>drei</ul>vier",
        "<p>Aufruf: zpipe < in > out und <%= name %> oder a<3, b <= c</p>",
        "<ol><li>A</li><ol><li>A1</li><li>A2</li></ol><li>B</li></ol>nach",
        "<ul><ul><li>innen</ul><li>aussen<ol><li>x</ol><ul><li>y</ul></ul>",
    };
    const auto ordner = NeuerOrdner();
    const auto ablage = NeuerOrdner();
    for (std::size_t i = 0; i < std::size(faelle); ++i) {
        // The index in the name appears in the failure message and leads back to the case.
        const fs::path datei = ordner / fmt::format("fall{}.html", i);
        std::ofstream(datei, std::ios::binary) << faelle[i];
        Vergleiche(datei, ablage.Pfad());
    }
}

// Its HTML export of the documents agrees with the oracle; what our writer
// makes of that, opened by the word processor, has our document's words.
TEST(DokumentHtmlKorpus, WrittenByAWordProcessor)
{
    if (!HatHtml5lib())
        GTEST_SKIP() << "python3-html5lib fehlt (tools/deps.sh)";
    // Unlike a missing html5lib, a missing word processor fails the test.
    ASSERT_TRUE(fs::exists(Buero::kSoffice)) << "libreoffice-writer-nogui fehlt (tools/deps.sh)";
    const auto ordner = NeuerOrdner();
    const auto ablage = NeuerOrdner();
    std::vector<fs::path> dokumente;
    for (const auto& e : fs::directory_iterator(kBuerodokumente))
        dokumente.push_back(e.path());
    // A directory iterator gives no fixed order. From here on the index ties dokumente,
    // geschrieben and woerter together.
    std::sort(dokumente.begin(), dokumente.end());
    // With no documents the loops below would pass without comparing anything.
    ASSERT_FALSE(dokumente.empty());
    ASSERT_TRUE(Buero::Wandle(dokumente, "html:HTML", ordner / "html", ordner / "profil"));

    std::vector<fs::path> geschrieben;
    std::vector<std::vector<std::string>> woerter;
    // An output stream creates no folders, so this one must exist before the first file is
    // written.
    fs::create_directories(ordner / "unser");
    for (const fs::path& d : dokumente) {
        const fs::path html = Buero::Ergebnis(ordner / "html", d, ".html");
        Vergleiche(html, ablage.Pfad());
        // Read a second time because Vergleiche does not hand out its document.
        const auto doc = DokumentHtml::Lies(Buero::Datei(html));
        geschrieben.push_back(ordner / "unser" / html.filename());
        std::ofstream(geschrieben.back(), std::ios::binary) << DokumentHtml::Schreibe(doc.get());
        woerter.push_back(Buero::Woerter(doc->Text()));
    }
    ASSERT_TRUE(Buero::Wandle(geschrieben, "txt:Text", ordner / "text", ordner / "profil"));
    for (std::size_t i = 0; i < geschrieben.size(); ++i) {
        const std::string text = Buero::Datei(Buero::Ergebnis(ordner / "text", geschrieben[i], ".txt"));
        // The text export carries list markers that Text() does not contain, so they are taken out
        // before the words are compared.
        EXPECT_EQ(Buero::Abweichung(Buero::Woerter(Buero::OhneListenmarken(text)), woerter[i]), "") << dokumente[i];
    }
}

}
}
