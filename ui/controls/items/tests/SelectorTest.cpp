/*
 * Checks that a ListBox keeps its selected index, selected item, containers and change reports in
 * step while its source changes. Each test builds an Aufbau with the items a to e, selects through
 * the public properties, the model or a container, then changes the source and compares. The
 * central rule is that the selection belongs to the item: the index follows it through inserts,
 * moves and removals, and a report comes only when the selected items themselves change. Setting
 * up a selection also reports, so tests that count reports reset the counter first.
 */
#include "ui/controls/items/ListBox.h"
#include "ui/controls/items/tests/Quellen.h"
#include "ui/core/ObservableCollection.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/StackPanel.h"

#include <gtest/gtest.h>

namespace Zerant::UI::Test {
namespace {

struct Aufbau {
    Aufbau()
    {
        for (const char* t : {"a", "b", "c", "d", "e"})
            Quelle->Add(Text(t));
        Liste->SetItemsSource(Quelle);
        // A plain host, so that every item has its container without a layout.
        Liste->SetItemsPanel(std::make_shared<const ItemsPanelTemplate>(
            [] { return std::shared_ptr<Panel>(Neu<StackPanel>()); }));
        Liste->ApplyTemplate();
        // The handler captures this, so an Aufbau has to stay where it was built. Hinzu and Weg
        // hold the latest report only, while Meldungen counts them.
        Liste->AddHandler(Selector::SelectionChangedEvent(), [this](UIElement&, SelectionChangedEventArgs& e) {
            ++Meldungen;
            Hinzu = e.AddedItems();
            Weg = e.RemovedItems();
        });
    }
    // Every prepared container shows whether its item is selected.
    void PruefeContainer() const
    {
        for (std::int32_t i = 0; i < Liste->Items().Count(); ++i) {
            UIElement* c = Liste->ItemContainerGenerator().ContainerFromIndex(i);
            ASSERT_NE(c, nullptr);
            // The model is asked by item and not by index, so if one object is listed twice, both
            // of its containers have to show the same state.
            EXPECT_EQ(Selector::GetIsSelected(c), Liste->Modell().IstGewaehlt(Liste->Items()[i])) << i;
        }
    }

