// The rich-text editor in an X11 window on a real Xvfb: keys and text
// come from xdotool over XTEST, the clipboard is read and served by xclip,
// the word processor reads what we copy, and import's screenshots are
// compared with our surface and with goldens.
#include "base/Utf.h"
#include "ui/controls/text/codecs/DokumentHtml.h"
#include "ui/controls/text/RichTextBox.h"
#include "ui/controls/text/tests/Buerotext.h"
#include "ui/controls/text/tests/TextSchriften.h"
#include "ui/hosts/Fensterbindung.h"
#include "ui/hosts/linux/Libc.h"
#include "ui/hosts/linux/x11/X11Fenster.h"
#include "ui/hosts/linux/x11/X11Verbindung.h"
#include "ui/hosts/linux/tests/X11Bildschirm.h"
#include "ui/hosts/linux/tests/X11Testserver.h"
#include "ui/graphics/imaging/PngDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Runs a live editor window and its external clients from one thread. The fixture builds window,
// text box and binding on the connection its base provides, and clicks into the window. The tests
// then send input through short-lived processes, let the event loop turn, and compare the model,
// the clipboard or the screen. Waiting for a client has to keep that loop turning, because the
// client may itself be waiting for an answer from this process. Clients that go on serving the
// clipboard are collected and ended in TearDown.
extern char** environ;

using namespace Zerant::UI;
using namespace Zerant::UI::Linux;

namespace {

class RichTextBoxX11Test : public X11Testfall {
protected:
    RichTextBoxX11Test()
        : X11Testfall("1024x768x24")
    {
    }

    void SetUp() override
    {
        ZERANT_BRAUCHT_SCHRIFTEN();
        m_umgebung.Setze("LC_ALL", "C.UTF-8");
        X11Testfall::SetUp();
        // Returning here leaves window, box and binding empty, which is why TearDown tests the
        // pointers before disposing.
        if (!Bereit())
            return;

        FensterOptionen o;
        o.Titel = "Editor";
        o.Breite = 400;
        o.Hoehe = 300;
        m_fenster = m_verbindung->ErzeugeFenster(o);
        m_box = Neu<RichTextBox>();
        Zerant::UI::Test::MitTestSchriften(*m_box);
        m_bindung = std::make_unique<Fensterbindung>(m_fenster, m_box);
        m_fenster->Zeige();
        Pumpe(300);
        // The key and type calls in the tests name no window, so they reach whatever has the
        // focus; this click inside the window makes that the editor.
        Xdotool("mousemove --window " + std::to_string(m_fenster->Id()) + " 20 20 click 1");
        Pumpe();
    }

    void TearDown() override
    {
        for (pid_t p : m_kinder) {
            ::kill(p, SIGTERM);
            ::waitpid(p, nullptr, 0);
        }
        // Reverse of the order in SetUp: the binding goes before the window it was built on, and
        // the base class comes last because its connection created the window.
        if (m_bindung)
            m_bindung->Dispose();
        if (m_fenster)
            m_fenster->Dispose();
        X11Testfall::TearDown();
    }

    // Turns the loop for a fixed time, not until a condition holds. A check that follows relies on
    // the editor having handled its input within that span.
    void Pumpe(int millisekunden = 150)
    {
        const std::int64_t ende = Libc::Millisekunden() + millisekunden;
        while (Libc::Millisekunden() < ende)
            Runde(10);
    }

    // One turn of the loop: prepare, wait, serve. A negative value from Vorbereiten sets no limit,
    // so frist applies; otherwise the shorter of the two wins. With frist 10, a result of 3 waits
    // 3 ms, while 40 or -1 waits 10 ms.
    void Runde(int frist)
    {
        const std::int64_t jetzt = Libc::Millisekunden();
        const std::int32_t warte = m_verbindung->Vorbereiten(jetzt);
        PollEintrag e{m_verbindung->Deskriptor(), Libc::kPollIn, 0};
        Libc::Poll(&e, 1, warte < 0 ? frist : std::min(warte, frist));
        // Called after a timeout too, with false, so that timed work gets its turn. The clock is
        // read again because the poll may have used up time since jetzt was taken.
        m_verbindung->Bereit(e.revents != 0, Libc::Millisekunden());
    }

