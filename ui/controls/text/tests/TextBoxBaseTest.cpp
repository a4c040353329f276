/*
 * Drives an editable text box the way a user would and checks text, selection, undo, clipboard,
 * composition, caret and drawing. Aufbau puts a focused Kasten into a test window; its helpers
 * send characters, keys, clicks and composition events through that window. Results are read from
 * the box's Puffer, which holds text, anchor and caret, and from its Ansicht, which holds the
 * layout and the caret element. Positions come from the last layout, so a test draws a frame with
 * Bild() after a change before it reads coordinates or pixels.
 */
#include "ui/controls/text/TextAnsicht.h"
#include "ui/controls/text/TextBoxBase.h"
#include "ui/controls/text/tests/TextSchriften.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/styling/Theme.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/graphics/Brush.h"
#include "ui/text/faces/Schriftbibliothek.h"
#include "ui/theme/Fluent.h"

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Zerant::UI::Test {
namespace {

// Short names for the tables of keys; the two are joined with | where a case needs both modifiers.
constexpr auto kStrg = ModifierKeys::Control;
constexpr auto kUmschalt = ModifierKeys::Shift;

// Makes the protected hook PruefeAenderung observable. It notes the kind of each edit it is asked
// about and refuses them while Ablehnen is set.
class Kasten : public TextBoxBase {
public:
    std::vector<TextBoxBase::Aenderungsart> Gefragt;
    bool Ablehnen = false;

protected:
    bool PruefeAenderung(const Aenderung& a) override
    {
        // Noted before the answer is given, so refused edits show up in the list as well.
        Gefragt.push_back(a.Art);
        return !Ablehnen;
    }
};

// A focused box with the test fonts at the window's top left.
struct Aufbau {
    std::shared_ptr<StackPanel> Panel = Neu<StackPanel>();
    std::shared_ptr<Kasten> Box = Neu<Kasten>();
    // Declared after Panel and Box, so it is destroyed before them and the window never outlives
    // the references held here.
    std::unique_ptr<TestFenster> Fenster;
    int TextGeaendert = 0;
    int AuswahlGeaendert = 0;

    // The order matters: the text is set before the handlers are attached, so the counters start
    // at 0 and count only what a test does. The handlers capture this, so an Aufbau must stay
    // where it was built. The closing frame gives the view its first layout.
    explicit Aufbau(std::u16string_view text = {}, bool mehrzeilig = false, double breite = 300, double hoehe = 80)
    {
        MitTestSchriften(*Panel);
        Panel->FuegeHinzu(Box);
        Box->SetAcceptsReturn(mehrzeilig);
        Fenster = std::make_unique<TestFenster>(Panel, static_cast<std::int32_t>(breite),
            static_cast<std::int32_t>(hoehe));
        Box->SetzeTextVonAussen(text);
        Box->AddHandler<RoutedEventArgs>(TextBoxBase::TextChangedEvent(), [this](UIElement&, RoutedEventArgs&) {
            ++TextGeaendert;
        });
        Box->AddHandler<RoutedEventArgs>(TextBoxBase::SelectionChangedEvent(), [this](UIElement&, RoutedEventArgs&) {
            ++AuswahlGeaendert;
        });
        Box->Focus();
        Fenster->Bild();
    }

    std::u16string Text() const { return std::u16string(Box->Puffer().Text()); }
    // Anchor first, then caret, not start and end: a selection made backwards has the larger
    // number in front, such as {18, 11}.
    std::pair<std::int32_t, std::int32_t> Auswahl() const { return {Box->Puffer().Anker(), Box->Puffer().Caret()}; }
    // Sends one event per UTF-16 unit, so a character beyond U+FFFF would arrive as two events.
    void Tippe(std::u16string_view text)
    {
        for (char16_t c : text)
            Fenster->Sende(EingabeEreignis::Text(c, ModifierKeys::None, 0));
    }
    // Returns whether the key was handled, which many cases check together with its effect.
    bool Taste(Key k, ModifierKeys m = ModifierKeys::None) { return Fenster->Taste(k, m); }
    // The cursor counts from the start of the composition text, not of the box's text: with a
    // composition starting at 3, cursor 1 puts the caret at 4.
    void Komposition(EingabeArt art, std::u16string_view text = {}, std::int32_t cursor = 0)
    {
        Fenster->Sende(EingabeEreignis::Komposition(art, text, cursor, 0));
    }
    // A rectangle of the view's layout in window coordinates: the field's
    // template puts the view inside its padding.
    Graphics::Rect ImFenster(const Graphics::Rect& r) const
    {
        // Only the corner is transformed and the size is kept, which is right as long as the view
        // is moved but not scaled. An empty rectangle gives the view's own origin in the window.
        const Graphics::Point o = Box->Ansicht().LokalZuWurzel().Transform(r.X, r.Y);
        return {o.X, o.Y, r.Width, r.Height};
    }
    // A primary click at the point (no release for drags).
    void Klick(double x, double y, bool loslassen = true)
    {
        Fenster->Druecke(x, y);
        if (loslassen)
            Fenster->LasseLos(x, y);
    }
};

TEST(TextBoxBaseTest, TippenLoeschenUndEreignisse)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Aufbau a;
    a.Tippe(u"Grüße");
    EXPECT_EQ(a.Text(), u"Grüße");
    EXPECT_EQ(a.Auswahl(), std::pair(5, 5));
    // Each character typed raises both events once; the initial text would not count anyway, as it
    // was set before the handlers were attached.
    EXPECT_EQ(a.TextGeaendert, 5);
    EXPECT_EQ(a.AuswahlGeaendert, 5);

    EXPECT_TRUE(a.Taste(Key::Back));
    EXPECT_EQ(a.Text(), u"Grüß");
    a.Taste(Key::Home);
    EXPECT_TRUE(a.Taste(Key::Delete));
    EXPECT_EQ(a.Text(), u"rüß");
    // A key the box leaves alone stays unhandled; so does anything with Alt.
    EXPECT_FALSE(a.Taste(Key::Escape));
    EXPECT_FALSE(a.Taste(Key::Back, ModifierKeys::Alt));
    EXPECT_EQ(a.Text(), u"rüß");

    // Emoji with a modifier and a flag: one Backspace removes one cluster.
    a.Box->SetzeTextVonAussen(u"a\U0001F44D\U0001F3FD\U0001F1E9\U0001F1EA");
    // Text set from outside leaves the caret at 0, so the caret has to go to the end first. The
    // text has 9 UTF-16 units: one for the letter and four for each emoji, and each Backspace
    // takes four.
    a.Taste(Key::End);
    a.Taste(Key::Back);
    EXPECT_EQ(a.Text(), u"a\U0001F44D\U0001F3FD");
    a.Taste(Key::Back);
    EXPECT_EQ(a.Text(), u"a");

    // A read-only box leaves typing and deleting unhandled but still moves.
    a.Box->SetIsReadOnly(true);
    // Sende() reports whether the event was handled, so an ignored character can be told from one
    // that was taken and dropped.
    EXPECT_FALSE(a.Fenster->Sende(EingabeEreignis::Text('x', ModifierKeys::None, 0)));
    EXPECT_FALSE(a.Taste(Key::Back));
    EXPECT_TRUE(a.Taste(Key::Home));
    EXPECT_EQ(a.Text(), u"a");
    EXPECT_EQ(a.Auswahl(), std::pair(0, 0));
}

TEST(TextBoxBaseTest, BewegungenUndAuswahlen)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    // Offsets for the table: "zwei" starts at 5, the full stop is at 9, "drei" starts at 10,
    // "vier" at 16, and the end is 20. The full stop is a stop of its own for Ctrl+Right, and the
    // two spaces are skipped as one gap.
    Aufbau a(u"eins zwei.drei  vier");
    struct Fall {
        Key Taste;
        ModifierKeys Mod;
        std::pair<std::int32_t, std::int32_t> Auswahl;
    };
    // From the start; each row continues from the last.
    const Fall faelle[] = {
        {Key::Right, kStrg, {5, 5}},
        {Key::Right, kStrg, {9, 9}},
        {Key::Right, kStrg | kUmschalt, {9, 10}},
        {Key::Right, kUmschalt, {9, 11}},
        // Left with a selection collapses it to its start.
        {Key::Left, ModifierKeys::None, {9, 9}},
        {Key::Left, kStrg, {5, 5}},
        {Key::End, kUmschalt, {5, 20}},
        {Key::Home, ModifierKeys::None, {0, 0}},
        {Key::End, kStrg, {20, 20}},
        {Key::Left, kStrg, {16, 16}},
        {Key::Home, kStrg | kUmschalt, {16, 0}},
        {Key::A, kStrg, {0, 20}},
        {Key::Right, ModifierKeys::None, {20, 20}},
    };
    for (const Fall& f : faelle) {
        EXPECT_TRUE(a.Taste(f.Taste, f.Mod));
        EXPECT_EQ(a.Auswahl(), f.Auswahl) << static_cast<int>(f.Taste) << " " << static_cast<int>(f.Mod);
    }
    // Up and Down belong to multi-line boxes only.
    EXPECT_FALSE(a.Taste(Key::Up));

    // Ctrl+Backspace and Ctrl+Delete go by words.
    a.Taste(Key::Back, kStrg);
    EXPECT_EQ(a.Text(), u"eins zwei.drei  ");
    a.Taste(Key::Home);
    // The blank after the word goes with it: five units, "eins ", are removed.
    a.Taste(Key::Delete, kStrg);
    EXPECT_EQ(a.Text(), u"zwei.drei  ");
}

