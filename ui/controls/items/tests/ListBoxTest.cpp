/*
 * Checks the list box and its virtualizing panel on lists of up to two million rows, where only
 * the rows around the view have containers. Liste builds a box with its window; the tests then
 * move the offset, the selection or the focus, call Bild to let the layout catch up, and look at
 * the realized rows. PruefeInvarianten is called after many of these steps, so a broken internal
 * state shows up close to its cause. Selection is read through the box's model, which also knows
 * rows without a container.
 */
#include "ui/controls/items/ListBox.h"
#include "ui/controls/items/VirtualizingStackPanel.h"
#include "ui/controls/items/tests/Zeilen.h"
#include "ui/framework/layout/ScrollViewer.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/styling/tests/Meldefaenger.h"
#include "ui/framework/testing/SchlichtesTheme.h"
#include "ui/framework/testing/TestFenster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace Zerant::UI::Test {
namespace {

// Passed as row height it means that rows are measured one by one instead of sharing a fixed
// height.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Jumps of 2000 measured rows each over the whole list.
constexpr int kSpruenge = 30;

// A list box of n numbered rows, already shown and laid out once. A zeilenhoehe of NaN makes the
// panel measure each row, and hoehe then gives the height of the row with that index.
struct Liste {
    Liste(std::int32_t n, double zeilenhoehe, std::function<double(std::int32_t)> hoehe, std::int32_t breite = 100,
        std::int32_t fensterhoehe = 100)
        : box(Neu<ListBox>())
    {
        box->SetItemsPanel(Test::Panel(zeilenhoehe));
        box->SetItemTemplate(Kaesten(std::move(hoehe)));
        box->SetItemsSource(std::make_shared<Zahlen>(n));
        Schlicht(*box);
        // Created after the box is fully set up, so the first frame already sees the panel, the
        // template and the source. Without that frame there would be no host for Stapel and no
        // containers for Zeile.
        fenster = std::make_unique<TestFenster>(box, breite, fensterhoehe);
        fenster->Bild();
    }
    // The cast holds because the constructor installs a VirtualizingStackPanel as the items panel.
    VirtualizingStackPanel& Stapel() const { return static_cast<VirtualizingStackPanel&>(*box->Host()); }
    // Null for a row that is not realized at the moment, so tests check the result before they use
    // a row that was out of view.
    UIElement* Zeile(std::int32_t i) const { return box->ItemContainerGenerator().ContainerFromIndex(i); }

