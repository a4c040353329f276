/*
 * Checks that the combo box peer reports the value, editability and open state of its box, and
 * that writing, expanding and focusing through it act on that box. A table of states drives the
 * main test: a new box is built and drawn for a row, put into its state, and then asked through
 * its peer without another frame, so the answers must come from current state. The second test
 * needs no window and covers an element shown in the selection box.
 */
#include "ui/accessibility/ComboBoxAutomationPeer.h"
#include "ui/controls/items/ComboBox.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/controls/text/tests/TextSchriften.h"
#include "ui/framework/testing/TestFenster.h"

#include "base/Exception.h"

#include "ui/accessibility/tests/Peerhilfe.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace Zerant::UI::Automation {
namespace {

using Test::Fehler;
using Test::Hat;
using Test::Muster;
using Test::PeerVon;
using UI::Test::TestFenster;

// One state of a combo box over Anna and Bert and what its peer answers.
TEST(ComboBoxAutomationPeer, value_expand_and_state_follow_the_box)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    struct Fall {
        std::string name;
        // Applied after the first frame, so it acts on a box that has already been shown, as the
        // editable rows need for their text field.
        std::function<void(ComboBox&)> stelle;
        std::string wert;
        bool schreibgeschuetzt;
        bool editierbar;
        // What SetValue("Bert") fails with; empty when it succeeds.
        std::string setzen;
    };
    // Expected for the disabled box as well: the peer complains about a box that is not editable
    // before it looks at whether it is enabled.
    const std::string nichtEditierbar = "Das Klappfeld ist nicht editierbar; einen Eintrag wählen.";
    const std::vector<Fall> faelle = {
        {"nothing selected", [](ComboBox&) {}, "", true, false, nichtEditierbar},
        {"Bert selected", [](ComboBox& b) { b.SetSelectedIndex(1); }, "Bert", true, false, nichtEditierbar},
        {"disabled, not editable",
            [](ComboBox& b) {
                b.SetSelectedIndex(0);
                b.SetIsEnabled(false);
            },
            "Anna", true, false, nichtEditierbar},
        {"editable with typed text",
            [](ComboBox& b) {
                b.SetIsEditable(true);
                b.SetText("An");
            },
            "An", false, true, ""},
        {"editable and read-only",
            [](ComboBox& b) {
                b.SetIsEditable(true);
                b.SetIsReadOnly(true);
            },
            "", true, true, "Wert setzen ist nicht möglich: Das Feld ist schreibgeschützt."},
        {"editable and disabled",
            [](ComboBox& b) {
                b.SetIsEditable(true);
                b.SetIsEnabled(false);
            },
            "", false, true, "Wert setzen ist nicht möglich: Das Element ist nicht aktiv."},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        auto box = Neu<ComboBox>();
        UI::Test::MitTestSchriften(*box);
        for (const char* t : {"Anna", "Bert"})
            box->Items().Add(Objekt::Von(std::string(t)));
        TestFenster fenster(box, 200, 120);
        fenster.Bild();
        f.stelle(*box);
        auto& peer = PeerVon<ComboBoxAutomationPeer>(*box);
        // The same set in every row: Value is offered even where the box refuses writing, so
        // callers have to ask IsReadOnly.
        EXPECT_EQ(Muster(peer),
            (std::set<PatternInterface>{PatternInterface::Selection, PatternInterface::Value, PatternInterface::Scroll,
                PatternInterface::ExpandCollapse, PatternInterface::Grid}));
        EXPECT_EQ(peer.GetRolle(), AutomationRolle::Kombinationsfeld);
        EXPECT_EQ(peer.Value(), f.wert);
        // Read-only does not mean disabled. A box that is not editable reports true, while an
        // editable but disabled one reports false and still refuses SetValue.
        EXPECT_EQ(peer.IsReadOnly(), f.schreibgeschuetzt);
        EXPECT_FALSE(peer.CanSelectMultiple());
        EXPECT_TRUE(Hat(peer, AutomationZustand::HatPopup));
        EXPECT_EQ(Hat(peer, AutomationZustand::Editierbar), f.editierbar);
        EXPECT_FALSE(Hat(peer, AutomationZustand::Mehrfachauswahl));
        EXPECT_EQ(peer.RowCount(), 2);
        EXPECT_EQ(Fehler([&] { peer.SetValue("Bert"); }), f.setzen);
        // A text equal to an entry also selects it: writing "Bert" over the typed "An" moves the
        // selection to index 1.
        if (f.setzen.empty()) {
            EXPECT_EQ(box->Text(), "Bert");
            EXPECT_EQ(box->SelectedIndex(), 1);
            EXPECT_EQ(peer.Value(), "Bert");
        }
        // Holds in all six rows, so null is rejected before the state of the box is considered.
        EXPECT_THROW(peer.SetValue(std::nullopt), ArgumentNullException);

        EXPECT_EQ(peer.ExpandCollapseState(), ExpandCollapseState::Collapsed);
        // Depends on enabled alone: the read-only box takes this branch too and must still open
        // and close.
        if (box->IsEnabled()) {
            peer.Expand();
            EXPECT_TRUE(box->IsDropDownOpen());
            EXPECT_EQ(peer.ExpandCollapseState(), ExpandCollapseState::Expanded);
            EXPECT_TRUE(Hat(peer, AutomationZustand::Aufgeklappt));
            peer.Collapse();
            EXPECT_FALSE(box->IsDropDownOpen());
            EXPECT_TRUE(peer.SetFocus());
            // In an editable box the focus lands on the inner text field and not on the box
            // itself.
            EXPECT_TRUE(f.editierbar ? box->Textfeld()->IsFocused() : box->IsFocused());
        } else {
            EXPECT_EQ(Fehler([&] { peer.Expand(); }), "Aufklappen ist nicht möglich: Das Element ist nicht aktiv.");
            EXPECT_FALSE(box->IsDropDownOpen());
        }
    }
}

// What the selection box shows as an element is named by that element's
// peer (a template can put one there).
TEST(ComboBoxAutomationPeer, an_element_in_the_selection_box_gives_its_name)
{
    auto box = Neu<ComboBox>();
    auto text = Neu<TextBlock>();
    text->Automation().SetName("Posteingang");
    // The property is set through its key, without entries or a template. The cast stores the text
    // block as a plain UIElement, and since it has no text, only its automation name can supply
    // the value.
    box->SetValue(ComboBox::SelectionBoxItemPropertyKey(), Objekt(std::static_pointer_cast<UIElement>(text)));
    EXPECT_EQ(PeerVon<ComboBoxAutomationPeer>(*box).Value(), "Posteingang");
}

}
}
