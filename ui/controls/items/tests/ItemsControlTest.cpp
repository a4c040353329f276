/*
 * Checks that a control keeps one container per item in its host panel and reuses those whose
 * items stay. The tests change the items directly or through a source, then compare the containers
 * before and after: Container collects them from the host, and PruefeInhalt checks that containers
 * and items map to each other both ways. Zaehler counts preparations and can change the items in
 * the middle of one. A host exists only once the template is applied, so each test calls
 * ApplyTemplate or draws a frame before it looks at containers.
 */
#include "ui/controls/items/ItemsControl.h"
#include "ui/controls/items/tests/Quellen.h"
#include "ui/core/ObservableCollection.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/styling/ContentPresenter.h"
#include "ui/framework/styling/tests/Meldefaenger.h"
#include "ui/framework/testing/TestFenster.h"

#include <gtest/gtest.h>

#include <functional>

namespace Zerant::UI::Test {
namespace {

class Zaehler : public ItemsControl {
    ZERANT_TYP(Zaehler, ItemsControl)
public:
    std::int32_t Vorbereitet = 0;
    // Runs at the end of each preparation and may change the items while the containers are still
    // being brought up to date. Left empty, it does nothing.
    std::function<void(Zaehler&)> BeimVorbereiten;

protected:
    void PrepareContainerForItemOverride(UIElement& container, const Objekt& element) override
    {
        ++Vorbereitet;
        // The base class goes first, so the hook meets a container that is already prepared.
        ItemsControl::PrepareContainerForItemOverride(container, element);
        if (BeimVorbereiten)
            BeimVorbereiten(*this);
    }
};

// Items drawn as boxes, so no text needs fonts.
std::shared_ptr<const DataTemplate> Kaestchen()
{
    // The template ignores the item and makes a new box of fixed height on each call.
    return std::make_shared<const DataTemplate>([](const Objekt&) {
        auto b = Neu<Border>();
        b->SetHeight(10);
        return b;
    });
}

// Held, so that a container let go cannot be mistaken for a new one made at
// the same address.
std::vector<std::shared_ptr<UIElement>> Container(const ItemsControl& c)
{
    std::vector<std::shared_ptr<UIElement>> v;
    // Without a host the list stays empty. Each index below the child count must have a container,
    // since the pointer is used unchecked.
    for (std::int32_t i = 0; c.Host() && i < c.Host()->VisualChildrenCount(); ++i)
        v.push_back(std::static_pointer_cast<UIElement>(c.ItemContainerGenerator().ContainerFromIndex(i)->shared_from_this()));
    return v;
}

// Each container shows the item at its index.
void PruefeInhalt(const ItemsControl& c)
{
    const auto container = Container(c);
    // A failed ASSERT leaves only this helper, not the calling test; it keeps the loop from
    // indexing past the containers.
    ASSERT_EQ(static_cast<std::int32_t>(container.size()), c.Items().Count());
    for (std::int32_t i = 0; i < c.Items().Count(); ++i) {
        const UIElement* e = container[static_cast<std::size_t>(i)].get();
        EXPECT_EQ(c.ItemContainerGenerator().ItemFromContainer(e), c.Items()[i]);
        EXPECT_EQ(c.ItemContainerGenerator().IndexFromContainer(e), i);
    }
}

TEST(ItemsControl, container_folgen_der_quelle)
{
    auto control = Neu<Zaehler>();
    control->SetItemTemplate(Kaestchen());
    auto quelle = std::make_shared<ObservableCollection>();
    for (const char* t : {"a", "b", "c", "d"})
        quelle->Add(Text(t));
    control->SetItemsSource(quelle);
    TestFenster fenster(control, 200, 200);
    fenster.Bild();
    ASSERT_NE(dynamic_cast<StackPanel*>(control->Host()), nullptr) << "the built-in host";
    EXPECT_EQ(ItemsControl::GetItemsOwner(control->Host()), control.get());
    PruefeInhalt(*control);
    auto vorher = Container(*control);
    EXPECT_NE(dynamic_cast<ContentPresenter*>(vorher[0].get()), nullptr);
    EXPECT_EQ(ItemsControl::ItemsControlFromItemContainer(vorher[0].get()), control.get());

    // Counting restarts here, so the first fill is left out. [a b c d] becomes [a x b c d]: one
    // preparation for "x", while the container of "b" moves from 1 to 2 unchanged.
    control->Vorbereitet = 0;
    quelle->Insert(1, Text("x"));
    auto nachher = Container(*control);
    EXPECT_EQ(control->Vorbereitet, 1);
    EXPECT_EQ(nachher[0], vorher[0]);
    EXPECT_EQ(nachher[2], vorher[1]);
    PruefeInhalt(*control);

    // Held by its own reference, so the container can still be examined once the panel has dropped
    // it.
    const auto erster = vorher[0];
    quelle->RemoveAt(0);
    EXPECT_FALSE(erster->HasLocalValue(ItemsControl::ElementDesContainersProperty())) << "cleared";
    PruefeInhalt(*control);

    vorher = Container(*control);
    // [x b c d] becomes [x y c d]. A replaced item gets a new container, and its neighbour keeps
    // the old one.
    quelle->Set(1, Text("y"));
    nachher = Container(*control);
    EXPECT_NE(nachher[1], vorher[1]);
    EXPECT_EQ(nachher[2], vorher[2]);
    PruefeInhalt(*control);

    // [x y c d]: a move takes its container along, unprepared.
    vorher = Container(*control);
    control->Vorbereitet = 0;
    // [x y c d] becomes [y c d x]: the first container reappears at index 3 and the others move up
    // by one.
    quelle->Move(0, 3);
    nachher = Container(*control);
    EXPECT_EQ(control->Vorbereitet, 0);
    EXPECT_EQ(nachher[3], vorher[0]);
    EXPECT_EQ(nachher[0], vorher[1]);
    PruefeInhalt(*control);

    quelle->Clear();
    EXPECT_TRUE(Container(*control).empty());
    EXPECT_FALSE(control->HasItems());
    fenster.Bild();
}

TEST(ItemsControl, element_ist_sein_eigener_container_solange_es_frei_ist)
{
    auto control = Neu<ItemsControl>();
    auto frei = Neu<Border>();
    auto gebunden = Neu<Border>();
    auto woanders = Neu<StackPanel>();
    // Gives this element a parent, so it can no longer be placed in the host itself and needs a
    // container around it.
    woanders->FuegeHinzu(gebunden);
    control->Items().Add(Objekt(frei));
    control->Items().Add(Objekt(gebunden));
    control->Items().Add(Text("text"));
    control->ApplyTemplate();
    const auto container = Container(*control);
    ASSERT_EQ(container.size(), 3u);
    EXPECT_EQ(container[0], frei);
    EXPECT_NE(container[1], gebunden);
    auto* presenter = dynamic_cast<ContentPresenter*>(container[1].get());
    ASSERT_NE(presenter, nullptr) << "an element placed elsewhere gets a fresh presenter";
    EXPECT_EQ(presenter->Content(), Objekt(gebunden));

    // Clearing empties only the content.
    auto text = std::dynamic_pointer_cast<ContentPresenter>(container[2]);
    ASSERT_NE(text, nullptr);
    control->Items().RemoveAt(2);
    // The removed presenter lets go of its item as content, but its data context stays as it was.
    EXPECT_FALSE(text->Content().HatWert());
    EXPECT_EQ(text->DataContext(), Text("text"));
}

TEST(ItemsControl, aenderung_beim_vorbereiten_fuellt_nach_dem_nachfuehren)
{
    Meldefaenger nimmt;
    auto control = Neu<Zaehler>();
    control->ApplyTemplate();
    std::int32_t gesehen = 0;
    control->Items().CollectionChanged().Add([&](const Sammlungsaenderung&) { ++gesehen; });
    bool einmal = true;
    control->BeimVorbereiten = [&](Zaehler& c) {
        // The hook clears its flag before it adds, so preparing the added item does not add yet
        // another.
        if (std::exchange(einmal, false))
            c.Items().Add(Text("nachgereicht"));
    };
    control->Items().Add(Text("a"));
    // One record for "a" and one for the item added during its preparation; both must have
    // containers afterwards.
    EXPECT_EQ(gesehen, 2);
    PruefeInhalt(*control);
    EXPECT_TRUE(nimmt.Meldungen.empty());

    // A preparation that changes the items every time ends after eight refills.
    control->BeimVorbereiten = [](Zaehler& c) {
        // The index check limits the hook to the first container, so a pass over many containers
        // does not add an item for each.
        if (c.BereiteIndex() == 0)
            c.Items().Add(Text("immer"));
    };
    control->Items().Insert(0, Text("b"));
    ASSERT_EQ(nimmt.Meldungen.size(), 1u);
    EXPECT_EQ(nimmt.Meldungen[0],
        "Die Elemente ändern sich bei jedem Nachführen der Container erneut; der Rest entfällt.");
    // Giving up after the refills is not final: with the hook gone, the next change brings
    // containers and items back into step.
    control->BeimVorbereiten = nullptr;
    control->Items().Add(Text("c"));
    PruefeInhalt(*control);

    // With the report not taken, the same endless change comes out of Insert as an exception.
    nimmt.Nehmen = false;
    control->BeimVorbereiten = [](Zaehler& c) {
        if (c.BereiteIndex() == 0)
            c.Items().Add(Text("immer"));
    };
    EXPECT_THROW(control->Items().Insert(0, Text("d")), InvalidOperationException);
}

TEST(ItemsControl, gewoehnlicher_host_zeigt_hoechstens_den_deckel)
{
    Meldefaenger nimmt;
    auto control = Neu<ItemsControl>();
    // One item more than the cap is enough: 100001 in the source, 100000 in the panel.
    control->SetItemsSource(std::make_shared<Wiederholung>(Text("z"), ItemsControl::kDeckel + 1));
    control->ApplyTemplate();
    EXPECT_EQ(control->Host()->VisualChildrenCount(), ItemsControl::kDeckel);
    ASSERT_EQ(nimmt.Meldungen.size(), 1u);
    EXPECT_EQ(nimmt.Meldungen[0], "100001 Elemente in einem nicht virtualisierenden Panel: gezeigt werden die ersten "
                                  "100000. Für grosse Listen ein VirtualizingStackPanel als ItemsPanel nehmen.");
    // Reading the source again exceeds the cap again, but must not add a second report.
    control->Items().Neuaufbau();
    EXPECT_EQ(nimmt.Meldungen.size(), 1u) << "reported once per control";
}

TEST(ItemsControl, neues_itemspanel_baut_den_host_neu)
{
    auto control = Neu<ItemsControl>();
    control->SetItemTemplate(Kaestchen());
    control->Items().Add(Text("a"));
    TestFenster fenster(control, 100, 100);
    fenster.Bild();
    // The old panel is kept alive so that the new one cannot be created at its address, which
    // would spoil the comparison, and so that its owner can be queried after the change.
    const auto alt = std::static_pointer_cast<Panel>(control->Host()->shared_from_this());
    const auto container = Container(*control)[0];
    control->SetItemsPanel(std::make_shared<ItemsPanelTemplate>([] { return std::shared_ptr<Panel>(Neu<StackPanel>()); }));
    fenster.Bild();
    EXPECT_NE(control->Host(), alt.get());
    // The old container is cleared with its host, and the old panel no longer names an owner.
    EXPECT_FALSE(container->HasLocalValue(ItemsControl::ElementDesContainersProperty()));
    EXPECT_EQ(ItemsControl::GetItemsOwner(alt.get()), nullptr);
    PruefeInhalt(*control);

    // This template returns a null panel. The fault shows when the host is built in the next
    // frame, so the reports are caught from just before it.
    control->SetItemsPanel(std::make_shared<ItemsPanelTemplate>([] { return std::shared_ptr<Panel>(); }));
    Meldefaenger nimmt;
    fenster.Bild();
    ASSERT_FALSE(nimmt.Meldungen.empty());
    EXPECT_EQ(nimmt.Meldungen[0], "Die Panel-Vorlage hat kein Panel geliefert.");
}

TEST(HeaderedItemsControl, textkopf_wird_der_automationsname)
{
    auto control = Neu<HeaderedItemsControl>();
    control->SetHeader(Text("Datei"));
    EXPECT_EQ(control->Automation().Name(), "Datei");
    // An element carries no text to take a name from, so the name set by the earlier text header
    // stays.
    control->SetHeader(Objekt(Neu<Border>()));
    EXPECT_EQ(control->Automation().Name(), "Datei");
}

}
}