    // Runs a client while our loop turns, so it can answer the client.
    pid_t Starte(const std::vector<std::string>& argumente, const std::string& ein, const std::string& aus)
    {
        const pid_t pid = StarteKlient(argumente, ein, aus, true);
        EXPECT_NE(pid, -1) << argumente[0];
        return pid;
    }

    // Asks for the child's end without blocking and turns the loop in between. A blocking wait
    // would hang with xclip, which ends only after this process has handed over the selection.
    // After ten seconds the child is killed, reaped and reported as a failure. A pid of -1 skips
    // the loop; whatever the output file holds is returned, and for /dev/null that is an empty
    // string.
    std::string Warte(pid_t pid, const std::string& aus)
    {
        int status = 0;
        const std::int64_t ende = Libc::Millisekunden() + 10000;
        while (pid > 0 && ::waitpid(pid, &status, WNOHANG) == 0) {
            if (Libc::Millisekunden() > ende) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                ADD_FAILURE() << "keine Antwort";
                break;
            }
            Runde(10);
        }
        // Lets events that the client caused just before it ended reach the editor before the
        // caller checks anything.
        Pumpe(50);
        std::ifstream datei(aus, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(datei), {});
    }

    void Xdotool(const std::string& argumente)
    {
        // Goes through the shell so that quotes in the argument string work: 'Hallo ' stays one
        // argument and keeps its trailing space. Each call returns only after xdotool has ended,
        // which keeps successive inputs in order.
        Warte(Starte({"/bin/sh", "-c", "xdotool " + argumente}, {}, "/dev/null"), "/dev/null");
    }

    // Here the editor is the clipboard's owner: xclip requests the format, and the rounds inside
    // Warte let the connection answer it.
    std::string Lies(const std::string& format)
    {
        const std::string aus = m_ordner + "/aus";
        return Warte(Starte({"xclip", "-selection", "clipboard", "-t", format, "-o"}, {}, aus), aus);
    }

    // xclip serves the content as the one format until the test ends.
    void Biete(const std::string& inhalt, const std::string& format)
    {
        const std::string ein = m_ordner + "/ein";
        // The temporary stream closes at the end of this statement, so the content is completely
        // written before xclip opens the file.
        std::ofstream(ein, std::ios::binary) << inhalt;
        // With -quiet xclip stays in the foreground, so the stored pid remains that of the process
        // serving the clipboard and TearDown can end it.
        m_kinder.push_back(
            StarteAblageeigner(*m_verbindung, {"xclip", "-quiet", "-selection", "clipboard", "-t", format, "-i"}, ein));
    }

    // The window as the server shows it, against our surface and
    // ui/hosts/linux/tests/golden/<name>.png (ZERANT_GOLDEN_NEU=1 writes it);
    // the screenshot stays in the temp folder for a person to look at.
    void PruefeBildschirm(const std::string& name)
    {
        // Past the blinking, so the caret is in the same state every run.
        Pumpe(static_cast<int>(RichTextBox::kBlinkdauer) + 600);
        PruefeX11Bildschirm(m_server->display, m_fenster->Id(), *m_bindung->Darstellung().Flaeche(),
            std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/hosts/linux/tests/golden" / (name + ".png"));
    }

    // Paragraphs are separated by one line feed, which takes up one position. Positions in the
    // tests count UTF-16 units of the model, not bytes of this UTF-8 result.
    std::string Text() const
    {
        const RichTextModell& m = m_box->Modell();
        return Zerant::Utf16ZuUtf8(m.Text(0, m.Laenge()));
    }

    std::shared_ptr<X11Fenster> m_fenster;
    std::shared_ptr<RichTextBox> m_box;
    std::unique_ptr<Fensterbindung> m_bindung;
    // Must be declared before m_ordner, whose initializer reads the path from it.
    const Zerant::Test::TempOrdner m_arbeit{"rtb-x11"};
    const std::string m_ordner = m_arbeit.Pfad().string();
    std::vector<pid_t> m_kinder;
};

}

