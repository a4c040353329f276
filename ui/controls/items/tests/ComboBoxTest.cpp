/*
 * Drives a combo box through a test window with keys, typed characters and presses, and compares
 * its selection, drop-down, highlight and edit text with expected values. Most keyboard behaviour
 * sits in a table of records, each relying on the state left by the one before it. The remaining
 * tests cover the popup and focus, the exchange between selection and edit text, and what the
 * selection box offers for different kinds of items. Bild is called where layout or realised rows
 * are needed before the next read.
 */
#include "ui/controls/items/ComboBox.h"

#include "base/Exception.h"
#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/Popup.h"
#include "ui/controls/text/tests/TextSchriften.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/styling/tests/Meldefaenger.h"
#include "ui/framework/testing/TestFenster.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Zerant::UI::Test {
namespace {

// A combo box over text items and a button after it (where Tab goes) in a
// window with the test fonts.
struct Buehne {
    std::shared_ptr<ComboBox> box = Neu<ComboBox>();
    std::shared_ptr<Button> danach = Neu<Button>();
    std::unique_ptr<TestFenster> fenster;

    explicit Buehne(const std::vector<std::string>& texte, bool editierbar = false)
    {
        for (const std::string& t : texte)
            box->Items().Add(Objekt::Von(t));
        box->SetWidth(160);
        // Size and left alignment put the box at the top left of the panel, which is what the
        // fixed press position (20, 12) further down relies on.
        box->SetHeight(24);
        box->SetHorizontalAlignment(HorizontalAlignment::Left);
        box->SetBackground(std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{255, 255, 255, 255}));
        box->SetIsEditable(editierbar);
        auto stapel = Neu<StackPanel>();
        MitTestSchriften(*stapel);
        stapel->FuegeHinzu(box);
        stapel->FuegeHinzu(danach);
        fenster = std::make_unique<TestFenster>(stapel, 320, 240);
        // Drawn once before the focus is set, so that the tree is laid out, and once after it, so
        // that the tests start from a settled state.
        fenster->Bild();
        box->Focus();
        fenster->Bild();
    }

    // One character typed, or a key in brackets: [Down], [Alt+Down], [Back].
    bool Gib(const std::string& eingabe)
    {
        static const std::map<std::string, Key, std::less<>> tasten = {{"Down", Key::Down}, {"Up", Key::Up},
            {"Home", Key::Home}, {"End", Key::End}, {"Enter", Key::Enter}, {"Escape", Key::Escape},
            {"Tab", Key::Tab}, {"F4", Key::F4}, {"Back", Key::Back}, {"PageDown", Key::PageDown}};
        // The length test lets a lone "[" pass as typed text.
        if (eingabe.size() > 2 && eingabe.front() == '[') {
            // "[Alt+Down]" becomes "Alt+Down", then the modifier Alt with the key name "Down".
            std::string name = eingabe.substr(1, eingabe.size() - 2);
            ModifierKeys m = ModifierKeys::None;
            if (name.starts_with("Alt+")) {
                m = ModifierKeys::Alt;
                name = name.substr(4);
            }
            return fenster->Taste(tasten.at(name), m);
        }
        // Sends only the first code point of the string, so "ä" is one character although it takes
        // two bytes in UTF-8.
        std::size_t i = 0;
        return fenster->Sende(EingabeEreignis::Text(static_cast<std::int32_t>(LiesCodepunkt(eingabe, i)),
            ModifierKeys::None, 0));
    }

    std::string Markiert() const
    {
        // "-" keeps a missing edit box apart from an edit box in which nothing is selected.
        const auto* feld = box->Textfeld();
        if (feld == nullptr)
            return "-";
        // The selection is cut from the UTF-16 buffer, where its positions apply, and converted to
        // UTF-8 afterwards; cutting the UTF-8 text would go wrong after any non-ASCII character.
        return Utf16ZuUtf8(feld->Puffer().Text().substr(feld->SelectionStart(), feld->SelectionLength()));
    }
};

// One record: the time waited before it, the input, whether the tree took
// it, and the state after it. The clock starts at 0; the first character of
// a box always starts a new search.
struct Schritt {
    // In the records, 300 continues a search and 1500 starts a new one.
    std::int64_t warte;
    std::string eingabe;
    // 1 the tree took it, 0 it did not, -1 not asked (Tab moves the focus).
    int behandelt;
    // -1 when no item is selected; hervorhebung below uses it for no highlighted row, as in every
    // closed state of the table.
    std::int32_t index;
    bool offen;
    std::int32_t hervorhebung;
    std::string text;
    // The selected part of the edit text, "-" without an edit box.
    std::string markiert;
};

struct Fall {
    std::string name;
    std::vector<std::string> texte;
    bool editierbar;
    // Whether text search is enabled; it governs the completion in the edit box as well as the
    // search by typing.
    bool suche;
    std::vector<Schritt> schritte;
};

