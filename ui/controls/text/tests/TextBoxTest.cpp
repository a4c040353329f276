/*
 * Drives a text box and a password box through a test window: key presses, typed characters and
 * setter calls go in, and the tests read back the control's text, its buffer and the window's
 * clipboard. Each test builds its own fixture around one focused box, so no control state passes
 * from one test to the next. Handlers on the change events record what a listener can read at each
 * step.
 */
#include "ui/controls/text/PasswordBox.h"
#include "ui/controls/text/TextAnsicht.h"
#include "ui/controls/text/TextBox.h"
#include "ui/controls/text/tests/TextSchriften.h"
#include "ui/core/ZerantProperty.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/testing/TestFenster.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Zerant::UI::Test {
namespace {

constexpr auto kStrg = ModifierKeys::Control;

// Hosts one focused box in a window that has already drawn a frame. Members are destroyed in
// reverse order, so the window goes first while its box and panel still exist.
template <typename T>
struct Aufbau {
    std::shared_ptr<StackPanel> Panel = Neu<StackPanel>();
    std::shared_ptr<T> Box = Neu<T>();
    std::unique_ptr<TestFenster> Fenster;

    Aufbau()
    {
        MitTestSchriften(*Panel);
        Panel->FuegeHinzu(Box);
        Fenster = std::make_unique<TestFenster>(Panel, 300, 40);
        Box->Focus();
        Fenster->Bild();
    }
    // Sends one text event per UTF-16 unit. A character beyond U+FFFF would arrive as two halves,
    // which is why the password test sends its one as a single code point instead.
    void Tippe(std::u16string_view text)
    {
        for (char16_t c : text)
            Fenster->Sende(EingabeEreignis::Text(c, ModifierKeys::None, 0));
    }
};

TEST(TextBoxTest, TextFolgtDemPufferUndUmgekehrt)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Aufbau<TextBox> a;
    std::vector<std::string> gesehen;
    a.Box->AddHandler<RoutedEventArgs>(TextBoxBase::TextChangedEvent(), [&](UIElement&, RoutedEventArgs&) {
        gesehen.push_back(a.Box->Text());
    });
    a.Tippe(u"Grüß");
    EXPECT_EQ(a.Box->Text(), "Grüß");
    // One event per typed character, and the handler already reads the new text, so the property
    // is updated before the event reaches it.
    EXPECT_EQ(gesehen, (std::vector<std::string>{"G", "Gr", "Grü", "Grüß"}));

    // The same value keeps caret, selection and history.
    a.Box->Select(1, 2);
    a.Box->SetText("Grüß");
    EXPECT_EQ(a.Box->SelectionLength(), 2);
    // A position above 0 means the typed entries can still be undone.
    EXPECT_GT(a.Box->Puffer().Stand(), 0);

    // Another value clears the history and puts the caret at 0.
    a.Box->SetText("neu");
    EXPECT_EQ(a.Box->Puffer().Text(), u"neu");
    EXPECT_EQ(a.Box->Puffer().Caret(), 0);
    EXPECT_TRUE(a.Box->Puffer().Eintraege().empty());
    a.Fenster->Taste(Key::Z, kStrg);
    EXPECT_EQ(a.Box->Puffer().Text(), u"neu") << "nothing to undo";
    EXPECT_EQ(a.Box->Text(), "neu");
}

TEST(TextBoxTest, GeschachtelteAenderungenEndenBeimPuffer)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Aufbau<TextBox> a;
    int laeufe = 0;
    a.Box->AddHandler<RoutedEventArgs>(TextBoxBase::TextChangedEvent(), [&](UIElement&, RoutedEventArgs&) {
        ++laeufe;
        // Every run asks for another change, so the nesting has to be cut off by the control; the
        // test allows at most 40 runs.
        a.Box->SetText(a.Box->Text() + "x");
    });
    a.Box->SetText("a");
    EXPECT_LE(laeufe, 40);
    // Wherever the chain was cut, property and buffer must hold the same text.
    EXPECT_EQ(Utf8ZuUtf16(a.Box->Text()), a.Box->Puffer().Text());
    EXPECT_GT(a.Box->Text().size(), 1u);
}

TEST(PasswordBoxTest, MaskeUndWischtext)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Aufbau<PasswordBox> a;
    int geaendert = 0;
    a.Box->AddHandler<RoutedEventArgs>(PasswordBox::PasswordChangedEvent(), [&](UIElement&, RoutedEventArgs&) {
        ++geaendert;
    });
    a.Box->SetPassword(u"geheim");
    EXPECT_EQ(geaendert, 1);
    EXPECT_EQ(a.Box->Puffer().Caret(), 0);
    a.Box->SetPassword(u"");
    a.Tippe(u"p");
    a.Fenster->Sende(EingabeEreignis::Text(0x1F511, ModifierKeys::None, 0));
    EXPECT_TRUE(a.Box->Password() == u"p\U0001F511");
    EXPECT_EQ(a.Box->AnzeigeText(), u"\u25CF\u25CF\u25CF") << "one mask character per code unit";
    a.Fenster->Bild();
    ASSERT_TRUE(a.Box->Ansicht().Layout());
    EXPECT_EQ(a.Box->Ansicht().Layout()->Laenge(), 3);

    a.Box->SetPasswordChar(u'*');
    EXPECT_EQ(a.Box->AnzeigeText(), u"***");
    // A control character and a lone surrogate are refused, and a refused call leaves the mask as
    // it was.
    EXPECT_THROW(a.Box->SetPasswordChar(u'\t'), ArgumentException);
    EXPECT_THROW(a.Box->SetPasswordChar(0xD800), ArgumentException);
    EXPECT_EQ(a.Box->PasswordChar(), u'*');

    // No history, no copy or cut, whole-text word steps and clicks.
    EXPECT_TRUE(a.Box->Puffer().Eintraege().empty());
    a.Fenster->Taste(Key::Z, kStrg);
    EXPECT_TRUE(a.Box->Password() == u"p\U0001F511");
    HeadlessFenster& f = a.Fenster->Fenster();
    // Both shortcuts report themselves as handled, so only this unchanged marker shows that
    // nothing was copied or cut. The paste further down then uses it as input.
    f.SchreibeText("vorher");
    a.Box->SelectAll();
    EXPECT_TRUE(a.Fenster->Taste(Key::C, kStrg));
    EXPECT_TRUE(a.Fenster->Taste(Key::X, kStrg));
    EXPECT_EQ(f.Ablagetext(), std::optional<std::string>("vorher"));
    EXPECT_TRUE(a.Box->Password() == u"p\U0001F511");
    a.Fenster->Taste(Key::Left, kStrg);
    EXPECT_EQ(a.Box->Puffer().Caret(), 0);
    // The caret is at 0 after the step to the left, so a single word step forward has to remove
    // the whole password.
    a.Fenster->Taste(Key::Delete, kStrg);
    EXPECT_TRUE(a.Box->Password().Leer());

    // Paste still works; composition is not taken.
    a.Fenster->Taste(Key::V, kStrg);
    EXPECT_TRUE(a.Box->Password() == u"vorher");
    EXPECT_FALSE(a.Fenster->Sende(EingabeEreignis::Komposition(EingabeArt::KompositionAenderung, u"x", 1, 0)));
    EXPECT_TRUE(a.Box->Password() == u"vorher");
    ASSERT_FALSE(a.Fenster->Texteingaben.empty());
    EXPECT_TRUE(a.Fenster->Texteingaben.back().Kennwort);
    EXPECT_FALSE(a.Fenster->Texteingaben.back().ImeErlaubt);
}

}
}
