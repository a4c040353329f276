// Kept apart from the text box tests: the list's headers and the text
// box's cannot meet in one file, since both name an enumeration Aenderungsart.

#include "ui/controls/basic/Popup.h"
#include "ui/controls/items/ListBox.h"
#include "ui/controls/text/AutoCompleteBox.h"
#include "ui/controls/text/tests/Ergaenzungsaufbau.h"
#include "ui/framework/layout/Border.h"

#include <gtest/gtest.h>

namespace Zerant::UI::Test {
namespace {

// Takes the list, the popup and the text box out of the applied template by their part names, then
// changes the box. The changes come after the template is in place, so they reach the parts only
// through live bindings.
TEST(AutoCompleteBox, standardvorlage_mit_klappe_und_bindungen)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Aufbau<AutoCompleteBox> a;
    auto feld = a.Hole<Control>("PART_TextBox");
    auto klappe = a.Hole<Popup>("PART_Popup");
    auto liste = a.Hole<ListBox>("PART_SelectingItemsControl");
    ASSERT_TRUE(feld && klappe && liste);
    EXPECT_EQ(feld->VisualParent(), klappe->VisualParent()) << "both in the template's grid";

    EXPECT_TRUE(klappe->StaysOpen());
    EXPECT_EQ(klappe->Placement(), PlacementMode::Bottom);
    EXPECT_EQ(klappe->PlacementTarget().get(), a.Box.get());
    EXPECT_FALSE(klappe->IsOpen());

    // The border between popup and list is what shows the box's background and edge, so the list
    // inside it has neither brush nor border of its own. The list also takes no focus.
    auto* rahmen = dynamic_cast<Border*>(klappe->Child());
    ASSERT_NE(rahmen, nullptr);
    EXPECT_EQ(rahmen->Child(), liste.get());
    EXPECT_EQ(liste->Background(), nullptr);
    EXPECT_EQ(liste->BorderThickness(), Thickness{});
    EXPECT_FALSE(liste->Focusable());

    // The bindings follow the box.
    EXPECT_EQ(liste->MaxHeight(), 300);
    // The limit was 300 before any setting.
    a.Box->SetMaxDropDownHeight(120);
    EXPECT_EQ(liste->MaxHeight(), 120);
    auto vorlage = std::make_shared<const DataTemplate>([](const Objekt&) { return Neu<Border>(); });
    a.Box->SetItemTemplate(vorlage);
    EXPECT_EQ(liste->ItemTemplate(), vorlage);
    const auto hintergrund = Farbe(0x10);
    a.Box->SetBackground(hintergrund);
    a.Box->SetBorderBrush(hintergrund);
    // Four different widths show that each side arrives in its own place.
    a.Box->SetBorderThickness({1, 2, 3, 4});
    EXPECT_EQ(rahmen->Background(), hintergrund);
    EXPECT_EQ(rahmen->BorderBrush(), hintergrund);
    EXPECT_EQ(rahmen->BorderThickness(), (Thickness{1, 2, 3, 4}));

    // The drop-down opens over the window as an overlay entry.
    klappe->SetIsOpen(true);
    // The frame is drawn before the entry is looked at.
    a.Fenster->Bild();
    ASSERT_NE(klappe->Eintrag(), nullptr);
    EXPECT_EQ(rahmen->VisualParent(), klappe->Eintrag().get());
    // Closing drops the entry and detaches the border at once, with no further frame between.
    klappe->SetIsOpen(false);
    EXPECT_EQ(klappe->Eintrag(), nullptr);
    EXPECT_EQ(rahmen->VisualParent(), nullptr);
}

}
}
