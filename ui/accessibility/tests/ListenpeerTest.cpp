/*
 * Builds one window holding a list, a menu bar and a folder tree, and drives the controls through
 * their automation peers instead of through input events. The tests fetch a peer for a control or
 * a realised row, call its pattern methods, and then compare the control, the folder data or the
 * failure message with what is expected. Row lookups go through the item containers, so the
 * fixture draws the window once before any test asks for a row. Tests that expand, collapse or
 * change data call Bild() again before they read rows, because an index names a visible row and
 * not a fixed folder.
 */
#include "ui/accessibility/SelectorItemAutomationPeer.h"
#include "ui/accessibility/TreeViewAutomationPeer.h"
#include "ui/controls/items/ListBox.h"
#include "ui/controls/items/menus/Menu.h"
#include "ui/controls/items/menus/MenuItem.h"
#include "ui/controls/items/tree/TreeView.h"
#include "ui/controls/items/tree/TreeViewItem.h"
#include "ui/controls/items/tree/tests/Ordnerbaum.h"
#include "ui/core/ObservableCollection.h"
#include "ui/framework/layout/ScrollViewer.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/styling/ControlTemplate.h"
#include "ui/framework/testing/TestFenster.h"

#include "base/Exception.h"

#include "ui/accessibility/tests/Peerhilfe.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace Zerant::UI::Automation {
namespace {

using Test::Fehler;
using Test::Hat;
using Test::Muster;
using Test::PeerVon;
using UI::Test::Ordner;
using UI::Test::Postfachordner;
using UI::Test::TestFenster;

// Makes a menu entry with the text as its header. The minimum size keeps the entry from being laid
// out smaller than 80 by 20, whatever its content measures.
std::shared_ptr<MenuItem> Eintrag(const std::string& kopf)
{
    auto m = Neu<MenuItem>();
    m->SetHeader(Objekt::Von(kopf));
    m->SetMinWidth(80);
    m->SetMinHeight(20);
    return m;
}

// A list of three folders, a menu bar (Datei with Öffnen and the checkable
// Zeilenumbruch) and the folder tree with check boxes, Konto and Eingang
// expanded.
struct Fenster : Postfachordner {
    std::shared_ptr<ListBox> liste = Neu<ListBox>();
    std::shared_ptr<ObservableCollection> eintraege = std::make_shared<ObservableCollection>();
    std::shared_ptr<Menu> leiste = Neu<Menu>();
    std::shared_ptr<MenuItem> datei = Eintrag("Datei");
    std::shared_ptr<MenuItem> oeffnen = Eintrag("Öffnen");
    std::shared_ptr<MenuItem> umbruch = Eintrag("Zeilenumbruch");
    std::shared_ptr<TreeView> baum = Neu<TreeView>();
    std::shared_ptr<UI::Baumdaten<Ordner>> daten = UI::Test::Ordnerdaten();
    std::shared_ptr<StackPanel> spalte = Neu<StackPanel>();
    // Declared after the controls, so it is destroyed before the members above it: the window goes
    // while the fixture still holds its content.
    std::unique_ptr<TestFenster> fenster;
    // Counts the clicks that reach "Öffnen". The click handler captures this, so the fixture has
    // to stay at the address where it was constructed; the tests keep it as a local.
    int geoeffnet = 0;