TEST(ComboBox, typed_search_keys_and_editing_follow_the_records)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    // "Bert" is a prefix of "Berta", so the typed letters fit two items and the starting point of
    // the search decides.
    const std::vector<std::string> namen = {"Anna", "Bert", "Berta"};
    // The two names part only at the fourth letter, so the completion has to switch from one to
    // the other while typing.
    const std::vector<std::string> staedte = {"Berlin", "Bern"};
    // In the editable case "B" is completed to "Berlin" with "erlin" selected, so the next letter
    // replaces the completion. Deleting it leaves "Be" without a new completion and with index 0
    // kept. "Bern" then matches the second item exactly, and "Bernx" matches none, which clears
    // the index. In the closed case, [Down] on the last item is still taken although nothing
    // moves.
    const std::vector<Fall> faelle = {
        {"typed search, quick and after a pause", namen, false, true,
            {
                {0, "b", true, 1, false, -1, "Bert", "-"},
                // "be" is tried from the current item on.
                {300, "e", true, 1, false, -1, "Bert", "-"},
                {1500, "b", true, 2, false, -1, "Berta", "-"},
                // A repeated letter cycles from the next item on.
                {300, "b", true, 1, false, -1, "Bert", "-"},
                {1500, "Z", false, 1, false, -1, "Bert", "-"},
                {1500, "A", true, 0, false, -1, "Anna", "-"},
                {1500, "ä", false, 0, false, -1, "Anna", "-"},
            }},
        {"keys closed", namen, false, true,
            {
                {0, "[Up]", true, 0, false, -1, "Anna", "-"},
                {0, "[Down]", true, 1, false, -1, "Bert", "-"},
                {0, "[End]", true, 2, false, -1, "Berta", "-"},
                {0, "[Down]", true, 2, false, -1, "Berta", "-"},
                {0, "[Home]", true, 0, false, -1, "Anna", "-"},
                {0, "[PageDown]", false, 0, false, -1, "Anna", "-"},
                {0, "[Enter]", false, 0, false, -1, "Anna", "-"},
                {0, "[Escape]", false, 0, false, -1, "Anna", "-"},
            }},
        {"keys open", namen, false, true,
            {
                {0, "[Alt+Down]", true, -1, true, -1, "", "-"},
                {0, "[Down]", true, -1, true, 0, "", "-"},
                {0, "[Down]", true, -1, true, 1, "", "-"},
                {0, "[Escape]", true, -1, false, -1, "", "-"},
                {0, "[F4]", true, -1, true, -1, "", "-"},
                {0, "[End]", true, -1, true, 2, "", "-"},
                {0, "[Up]", true, -1, true, 1, "", "-"},
                {0, "[Enter]", true, 1, false, -1, "Bert", "-"},
                {0, "[Alt+Up]", true, 1, true, 1, "Bert", "-"},
                // Open, the typed search moves the highlight only.
                {0, "b", true, 1, true, 2, "Bert", "-"},
                {0, "[F4]", true, 1, false, -1, "Bert", "-"},
                {0, "[F4]", true, 1, true, 1, "Bert", "-"},
                {0, "[Tab]", -1, 1, false, -1, "Bert", "-"},
            }},
        {"editable over Berlin and Bern", staedte, true, true,
            {
                {0, "B", true, 0, false, -1, "Berlin", "erlin"},
                {0, "e", true, 0, false, -1, "Berlin", "rlin"},
                {0, "[Back]", true, 0, false, -1, "Be", ""},
                {0, "r", true, 0, false, -1, "Berlin", "lin"},
                {0, "n", true, 1, false, -1, "Bern", ""},
                {0, "x", true, -1, false, -1, "Bernx", ""},
                {0, "[Back]", true, 1, false, -1, "Bern", ""},
                {0, "[Alt+Down]", true, 1, true, 1, "Bern", ""},
                {0, "[Up]", true, 1, true, 0, "Bern", ""},
                {0, "[Enter]", true, 0, false, -1, "Berlin", "Berlin"},
            }},
        {"editable with the search off", staedte, true, false,
            {
                {0, "B", true, -1, false, -1, "B", ""},
                {0, "e", true, -1, false, -1, "Be", ""},
                {0, "[Down]", true, 0, false, -1, "Berlin", "Berlin"},
                {0, "x", true, -1, false, -1, "x", ""},
            }},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // A fresh box and window for each case: no selection, a closed drop-down and a clock at 0.
        Buehne b(f.texte, f.editierbar);
        b.box->SetIsTextSearchEnabled(f.suche);
        for (std::size_t i = 0; i < f.schritte.size(); ++i) {
            const Schritt& s = f.schritte[i];
            SCOPED_TRACE(std::to_string(i) + ": " + s.eingabe);
            // The pause comes before the input, as it decides whether a character extends the
            // running search.
            b.fenster->Warte(s.warte);
            const bool behandelt = b.Gib(s.eingabe);
            // A negative value skips only this question; the state after the key is still
            // compared.
            if (s.behandelt >= 0) {
                EXPECT_EQ(behandelt, s.behandelt == 1);
            }
            b.fenster->Bild();
            EXPECT_EQ(b.box->SelectedIndex(), s.index);
            EXPECT_EQ(b.box->IsDropDownOpen(), s.offen);
            EXPECT_EQ(b.box->Hervorhebung(), s.hervorhebung);
            EXPECT_EQ(b.box->Text(), s.text);
            EXPECT_EQ(b.Markiert(), s.markiert);
        }
    }
}

