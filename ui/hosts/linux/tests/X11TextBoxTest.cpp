// A TextBox and a PasswordBox in a real X11 window on a private Xvfb with a
// German layout: keys, clicks and text come from xdotool over XTEST, the
// clipboard is read and written by xclip, and screenshots taken by
// ImageMagick's import are compared with goldens.
#include "ui/controls/text/PasswordBox.h"
#include "ui/controls/text/TextAnsicht.h"
#include "ui/controls/text/TextBox.h"
#include "ui/controls/text/tests/TextSchriften.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/graphics/imaging/PngDecoder.h"
#include "ui/hosts/Fensterbindung.h"
#include "ui/hosts/linux/Libc.h"
#include "ui/hosts/linux/x11/X11Fenster.h"
#include "ui/hosts/linux/x11/X11Konstanten.h"
#include "ui/hosts/linux/tests/X11Bildschirm.h"
#include "ui/hosts/linux/tests/X11Testserver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace Zerant;
using namespace Zerant::UI;
using namespace Zerant::UI::Linux;

namespace {

using Auswahl = std::pair<std::int32_t, std::int32_t>;

// The connection is made once the server has the German layout.
class X11TextBoxTest : public X11Testfall {
protected:
    X11TextBoxTest()
        : X11Testfall("640x480x24", Verbindung::VomTest)
    {
    }

    void SetUp() override
    {
        ZERANT_BRAUCHT_SCHRIFTEN();
        m_umgebung.Setze("LC_ALL", "C.UTF-8");
        m_umgebung.Setze("ZERANT_UI_X11_OHNE_SHM", nullptr);
        X11Testfall::SetUp();
        if (!Bereit())
            return;
        ASSERT_EQ(Befehl("setxkbmap -display " + m_server->display + " de"), 0);
        ASSERT_NO_FATAL_FAILURE(Verbinde());

        m_panel = Neu<StackPanel>();
        ::Zerant::UI::Test::MitTestSchriften(*m_panel);
        m_box = Neu<TextBox>();
        m_kennwort = Neu<PasswordBox>();
        // A steady caret keeps the screenshots independent of the blink phase.
        m_box->SetCaretBlinkzeit(0);
        m_kennwort->SetCaretBlinkzeit(0);
        m_panel->FuegeHinzu(m_box);
        m_panel->FuegeHinzu(m_kennwort);
        FensterOptionen o;
        o.Titel = "Textfeld";
        o.Breite = kBreite;
        o.Hoehe = kHoehe;
        m_fenster = m_verbindung->ErzeugeFenster(o);
        m_fenster->BildTakt().Add([this](std::int64_t) { ++m_takte; });
        m_bindung = std::make_unique<Fensterbindung>(m_fenster, m_panel);
        m_fenster->Zeige();
        Pumpe(300);
        // Without a window manager the keyboard follows the pointer.
        Xdotool("mousemove --window " + Id() + " 5 5");
        m_box->Focus();
        Pumpe();
    }

    void TearDown() override
    {
        if (m_bindung)
            m_bindung->Dispose();
        if (m_fenster)
            m_fenster->Dispose();
        X11Testfall::TearDown();
    }

    std::string Id() const { return std::to_string(m_fenster->Id()); }

    void Pumpe(int millisekunden = 100) { X11Pumpe(*m_verbindung, millisekunden); }