    Fenster()
    {
        for (const char* t : {"Posteingang", "Entwürfe", "Gesendet"})
            eintraege->Add(Objekt::Von(std::string(t)));
        liste->SetItemsSource(eintraege);
        liste->SetHeight(60);
        // The list gets a template of its own that places the items panel inside a ScrollViewer,
        // so its rows sit in a scrollable area.
        liste->SetTemplate(ControlTemplate::Fuer<ListBox>([](ListBox&, VorlagenKontext& k) {
            auto rolle = Neu<ScrollViewer>();
            rolle->SetContent(ItemsControl::ElementPanel(&k));
            return std::shared_ptr<UIElement>(rolle);
        }));
        oeffnen->AddClick([this](MenuItem&, RoutedEventArgs&) { ++geoeffnet; });
        umbruch->SetIsCheckable(true);
        datei->Items().Add(Objekt(oeffnen));
        datei->Items().Add(Objekt(umbruch));
        leiste->Items().Add(Objekt(datei));
        // The check box path has a getter and a setter, so toggling a node can write haken back
        // into the folder. The lock path below has a getter alone: the tree reads the reason but
        // cannot change it.
        daten->Haken = BindingPath::Stufe<Ordner, std::optional<bool>>(
            "Haken", [](Ordner& o) { return o.haken; }, [](Ordner& o, const std::optional<bool>& v) { o.haken = v; });
        daten->Sperre = BindingPath::Stufe<Ordner, std::optional<std::string>>(
            "Sperre", [](Ordner& o) { return o.sperre; });
        // Both folders are opened before the tree gets its items, so the first layout already
        // shows six rows.
        konto->offen = true;
        eingang->offen = true;
        baum->SetBaum(daten);
        baum->SetItemsSource(wurzeln);
        baum->SetHeight(200);
        for (const std::shared_ptr<UIElement>& e : std::vector<std::shared_ptr<UIElement>>{leiste, liste, baum})
            spalte->FuegeHinzu(e);
        fenster = std::make_unique<TestFenster>(spalte, 300, 400);
        // Draws once so that the rows have containers. Zeile and Knoten rely on this.
        fenster->Bild();
    }

    // Precondition: row i is realised. ContainerFromIndex gives null for a row that is not, as the
    // last test asserts, and the result is dereferenced here.
    ListBoxItem& Zeile(std::int32_t i) const
    {
        return *static_cast<ListBoxItem*>(liste->ItemContainerGenerator().ContainerFromIndex(i));
    }
    // The index counts the visible rows from top to bottom across all depths, not the children of
    // one node: 3 is Reisen, two levels below Konto. While Eingang is collapsed its two children
    // drop out, and 3 names Archiv instead. As with Zeile, the row must be realised.
    TreeViewItem& Knoten(std::int32_t i) const
    {
        return *static_cast<TreeViewItem*>(baum->ItemContainerGenerator().ContainerFromIndex(i));
    }
};

TEST(Listenpeers, rows_entries_and_nodes_answer_with_role_state_and_patterns)
{
    Fenster f;
    using P = PatternInterface;
    // Tree rows: Konto, Eingang, Rechnungen, Reisen, Gesendet, Archiv.
    ASSERT_EQ(f.baum->Zeilen().size(), 6u);
    // One expectation for each kind of element. Positions count from 1 among siblings: the list
    // row with index 1 is 2 of 3, and Konto is 1 of 2 because Archiv is the other top node. Reisen
    // has level 3 and is 2 of 2 under Eingang. A 0 is expected where the element has no level or
    // place in a set, as for the menu entries and the tree itself.
    struct Fall {
        const char* wer;
        UIElement* element;
        AutomationRolle rolle;
        std::set<PatternInterface> muster;
        std::int32_t ebene, position, groesse;
    } faelle[] = {
        {"list row", &f.Zeile(1), AutomationRolle::Listeneintrag, {P::SelectionItem, P::GridItem, P::ScrollItem}, 0, 2, 3},
        {"menu with a submenu", f.datei.get(), AutomationRolle::Menueeintrag, {P::ExpandCollapse}, 0, 0, 0},
        {"plain entry", f.oeffnen.get(), AutomationRolle::Menueeintrag, {P::Invoke}, 0, 0, 0},
        {"checkable entry", f.umbruch.get(), AutomationRolle::Menueeintrag, {P::Invoke, P::Toggle}, 0, 0, 0},
        {"tree", f.baum.get(), AutomationRolle::Baum, {P::Selection, P::Grid, P::Scroll}, 0, 0, 0},
        {"top node", &f.Knoten(0), AutomationRolle::Baumeintrag,
            {P::ExpandCollapse, P::GridItem, P::SelectionItem, P::ScrollItem, P::Toggle}, 1, 1, 2},
        {"node at depth 2", &f.Knoten(3), AutomationRolle::Baumeintrag,
            {P::ExpandCollapse, P::GridItem, P::SelectionItem, P::ScrollItem, P::Toggle}, 3, 2, 2},
        {"second child", &f.Knoten(4), AutomationRolle::Baumeintrag,
            {P::ExpandCollapse, P::GridItem, P::SelectionItem, P::ScrollItem, P::Toggle}, 2, 2, 2},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.wer);
        AutomationPeer& p = PeerVon(*fall.element);
        EXPECT_EQ(p.GetRolle(), fall.rolle);
        // Compares the whole set, so a pattern offered in addition fails the test just as an
        // absent one does.
        EXPECT_EQ(Muster(p), fall.muster);
        EXPECT_EQ(p.GetLevel(), fall.ebene);
        EXPECT_EQ(p.GetPositionInSet(), fall.position);
        EXPECT_EQ(p.GetSizeOfSet(), fall.groesse);
    }
    EXPECT_TRUE(Hat(PeerVon(*f.datei), AutomationZustand::HatPopup));
    EXPECT_FALSE(Hat(PeerVon(*f.oeffnen), AutomationZustand::HatPopup));
    auto& reisen = PeerVon<TreeViewItemAutomationPeer>(f.Knoten(3));
    // A node without children still offers ExpandCollapse, as the table above expects; that there
    // is nothing to open shows in the state alone.
    EXPECT_EQ(reisen.ExpandCollapseState(), ExpandCollapseState::LeafNode);
    // The grid row is the flat index among the visible rows, here 3, and not the position 2 among
    // the siblings.
    EXPECT_EQ(reisen.Row(), 3);
    EXPECT_EQ(reisen.ContainingGrid(), f.baum.get());