TEST(TextBoxBaseTest, MehrzeiligBehaeltDieSpalte)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    // Line starts for the numbers below: 0, 9 and 12. The short middle line ends at 11, just
    // before its line break.
    Aufbau a(u"abcdefgh\nab\nabcdefgh", true, 300, 120);
    // Select() takes a start and a length, so a length of 0 only places the caret. From column 6,
    // Down stops at 11 because "ab" is too short, and the next Down reaches 12 + 6 = 18.
    a.Box->Select(6, 0);
    EXPECT_TRUE(a.Taste(Key::Up));
    EXPECT_EQ(a.Auswahl(), std::pair(6, 6)) << "Up from the first line does nothing";
    a.Taste(Key::Down);
    EXPECT_EQ(a.Auswahl(), std::pair(11, 11));
    a.Taste(Key::Down);
    EXPECT_EQ(a.Auswahl(), std::pair(18, 18)) << "the column of the first move survives the short line";
    a.Taste(Key::Up, kUmschalt);
    EXPECT_EQ(a.Auswahl(), std::pair(18, 11));

    // Enter inserts LF only; Tab needs AcceptsTab, Shift+Tab then inserts too.
    a.Box->Select(0, 0);
    EXPECT_TRUE(a.Taste(Key::Enter));
    EXPECT_EQ(a.Text().substr(0, 2), u"\na");
    a.Taste(Key::Tab);
    EXPECT_EQ(a.Text().substr(0, 2), u"\na") << "no tab without AcceptsTab";
    // The unused Tab may have moved the focus, so the box takes it back before it gets more keys.
    a.Box->Focus();
    a.Box->Select(1, 0);
    a.Box->SetAcceptsTab(true);
    EXPECT_TRUE(a.Taste(Key::Tab, kUmschalt));
    EXPECT_EQ(a.Text().substr(0, 3), u"\n\ta");
}

