// The tree view in a window: rows, expander, clicks, keys and focus.

#include "ui/controls/basic/ToolTipService.h"
#include "ui/controls/items/tests/Zeilen.h"
#include "ui/controls/items/tree/TreeView.h"
#include "ui/controls/items/tree/TreeViewItem.h"
#include "ui/controls/items/tree/tests/Ordnerbaum.h"
#include "ui/framework/input/DataObject.h"
#include "ui/framework/input/ZiehVorgang.h"
#include "ui/framework/testing/SchlichtesTheme.h"
#include "ui/framework/testing/TestFenster.h"

#include <gtest/gtest.h>

namespace Zerant::UI::Test {
namespace {

// A window 200 wide and 100 high with rows of 20, so five rows fit and row i covers y from 20 * i
// up to 20 * i + 20. Konto and Archiv start collapsed, which makes two rows. Archiv holds 30
// folders, 2000 to 2029, enough to push rows out of view once it is open.
struct Baumfenster : Postfachordner {
    Baumfenster()
        : Postfachordner(30, 2000)
        , baum(Neu<TreeView>())
    {
        baum->SetItemsPanel(Panel(20));
        baum->SetItemTemplate(Kaesten([](std::int32_t) { return 20; }));
        baum->SetBaum(Ordnerdaten());
        baum->SetItemsSource(wurzeln);
        Schlicht(*baum);
        fenster = std::make_unique<TestFenster>(baum, 200, 100);
        // The first frame runs the layout that prepares the containers, so Zeile has something to
        // return when a test begins.
        fenster->Bild();
    }
    // Gives null for a row without a container, so tests check the result or draw a frame first.
    TreeViewItem* Zeile(std::int32_t i) const
    {
        return static_cast<TreeViewItem*>(baum->ItemContainerGenerator().ContainerFromIndex(i));
    }
    std::string Aktuell() const
    {
        const std::int32_t i = baum->Modell().Aktuell();
        return i < 0 ? "-" : std::static_pointer_cast<Ordner>(baum->KnotenAn(i).AlsObjekt())->name;
    }