    std::shared_ptr<ListBox> box;
    std::unique_ptr<TestFenster> fenster;
};

// Runs the same expectations with a fixed row height of 20 and with measured rows that all turn
// out 20 high. Both ways of computing positions must agree.
TEST(VirtualizingStackPanelTest, BereicheUndGrenzenFestUndGemessen)
{
    for (const double fest : {20.0, kNaN}) {
        SCOPED_TRACE(fest);
        Liste l(1000000, fest, [](std::int32_t) { return 20; });
        VirtualizingStackPanel& p = l.Stapel();
        ASSERT_EQ(p.Viewport(), 100);
        // The view ends at 100, on row 100 / 20 = 5. One past it plus the default buffer of two
        // rows gives 8; above row 0 there is nothing to buffer.
        EXPECT_EQ(p.Bereich(), (std::pair<std::int32_t, std::int32_t>{0, 8}));
        PruefeInvarianten(p, *l.box);
        p.SetOffset(0, 390);
        l.fenster->Bild();
        // The view covers 390 to 490. The first visible row is 390 / 20 = 19, less two buffered
        // rows 17; the last one is row 24, and 24 + 1 + 2 gives 27.
        EXPECT_EQ(p.Bereich(), (std::pair<std::int32_t, std::int32_t>{17, 27}));
        // Positions are relative to the view, so the buffered row 17 lies above it at 340 - 390 =
        // -50.
        EXPECT_EQ(l.Zeile(17)->LayoutY(), 17 * 20 - 390);
        PruefeInvarianten(p, *l.box);

        // NaN keeps the offset, a huge one clamps to the end, a negative to 0.
        const double ende = 1000000.0 * 20 - 100;
        // The order matters for the first pair, since NaN must leave the 390 set above. The offset
        // is read before the next frame, so clamping happens in SetOffset itself and not in the
        // layout.
        for (const auto& [wert, erwartet] : std::vector<std::pair<double, double>>{
                 {kNaN, 390}, {1e300, ende}, {-5, 0}, {std::numeric_limits<double>::infinity(), ende}, {7777.5, 7777.5}}) {
            p.SetOffset(0, wert);
            EXPECT_EQ(p.Offset().Y, erwartet) << wert;
            l.fenster->Bild();
            PruefeInvarianten(p, *l.box);
        }
        EXPECT_EQ(p.Extent(), (Graphics::Size{p.RenderWidth(), 1000000.0 * 20}));

        // A far jump reuses the pool; Puffer 0 realizes exactly the visible rows.
        p.BringIndexIntoView(999999);
        l.fenster->Bild();
        EXPECT_NE(l.Zeile(999999), nullptr);
        PruefeInvarianten(p, *l.box);
        p.SetPuffer(0);
        p.SetOffset(0, 0);
        l.fenster->Bild();
        // The same view as at the start without the two buffered rows, hence 6 instead of 8.
        EXPECT_EQ(p.Bereich(), (std::pair<std::int32_t, std::int32_t>{0, 6}));
        PruefeInvarianten(p, *l.box);
        // 1001 is past the limit, as a later test works with 1000. A rejected call must leave the
        // old buffer of 0.
        EXPECT_THROW(p.SetPuffer(1001), std::exception);
        EXPECT_THROW(p.SetZeilenhoehe(0), std::exception);
        EXPECT_EQ(p.Puffer(), 0);
    }
}

TEST(VirtualizingStackPanelTest, EintragUndEigeneContainer)
{
    auto c = Neu<ListBoxItem>();
    const VirtualizingStackPanel::Eintrag e{4, c};
    EXPECT_EQ(e.ToString(), "Eintrag { Index = 4, Container = ListBoxItem }");
    EXPECT_EQ(e, (VirtualizingStackPanel::Eintrag{4, c}));
    EXPECT_NE(e, (VirtualizingStackPanel::Eintrag{5, c}));

    // Rows that are their own containers leave the panel when they scroll
    // away; they are never pooled.
    auto box = Neu<ListBox>();
    box->SetItemsPanel(Panel(10));
    std::vector<std::shared_ptr<ListBoxItem>> zeilen;
    for (int i = 0; i < 100; ++i) {
        zeilen.push_back(Neu<ListBoxItem>());
        box->Items().Add(zeilen.back());
    }
    TestFenster fenster(box, 100, 100);
    fenster.Bild();
    auto& p = static_cast<VirtualizingStackPanel&>(*box->Host());
    // Row 3 lies at 30 within a view of 100, so it is attached to the panel. At offset 500 the
    // view starts at row 50, far beyond any buffer around row 3.
    EXPECT_EQ(zeilen[3]->VisualParent(), &p);
    p.SetOffset(0, 500);
    fenster.Bild();
    EXPECT_EQ(zeilen[3]->VisualParent(), nullptr);
    EXPECT_EQ(p.Vorrat(), 0u);
    PruefeInvarianten(p, *box);

    // A panel that belongs to no list box has nothing to realize rows from, so it must refuse with
    // an exception.
    VirtualizingStackPanel los;
    EXPECT_THROW(los.Realisiere(0), InvalidOperationException);
    EXPECT_THROW(los.Gib(nullptr), ArgumentNullException);
}

// With measured heights the total is partly an estimate that shifts whenever more rows are
// measured. The test shows that the view does not jump when that happens.
TEST(VirtualizingStackPanelTest, ZufaelligeHoehenBleibenAmEndeUndAmErstenSichtbaren)
{
    // Almost every row differs from the first one's height.
    const auto hoehe = [](std::int32_t i) {
        // Spreads the index over 32 bits, where the unsigned product wraps around by definition,
        // and yields heights from 10 to 40. Row 0 gets 10. The same index must give the same
        // height each time, because rows are built again whenever they return to view.
        std::uint32_t h = static_cast<std::uint32_t>(i) * 2654435761u;
        h ^= h >> 15;
        return 10.0 + static_cast<double>(h % 31);
    };
    Liste l(2000000, kNaN, hoehe, 100, 400);
    VirtualizingStackPanel& p = l.Stapel();
    p.SetPuffer(1000);
    l.fenster->Bild();
    // Jumps over the whole list, each measuring 2000 rows.
    std::mt19937 zufall(7);
    for (int schritt = 0; schritt < kSpruenge; ++schritt) {
        const std::int32_t ziel = static_cast<std::int32_t>(zufall() % 2000000);
        p.BringIndexIntoView(ziel);
        l.fenster->Bild();
        ASSERT_NE(l.Zeile(ziel), nullptr) << ziel;
        // The target must lie completely inside the view, which is possible because no row is
        // higher than 40 and the window is 400 high. Half a unit is allowed for rounding.
        EXPECT_GE(l.Zeile(ziel)->LayoutY(), -0.5);
        EXPECT_LE(l.Zeile(ziel)->LayoutY() + l.Zeile(ziel)->RenderHeight(), p.Viewport() + 0.5);
    }
    PruefeInvarianten(p, *l.box);

    // More rows measured change the estimates above the view: at the end it
    // stays at the end, elsewhere the first visible row keeps its place.
    const auto mehrGemessen = [&](std::int32_t puffer) {
        p.SetPuffer(puffer);
        l.fenster->Bild();
        PruefeInvarianten(p, *l.box);
    };
    p.SetPuffer(0);
    p.SetOffset(0, 1e300);
    l.fenster->Bild();
    for (const std::int32_t puffer : {1000, 0, 700}) {
        mehrGemessen(puffer);
        // Gesamthoehe is read again in each round because it changes with the measured rows. The
        // offset must follow it, and the last row must still end at the bottom edge.
        EXPECT_NEAR(p.Offset().Y, p.Gesamthoehe() - p.Viewport(), 0.5);
        ASSERT_NE(l.Zeile(1999999), nullptr);
        EXPECT_NEAR(l.Zeile(1999999)->LayoutY() + l.Zeile(1999999)->RenderHeight(), p.Viewport(), 0.5);
    }
    for (const double mitte : {0.5, 0.25, 0.75}) {
        p.SetPuffer(0);
        p.SetOffset(0, p.Gesamthoehe() * mitte);
        l.fenster->Bild();
        // The buffer is 0 here, so the first realized row is also the first visible one. It may be
        // partly cut off, so its position is stored and not taken as 0.
        const std::int32_t erste = p.Bereich().first;
        const double lage = l.Zeile(erste)->LayoutY();
        mehrGemessen(1000);
        ASSERT_NE(l.Zeile(erste), nullptr);
        EXPECT_NEAR(l.Zeile(erste)->LayoutY(), lage, 0.5) << mitte;
    }
    // And back to the front.
    p.SetOffset(0, 0);
    l.fenster->Bild();
    // Compared exactly: at the front there are no rows above, so no estimate may leave a
    // remainder.
    EXPECT_EQ(l.Zeile(0)->LayoutY(), 0);
    PruefeInvarianten(p, *l.box);
}

// Page Down stays within reach of realized rows, while End leads to a row without a container. In
// that case the box must remember the focus until the row exists.
TEST(ListBoxTest, SeitenEndeUndAusstehenderFokus)
{
    // Ten rows of 10 fill the view of 100, so a page from row 0 leads to row 9. A row of 150 does
    // not even fit once, yet Page Down must still move on by one.
    for (const auto& [hoehe, seite] : std::vector<std::pair<double, std::int32_t>>{{10, 9}, {150, 1}}) {
        Liste l(1000000, hoehe, [hoehe](std::int32_t) { return hoehe; });
        l.fenster->Druecke(20, 5);
        l.fenster->LasseLos(20, 5);
        ASSERT_TRUE(l.Zeile(0)->IsFocused());
        EXPECT_TRUE(l.fenster->Taste(Key::PageDown));
        EXPECT_EQ(l.box->SelectedIndex(), seite) << hoehe;
        l.fenster->Bild();
        EXPECT_TRUE(l.Zeile(seite)->IsFocused());

        // End to a row not realized: focused after the next layout.
        EXPECT_TRUE(l.fenster->Taste(Key::End));
        // The selection moves at once, but the focus waits: the index is kept until the next frame
        // realizes the row, then goes back to -1 for none.
        EXPECT_EQ(l.box->AusstehenderFokus(), 999999);
        EXPECT_EQ(l.Zeile(999999), nullptr);
        l.fenster->Bild();
        ASSERT_NE(l.Zeile(999999), nullptr);
        EXPECT_TRUE(l.Zeile(999999)->IsFocused());
        EXPECT_EQ(l.box->AusstehenderFokus(), -1);
        EXPECT_EQ(l.box->SelectedIndex(), 999999);
        // One tab stop: the current row.
        EXPECT_TRUE(l.Zeile(999999)->GetValue(UIElement::IsTabStopProperty()));
        EXPECT_FALSE(l.box->GetValue(UIElement::IsTabStopProperty()));
        PruefeInvarianten(l.Stapel(), *l.box);
    }
}

TEST(ListBoxTest, TabInDieListeReichtDenFokusWeiter)
{
    auto spalte = Neu<StackPanel>();
    auto vor = Neu<ContentControl>();
    vor->SetHeight(10);
    auto box = Neu<ListBox>();
    box->SetHeight(100);
    box->SetItemsPanel(Panel(10));
    box->SetItemTemplate(Kaesten([](std::int32_t) { return 10; }));
    box->SetItemsSource(std::make_shared<Zahlen>(1000000));
    spalte->FuegeHinzu(vor);
    spalte->FuegeHinzu(box);
    TestFenster fenster(spalte, 100, 110);
    fenster.Bild();
    vor->Focus();
    // Moves the current row without scrolling to it, so it has no container that could be a tab
    // stop.
    box->Modell().SetzeAktuell(500000);
    box->InvalidateArrange();
    fenster.Bild();
    EXPECT_TRUE(box->GetValue(UIElement::IsTabStopProperty())) << "the current row is scrolled away";
    // Tab reaches the box itself first. The next frame brings the current row into view and hands
    // the focus on, and the box stops being a tab stop.
    EXPECT_TRUE(fenster.Taste(Key::Tab));
    EXPECT_TRUE(box->IsFocused());
    fenster.Bild();
    UIElement* zeile = box->ItemContainerGenerator().ContainerFromIndex(500000);
    ASSERT_NE(zeile, nullptr);
    EXPECT_TRUE(zeile->IsFocused());
    EXPECT_FALSE(box->GetValue(UIElement::IsTabStopProperty()));
}

TEST(ListBoxTest, ZeigerUndTastenJeModus)
{
    Liste l(1000, 10, [](std::int32_t) { return 10; });
    ListBox& box = *l.box;
    // Asks the model and not the containers, so selected rows outside the view are counted too.
    const auto gewaehlt = [&] {
        std::vector<std::int32_t> v;
        for (std::int32_t i = 0; i < box.Items().Count(); ++i) {
            if (box.Modell().IstGewaehlt(box.Items()[i]))
                v.push_back(i);
        }
        return v;
    };
    box.SetSelectionMode(SelectionMode::Extended);
    // Builds the selection of rows 1 and 2 through the model. Rows are 10 high, so the clicks
    // below at 25, 45 and 65 hit rows 2, 4 and 6.
    box.Modell().Klicke(1, ModifierKeys::None);
    box.Modell().Klicke(2, ModifierKeys::Control);
    // A right click keeps a multiple selection, and selects an unselected row alone.
    l.fenster->Druecke(20, 25, ZeigerTasten::Rechts);
    l.fenster->LasseLos(20, 25, ZeigerTasten::Rechts);
    EXPECT_EQ(gewaehlt(), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(box.Modell().Aktuell(), 2);
    l.fenster->Druecke(20, 45, ZeigerTasten::Rechts);
    l.fenster->LasseLos(20, 45, ZeigerTasten::Rechts);
    EXPECT_EQ(gewaehlt(), (std::vector<std::int32_t>{4}));
    // The middle button does nothing.
    l.fenster->Druecke(20, 65, ZeigerTasten::Mitte);
    l.fenster->LasseLos(20, 65, ZeigerTasten::Mitte);
    EXPECT_EQ(gewaehlt(), (std::vector<std::int32_t>{4}));

    struct Fall {
        SelectionMode modus;
        Key taste;
        ModifierKeys mod;
        bool behandelt;
        std::vector<std::int32_t> danach;
    };
    std::vector<std::int32_t> alle(1000);
    for (std::int32_t i = 0; i < 1000; ++i)
        alle[static_cast<std::size_t>(i)] = i;
    // Each case starts with row 3 selected by a click. In Single an arrow moves the selection and
    // ignores Shift; in Multiple it moves only the current row. In Extended, Shift selects from
    // row 3 to the target, so Home gives 0 to 3, while Control with an arrow keeps the selection
    // and Control with Space takes row 3 out of it. Keys that are not handled must be reported as
    // such, so that others can use them.
    const Fall faelle[] = {
        {SelectionMode::Single, Key::A, ModifierKeys::Control, false, {3}},
        {SelectionMode::Single, Key::Space, ModifierKeys::Shift, false, {3}},
        {SelectionMode::Single, Key::Left, ModifierKeys::None, false, {3}},
        {SelectionMode::Single, Key::Down, ModifierKeys::None, true, {4}},
        {SelectionMode::Single, Key::Up, ModifierKeys::Shift, true, {2}},
        {SelectionMode::Multiple, Key::Down, ModifierKeys::None, true, {3}},
        {SelectionMode::Multiple, Key::A, ModifierKeys::Control, true, alle},
        {SelectionMode::Multiple, Key::A, ModifierKeys::Control | ModifierKeys::Shift, false, {3}},
        {SelectionMode::Extended, Key::Down, ModifierKeys::Shift, true, {3, 4}},
        {SelectionMode::Extended, Key::Home, ModifierKeys::Shift, true, {0, 1, 2, 3}},
        {SelectionMode::Extended, Key::Down, ModifierKeys::Control, true, {3}},
        {SelectionMode::Extended, Key::Space, ModifierKeys::Control, true, {}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(static_cast<int>(f.taste));
        box.SetSelectionMode(f.modus);
        l.fenster->Druecke(20, 35);
        l.fenster->LasseLos(20, 35);
        ASSERT_EQ(gewaehlt(), (std::vector<std::int32_t>{3}));
        EXPECT_EQ(l.fenster->Taste(f.taste, f.mod), f.behandelt);
        EXPECT_EQ(gewaehlt(), f.danach);
        // Empties the selection, so rows left from this case, all 1000 in one of them, do not mix
        // with the click that starts the next.
        box.Modell().Leere();
    }
    // Switching to Single with three rows selected keeps one.
    box.SetSelectionMode(SelectionMode::Extended);
    // Selects all 1000 rows, most of them without a container, and the change to Single must
    // reduce them to one.
    box.Modell().AlleAuswaehlen();
    box.SetSelectionMode(SelectionMode::Single);
    EXPECT_EQ(gewaehlt().size(), 1u);
    EXPECT_THROW(box.SetSelectionMode(static_cast<SelectionMode>(3)), std::exception);
    // The rejected mode must not replace the current one.
    EXPECT_EQ(box.SelectionMode(), SelectionMode::Single);

    // The rows' look: transparent where nothing is set, automation follows.
    UIElement* zeile = l.Zeile(0);
    auto* item = dynamic_cast<ListBoxItem*>(zeile);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Background(), ListBoxItem::Pinsel(ListBoxItem::Durchsichtig()));
    box.Modell().Klicke(0, ModifierKeys::None);
    EXPECT_EQ(static_cast<std::uint16_t>(item->Automation().Zustand()) & 8, 8);
    EXPECT_EQ(box.Automation().Rolle(), AutomationRolle::Liste);
    EXPECT_EQ(item->Automation().Rolle(), AutomationRolle::Listeneintrag);
    EXPECT_THROW(ListBox::Rahmen(nullptr), ArgumentNullException);
    EXPECT_THROW(ListBoxItem::Zeile(nullptr), ArgumentNullException);
}

}
}