TEST_F(RichTextBoxX11Test, typing_formats_lists_and_undo_from_xdotool)
{
    Xdotool("type --delay 20 'Hallo '");
    Xdotool("key --delay 20 ctrl+b");
    Xdotool("type --delay 20 'Welt'");
    Xdotool("key --delay 20 Return ctrl+shift+l");
    Xdotool("type --delay 20 'Punkt'");
    Xdotool("key --delay 20 Tab");
    Pumpe();
    EXPECT_EQ(Text(), "Hallo Welt\nPunkt");
    const RichTextModell& m = m_box->Modell();
    // "Hallo " fills positions 0 to 5 and "Welt" 6 to 9, so 3 lies before the switch to bold and 8
    // after it.
    EXPECT_FALSE(m.FormatBei(3).Fett());
    EXPECT_TRUE(m.FormatBei(8).Fett());
    ASSERT_EQ(m.Absaetze().Count(), 2);
    EXPECT_EQ(m.Absaetze()[1].Liste, TextMarkerStyle::Disc);
    // Tab in a list item raises its level. The text compared above shows that no tab character was
    // inserted.
    EXPECT_EQ(m.Absaetze()[1].Ebene, 1);
    PruefeBildschirm("richtextbox_x11_liste");

    Xdotool("key --delay 20 shift+Tab ctrl+z");
    Pumpe();
    EXPECT_EQ(m_box->Modell().Absaetze()[1].Ebene, 1) << "undo took back the outdent, not more";
    // The first undo takes back the indent, the second the whole word "Punkt" as one step. The
    // empty paragraph and its list marker were separate steps and stay.
    Xdotool("key --delay 20 ctrl+z ctrl+z");
    Pumpe();
    EXPECT_EQ(Text(), "Hallo Welt\n") << "then the indent and the typing";
    EXPECT_EQ(m_box->Modell().Absaetze()[1].Liste, TextMarkerStyle::Disc);
    Xdotool("key --delay 20 ctrl+y");
    Pumpe();
    EXPECT_EQ(Text(), "Hallo Welt\nPunkt");

    // Shift with a click extends the selection from the caret.
    Xdotool("key --delay 20 ctrl+Home");
    // Shift is pressed and released within one xdotool call: it has to be down at the click, and
    // left down it would alter all later input.
    Xdotool("keydown shift mousemove --window " + std::to_string(m_fenster->Id()) + " 390 60 click 1 keyup shift");
    Pumpe();
    EXPECT_EQ(m_box->Anker(), 0);
    EXPECT_GT(m_box->Caret(), 6);
    PruefeBildschirm("richtextbox_x11_auswahl");
}