    // Declared before fenster, so the window is destroyed first and the tree after it.
    std::shared_ptr<TreeView> baum;
    std::unique_ptr<TestFenster> fenster;
};

TEST(TreeViewFenster, aufklapper_klick_und_zeilencontainer)
{
    Baumfenster f;
    TreeView& b = *f.baum;
    ASSERT_NE(f.Zeile(0), nullptr);
    EXPECT_TRUE(f.Zeile(0)->HatKinder());
    EXPECT_EQ(f.Zeile(0)->AnzahlAbos(), 1) << "the expanded state is followed";

    // The expander toggles without selecting.
    f.fenster->Druecke(8, 10);
    f.fenster->LasseLos(8, 10);
    f.fenster->Bild();
    EXPECT_TRUE(f.konto->offen);
    EXPECT_EQ(b.Zeilen().size(), 4u);
    EXPECT_TRUE(b.Modell().Auswahl().empty());
    TreeViewItem* eingang = f.Zeile(1);
    ASSERT_NE(eingang, nullptr);
    EXPECT_EQ(eingang->Tiefe(), 1);
    EXPECT_EQ(eingang->Einzug(), 16);
    EXPECT_FALSE(f.Zeile(2)->HatKinder()) << "Gesendet is a leaf";

    // Elsewhere on the row selects.
    f.fenster->Druecke(120, 30);
    f.fenster->LasseLos(120, 30);
    EXPECT_TRUE(Objekt::IstDasselbe(b.SelectedItem(), Objekt(f.eingang)));
    EXPECT_TRUE(eingang->IsSelected());

    // The container's IsExpanded reaches the node through the tree; the
    // tree preparing it again does not write back.
    eingang->SetIsExpanded(true);
    f.fenster->Bild();
    EXPECT_TRUE(f.eingang->offen);
    EXPECT_EQ(b.Zeilen().size(), 6u);
    // A change in the data reaches the rows through the container.
    f.eingang->SetzeOffen(false);
    // No frame is drawn in between: the notice alone has to take Rechnungen and Reisen out of the
    // rows.
    EXPECT_EQ(b.Zeilen().size(), 4u);

    // A selection survives a rebuild; the current row follows its node.
    f.wurzeln->Insert(0, NeuerOrdner("Lokal"));
    f.fenster->Bild();
    EXPECT_EQ(f.Aktuell(), "Eingang");
    EXPECT_TRUE(Objekt::IstDasselbe(b.SelectedItem(), Objekt(f.eingang)));

    // A state changed without a notice is picked up when its row is
    // prepared again, at the next arrange.
    f.archiv->offen = true;
    EXPECT_EQ(b.Zeilen().size(), 5u);
    b.SetEinrueckung(20);
    f.fenster->Bild();
    f.fenster->Bild();
    EXPECT_EQ(b.Zeilen().size(), 35u);
    EXPECT_EQ(f.Zeile(2)->Einzug(), 20);

    // A released container holds nothing.
    TreeViewItem frei;
    frei.Zeige(b, f.archiv, 0, true, false, false, 0);
    EXPECT_EQ(frei.AnzahlAbos(), 1);
    frei.Loese();
    EXPECT_EQ(frei.AnzahlAbos(), 0);
    f.archiv->SetzeOffen(true);
    EXPECT_EQ(frei.Besitzer(), nullptr);
}

TEST(TreeViewFenster, tasten)
{
    Baumfenster f;
    TreeView& b = *f.baum;
    b.Auswaehlen(f.konto);
    f.fenster->Bild();
    ASSERT_EQ(f.Aktuell(), "Konto");
    // Focus on the tree goes on to the focus row.
    b.Focus();
    ASSERT_TRUE(f.Zeile(0)->IsFocused());

    struct Schritt {
        Key taste;
        ModifierKeys mods;
        bool behandelt;
        const char* aktuell;
        std::size_t zeilen;
    };
    // The steps build on each other: each starts with the row and the open folders the one before
    // left behind. The counts are 2 for the roots, 4 with Konto open, 6 with Eingang open as well,
    // and 32 for the two roots and the 30 years. PageDown moves four rows from Archiv in row 1 to
    // row 5, past 2000, 2001 and 2002 to 2003.
    const Schritt schritte[] = {
        {Key::Right, ModifierKeys::None, true, "Konto", 4},     // expands without moving
        {Key::Right, ModifierKeys::None, true, "Eingang", 4},   // to the first child
        {Key::Right, ModifierKeys::None, true, "Eingang", 6},
        {Key::Down, ModifierKeys::None, true, "Rechnungen", 6},
        {Key::Right, ModifierKeys::None, true, "Rechnungen", 6}, // a leaf: nothing
        {Key::Left, ModifierKeys::Shift, true, "Eingang", 6},    // to the parent, not extending
        {Key::Left, ModifierKeys::None, true, "Eingang", 4},     // collapses
        {Key::Left, ModifierKeys::None, true, "Konto", 4},
        {Key::Left, ModifierKeys::None, true, "Konto", 2},
        {Key::Left, ModifierKeys::None, true, "Konto", 2},       // top level: nothing
        {Key::End, ModifierKeys::None, true, "Archiv", 2},
        {Key::Right, ModifierKeys::None, true, "Archiv", 32},
        {Key::PageDown, ModifierKeys::None, true, "2003", 32},   // 100 / 20 - 1 rows
        {Key::Home, ModifierKeys::None, true, "Konto", 32},
        {Key::A, ModifierKeys::Control, false, "Konto", 32},     // Single: not handled
        {Key::Space, ModifierKeys::Shift, false, "Konto", 32},
    };
    for (const Schritt& s : schritte) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(s.taste) << " to " << s.aktuell);
        EXPECT_EQ(f.fenster->Taste(s.taste, s.mods), s.behandelt);
        // Lets the layout bring the new current row into place before the next key is sent.
        f.fenster->Bild();
        EXPECT_EQ(f.Aktuell(), s.aktuell);
        EXPECT_EQ(b.Zeilen().size(), s.zeilen);
    }
    // In single selection the keys moved the selection along with the current row and never added
    // to it.
    EXPECT_EQ(b.Modell().AnzahlGewaehlt(), 1u);