TEST(TextBoxBaseTest, RechtsNachLinksGehtVisuell)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Aufbau a(u"\u05D0\u05D1\u05D2 \u05D3\u05D4");
    a.Box->SetFlowDirection(FlowDirection::RightToLeft);
    // The new direction needs a fresh layout, because the arrow keys below are expected to follow
    // the visual order of the line.
    a.Fenster->Bild();
    // Stops here if the line is not right to left, as the arrow expectations below would then all
    // be reversed.
    ASSERT_TRUE(a.Box->Ansicht().ZeileRechtsNachLinks(0));
    a.Box->Select(2, 0);
    a.Taste(Key::Left);
    EXPECT_EQ(a.Auswahl(), std::pair(3, 3)) << "Left moves forward in text order";
    a.Taste(Key::Right);
    a.Taste(Key::Right);
    EXPECT_EQ(a.Auswahl(), std::pair(1, 1));
    a.Taste(Key::End);
    EXPECT_EQ(a.Auswahl(), std::pair(6, 6)) << "End goes to the visual left, the logical end";
    a.Taste(Key::Home);
    EXPECT_EQ(a.Auswahl(), std::pair(0, 0));
}

TEST(TextBoxBaseTest, PlatzhalterNurBeiLeeremText)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Aufbau a;
    a.Box->SetTemplate(TextBoxBase::PlatzhalterVorlage());
    a.Box->SetPlaceholderText("Suchen");
    // The frame applies the new template, so the part can be looked up only after it.
    a.Fenster->Bild();
    const auto platzhalter = a.Box->GetTemplateChild<TextBlock>("PART_Platzhalter");
    ASSERT_TRUE(platzhalter);
    EXPECT_EQ(platzhalter->Text(), "Suchen");
    EXPECT_EQ(platzhalter->Visibility(), Visibility::Visible);
    a.Komposition(EingabeArt::KompositionAenderung, u"s", 1);
    EXPECT_EQ(platzhalter->Visibility(), Visibility::Collapsed) << "hidden while a composition runs";
    // The composition ends with no text, which leaves the box empty again and brings the
    // placeholder back.
    a.Komposition(EingabeArt::KompositionEnde, u"");
    EXPECT_EQ(platzhalter->Visibility(), Visibility::Visible);
    a.Tippe(u"x");
    EXPECT_EQ(platzhalter->Visibility(), Visibility::Collapsed);
    a.Fenster->Bild();
    EXPECT_EQ(a.Box->Ansicht().VisualParent() != nullptr, true) << "the view sits in the scroll viewer part";
}