    // Runs a shell command while our loop turns (xclip -o asks us for the
    // clipboard) unless told to stand still; its exit status, its standard
    // output in ausgabe.
    int Befehl(const std::string& befehl, std::string* ausgabe = nullptr, bool pumpen = true)
    {
        const std::string datei = (std::filesystem::temp_directory_path()
            / ("zerant-textbox-" + std::to_string(::getpid()) + ".out")).string();
        const std::string ganz = befehl + " > '" + datei + "'";
        std::vector<char*> argv = { const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),
            const_cast<char*>(ganz.c_str()), nullptr };
        pid_t pid = -1;
        if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), environ) != 0)
            return -1;
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (m_verbindung && pumpen)
                Pumpe(5);
            else
                ::usleep(5000);
        }
        if (ausgabe) {
            std::ifstream ein(datei, std::ios::binary);
            ausgabe->assign(std::istreambuf_iterator<char>(ein), std::istreambuf_iterator<char>());
        }
        std::filesystem::remove(datei);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void Xdotool(const std::string& argumente)
    {
        EXPECT_EQ(Befehl("xdotool " + argumente), 0) << argumente;
        Pumpe(60);
    }

    // xclip serves the text from a child of its own until we take the clipboard.
    void Ablage(const std::string& text)
    {
        const std::string datei = (std::filesystem::temp_directory_path()
            / ("zerant-ablage-" + std::to_string(::getpid()))).string();
        std::ofstream(datei, std::ios::binary) << text;
        EXPECT_EQ(Befehl("xclip -selection clipboard -i '" + datei + "' 2>/dev/null"), 0);
        std::filesystem::remove(datei);
    }

    std::string Ablage()
    {
        std::string text;
        EXPECT_EQ(Befehl("xclip -selection clipboard -o 2>/dev/null", &text), 0);
        return text;
    }

    static Auswahl AuswahlVon(const TextBoxBase& box) { return { box.Puffer().Anker(), box.Puffer().Caret() }; }

    // Window coordinates of the middle of the caret position i.
    std::pair<int, int> Stelle(const TextBoxBase& box, std::int32_t i) const
    {
        const Graphics::Rect r = Visual::Transformiere(box.Ansicht().LokalZuWurzel(), box.Ansicht().CaretBei(i));
        return { static_cast<int>(r.X + 1), static_cast<int>(r.Y + r.Height / 2) };
    }

    void Klicke(const TextBoxBase& box, std::int32_t i, int mal)
    {
        const auto [x, y] = Stelle(box, i);
        Xdotool("mousemove --window " + Id() + " " + std::to_string(x) + " " + std::to_string(y));
        Xdotool("click --repeat " + std::to_string(mal) + " --delay 80 1");
    }

    // The window as the server shows it, read back by import, compared with
    // our surface and with ui/hosts/linux/tests/golden/<name>.png
    // (ZERANT_GOLDEN_NEU=1 writes it).
    void PruefeBildschirm(const std::string& name)
    {
        Pumpe(100);
        const Raster::PixelFlaeche& flaeche = *m_bindung->Darstellung().Flaeche();
        ASSERT_EQ(flaeche.Breite(), kBreite);
        ASSERT_EQ(flaeche.Hoehe(), kHoehe);
        PruefeX11Bildschirm(m_server->display, m_fenster->Id(),
            flaeche, std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/hosts/linux/tests/golden" / (name + ".png"));
    }

    static constexpr int kBreite = 240;
    static constexpr int kHoehe = 70;

    std::shared_ptr<X11Fenster> m_fenster;
    std::unique_ptr<Fensterbindung> m_bindung;
    std::shared_ptr<StackPanel> m_panel;
    std::shared_ptr<TextBox> m_box;
    std::shared_ptr<PasswordBox> m_kennwort;
    int m_takte = 0;
};

}

TEST_F(X11TextBoxTest, typed_and_dead_key_text_moves_selections_and_undo)
{
    Xdotool("type --delay 40 Grüße");
    EXPECT_EQ(m_box->Text(), "Grüße");
    Xdotool("key --delay 40 space dead_acute e");
    EXPECT_EQ(m_box->Text(), "Grüße é");

    m_box->SetText("Hallo schöne Welt");
    m_box->Select(17, 0);
    struct Fall {
        const char* taste;
        Auswahl auswahl;
    };
    // Each row continues from the last.
    const Fall faelle[] = {
        { "ctrl+Left", { 13, 13 } },
        { "ctrl+Left", { 6, 6 } },
        { "ctrl+Right", { 13, 13 } },
        { "shift+Right", { 13, 14 } },
        // Without Shift a selection collapses to the side moved to.
        { "Left", { 13, 13 } },
        { "ctrl+shift+Left", { 13, 6 } },
        { "Right", { 13, 13 } },
        { "shift+End", { 13, 17 } },
        { "Home", { 0, 0 } },
        { "shift+ctrl+Right", { 0, 6 } },
        { "End", { 17, 17 } },
        { "shift+Home", { 17, 0 } },
    };
    for (const Fall& f : faelle) {
        Xdotool(std::string("key ") + f.taste);
        EXPECT_EQ(AuswahlVon(*m_box), f.auswahl) << f.taste;
    }

    // Undo and redo as the keyboard gives them under a German layout.
    m_box->Select(17, 0);
    Xdotool("type --delay 40 ' ja'");
    EXPECT_EQ(m_box->Text(), "Hallo schöne Welt ja");
    Xdotool("key ctrl+z");
    EXPECT_EQ(m_box->Text(), "Hallo schöne Welt");
    Xdotool("key ctrl+y");
    EXPECT_EQ(m_box->Text(), "Hallo schöne Welt ja");
    Xdotool("key ctrl+z ctrl+shift+z");
    EXPECT_EQ(m_box->Text(), "Hallo schöne Welt ja");
}