    b.SetSelectionMode(SelectionMode::Extended);
    EXPECT_TRUE(f.fenster->Taste(Key::A, ModifierKeys::Control));
    EXPECT_EQ(b.Modell().AnzahlGewaehlt(), 32u);
    EXPECT_FALSE(f.fenster->Taste(Key::A, ModifierKeys::Control | ModifierKeys::Shift));

    // A move to a row out of view focuses it after the layout.
    EXPECT_TRUE(f.fenster->Taste(Key::End));
    // Row 31 is far outside the view, so the focus cannot move yet. The tree keeps the index as
    // pending, and -1 says that nothing is pending any more.
    EXPECT_EQ(b.FokusOffen(), 31);
    f.fenster->Bild();
    ASSERT_NE(f.Zeile(31), nullptr);
    EXPECT_TRUE(f.Zeile(31)->IsFocused());
    EXPECT_EQ(b.FokusOffen(), -1);
    // The focused row takes over as the tab stop and the tree itself stops being one.
    EXPECT_TRUE(f.Zeile(31)->GetValue(UIElement::IsTabStopProperty()));
    EXPECT_FALSE(b.GetValue(UIElement::IsTabStopProperty()));
}

// Joins the names from index ab on with spaces. Starting at 29 in Archiv gives its last folder,
// 2029, and whatever was appended after it.
std::string Namen(const IListe& liste, std::int32_t ab = 0)
{
    std::string s;
    for (std::int32_t i = ab; i < liste.Count(); ++i)
        s += (s.empty() ? "" : " ") + std::static_pointer_cast<Ordner>(liste.Element(i).AlsObjekt())->name;
    return s;
}