    // Without a parent lookup the rows above give the parent.
    ASSERT_FALSE(f.daten->HatElternVon());
    // Reisen is in row 3 at level 3. Rechnungen in row 2 is its sibling, so the expected parent is
    // Eingang in row 1, the nearest row above with a lower level.
    EXPECT_EQ(reisen.Eltern(), Objekt(f.eingang));
    // A row outside a list.
    auto los = Neu<ListBoxItem>();
    // The row was never put into a list: its position falls back to 0 and its grid row to -1, and
    // selecting it fails with a message instead of doing nothing.
    auto& einsam = PeerVon<SelectorItemAutomationPeer>(*los);
    EXPECT_EQ(einsam.GetPositionInSet(), 0);
    EXPECT_EQ(einsam.Row(), -1);
    EXPECT_EQ(Fehler([&] { einsam.Select(); }), "Der Eintrag gehört zu keiner Liste.");
}

TEST(Listenpeers, list_rows_select_through_their_list)
{
    Fenster f;
    auto& zwei = PeerVon<SelectorItemAutomationPeer>(f.Zeile(1));
    auto& drei = PeerVon<SelectorItemAutomationPeer>(f.Zeile(2));
    EXPECT_EQ(zwei.SelectionContainer(), f.liste.get());
    zwei.Select();
    EXPECT_EQ(f.liste->SelectedIndex(), 1);
    // In single selection, adding a second row is refused instead of replacing the first. Adding
    // the row that is already selected changes nothing and therefore succeeds.
    EXPECT_EQ(Fehler([&] { drei.AddToSelection(); }), "Die Liste erlaubt nur eine Auswahl.");
    EXPECT_EQ(Fehler([&] { zwei.AddToSelection(); }), "") << "the selected row again";
    EXPECT_EQ(f.liste->SelectedIndex(), 1);

    f.liste->SetSelectionMode(SelectionMode::Multiple);
    drei.AddToSelection();
    // Two rows are selected, so the row chosen in single mode survived the switch to Multiple.
    EXPECT_EQ(f.liste->Modell().Auswahl().size(), 2u);
    zwei.RemoveFromSelection();
    // Rows 1 and 2 were selected. With row 1 removed, the selected index moves on to 2.
    EXPECT_EQ(f.liste->SelectedIndex(), 2);
    f.Zeile(0).SetIsEnabled(false);
    EXPECT_EQ(Fehler([&] { PeerVon<SelectorItemAutomationPeer>(f.Zeile(0)).Select(); }),
        "Wählen ist nicht möglich: Das Element ist nicht aktiv.");
    // The refused call must leave the earlier selection as it was, not clear it first.
    EXPECT_EQ(f.liste->SelectedIndex(), 2);
}