TEST_F(X11TextBoxTest, double_and_triple_clicks_select_word_and_line)
{
    m_box->SetText("eins zwei drei");
    Pumpe();
    struct Fall {
        std::int32_t stelle;
        int mal;
        Auswahl auswahl;
    };
    const Fall faelle[] = {
        { 7, 1, { 7, 7 } },
        { 7, 2, { 5, 9 } },
        { 1, 2, { 0, 4 } },
        { 7, 3, { 0, 14 } },
    };
    for (const Fall& f : faelle) {
        // Out of the click distance, so each row starts a count of its own.
        Xdotool("mousemove --window " + Id() + " 200 60");
        Pumpe(550);
        Klicke(*m_box, f.stelle, f.mal);
        EXPECT_EQ(AuswahlVon(*m_box), f.auswahl) << f.stelle << " " << f.mal;
    }
}

TEST_F(X11TextBoxTest, the_clipboard_through_xclip_and_the_password_box_that_keeps_it)
{
    // Three lines into a single-line box: the first only.
    Ablage("erste\nzweite\ndritte");
    Xdotool("key ctrl+v");
    EXPECT_EQ(m_box->Text(), "erste");
    Xdotool("key ctrl+a ctrl+c");
    EXPECT_EQ(Ablage(), "erste");

    // One mask character per UTF-16 code unit; no copy or cut.
    Ablage("vorher");
    m_kennwort->Focus();
    ASSERT_TRUE(BindeTastenzeichen(m_server->display, { 0x0101F511 }));
    Pumpe();
    Xdotool("type --delay 40 'geh🔑'");
    EXPECT_TRUE(m_kennwort->Password() == u"geh\U0001F511");
    EXPECT_EQ(m_kennwort->AnzeigeText(), std::u16string(5, u'\u25CF'));
    ASSERT_NE(m_kennwort->Ansicht().Layout(), nullptr);
    EXPECT_EQ(m_kennwort->Ansicht().Layout()->Laenge(), 5);
    Xdotool("key ctrl+a ctrl+c");
    EXPECT_EQ(m_kennwort->SelectionLength(), 5);
    Xdotool("key ctrl+x");
    EXPECT_EQ(Ablage(), "vorher");
    EXPECT_TRUE(m_kennwort->Password() == u"geh\U0001F511");
}

TEST_F(X11TextBoxTest, a_hebrew_line_moves_visually)
{
    // Two words of four letters: the first word sits at the right.
    m_box->SetText("שלום עולם");
    m_box->Select(0, 0);
    Pumpe();
    struct Fall {
        const char* taste;
        Auswahl auswahl;
    };
    const Fall faelle[] = {
        { "Left", { 1, 1 } },
        { "Left", { 2, 2 } },
        { "Right", { 1, 1 } },
        { "ctrl+Left", { 5, 5 } },
        { "shift+Right", { 5, 4 } },
        // End goes to the visual left end, which is the logical end.
        { "End", { 9, 9 } },
        { "Home", { 0, 0 } },
    };
    for (const Fall& f : faelle) {
        Xdotool(std::string("key ") + f.taste);
        EXPECT_EQ(AuswahlVon(*m_box), f.auswahl) << f.taste;
    }
    // The caret after one Left sits left of where it started.
    const double rechts = m_box->Ansicht().CaretBei(0).X;
    EXPECT_LT(m_box->Ansicht().CaretBei(1).X, rechts);
}