TEST(TreeViewFenster, ablegen_vor_in_und_nach_zeilen)
{
    // Rows of 20: Konto, Eingang, Gesendet, Archiv; nothing below 80.
    struct Fall {
        double y;
        const char* wurzeln;
        const char* archivEnde;
        bool aufgeklappt;
    };
    // Archiv is row 3 and covers y from 60 to 80. The drop at 64 near its top goes before it, 70
    // in the middle goes into it and 78 near its bottom goes after it. At 90 there is no row, and
    // the node goes to the end of the roots.
    for (const Fall fall : {Fall{64, "Konto Gesendet Archiv", "2029", false},
             Fall{70, "Konto Archiv", "2029 Gesendet", true}, Fall{78, "Konto Archiv Gesendet", "2029", false},
             Fall{90, "Konto Archiv Gesendet", "2029", false}}) {
        SCOPED_TRACE(fall.y);
        // A fresh tree for each case, since the drop moves nodes in the data.
        Baumfenster f;
        f.baum->SetCanReorderItems(true);
        f.baum->SetzeAufgeklappt(f.konto, true);
        f.fenster->Bild();
        const Objekt gesendet = f.konto->kinder->Element(1);
        // The function names the list an entry comes from, here Konto's children, from which the
        // move has to take Gesendet away.
        auto eintraege = std::make_shared<const ListenEintraege>(
            f.baum, std::vector<Objekt>{gesendet}, [&](const Objekt&) { return f.konto->kinder; });
        const auto daten = Listenziehen::Daten(eintraege, nullptr);
        EXPECT_TRUE(f.fenster->Sende(EingabeEreignis::Ablage(
            EingabeArt::AblageDarueber, daten, DragDropEffects::Move, ModifierKeys::None, 0, 50, fall.y)));
        ASSERT_TRUE(f.baum->Marke().Offen());
        if (fall.y == 90) {
            // The four rows end at 80, so the marker is expected on their last pixel line.
            EXPECT_EQ(f.baum->Marke().Lage().Y, 79) << "below the last row";
        }
        f.fenster->Sende(EingabeEreignis::Ablage(
            EingabeArt::AblageAbgelegt, daten, DragDropEffects::Move, ModifierKeys::None, 0, 50, fall.y));
        f.fenster->Bild();
        EXPECT_EQ(Namen(*f.wurzeln), fall.wurzeln);
        EXPECT_EQ(Namen(*f.konto->kinder), "Eingang");
        EXPECT_EQ(Namen(*f.archiv->kinder, 29), fall.archivEnde);
        // Dropping into the closed Archiv opens it; the drops beside it leave it closed.
        EXPECT_EQ(f.archiv->offen, fall.aufgeklappt);
        EXPECT_TRUE(Objekt::IstDasselbe(f.baum->SelectedItem(), gesendet));
        EXPECT_FALSE(f.baum->Marke().Offen());
    }

    // Refused: a node into its own child, before its own child, and a copy
    // of a node the tree holds. A new node from elsewhere is copied.
    Baumfenster f;
    f.baum->SetCanReorderItems(true);
    f.baum->SetzeAufgeklappt(f.konto, true);
    f.fenster->Bild();
    const auto fremd = Neu<ContentControl>();
    struct Ablage {
        Objekt knoten;
        std::shared_ptr<UIElement> quelle;
        double y;
        bool genommen;
    };
    const auto neu = NeuerOrdner("Neu");
    // Eingang covers y from 20 to 40, so 30 aims into it and 22 before it; Konto can go to neither
    // place because Eingang is its own child. The other two aim below the last row from a foreign
    // source and differ only in whether the tree already holds the node.
    for (const Ablage& a : {Ablage{f.konto, f.baum, 30, false}, Ablage{f.konto, f.baum, 22, false},
             Ablage{f.eingang, fremd, 90, false}, Ablage{neu, fremd, 90, true}}) {
        auto eintraege = std::make_shared<const ListenEintraege>(
            a.quelle, std::vector<Objekt>{a.knoten}, [](const Objekt&) { return nullptr; });
        const auto daten = Listenziehen::Daten(eintraege, nullptr);
        EXPECT_EQ(f.fenster->Sende(EingabeEreignis::Ablage(
                      EingabeArt::AblageDarueber, daten, DragDropEffects::Copy, ModifierKeys::None, 0, 50, a.y)),
            a.genommen)
            << a.y;
        EXPECT_EQ(f.baum->Marke().Offen(), a.genommen);
        // The drop is sent even when hovering was refused. The lists checked after the loop show
        // that a refused drop changes nothing.
        f.fenster->Sende(EingabeEreignis::Ablage(
            EingabeArt::AblageAbgelegt, daten, DragDropEffects::Copy, ModifierKeys::None, 0, 50, a.y));
    }
    EXPECT_EQ(Namen(*f.wurzeln), "Konto Archiv Neu");
    EXPECT_EQ(Namen(*f.konto->kinder), "Eingang Gesendet");

    // A press on a row arms a drag; 4 pixels start it with the selection.
    f.baum->Auswaehlen(f.eingang);
    f.fenster->Druecke(100, 30);
    // Two pixels each way is still short of the distance; the next move to y 34 is 4 from the
    // press at 30 and starts the drag.
    f.fenster->Bewege(102, 32, ZeigerTasten::Links);
    EXPECT_EQ(f.fenster->Eingabe().InnenZiehen(), nullptr);
    f.fenster->Bewege(100, 34, ZeigerTasten::Links);
    ASSERT_NE(f.fenster->Eingabe().InnenZiehen(), nullptr);
    // There are five rows now and Neu covers y from 80 to 100. At 95 the drop is near its bottom,
    // so Eingang lands after it among the roots.
    f.fenster->Bewege(100, 95, ZeigerTasten::Links);
    f.fenster->Bild();
    f.fenster->LasseLos(100, 95);
    f.fenster->Bild();
    EXPECT_EQ(Namen(*f.wurzeln), "Konto Archiv Neu Eingang");
    EXPECT_EQ(Namen(*f.konto->kinder), "Gesendet");
}