TEST(ComboBox, tab_moves_the_focus_and_the_drop_down_follows_its_popup)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Buehne b({"Anna", "Bert", "Berta"});
    int auf = 0, zu = 0;
    b.box->DropDownOpened().Add([&](ComboBox&) { ++auf; });
    b.box->DropDownClosed().Add([&](ComboBox&) { ++zu; });
    // Selected before opening, so that there is a row to highlight when the list appears.
    b.box->SetSelectedIndex(2);
    b.Gib("[F4]");
    // The row containers exist only after the open drop-down has been laid out; ContainerFromIndex
    // further down needs them.
    b.fenster->Bild();
    auto* popup = static_cast<Popup*>(b.box->GetTemplateChild<Popup>("PART_Popup").get());
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->IsOpen());
    // The drop-down is at least as wide as the box, and the selected row is
    // realised and highlighted.
    auto liste = b.box->GetTemplateChild<FrameworkElement>("PART_Liste");
    EXPECT_EQ(liste->MinWidth(), 160);
    auto* zeile = static_cast<ComboBoxItem*>(b.box->ItemContainerGenerator().ContainerFromIndex(2));
    ASSERT_NE(zeile, nullptr);
    EXPECT_TRUE(zeile->IsHighlighted());
    // Rows do not take the focus, so keys keep going to the box while the list is open.
    EXPECT_FALSE(zeile->Focusable());
    b.Gib("[Tab]");
    EXPECT_FALSE(b.box->IsDropDownOpen());
    EXPECT_FALSE(popup->IsOpen());
    EXPECT_FALSE(zeile->IsHighlighted());
    EXPECT_TRUE(b.danach->IsFocused());
    // One opening and one closing so far; closing by Tab must raise the event once, not once for
    // the key and again for the popup.
    EXPECT_EQ((std::pair{auf, zu}), (std::pair{1, 1}));

    // A click on a row chooses it, closes and focuses the box.
    b.box->SetIsDropDownOpen(true);
    // Lays the popup out again, so that the row has a position to press.
    b.fenster->Bild();
    auto* erste = b.box->ItemContainerGenerator().ContainerFromIndex(0);
    ASSERT_NE(erste, nullptr);
    const Graphics::Rect r = Popup::Huelle(*erste);
    // Five units in from the left edge and at half height, well inside the row.
    b.fenster->Druecke(r.X + 5, r.Y + r.Height / 2);
    b.fenster->LasseLos(r.X + 5, r.Y + r.Height / 2);
    EXPECT_EQ(b.box->SelectedIndex(), 0);
    EXPECT_FALSE(b.box->IsDropDownOpen());
    EXPECT_TRUE(b.box->IsFocused());

    // A press on the box toggles; one outside the open drop-down closes it.
    b.fenster->Druecke(20, 12);
    b.fenster->LasseLos(20, 12);
    EXPECT_TRUE(b.box->IsDropDownOpen());
    b.fenster->Bild();
    // Close to the bottom right corner of the 320 × 240 window, away from both the box and its
    // list.
    b.fenster->Druecke(300, 230);
    b.fenster->LasseLos(300, 230);
    EXPECT_FALSE(b.box->IsDropDownOpen());

    // A failing handler is reported; taken, the box goes on.
    Meldefaenger faenger;
    b.box->DropDownOpened().Add([](ComboBox&) { throw InvalidOperationException("Handler kaputt"); });
    b.box->SetIsDropDownOpen(true);
    EXPECT_TRUE(b.box->IsDropDownOpen());
    EXPECT_EQ(faenger.Meldungen, std::vector<std::string>{"Handler kaputt"});
}