TEST_F(X11TextBoxTest, screenshots_of_caret_selection_and_composition)
{
    Xdotool("type --delay 40 'Grüße, Welt'");
    // Five code units, five dots, the unfocused box without a caret.
    m_kennwort->SetPassword(u"geh\U0001F511");
    PruefeBildschirm("textbox_x11_caret");

    m_box->Select(7, 4);
    PruefeBildschirm("textbox_x11_auswahl");

    // The X input method runs without pre-edit, so the composition comes
    // from the window's input manager as an input method would send it.
    m_box->Select(11, 0);
    auto& eingabe = m_bindung->Eingabeverwaltung();
    EXPECT_TRUE(eingabe.Verarbeite(EingabeEreignis::Komposition(EingabeArt::KompositionBeginn, u"", 0, 0)));
    EXPECT_TRUE(eingabe.Verarbeite(EingabeEreignis::Komposition(EingabeArt::KompositionAenderung, u"en", 2, 0)));
    EXPECT_EQ(m_box->KompositionsBereich(), Auswahl(11, 2));
    PruefeBildschirm("textbox_x11_komposition");
}

TEST_F(X11TextBoxTest, a_focused_box_stops_asking_for_frames_five_seconds_after_the_last_key)
{
    m_box->SetCaretBlinkzeit(530);
    Xdotool("type a");
    const int anfang = m_takte;
    Pumpe(1500);
    // Blinking: a frame at least for each phase change.
    EXPECT_GE(m_takte - anfang, 2);
    Pumpe(4000);
    const int danach = m_takte;
    Pumpe(1500);
    EXPECT_EQ(m_takte, danach) << "keine Bilder mehr nach fünf Sekunden";
    EXPECT_FALSE(m_fenster->WillTakt());
    // The next key starts the blink again.
    Xdotool("type b");
    Pumpe(700);
    EXPECT_GT(m_takte, danach);
    EXPECT_EQ(m_box->Text(), "ab");
}

// Tools that type a character the layout lacks bind a spare key code to it,
// press the key and free the code again right away; a loop busy with a frame
// reads the press only after the code is free.
TEST_F(X11TextBoxTest, a_key_types_what_it_was_bound_to_when_pressed)
{
    const X11Einsprunge& x = X11Einsprunge::Lade();
    using Belege = int (*)(XDisplay*, int, int, unsigned long*, int);
    const auto belege = reinterpret_cast<Belege>(
        Bibliotheken::Einsprung(Bibliotheken::Oeffne("libX11"), "libX11", "XChangeKeyboardMapping"));
    XDisplay* andere = x.XOpenDisplay(m_server->display.c_str());
    ASSERT_NE(andere, nullptr);
    // Key code 97 has nothing under the German layout.
    const auto binde = [&](unsigned long symbol) {
        belege(andere, 97, 1, &symbol, 1);
        x.XSync(andere, kFalse);
        ::usleep(200'000);
    };
    for (const bool pumpen : { true, false }) {
        SCOPED_TRACE(pumpen ? "Schleife dreht sich" : "Schleife steht");
        m_box->SetText("");
        // ê and ç on the same code in turn, then ø and å bound by xdotool.
        binde(0xEA);
        EXPECT_EQ(Befehl("xdotool key ecircumflex", nullptr, pumpen), 0);
        binde(0xE7);
        EXPECT_EQ(Befehl("xdotool key ccedilla", nullptr, pumpen), 0);
        binde(0);
        EXPECT_EQ(Befehl("xdotool type --delay 200 'øå'", nullptr, pumpen), 0);
        Pumpe(200);
        EXPECT_EQ(m_box->Text(), "êçøå");
    }
    EXPECT_NE(m_verbindung->Tastenplan(), nullptr);
    x.XCloseDisplay(andere);
}

TEST(X11Tastenplan, keysym_texts)
{
    const std::pair<unsigned long, const char*> faelle[] = {
        { 0x41, "A" }, { 0xEA, "ê" }, { 0x10020AC, "€" }, { 0x20AC, "€" }, { 0x101F600, "😀" },
        { 0x3A2, "ĸ" }, { 0xFF0D, nullptr }, { 0xFF1B, nullptr }, { 0, nullptr }, { 0x100D800, nullptr },
        { 0x1F, nullptr }, { 0x7F, nullptr },
    };
    for (const auto& [symbol, text] : faelle) {
        const std::optional<std::string> t = X11Tastenplan::Text(symbol);
        if (text)
            EXPECT_EQ(t, std::optional<std::string>(text)) << std::hex << symbol;
        else
            EXPECT_EQ(t, std::nullopt) << std::hex << symbol;
    }
}