TEST(TreeViewFenster, leertaste_und_kaestchen_schalten_haken)
{
    Baumfenster f;
    auto daten = Ordnerdaten();
    // The setter writes the node without raising a notice, so the new state in the row below
    // cannot come from the check subscription.
    daten->Haken = BindingPath::Stufe<Ordner, std::optional<bool>>(
        "Haken", [](Ordner& o) { return o.haken; }, [](Ordner& o, const std::optional<bool>& v) { o.haken = v; });
    f.baum->SetBaum(daten);
    f.fenster->Bild();
    ASSERT_NE(f.Zeile(1), nullptr);
    EXPECT_TRUE(f.Zeile(1)->HatHaken());
    EXPECT_EQ(f.Zeile(1)->AnzahlAbos(), 2) << "expanded and check state; no lock accessor";

    // The check box sits after the 16-pixel expander: it toggles only
    // that node and selects nothing.
    f.fenster->Druecke(26, 30);
    f.fenster->LasseLos(26, 30);
    EXPECT_EQ(f.archiv->haken, std::optional<bool>(true));
    EXPECT_EQ(f.konto->haken, std::optional<bool>(false));
    EXPECT_TRUE(f.baum->Modell().Auswahl().empty());
    f.fenster->Bild();
    EXPECT_EQ(f.Zeile(1)->IsChecked(), std::optional<bool>(true));

    // Space toggles the focus row's box together with the selection.
    f.baum->SetSelectionMode(SelectionMode::Extended);
    // Selects both roots. Konto is unchecked and Archiv is already checked, so toggling each on
    // its own would uncheck Archiv; instead both take Konto's new state.
    f.baum->Modell().Klicke(0, ModifierKeys::None);
    f.baum->Modell().Klicke(1, ModifierKeys::Control);
    f.Zeile(0)->Focus();
    EXPECT_TRUE(f.fenster->Taste(Key::Space));
    EXPECT_EQ(f.konto->haken, std::optional<bool>(true));
    EXPECT_EQ(f.archiv->haken, std::optional<bool>(true)) << "both to the focus row's new state";
    // Eingang is neither selected nor visible; it gets its check from its parent Konto.
    EXPECT_EQ(f.eingang->haken, std::optional<bool>(true));
    EXPECT_EQ(f.baum->Modell().AnzahlGewaehlt(), 2u) << "the selection stays";
}

TEST(TreeViewFenster, sperrgrund_ist_der_tooltip_des_kaestchens)
{
    Baumfenster f;
    auto daten = Ordnerdaten();
    daten->Haken = BindingPath::Stufe<Ordner, std::optional<bool>>(
        "Haken", [](Ordner& o) { return o.haken; }, [](Ordner& o, const std::optional<bool>& v) { o.haken = v; });
    // Only a getter is given, so the lock can be read but not written through the adapter.
    daten->Sperre
        = BindingPath::Stufe<Ordner, std::optional<std::string>>("Sperre", [](Ordner& o) { return o.sperre; });
    f.archiv->sperre = "Vom Server verwaltet";
    f.baum->SetBaum(daten);
    f.fenster->Bild();
    // An empty string means no tip. A question mark stands for a missing part or a tip that is not
    // text, so neither can pass as no tip. ASSERT_NE cannot be used here because it needs a
    // function returning void.
    const auto tipp = [&](std::int32_t i) -> std::string {
        const auto kaestchen = f.Zeile(i)->GetTemplateChild<Border>("PART_Kaestchen");
        EXPECT_NE(kaestchen, nullptr);
        if (!kaestchen)
            return "?";
        const Objekt t = ToolTipService::GetToolTip(kaestchen.get());
        const std::string* text = t.Als<std::string>();
        return text ? *text : t.HatWert() ? "?" : "";
    };
    ASSERT_NE(f.Zeile(1), nullptr);
    EXPECT_EQ(tipp(1), "Vom Server verwaltet");
    EXPECT_TRUE(f.Zeile(1)->IsLocked());
    EXPECT_EQ(tipp(0), "");

    // The lock lifted in the data and announced: the tip goes with it.
    f.archiv->sperre.reset();
    // Resetting the field alone tells nobody. The raised name has to match the one given to the
    // lock path, so that the container's subscription reads the state again.
    f.archiv->geaendert.Raise("Sperre");
    f.fenster->Bild();
    EXPECT_EQ(tipp(1), "");
    EXPECT_FALSE(f.Zeile(1)->IsLocked());
}

}
}