    std::shared_ptr<ObservableCollection> Quelle = std::make_shared<ObservableCollection>();
    std::shared_ptr<ListBox> Liste = Neu<ListBox>();
    std::int32_t Meldungen = 0;
    std::vector<Objekt> Hinzu;
    std::vector<Objekt> Weg;
};

TEST(Selector, index_und_element_von_aussen)
{
    // Every case starts with c selected at 2. Where c stays selected no report is expected, even
    // if the index changes: inserting x at 0 moves c to 3 with 0 reports. Where c goes, the index
    // is -1 and there is one report.
    struct Fall {
        const char* name;
        std::function<void(Aufbau&)> tue;
        std::int32_t index;
        std::int32_t meldungen;
    };
    const Fall faelle[] = {
        {"one past the end clears", [](Aufbau& a) { a.Liste->SetSelectedIndex(5); }, -1, 1},
        {"an item not in Items clears", [](Aufbau& a) { a.Liste->SetSelectedItem(Text("fremd")); }, -1, 1},
        {"an item in Items selects it", [](Aufbau& a) { a.Liste->SetSelectedItem(Text("d")); }, 3, 1},
        {"insert before the selection moves it", [](Aufbau& a) { a.Quelle->Insert(0, Text("x")); }, 3, 0},
        {"insert after it changes nothing", [](Aufbau& a) { a.Quelle->Insert(4, Text("x")); }, 2, 0},
        {"removing it deselects", [](Aufbau& a) { a.Quelle->RemoveAt(2); }, -1, 1},
        {"replacing it deselects", [](Aufbau& a) { a.Quelle->Set(2, Text("y")); }, -1, 1},
        {"a reset keeps what is still there", [](Aufbau& a) { a.Liste->Items().Neuaufbau(); }, 2, 0},
        {"a reset drops what went", [](Aufbau& a) { a.Quelle->Clear(); }, -1, 1},
        {"moving it takes the index along", [](Aufbau& a) { a.Quelle->Move(2, 0); }, 0, 0},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        Aufbau a;
        a.Liste->SetSelectedIndex(2);
        EXPECT_EQ(a.Liste->SelectedItem(), Text("c"));
        // Selecting c has already raised a report, which must not count towards the case.
        a.Meldungen = 0;
        f.tue(a);
        EXPECT_EQ(a.Liste->SelectedIndex(), f.index);
        EXPECT_EQ(a.Meldungen, f.meldungen);
        // Index and item have to agree: a valid index names the selected item, and -1 goes with an
        // item without a value.
        if (f.index >= 0)
            EXPECT_EQ(a.Liste->SelectedItem(), a.Liste->Items()[f.index]);
        else
            EXPECT_FALSE(a.Liste->SelectedItem().HatWert());
        a.PruefeContainer();
    }

    Aufbau a;
    a.Liste->SetSelectedIndex(2);
    a.Quelle->RemoveAt(2);
    // The removed item is still named in the report although the source no longer holds it.
    EXPECT_EQ(a.Weg, std::vector<Objekt>{Text("c")});
    EXPECT_TRUE(a.Hinzu.empty());
    a.Meldungen = 0;
    a.Liste->SetSelectedIndex(-1);
    EXPECT_EQ(a.Meldungen, 0) << "nothing selected, nothing to report";
}

TEST(Selector, dasselbe_objekt_zweimal_der_geklickte_index_gewinnt)
{
    Aufbau a;
    const auto b = Objekt(Neu<Border>());
    a.Quelle->Set(2, b);
    a.Quelle->Set(4, b);
    // The same object is at 2 and 4, so a search by item would give 2. The click names place 4,
    // and that is the index that has to be shown.
    a.Liste->Modell().Klicke(4, ModifierKeys::None);
    EXPECT_EQ(a.Liste->SelectedIndex(), 4);
    a.PruefeContainer();
}

// After a range no index was clicked: SelectedIndex is where Items first
// holds the earliest selected item, also after changes before, at and
// after that place.
TEST(Selector, ohne_geklickten_index_zeigt_der_index_auf_das_erste_gleiche)
{
    struct Fall {
        const char* name;
        std::function<void(ObservableCollection&)> tue;
        std::int32_t index;
    };
    // [a b c d e] with c and d selected by Shift+click, c the earliest.
    const Fall faelle[] = {
        {"an equal item inserted before", [](ObservableCollection& q) { q.Insert(0, Text("c")); }, 0},
        {"an equal item inserted after", [](ObservableCollection& q) { q.Insert(4, Text("c")); }, 2},
        {"another item inserted before", [](ObservableCollection& q) { q.Insert(1, Text("x")); }, 3},
        {"an earlier item replaced by an equal one", [](ObservableCollection& q) { q.Set(0, Text("c")); }, 0},
        {"the first removed, a later copy stays",
            [](ObservableCollection& q) {
                // The copy goes in at 4, giving a b c d c e. Removing the first c leaves a b d c
                // e, so c is still selected and now first found at 3.
                q.Insert(4, Text("c"));
                q.RemoveAt(2);
            },
            3},
        {"the first replaced, a later copy stays",
            [](ObservableCollection& q) {
                // Again a b c d c e, but replacing keeps the length: a b y d c e has its first c
                // at 4.
                q.Insert(4, Text("c"));
                q.Set(2, Text("y"));
            },
            4},
        {"the first moved behind", [](ObservableCollection& q) { q.Move(2, 4); }, 4},
        {"an item moved over it", [](ObservableCollection& q) { q.Move(0, 4); }, 1},
        {"an item moved behind it", [](ObservableCollection& q) { q.Move(3, 4); }, 2},
        {"an item before it removed", [](ObservableCollection& q) { q.RemoveAt(0); }, 1},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        Aufbau a;
        Auswahlmodell& m = a.Liste->Modell();
        m.SetModus(SelectionMode::Extended);
        // The plain click sets the anchor at 2 and the Shift click extends to 3. The range leaves
        // no last clicked index, hence the -1 checked below, and SelectedIndex has to come from
        // the items.
        m.Klicke(2, ModifierKeys::None);
        m.Klicke(3, ModifierKeys::Shift);
        ASSERT_EQ(m.ZuletztGewaehlt(), -1);
        ASSERT_EQ(a.Liste->SelectedIndex(), 2);
        f.tue(*a.Quelle);
        EXPECT_EQ(a.Liste->SelectedIndex(), f.index);
        // Checks the expected numbers a second way: the index has to equal a fresh search for the
        // first selected item.
        EXPECT_EQ(a.Liste->SelectedIndex(), a.Liste->Items().IndexOf(m.Auswahl().front()));
    }
}

// A move maps the moved item's indexes to its new place and shifts only
// those it passed over.
TEST(Selector, verschieben_nimmt_die_indexe_mit)
{
    struct Fall {
        std::int32_t vorher;
        std::int32_t nachher;
    };
    // [a b c d e], move 1 -> 3 gives [a c d b e].
    const Fall faelle[] = {{1, 3}, {2, 1}, {3, 2}, {4, 4}, {0, 0}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.vorher);
        Aufbau a;
        Auswahlmodell& m = a.Liste->Modell();
        m.SetModus(SelectionMode::Extended);
        m.Klicke(f.vorher, ModifierKeys::None);
        a.Quelle->Move(1, 3);
        // The clicked place is held as current, anchor and last clicked index, and all three have
        // to be mapped alike, or a later Shift click would extend from the wrong row.
        EXPECT_EQ(m.Aktuell(), f.nachher);
        EXPECT_EQ(m.Anker(), f.nachher);
        EXPECT_EQ(m.ZuletztGewaehlt(), f.nachher);
        EXPECT_EQ(a.Liste->SelectedIndex(), f.nachher);
    }
    // And back: move 3 -> 1.
    Aufbau a;
    a.Liste->Modell().Klicke(1, ModifierKeys::None);
    // Gives a d b c e: d passes over b, so the index of b goes up from 1 to 2.
    a.Quelle->Move(3, 1);
    EXPECT_EQ(a.Liste->Modell().Aktuell(), 2);
}

TEST(Selector, container_und_isselected)
{
    Aufbau a;
    UIElement* c = a.Liste->ItemContainerGenerator().ContainerFromIndex(3);
    // Works from the container towards the selector: setting the flag selects the item, and
    // clearing it below deselects it again.
    Selector::SetIsSelected(c, true);
    EXPECT_EQ(a.Liste->SelectedIndex(), 3);
    Selector::SetIsSelected(c, false);
    EXPECT_EQ(a.Liste->SelectedIndex(), -1);

    auto fremd = Neu<Border>();
    Selector::SetIsSelected(fremd.get(), true);
    EXPECT_EQ(a.Liste->SelectedIndex(), -1) << "an element the selector did not prepare changes nothing";

    // Selects by container, and so needs one that belongs to this list; the foreign border below
    // throws instead of being ignored.
    a.Liste->WaehleNur(a.Liste->ItemContainerGenerator().ContainerFromIndex(1));
    EXPECT_EQ(a.Liste->SelectedIndex(), 1);
    a.PruefeContainer();
    EXPECT_THROW(a.Liste->WaehleNur(fremd.get()), InvalidOperationException);
    EXPECT_THROW(Selector::GetIsSelected(nullptr), ArgumentNullException);
    // -1 is the lowest index allowed and means no selection. Anything below it throws, whereas an
    // index past the end merely clears.
    EXPECT_THROW(a.Liste->SetSelectedIndex(-2), ArgumentException);
}

}
}