TEST(TextBoxBaseTest, RueckgaengigUndWiederholen)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Aufbau a;
    a.Tippe(u"Hallo Welt");
    a.Taste(Key::Back, kStrg);
    EXPECT_EQ(a.Text(), u"Hallo ");
    EXPECT_TRUE(a.Taste(Key::Z, kStrg));
    EXPECT_EQ(a.Text(), u"Hallo Welt");
    // The ten characters were typed as one run and vanish in one step; the word deletion before it
    // was a step of its own.
    a.Taste(Key::Z, kStrg);
    EXPECT_EQ(a.Text(), u"");
    EXPECT_TRUE(a.Taste(Key::Y, kStrg));
    EXPECT_EQ(a.Text(), u"Hallo Welt");
    // Ctrl+Shift+Z redoes just as Ctrl+Y does. The typing is already back, so this repeats the
    // deletion of "Welt".
    a.Taste(Key::Z, kStrg | kUmschalt);
    EXPECT_EQ(a.Text(), u"Hallo ");

    // The hook sees every edit and can refuse it.
    a.Box->Gefragt.clear();
    // Typing, Backspace and undo are each asked about and turned down, so the text stays and the
    // list holds exactly these three kinds in order.
    a.Box->Ablehnen = true;
    a.Tippe(u"x");
    a.Taste(Key::Back);
    a.Taste(Key::Z, kStrg);
    EXPECT_EQ(a.Text(), u"Hallo ");
    EXPECT_EQ(a.Box->Gefragt, (std::vector{TextBoxBase::Aenderungsart::Tippen, TextBoxBase::Aenderungsart::Rueckschritt,
                                  TextBoxBase::Aenderungsart::Rueckgaengig}));
}

TEST(TextBoxBaseTest, KompositionIstEinSchritt)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Aufbau a(u"ab XY cd");
    // Selects "XY", which the composition is to replace.
    a.Box->Select(3, 2);
    a.Komposition(EingabeArt::KompositionBeginn);
    EXPECT_EQ(a.Text(), u"ab XY cd") << "the selection stays until the first update";
    a.Komposition(EingabeArt::KompositionAenderung, u"k", 1);
    // Each update replaces the previous composition text, so "ka" takes the place of "k" and is
    // not added to it.
    a.Komposition(EingabeArt::KompositionAenderung, u"ka", 1);
    EXPECT_EQ(a.Text(), u"ab ka cd");
    // The range is a start and a length: two units from position 3. When no composition runs it is
    // {0, 0}.
    EXPECT_EQ(a.Box->KompositionsBereich(), std::pair(3, 2));
    EXPECT_EQ(a.Auswahl(), std::pair(4, 4));
    EXPECT_EQ(a.Box->Puffer().Stand(), 0) << "updates are not logged";
    a.Komposition(EingabeArt::KompositionEnde, u"か");
    EXPECT_EQ(a.Text(), u"ab か cd");
    EXPECT_EQ(a.Box->KompositionsBereich(), std::pair(0, 0));
    // The replaced selection, the updates and the final text together make a single entry in the
    // undo log.
    EXPECT_EQ(a.Box->Puffer().Stand(), 1);

    a.Taste(Key::Z, kStrg);
    EXPECT_EQ(a.Text(), u"ab XY cd");
    EXPECT_EQ(a.Auswahl(), std::pair(3, 5)) << "undo gives back the replaced selection";

    // Any other edit commits a running composition first, also as one step.
    a.Box->Select(8, 0);
    // An update without a begin event starts a composition too. It sits at position 8, the end of
    // the text.
    a.Komposition(EingabeArt::KompositionAenderung, u"ne", 2);
    a.Tippe(u"!");
    EXPECT_EQ(a.Text(), u"ab XY cdne!");
    // Two undos are needed because the committed "ne" and the typed "!" are separate steps: the
    // first removes "!", the second "ne".
    a.Taste(Key::Z, kStrg);
    a.Taste(Key::Z, kStrg);
    EXPECT_EQ(a.Text(), u"ab XY cd");

    // Text set from outside drops the composition without putting back.
    a.Komposition(EingabeArt::KompositionAenderung, u"zz", 2);
    a.Box->SetzeTextVonAussen(u"neu");
    EXPECT_EQ(a.Box->KompositionsBereich(), std::pair(0, 0));
    // Lands in front, since the caret is at 0 after text is set from outside.
    a.Tippe(u"!");
    EXPECT_EQ(a.Text(), u"!neu");
}