TEST(Listenpeers, menu_entries_invoke_toggle_and_open_their_submenu)
{
    Fenster f;
    auto& datei = PeerVon<MenuItemAutomationPeer>(*f.datei);
    EXPECT_EQ(datei.ExpandCollapseState(), ExpandCollapseState::Collapsed);
    datei.Expand();
    // The frame is drawn before the focus is checked, so the opened submenu has been laid out by
    // then.
    f.fenster->Bild();
    EXPECT_TRUE(f.datei->IsSubmenuOpen());
    EXPECT_EQ(datei.ExpandCollapseState(), ExpandCollapseState::Expanded);
    EXPECT_EQ(f.fenster->Eingabe().FocusedElement(), f.oeffnen.get()) << "focus on the first entry";

    auto& umbruch = PeerVon<MenuItemAutomationPeer>(*f.umbruch);
    umbruch.Toggle();
    EXPECT_TRUE(f.umbruch->IsChecked());
    EXPECT_EQ(umbruch.ToggleState(), ToggleState::On);
    // Invoking through the peer has to run the same click handler as the user's click, which shows
    // in the counter.
    PeerVon<MenuItemAutomationPeer>(*f.oeffnen).Invoke();
    EXPECT_EQ(f.geoeffnet, 1);
    // Opened again first, so that Collapse starts from an open submenu whatever the calls before
    // it left behind.
    datei.Expand();
    f.fenster->Bild();
    datei.Collapse();
    EXPECT_FALSE(f.datei->IsSubmenuOpen());

    // "Öffnen" does not offer ExpandCollapse in its pattern set. Called directly on the peer's
    // class, the method still has to refuse with a message.
    EXPECT_EQ(Fehler([&] { PeerVon<MenuItemAutomationPeer>(*f.oeffnen).Expand(); }), "Der Eintrag hat kein Untermenü.");
    f.oeffnen->SetIsEnabled(false);
    EXPECT_EQ(Fehler([&] { PeerVon<MenuItemAutomationPeer>(*f.oeffnen).Invoke(); }),
        "Auslösen ist nicht möglich: Das Element ist nicht aktiv.");
    // Still 1 from the earlier Invoke: the disabled entry reported its failure without running the
    // handler.
    EXPECT_EQ(f.geoeffnet, 1);
}

