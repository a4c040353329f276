/*
 * Checks the default property values of the tab item, grid row and column header types, then how a
 * tab item draws its background and handles a drop. The defaults are read from newly made
 * controls, before a local value is set. The drawing checks need a window and a call to Bild
 * first, because they look at the border that is the tab item's visual child.
 */
#include "ui/controls/items/ListBox.h"
#include "ui/controls/items/Tabellenteile.h"
#include "ui/framework/input/GestenArgumente.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/testing/SchlichtesTheme.h"
#include "ui/framework/testing/TestFenster.h"

#include <gtest/gtest.h>

#include <functional>

namespace Zerant::UI::Test {
namespace {

TEST(TabellenteileTest, Registrierungen)
{
    struct Fall {
        const char* name;
        std::function<std::shared_ptr<Control>()> neu;
        bool focusable;
    };
    const Fall faelle[] = {
        {"TabItem", [] { return Neu<TabItem>(); }, true},
        {"DataGridRow", [] { return Neu<DataGridRow>(); }, false},
        {"DataGridColumnHeader", [] { return Neu<DataGridColumnHeader>(); }, false},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const std::shared_ptr<Control> c = f.neu();
        EXPECT_EQ(c->Focusable(), f.focusable);
        // Off by default for these three types alone; the ListBoxItem below still has it on, so
        // the change must not reach the base type.
        EXPECT_FALSE(c->GetValue(UIElement::IsTabStopProperty()));
        c->SetValue(UIElement::IsTabStopProperty(), true);
        EXPECT_TRUE(c->GetValue(UIElement::IsTabStopProperty())) << "a local value wins";
        // The defaults of the base stay for other types.
        EXPECT_TRUE(Neu<ListBoxItem>()->GetValue(UIElement::IsTabStopProperty()));
    }

    auto zeile = Neu<DataGridRow>();
    EXPECT_FALSE(zeile->IsSelected());
    EXPECT_EQ(zeile->AlternationIndex(), 0);
    // The value is written through the property key, while the getter merely reads it.
    zeile->SetValue(DataGridRow::IsSelectedPropertyKey(), true);
    EXPECT_TRUE(zeile->IsSelected());
    auto kopf = Neu<DataGridColumnHeader>();
    EXPECT_NE(dynamic_cast<ButtonBase*>(kopf.get()), nullptr);
    // An empty optional means unsorted, which is a state apart from both directions.
    EXPECT_EQ(kopf->SortDirection(), std::nullopt);
    kopf->SetValue(DataGridColumnHeader::SortDirectionPropertyKey(), std::optional<SortDirection>(SortDirection::Descending));
    // Pins the numeric values, Ascending 0 and Descending 1, so reordering the enum fails here.
    EXPECT_EQ(static_cast<int>(*kopf->SortDirection()), 1);
    EXPECT_EQ(static_cast<int>(SortDirection::Ascending), 0);

    // A tab item draws a transparent background where none is set, and a
    // drop on it stops there.
    auto reiter = Neu<TabItem>();
    EXPECT_EQ(reiter->TabStripPlacement(), Reiterlage::Oben);
    reiter->SetWidth(40);
    reiter->SetHeight(20);
    auto spalte = Neu<StackPanel>();
    spalte->FuegeHinzu(reiter);
    int oben = 0;
    // Counts the drops that reach the parent, to show whether the tab item lets one through.
    spalte->AddHandler<DragEventArgs>(UIElement::DropEvent(), [&oben](UIElement&, DragEventArgs&) { ++oben; });
    Schlicht(*spalte);
    TestFenster fenster(spalte, 50, 50);
    fenster.Bild();
    ASSERT_GT(reiter->VisualChildrenCount(), 0);
    auto* rahmen = dynamic_cast<Border*>(reiter->GetVisualChild(0));
    ASSERT_NE(rahmen, nullptr);
    EXPECT_EQ(rahmen->Background(), Control::Pinsel(ListBoxItem::Durchsichtig()));
    const auto rot = std::make_shared<const Graphics::SolidColorBrush>(Graphics::Color{255, 255, 0, 0});
    reiter->SetBackground(rot);
    // The border takes over the new brush at once, with no further call to Bild.
    EXPECT_EQ(rahmen->Background(), Control::Pinsel(rot));
    DragEventArgs ablage(&UIElement::DropEvent());
    // Raised directly on the tab item, without a pointer. It marks the event as handled, so the
    // column's handler does not run and oben stays 0.
    reiter->RaiseEvent(ablage);
    EXPECT_TRUE(ablage.Handled());
    EXPECT_EQ(oben, 0);
}

}
}