TEST(TextBoxBaseTest, AblageNurKlartext)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Aufbau a(u"Grüße an alle");
    // The headless window stands in for the system clipboard: the test reads from it what the box
    // copied and writes to it what the box is to paste.
    HeadlessFenster& f = a.Fenster->Fenster();
    a.Box->Select(0, 5);
    EXPECT_TRUE(a.Taste(Key::C, kStrg));
    EXPECT_EQ(f.Ablagetext(), std::optional<std::string>("Grüße"));
    EXPECT_TRUE(f.Ablageformate().empty() || f.Ablageformate().size() <= 1);
    EXPECT_TRUE(a.Taste(Key::X, kStrg));
    EXPECT_EQ(a.Text(), u" an alle");

    // A single-line box pastes the first line only.
    f.SchreibeText("eins\r\nzwei\ndrei");
    a.Taste(Key::V, kStrg);
    EXPECT_EQ(a.Text(), u"eins an alle");
    // A text that begins with a line break inserts nothing but removes the selection.
    f.SchreibeText("\nzwei");
    // Selects " an", the three units after "eins". Nothing comes before the line break in the
    // clipboard text, so the paste only deletes them.
    a.Box->Select(4, 3);
    EXPECT_TRUE(a.Taste(Key::V, kStrg));
    EXPECT_EQ(a.Text(), u"eins alle");

    // With AcceptsReturn pasted CR LF pairs stay as they are.
    a.Box->SetAcceptsReturn(true);
    f.SchreibeText("x\r\ny");
    a.Box->Select(0, 0);
    a.Taste(Key::Insert, kUmschalt);
    EXPECT_EQ(a.Text(), u"x\r\nyeins alle");

    // MaxLength: a full box takes no typing; a paste fills whole graphemes.
    a.Box->SetzeTextVonAussen(u"abc");
    a.Box->SetMaxLength(3);
    a.Box->Select(3, 0);
    a.Tippe(u"d");
    EXPECT_EQ(a.Text(), u"abc");
    f.SchreibeText("efg");
    // With "bc" selected, one unit stays and the limit of 3 leaves room for two, so only "ef" of
    // the pasted "efg" goes in.
    a.Box->Select(1, 2);
    a.Taste(Key::V, kStrg);
    EXPECT_EQ(a.Text(), u"aef");

    // Ctrl+V in a read-only box is handled without effect.
    a.Box->SetIsReadOnly(true);
    // Differs from typing, which a read-only box leaves unhandled.
    EXPECT_TRUE(a.Taste(Key::V, kStrg));
    EXPECT_EQ(a.Text(), u"aef");
}

TEST(TextBoxBaseTest, DoppelUndDreifachklick)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    // Offsets used below: "beta" covers 6 to 10, the line break is at 10, "gamma" starts at 11,
    // and the text ends at 16.
    Aufbau a(u"alpha beta\ngamma", true, 300, 100);
    const auto& layout = a.Box->Ansicht().Layout();
    ASSERT_TRUE(layout);
    const Graphics::Rect beta = a.ImFenster(layout->Caret(7));
    // Half the caret's height, so the clicks fall well inside the first line even when they are
    // moved by 2.
    const double y = beta.Y + beta.Height / 2;
    a.Klick(beta.X, y);
    EXPECT_EQ(a.Auswahl(), std::pair(7, 7));
    // The pause of 300 ms and the shift of 2 still count as the same series of clicks; the 501 ms
    // and the shift of 5 further down do not.
    a.Fenster->Warte(300);
    a.Klick(beta.X + 2, y + 2);
    EXPECT_EQ(a.Auswahl(), std::pair(6, 10));
    a.Fenster->Warte(300);
    a.Klick(beta.X, y);
    EXPECT_EQ(a.Auswahl(), std::pair(0, 11)) << "the line with its line break";

    // Too late or too far starts over at one click.
    a.Fenster->Warte(501);
    a.Klick(beta.X, y);
    EXPECT_EQ(a.Auswahl(), std::pair(7, 7));
    a.Fenster->Warte(100);
    a.Klick(beta.X + 5, y);
    // Only the missing selection is checked, because 5 units further right the click may land at
    // another character.
    EXPECT_EQ(a.Box->SelectionLength(), 0);

    // A drag after a double press extends by whole words both ways.
    a.Fenster->Warte(1000);
    a.Klick(beta.X, y);
    a.Fenster->Warte(100);
    // The button stays down, so the moves that follow are a drag which starts from the selected
    // word "beta".
    a.Klick(beta.X, y, false);
    const Graphics::Rect alpha = a.ImFenster(layout->Caret(1));
    a.Fenster->Bewege(alpha.X, y, ZeigerTasten::Links);
    // Going left, the anchor moves to the end of "beta", so the word first picked stays selected.
    // Going right past it, the anchor changes to its start at 6 and the caret goes to the end of
    // "gamma" at 16.
    EXPECT_EQ(a.Auswahl(), std::pair(10, 0));
    const Graphics::Rect gamma = a.ImFenster(layout->Caret(13));
    a.Fenster->Bewege(gamma.X, gamma.Y + gamma.Height / 2, ZeigerTasten::Links);
    EXPECT_EQ(a.Auswahl(), std::pair(6, 16));
    a.Fenster->LasseLos(gamma.X, gamma.Y + 2);
}