TEST(Listenpeers, tree_nodes_expand_select_and_toggle_through_the_tree)
{
    Fenster f;
    auto& baum = PeerVon<TreeViewAutomationPeer>(*f.baum);
    EXPECT_EQ(baum.RowCount(), 6);
    auto& eingang = PeerVon<TreeViewItemAutomationPeer>(f.Knoten(1));
    eingang.Collapse();
    f.fenster->Bild();
    // Closing Eingang hides Rechnungen and Reisen, so six rows become four. The next check shows
    // that the peer wrote the state through to the folder, not just to the row.
    EXPECT_EQ(baum.RowCount(), 4);
    EXPECT_FALSE(f.eingang->offen);
    eingang.Expand();
    f.fenster->Bild();
    EXPECT_EQ(baum.RowCount(), 6);

    // Fetched after Eingang is open again, because indexes 3 and 4 name Reisen and Gesendet only
    // while all six rows are shown.
    auto& reisen = PeerVon<TreeViewItemAutomationPeer>(f.Knoten(3));
    auto& gesendet = PeerVon<TreeViewItemAutomationPeer>(f.Knoten(4));
    reisen.Select();
    f.fenster->Bild();
    EXPECT_EQ(f.baum->SelectedItem(), Objekt(f.Knoten(3).Knoten()));
    ASSERT_EQ(baum.GetSelection().size(), 1u);
    // The peer reports the row element, whereas SelectedItem above gives the node behind it.
    EXPECT_EQ(baum.GetSelection()[0], &f.Knoten(3));
    EXPECT_EQ(Fehler([&] { gesendet.AddToSelection(); }), "Der Baum erlaubt nur eine Auswahl.");
    reisen.RemoveFromSelection();
    EXPECT_TRUE(f.baum->Modell().Auswahl().empty());

    gesendet.Toggle();
    f.fenster->Bild();
    EXPECT_EQ(f.Knoten(4).IsChecked(), true);
    EXPECT_EQ(gesendet.ToggleState(), ToggleState::On);

    // The cases run in order on the same fixture, and the second one leaves Eingang locked for the
    // check after the loop.
    struct Fall {
        const char* wer;
        std::function<void()> tue;
        const char* fehler;
    } faelle[] = {
        {"a leaf expanded", [&] { reisen.Expand(); }, "Der Knoten hat keine Kinder."},
        {"a locked box with a reason", [&] {
             // The reason is a plain field of the folder, so the tree has to be told to read it
             // again, and the window is drawn before the toggle. The reason itself then becomes
             // the failure message.
             f.eingang->sperre = "vom Server verwaltet";
             f.baum->Aktualisiere(f.eingang);
             f.fenster->Bild();
             eingang.Toggle();
         }, "vom Server verwaltet"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.wer);
        EXPECT_EQ(Fehler(fall.tue), fall.fehler);
    }
    // haken is an optional, and an empty one would not equal false. The check therefore also rules
    // out a change to the undetermined state.
    EXPECT_EQ(f.eingang->haken, false) << "the locked box kept its state";

    f.Knoten(0).SetIsEnabled(false);
    EXPECT_EQ(Fehler([&] { PeerVon<TreeViewItemAutomationPeer>(f.Knoten(0)).Collapse(); }),
        "Zuklappen ist nicht möglich: Das Element ist nicht aktiv.");
    EXPECT_TRUE(f.konto->offen);
}

TEST(Listenpeers, a_tree_reports_only_the_realised_rows_of_its_selection)
{
    Fenster f;
    // Sixty more folders make the tree far taller than its 200 units, so its end lies outside the
    // realised part.
    for (int jahr = 2000; jahr < 2060; ++jahr)
        f.archiv->Neu(std::to_string(jahr));
    f.baum->SetzeAufgeklappt(Objekt(f.archiv), true);
    f.fenster->Bild();
    const std::int32_t letzte = static_cast<std::int32_t>(f.baum->Zeilen().size()) - 1;
    // Without this condition, an empty selection further down would prove nothing about rows that
    // are not realised.
    ASSERT_EQ(f.baum->ItemContainerGenerator().ContainerFromIndex(letzte), nullptr) << "the last row is not realised";
    // Selects through the model, since a row without a container has no element whose peer could
    // be asked.
    f.baum->Modell().Waehle(f.baum->KnotenAn(letzte), letzte);
    EXPECT_TRUE(PeerVon<TreeViewAutomationPeer>(*f.baum).GetSelection().empty());
    // The row count covers the whole tree, realised or not, so it is one more than the last index.
    EXPECT_EQ(PeerVon<TreeViewAutomationPeer>(*f.baum).RowCount(), letzte + 1);
}

}
}