TEST_F(RichTextBoxX11Test, xclip_reads_our_rtf_and_html_and_a_served_rtf_pastes_with_its_structure)
{
    Xdotool("type --delay 20 'ein '");
    Xdotool("key --delay 20 ctrl+b");
    Xdotool("type --delay 20 'fettes'");
    Xdotool("key --delay 20 ctrl+a ctrl+c");
    Pumpe();
    EXPECT_EQ(Lies("UTF8_STRING"), "ein fettes");
    const std::string rtf = Lies("text/rtf");
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u) << rtf;
    EXPECT_NE(rtf.find("fettes"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\b"), std::string::npos) << rtf;
    const std::string html = Lies("text/html");
    EXPECT_NE(html.find("fettes"), std::string::npos) << html;

    Biete("{\\rtf1\\ansi {\\b dick}\\par{\\pntext \\'95\\tab}Eintrag\\par"
          "\\trowd\\cellx1000\\cellx2000 A\\cell B\\cell\\row }",
        "text/rtf");
    // ctrl+End drops the selection left by ctrl+a, so the paste is appended instead of replacing
    // the copied text.
    Xdotool("key --delay 20 ctrl+End ctrl+v");
    Pumpe();
    const RichTextModell& m = m_box->Modell();
    EXPECT_EQ(Text().rfind("ein fettesdick", 0), 0u) << Text();
    // "ein fettes" has ten characters, so the pasted "dick" covers positions 10 to 13 and 12 lies
    // inside it.
    EXPECT_TRUE(m.FormatBei(12).Fett());
    bool liste = false;
    bool zelle = false;
    for (const EditAbsatz& a : m.Absaetze()) {
        liste |= a.Liste != TextMarkerStyle::None;
        zelle |= a.Zelle != nullptr;
    }
    EXPECT_TRUE(liste);
    EXPECT_TRUE(zelle);
}

namespace {

bool Enthaelt(const std::string& text, const std::string& teil)
{
    return text.find(teil) != std::string::npos;
}

// The text inside elements of the tag, tags within them dropped.
std::vector<std::string> TexteIn(const std::string& html, const std::string& tag)
{
    std::vector<std::string> aus;
    for (std::size_t i = 0; (i = html.find("<" + tag, i)) != std::string::npos; ++i) {
        // The character after the name tells tags with a common beginning apart: for "b", "<b>"
        // and "<b class" count, but "<body" does not. At the end of the text the zero character
        // makes the match fail.
        const char nach = i + tag.size() + 1 < html.size() ? html[i + tag.size() + 1] : '\0';
        if (nach != '>' && nach != ' ')
            continue;
        // Takes the first closing tag, so an element nested in one of the same name ends the outer
        // text early. Without a closing tag the text runs to the end of the input.
        const std::size_t ende = html.find("</" + tag + ">", i);
        std::string text;
        bool inTag = false;
        for (std::size_t k = html.find('>', i) + 1; k < std::min(ende, html.size()); ++k) {
            // An opening bracket starts skipping and a closing one ends it; neither is copied.
            // From "<td><p>Zelle1</p></td>" this leaves "Zelle1". Entities stay as written.
            if (html[k] == '<' || html[k] == '>')
                inTag = html[k] == '<';
            else if (!inTag)
                text += html[k];
        }
        aus.push_back(text);
    }
    return aus;
}

bool EinsEnthaelt(const std::vector<std::string>& texte, const std::string& teil)
{
    return std::any_of(texte.begin(), texte.end(), [&](const std::string& t) { return Enthaelt(t, teil); });
}

}

TEST_F(RichTextBoxX11Test, the_word_processor_reads_our_copied_rtf_and_html_with_their_structure)
{
    namespace fs = std::filesystem;
    m_box->SetDocument(DokumentHtml::Lies("<p>vor <b>fettes</b> nach</p><ul><li>Eintrag</li></ul>"
                                          "<table><tr><td>Zelle1</td><td>Zelle2</td></tr></table>"));
    Pumpe();
    Xdotool("key --delay 20 ctrl+a ctrl+c");
    Pumpe();
    const fs::path ordner = m_ordner;
    // Both copies are converted to HTML in the same folder, so their names differ in more than the
    // extension.
    const fs::path rtf = ordner / "kopie_rtf.rtf";
    const fs::path html = ordner / "kopie_html.html";
    std::ofstream(rtf, std::ios::binary) << Lies("text/rtf");
    std::ofstream(html, std::ios::binary) << Lies("text/html");
    const fs::path ziel = ordner / "gewandelt";
    fs::create_directories(ziel);
    ASSERT_TRUE(Buero::Wandle({ rtf, html }, "html:HTML", ziel, ordner / "profil"));
    for (const fs::path& quelle : { rtf, html }) {
        const std::string aus = Buero::Datei(Buero::Ergebnis(ziel, quelle, ".html"));
        SCOPED_TRACE(quelle.filename().string() + ":\n" + aus);
        ASSERT_FALSE(aus.empty());
        // Either element counts as bold, since both are usual ways to write it in HTML.
        EXPECT_TRUE(EinsEnthaelt(TexteIn(aus, "b"), "fettes") || EinsEnthaelt(TexteIn(aus, "strong"), "fettes"));
        EXPECT_FALSE(EinsEnthaelt(TexteIn(aus, "b"), "vor")) << "bold only over its range";
        // Our RTF marks a list paragraph with pntext alone, which the word
        // processor takes as fallback text: there the item arrives as a
        // plain paragraph.
        if (quelle == html)
            EXPECT_TRUE(EinsEnthaelt(TexteIn(aus, "li"), "Eintrag"));
        else
            EXPECT_TRUE(EinsEnthaelt(TexteIn(aus, "p"), "Eintrag"));
        const std::vector<std::string> zellen = TexteIn(aus, "td");
        EXPECT_TRUE(EinsEnthaelt(zellen, "Zelle1"));
        EXPECT_TRUE(EinsEnthaelt(zellen, "Zelle2"));
        // The list item stands directly before the table and must not be drawn into its first
        // cell.
        EXPECT_FALSE(EinsEnthaelt(zellen, "Eintrag"));
    }
}

TEST_F(RichTextBoxX11Test, a_fragment_offered_only_as_html_pastes_with_its_structure)
{
    const std::string ein = m_ordner + "/fragment";
    std::ofstream(ein, std::ios::binary)
        << "<meta charset=\"utf-8\"><b>dick</b><ul><li>Eintrag</li></ul>"
           "<table><tr><td>A</td><td>B</td></tr></table>";
    const std::string skript = std::string(ZERANT_SOURCE_DIR) + "/ui/hosts/linux/tests/html_eigner.py";
    m_kinder.push_back(StarteAblageeigner(*m_verbindung, { "/usr/bin/python3", skript, "dick Eintrag A B" }, ein));
    Xdotool("key --delay 20 ctrl+v");
    Pumpe();
    const RichTextModell& m = m_box->Modell();
    EXPECT_EQ(Text().rfind("dick", 0), 0u) << Text();
    EXPECT_TRUE(m.FormatBei(1).Fett());
    bool liste = false;
    std::string zellen;
    for (const EditAbsatz& a : m.Absaetze()) {
        liste |= a.Liste != TextMarkerStyle::None;
        // Joins the cell texts in document order. Exactly "AB" then shows that both cells arrived
        // and that neither "dick" nor the list item landed in the table.
        if (a.Zelle != nullptr)
            zellen += Zerant::Utf16ZuUtf8(a.Text);
    }
    EXPECT_TRUE(liste) << Text();
    EXPECT_EQ(zellen, "AB") << Text();
}

TEST_F(RichTextBoxX11Test, tab_walks_table_cells_and_adds_a_row_from_the_last)
{
    m_box->SetDocument(DokumentHtml::Lies("<table><tr><td>a</td><td>b</td></tr></table><p>nach</p>"));
    Pumpe();
    Xdotool("mousemove --window " + std::to_string(m_fenster->Id()) + " 12 12 click 1");
    Xdotool("key --delay 20 ctrl+Home Tab");
    Pumpe();
    // The text is "a\nb\nnach", so "b" covers 2 to 3: Tab from the first cell selects the content
    // of the next one.
    EXPECT_EQ(m_box->Anker(), 2);
    EXPECT_EQ(m_box->Caret(), 3);
    Xdotool("key --delay 20 Tab");
    Xdotool("type --delay 20 'c'");
    Pumpe();
    const RichTextModell& m = m_box->Modell();
    // Tab in the last cell added a row of two cells, and "c" went into the first: a, b, c, an
    // empty cell and "nach" make five paragraphs.
    ASSERT_EQ(m.Absaetze().Count(), 5);
    ASSERT_NE(m.Absaetze()[2].Zelle, nullptr);
    EXPECT_EQ(m.Absaetze()[2].Zelle->Zeile, 1);
    EXPECT_EQ(Text(), "a\nb\nc\n\nnach");
    // shift+Tab only moves back a cell and leaves nothing to undo, so the two undos reach the
    // typed "c" and the added row.
    Xdotool("key --delay 20 shift+Tab ctrl+z ctrl+z");
    Pumpe();
    EXPECT_EQ(Text(), "a\nb\nnach") << "undo takes back the typing, then the row";
}