TEST(TextBoxBaseTest, CaretFuerDieTexteingabe)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Aufbau a;
    ASSERT_FALSE(a.Fenster->Texteingaben.empty());
    // Copied, because a reference into the list could dangle once later input adds another state.
    const TexteingabeZustand leer = a.Fenster->Texteingaben.back();
    EXPECT_TRUE(leer.Aktiv);
    EXPECT_TRUE(leer.ImeErlaubt);
    EXPECT_EQ(leer.Caret.X, a.ImFenster({}).X) << "the caret at 0 lies at the view's x 0, not -0.5";
    EXPECT_EQ(leer.Caret.Width, 1);
    EXPECT_GT(leer.Caret.Height, 10);
    a.Tippe(u"mmm");
    // Draws a frame so that the reported caret can be compared with the view's position after
    // three letters.
    a.Fenster->Bild();
    const TexteingabeZustand z = a.Fenster->Texteingaben.back();
    const Graphics::Rect erwartet = a.ImFenster(a.Box->Ansicht().CaretBei(3));
    EXPECT_EQ(z.Caret.X, erwartet.X);
    EXPECT_GT(z.Caret.X, a.ImFenster({}).X + 20);

    a.Box->SetIsReadOnly(true);
    // Read without a frame in between, so the change to read-only has to be reported at once.
    EXPECT_FALSE(a.Fenster->Texteingaben.back().ImeErlaubt);
    EXPECT_EQ(a.Fenster->Texteingaben.back().Tastatur, Tastaturart::Keine);
}

TEST(TextBoxBaseTest, BlinkenEndetNachFuenfSekunden)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Aufbau a;
    auto& caret = a.Box->Ansicht().Caret();
    a.Tippe(u"a");
    std::vector<Visibility> zustaende;
    // Makes 23 steps of 265 ms, 6095 ms in all, which goes past the five seconds after which
    // blinking ends. The caret must have been hidden at least once and be visible at the end.
    for (std::int64_t t = 0; t <= 6000; t += 265) {
        a.Fenster->Bild(a.Fenster->Jetzt() + 265);
        zustaende.push_back(caret.Visibility());
    }
    EXPECT_NE(std::count(zustaende.begin(), zustaende.end(), Visibility::Hidden), 0) << "it blinks";
    EXPECT_EQ(zustaende.back(), Visibility::Visible);
    EXPECT_EQ(a.Fenster->Eingabe().Taktteilnehmer(), 0);
    // Compares the count of requested frames before and after five more seconds, during which the
    // box must ask for none.
    const int vorher = a.Fenster->Anforderungen();
    for (int i = 0; i < 5; ++i)
        a.Fenster->Bild(a.Fenster->Jetzt() + 1000);
    EXPECT_EQ(a.Fenster->Anforderungen(), vorher) << "an idle focused box asks for no frames";

    // A key revives the blink; with blink time 0 the caret never goes out.
    a.Taste(Key::Left);
    EXPECT_EQ(a.Fenster->Eingabe().Taktteilnehmer(), 1);
    a.Box->SetCaretBlinkzeit(0);
    for (int i = 0; i < 10; ++i) {
        a.Fenster->Bild(a.Fenster->Jetzt() + 265);
        EXPECT_EQ(caret.Visibility(), Visibility::Visible);
    }
    // With a blink time of 0 there is nothing to time, so the box also gives up its place among
    // the clock's participants although a key has just been pressed.
    EXPECT_EQ(a.Fenster->Eingabe().Taktteilnehmer(), 0);
}