TEST(ComboBox, the_selection_writes_the_edit_text_and_an_outside_text_selects)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Buehne b({"Berlin", "Bern"}, true);
    auto* feld = b.box->Textfeld();
    ASSERT_NE(feld, nullptr);
    EXPECT_TRUE(feld->IsFocused()) << "the focus goes on to the edit box";
    // The edit box is the tab stop now; if the outer box stayed one too, Tab would stop twice.
    EXPECT_FALSE(b.box->GetValue(UIElement::IsTabStopProperty()));

    b.box->SetSelectedIndex(1);
    EXPECT_EQ(feld->Text(), "Bern");
    // A choice made from outside selects the whole text, so the next typed character replaces it.
    EXPECT_EQ(b.Markiert(), "Bern");
    b.box->SetSelectedIndex(-1);
    EXPECT_EQ(feld->Text(), "Bern") << "clearing the selection keeps the typed text";
    EXPECT_EQ(b.box->Text(), "Bern");

    b.box->SetText("Berlin");
    EXPECT_EQ(b.box->SelectedIndex(), 0);
    EXPECT_EQ(feld->Text(), "Berlin");
    // Typed characters ignore case, as the record where "b" finds "Bert" shows, but a text set
    // through the property does not.
    b.box->SetText("berlin");
    EXPECT_EQ(b.box->SelectedIndex(), -1) << "an outside text must match exactly";
    b.box->SetIsTextSearchEnabled(false);
    // "Bern" matches an item exactly, yet with the search off no text leads to a selection.
    b.box->SetText("Bern");
    EXPECT_EQ(b.box->SelectedIndex(), -1);
    b.box->SetIsTextSearchEnabled(true);

    b.box->SetIsReadOnly(true);
    b.box->SetPlaceholderText("Stadt");
    // Both properties are set on the combo box and must arrive at the edit box already in use.
    EXPECT_TRUE(feld->IsReadOnly());
    EXPECT_EQ(feld->PlaceholderText(), "Stadt");

    // Off: the box shows its selection again and takes the focus back.
    b.box->SetIsEditable(false);
    b.fenster->Bild();
    // Asked for anew instead of using feld, because the edit box may be gone once the box is no
    // longer editable.
    EXPECT_EQ(b.box->Textfeld(), nullptr);
    EXPECT_TRUE(b.box->IsFocused());
    EXPECT_TRUE(b.box->GetValue(UIElement::IsTabStopProperty()));
    // The display part must be back in the visual tree in place of the edit box.
    EXPECT_NE(b.box->GetTemplateChild<UIElement>("PART_Anzeige")->VisualParent(), nullptr);
}

TEST(ComboBox, the_selection_box_shows_texts_and_contents_but_no_element)
{
    // Needs no window, since only properties are read.
    auto box = Neu<ComboBox>();
    auto eintrag = Neu<ComboBoxItem>();
    eintrag->SetContent(Objekt::Von(std::string("Post")));
    auto knopf = Neu<Button>();
    knopf->SetContent(Objekt::Von(std::string("OK")));
    // Three kinds of items: a container with text content, a plain element and a bare string.
    box->Items().Add(Objekt(eintrag));
    box->Items().Add(Objekt(knopf));
    box->Items().Add(Objekt::Von(std::string("Text")));
    // nullopt stands for an empty selection box. The button gets it because an element already
    // used as an item cannot be shown in a second place, and -1 because nothing is selected.
    const std::vector<std::pair<std::int32_t, std::optional<std::string>>> faelle
        = {{0, "Post"}, {1, std::nullopt}, {2, "Text"}, {-1, std::nullopt}};
    for (const auto& [index, erwartet] : faelle) {
        SCOPED_TRACE(index);
        box->SetSelectedIndex(index);
        const Objekt anzeige = box->SelectionBoxItem();
        if (erwartet) {
            // Has to stop the test on null, as the next line dereferences the pointer.
            ASSERT_NE(anzeige.Als<std::string>(), nullptr);
            EXPECT_EQ(*anzeige.Als<std::string>(), *erwartet);
        } else {
            EXPECT_FALSE(anzeige.HatWert());
        }
    }
    box->SetSelectedIndex(1);
    EXPECT_EQ(box->Text(), "OK") << "the text is the button's content";

    // Infinity is a valid height and means no limit.
    box->SetMaxDropDownHeight(std::numeric_limits<double>::infinity());
    EXPECT_THROW(box->SetMaxDropDownHeight(-1), ArgumentException);
    // NaN needs its own case, since every ordering comparison with it is false and a test for
    // values below 0 would let it through.
    EXPECT_THROW(box->SetMaxDropDownHeight(std::numeric_limits<double>::quiet_NaN()), ArgumentException);
    // The rejected values must leave the earlier one in place.
    EXPECT_EQ(box->MaxDropDownHeight(), std::numeric_limits<double>::infinity());
    EXPECT_THROW(ComboBox::Box(nullptr), ArgumentNullException);
    EXPECT_THROW(ComboBox::Klappe(nullptr), ArgumentNullException);
    EXPECT_EQ(box->Automation().Rolle(), AutomationRolle::Kombinationsfeld);
}

}
}