TEST(TextBoxBaseTest, EingabeaktionBeiEnter)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Aufbau a(u"x");
    auto zweite = Neu<Kasten>();
    a.Panel->FuegeHinzu(zweite);
    a.Fenster->Bild();
    // Starts at a value the box is not expected to report, so that finding Standard later proves
    // the handler ran.
    UI::Eingabeaktion gesehen = UI::Eingabeaktion::Senden;
    a.Box->AddHandler<EingabeaktionEventArgs>(TextBoxBase::EingabeaktionAusgeloestEvent(),
        [&](UIElement&, EingabeaktionEventArgs& e) { gesehen = e.Aktion; });
    EXPECT_FALSE(a.Taste(Key::Enter)) << "action 0 without a handler stays unhandled";
    EXPECT_EQ(gesehen, UI::Eingabeaktion::Standard);
    a.Box->SetEingabeaktion(UI::Eingabeaktion::Weiter);
    EXPECT_TRUE(a.Taste(Key::Enter));
    // The action Weiter passes the focus to the next box in the panel, and Enter adds no line
    // break to the text.
    EXPECT_EQ(a.Fenster->Eingabe().FocusedElement(), zweite.get());
    EXPECT_EQ(a.Text(), u"x");
}

// Builds its box without Aufbau, which would give it the test fonts. With an unknown family and a
// library without fonts, sizes are 0 and rectangles are empty, even for positions inside the text.
TEST(TextBoxBaseTest, OhneSchriftNichts)
{
    auto box = Neu<Kasten>();
    box->SetValue(TextElement::FontFamilyProperty(), std::string("Gibt es nicht"));
    box->SetValue(TextElement::SchriftbibliothekProperty(), std::make_shared<Text::Schriftbibliothek>(
        Text::Schriftbibliothek::kStandardDateigroesse, 10, 20));
    TestFenster f(box, 100, 30);
    box->SetzeTextVonAussen(u"abc");
    f.Bild();
    EXPECT_EQ(box->Ansicht().DesiredSize().Width, 0);
    EXPECT_EQ(box->Ansicht().DesiredSize().Height, 0);
    EXPECT_EQ(box->Ansicht().CaretBei(2), Graphics::Rect{});
    EXPECT_EQ(box->ZeichenRechteck(1), Graphics::Rect{});
}

TEST(TextBoxBaseTest, ZentriertErstBeimAnordnen)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Aufbau a(u"mitte", false, 300, 60);
    a.Box->SetTextAlignment(Text::TextAusrichtung::Mitte);
    a.Fenster->Bild();
    // The view's arranged width, not the width of the text. With a width of 285 and a text 40
    // wide, 284 are available: the text runs from 122 to 162, and 284 - 162 gives 122 again.
    const double breite = a.Box->Ansicht().RenderWidth();
    const auto& layout = a.Box->Ansicht().Layout();
    ASSERT_TRUE(layout);
    const double links = layout->Caret(0).X;
    const double rechts = layout->Caret(5).X;
    EXPECT_NEAR(links, (breite - 1) - rechts, 1.0) << "centred in the arranged width minus one";
    // Rules out a line centred only within its own measured width, which would start near 0.
    EXPECT_GT(links, 50);
}

std::filesystem::path Goldens()
{
    return std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/controls/text/tests/golden";
}

// Whether a pixel in the rows differs from the window's right edge there.
bool Bemalt(const Raster::PixelFlaeche& f, std::int32_t x, std::int32_t y0, std::int32_t y1)
{
    const auto px = [&](std::int32_t xx, std::int32_t y) {
        return f.Pixel()[std::size_t(y) * std::size_t(f.Breite()) + std::size_t(xx)];
    };
    // Rows are limited to the surface and y1 is included. The column is not checked, so x must lie
    // inside the surface. The right edge serves as background and has to be unpainted in these
    // rows.
    for (std::int32_t y = std::max(y0, 0); y <= y1 && y < f.Hoehe(); ++y)
        if (px(x, y) != px(f.Breite() - 1, y))
            return true;
    return false;
}

// Whether a pixel of the column x between rows y0 and y1 has the colour.
bool Hat(const Raster::PixelFlaeche& f, std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1,
    Graphics::Color c)
{
    // The surface stores premultiplied colours, so the colour is converted before comparing. The
    // match is exact, so a pixel blended with another colour does not count.
    const std::uint32_t wort = Raster::PixelFlaeche::Vormultipliziert(c);
    for (std::int32_t y = std::max(y0, 0); y <= y1 && y < f.Hoehe(); ++y)
        for (std::int32_t x = std::max(x0, 0); x <= x1 && x < f.Breite(); ++x)
            if (f.Pixel()[std::size_t(y) * std::size_t(f.Breite()) + std::size_t(x)] == wort)
                return true;
    return false;
}

constexpr Graphics::Color kSchwarz{255, 0, 0, 0};
// The light theme's accent, which fills the selection.
constexpr Graphics::Color kHervorhebung{255, 0, 0x5F, 0xB8};

// Golden: a composition with its underline, then a selection with its
// highlight; unfocused the highlight goes and the selection stays.
TEST(TextBoxBaseTest, GoldenCaretAuswahlKomposition)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Aufbau a(u"Auswahl und ", false, 200, 24);
    // The editing surface alone: a theme with the light theme's resources
    // but no styles leaves the box its own template, without the field.
    auto ohneVorlagen = std::make_shared<Theme>("Ohne Vorlagen");
    ohneVorlagen->Resources()->MergedDictionaries().Add(Fluent::Hell()->Resources());
    a.Panel->SetTheme(ohneVorlagen);
    a.Box->SetValue(TextElement::ForegroundProperty(),
        std::shared_ptr<const Graphics::Brush>(std::make_shared<Graphics::SolidColorBrush>(kSchwarz)));
    // The text has 12 units, so the caret goes to its end and the composition will cover 12 to 15.
    a.Box->Select(12, 0);
    a.Komposition(EingabeArt::KompositionAenderung, u"ime", 3);
    a.Fenster->Bild();
    const auto& f = a.Fenster->Flaeche();
    {
        // Layout positions are used directly as pixel positions here. That works because the box
        // without the field's template has no padding that would move the view.
        const auto& layout = a.Box->Ansicht().Layout();
        ASSERT_TRUE(layout);
        const Graphics::Rect k0 = layout->Caret(12);
        const Graphics::Rect k1 = layout->Caret(15);
        const auto unten = static_cast<std::int32_t>(k0.Y + k0.Height);
        const auto mitte = static_cast<std::int32_t>((k0.X + k1.X) / 2);
        EXPECT_TRUE(Bemalt(f, mitte, unten - 1, unten)) << "underline along the bottom";
        // One pixel left of the blank in front of the composition, so still below the word "und".
        const auto vorher = static_cast<std::int32_t>(layout->Caret(11).X) - 1;
        EXPECT_FALSE(Bemalt(f, vorher, unten - 1, unten)) << "only under the composition";
        // The caret line after the composition.
        const Graphics::Rect c = a.Box->Ansicht().CaretBei(15);
        EXPECT_EQ(a.Box->Ansicht().Caret().Visibility(), Visibility::Visible);
        const auto mittig = static_cast<std::int32_t>(c.Y + c.Height / 2);
        EXPECT_TRUE(Bemalt(f, static_cast<std::int32_t>(c.X + 0.5), mittig, mittig)) << "the caret line";
    }
    a.Fenster->PruefeGolden("textbox_komposition", Goldens());

    a.Komposition(EingabeArt::KompositionEnde, u"ime");
    // Selects the word "Auswahl", whose right edge is then taken from the caret position at 7.
    a.Box->Select(0, 7);
    a.Fenster->Bild();
    const Graphics::Rect e = a.Box->Ansicht().Layout()->Caret(7);
    // One unit below the top of the line, where the highlight is more likely to be free of
    // letters; Hat() needs one pixel of the pure colour in this row.
    const auto zeile = static_cast<std::int32_t>(e.Y + 1);
    EXPECT_TRUE(Hat(f, 0, static_cast<std::int32_t>(e.X) - 1, zeile, zeile, kHervorhebung));
    EXPECT_EQ(a.Box->Ansicht().Caret().Visibility(), Visibility::Hidden) << "no caret beside a selection";
    a.Fenster->PruefeGolden("textbox_auswahl", Goldens());

    // Takes the focus away without giving it to another element. The selection's length must
    // survive this, and only its highlight disappears.
    a.Fenster->Eingabe().Fokussiere(nullptr);
    a.Fenster->Bild();
    EXPECT_EQ(a.Box->SelectionLength(), 7);
    EXPECT_FALSE(Hat(f, 0, static_cast<std::int32_t>(e.X) - 1, zeile, zeile, kHervorhebung));
}

// Without CaretBrush the caret takes the resource, else the text colour.
TEST(TextBoxBaseTest, CaretPinselFolge)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Aufbau a(u"x");
    const auto rot = std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{255, 200, 0, 0});
    const auto gruen = std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{255, 0, 200, 0});
    EXPECT_EQ(a.Box->Ansicht().Caret().Pinsel(), TextElement::WirksamerVordergrund(*a.Box));
    a.Box->SetCaretBrush(rot);
    a.Fenster->Bild();
    EXPECT_EQ(a.Box->Ansicht().Caret().Pinsel(), rot);
    a.Panel->Resources()->Setze(TextBoxBase::CaretPinsel(), std::shared_ptr<const Graphics::Brush>(gruen));
    // Clearing the brush makes the box look further and find the resource, which was set on the
    // panel above it and not on the box.
    a.Box->SetCaretBrush(nullptr);
    a.Fenster->Bild();
    EXPECT_EQ(a.Box->Ansicht().Caret().Pinsel(), gruen);
}

}
}
