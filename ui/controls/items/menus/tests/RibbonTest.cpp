/*
 * Exercises the ribbon control from the outside: synthetic presses, keys and measure calls go in,
 * and stages, visibility, parents and recorded clicks are checked. The width tests measure the
 * groups of the selected tab at their possible stages, compute the expected stages with a
 * deliberately simple model, and compare that with what the bar chose. The remaining tests cover
 * selection, ownership, popups, key tips and automation peers. Tests that read positions render
 * the window first, and render it again after replacing a template, because the hulls come from
 * the last layout.
 */
#include "ui/accessibility/RibbonAutomationPeers.h"
#include "ui/controls/basic/Popup.h"
#include "ui/controls/basic/ToggleButton.h"
#include "ui/controls/items/menus/Ribbon.h"
#include "ui/framework/testing/Mailband.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/styling/ContentControl.h"
#include "ui/framework/styling/Style.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/testing/TestFenster.h"

#include "base/Exception.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace Zerant::UI::Test {
namespace {

using Graphics::Rect;
using Stufe = RibbonGroupStufe;

// Passed as the available size where a measure call must not be constrained, so that DesiredSize
// gives the natural extent.
constexpr double kUnendlich = std::numeric_limits<double>::infinity();

// Without a theme a button draws only its content, and only what is drawn
// is hit: a face behind the content makes the whole button take presses.
void Flaechig(Control& c)
{
    // One template serves all callers, built on the first call. The static local keeps it alive
    // between tests.
    static const auto vorlage = ControlTemplate::Fuer<ContentControl>([](ContentControl&, VorlagenKontext& k) {
        auto rahmen = Neu<Border>();
        rahmen->SetBackground(std::make_shared<const Graphics::SolidColorBrush>(Graphics::Color{255, 240, 240, 240}));
        rahmen->SetPadding({12, 4, 12, 4});
        rahmen->SetChild(ContentControl::Darsteller(&k));
        return rahmen;
    });
    // This only assigns the template. Callers render the window before they read a hull or click,
    // since the padding changes the button's size.
    c.SetTemplate(vorlage);
}

// Presses and releases at one point in window coordinates. Nothing is rendered afterwards, so a
// caller that needs the resulting layout calls Bild itself.
void Klicke(TestFenster& fenster, double x, double y)
{
    fenster.Druecke(x, y);
    fenster.LasseLos(x, y);
}

// Returns the groups of the selected tab in tab order, or an empty vector when no tab is selected.
// The pointers are borrowed: they hold only while the tab keeps its groups, and the list must be
// fetched again after the selection changes.
std::vector<RibbonGroup*> SichtbareGruppen(Ribbon& r)
{
    std::vector<RibbonGroup*> g;
    if (RibbonTab* tab = r.SelectedTab())
        for (const auto& gruppe : tab->Groups().Liste())
            g.push_back(gruppe.get());
    return g;
}

// A group's width at every stage, or only at its pinned one.
struct Vermessen {
    // Indexed by the numeric value of the stage, 0 to 3. For a pinned group only the entry of its
    // pinned stage is filled and the others stay 0.
    std::array<double, 4> Breite{};
    std::optional<Stufe> Fest;
};

// Measures the groups at the given bar height with unlimited width. It changes the groups it looks
// at: an unpinned group is left at stage 3, so the bar has to be measured again before its stages
// mean anything.
std::vector<Vermessen> Vermiss(const std::vector<RibbonGroup*>& gruppen, double hoehe)
{
    std::vector<Vermessen> v;
    for (RibbonGroup* g : gruppen) {
        Vermessen m;
        // A pinned group is measured only where it stands, because the fitting never moves it and
        // the other widths would not be used.
        if (g->StufeGepinnt()) {
            m.Fest = g->Stufe();
            g->Measure(kUnendlich, hoehe);
            m.Breite[static_cast<int>(g->Stufe())] = g->DesiredSize().Width;
        } else {
            for (int s = 0; s < 4; ++s) {
                // Written with theme precedence rather than as a local value, as local and style
                // values are the ones the tests use to give a group a fixed stage.
                g->SetValue(RibbonGroup::StufeProperty(), static_cast<Stufe>(s), Vorrang::Theme);
                g->Measure(kUnendlich, hoehe);
                m.Breite[static_cast<std::size_t>(s)] = g->DesiredSize().Width;
            }
        }
        v.push_back(m);
    }
    return v;
}

// The bar's passes written plainly: the total summed afresh after every raise.
std::vector<Stufe> Referenz(const std::vector<Vermessen>& gruppen, double w)
{
    // Starting point of the model: pinned groups at their fixed stage, the others at Gross.
    std::vector<Stufe> s;
    for (const auto& g : gruppen)
        s.push_back(g.Fest.value_or(Stufe::Gross));
    // Captures by reference, so a call sees the stages as they are at that moment, including a
    // raise made just before.
    const auto summe = [&] {
        double t = 0;
        for (std::size_t i = 0; i < gruppen.size(); ++i)
            t += gruppen[i].Breite[static_cast<std::size_t>(s[i])];
        return t;
    };
    // One round of this loop is a pass from right to left that raises a group by at most one
    // stage. With two groups of widths 100, 60, 30, 20 and w = 150, the total is 200; raising the
    // right one gives 160, raising the left one gives 120, which fits, so both end at Mittel.
    while (summe() > w) {
        bool erhoeht = false;
        // The index is tested and then lowered, so the unsigned counter runs from the last group
        // to 0 without wrapping into the body. The total is checked before each group, which lets
        // a pass end in the middle.
        for (std::size_t i = gruppen.size(); i-- > 0 && summe() > w;) {
            if (gruppen[i].Fest || s[i] == Stufe::Zugeklappt)
                continue;
            s[i] = static_cast<Stufe>(static_cast<int>(s[i]) + 1);
            erhoeht = true;
        }
        // A pass without a raise means that the groups are all pinned or collapsed. The total can
        // then still exceed w, and without this exit the outer loop would not end.
        if (!erhoeht)
            break;
    }
    return s;
}

// Maps a group's stage to the stage its buttons must show. In a single line Gross becomes Mittel
// and the rest become Klein. Otherwise buttons follow their group, except that a collapsed group's
// buttons are Gross, as its popup has room for them.
Stufe Knopfstufe(Stufe gruppe, bool einzeilig)
{
    if (einzeilig)
        return gruppe == Stufe::Gross ? Stufe::Mittel : Stufe::Klein;
    return gruppe == Stufe::Zugeklappt ? Stufe::Gross : gruppe;
}

// The widths must come from Vermiss for the same groups in the same order, since they are matched
// by index. A failed ASSERT leaves only this helper, not the test that called it.
void PruefeStufen(Ribbon& r, const std::vector<Vermessen>& vermessen, double w)
{
    const auto gruppen = SichtbareGruppen(r);
    const auto erwartet = Referenz(vermessen, w);
    for (std::size_t i = 0; i < gruppen.size(); ++i) {
        ASSERT_EQ(gruppen[i]->Stufe(), erwartet[i]) << "Breite " << w << ", Gruppe " << gruppen[i]->Header();
        for (const auto& item : gruppen[i]->Items().Liste()) {
            // Items of other types have no content stage, so only the stage of their group is
            // checked.
            if (auto* b = dynamic_cast<RibbonButton*>(item.get())) {
                ASSERT_EQ(b->Inhaltsstufe(), Knopfstufe(erwartet[i], gruppen[i]->Einzeilig()))
                    << "Breite " << w << ", " << b->Label();
            }
        }
    }
}

TEST(Ribbon, fits_the_mail_ribbon_across_a_width_sweep_in_both_looks)
{
    for (const auto darstellung : {RibbonDarstellung::Vereinfacht, RibbonDarstellung::Klassisch}) {
        Mailband band(darstellung);
        TestFenster fenster(band.ribbon, 1600, 200);
        fenster.Bild();
        auto& leiste = *band.ribbon->Leiste();
        const double hoehe = darstellung == RibbonDarstellung::Vereinfacht ? 36 : 88;
        EXPECT_EQ(leiste.Height(), hoehe);
        // The widths are taken once, at the bar's own height, and reused for the whole sweep.
        const auto vermessen = Vermiss(SichtbareGruppen(*band.ribbon), hoehe);
        std::vector<int> breiten;
        // The sweep narrows from 1600 to 300 and then widens back to 1600. Going both ways shows
        // that the stages depend on the width alone and not on those left by the previous measure.
        for (int w = 1600; w >= 300; w -= 10)
            breiten.push_back(w);
        for (int w = 310; w <= 1600; w += 10)
            breiten.push_back(w);
        for (const int w : breiten) {
            band.ribbon->Measure(w, kUnendlich);
            // The ribbon's margin takes 12 of the width.
            PruefeStufen(*band.ribbon, vermessen, w - 12);
            EXPECT_EQ(leiste.DesiredSize().Height, hoehe);
        }
        // The sweep ended at 1600, so groups that were reduced on the way must have grown back
        // completely.
        for (RibbonGroup* g : SichtbareGruppen(*band.ribbon))
            EXPECT_EQ(g->Stufe(), Stufe::Gross);
        // Guards against a sweep that proves nothing: at 300 the last group, the first to be
        // raised, must really have been reduced.
        band.ribbon->Measure(300, kUnendlich);
        EXPECT_NE(SichtbareGruppen(*band.ribbon).back()->Stufe(), Stufe::Gross);
    }
}

TEST(Ribbon, switching_the_look_sets_bar_height_and_single_line_groups)
{
    Mailband band(RibbonDarstellung::Klassisch);
    TestFenster fenster(band.ribbon, 1600, 200);
    fenster.Bild();
    RibbonGroup& g = *SichtbareGruppen(*band.ribbon).front();
    EXPECT_FALSE(g.Einzeilig());
    EXPECT_EQ(g.Titel().Visibility(), Visibility::Visible);
    band.ribbon->SetDarstellung(RibbonDarstellung::Vereinfacht);
    EXPECT_EQ(band.ribbon->Leiste()->Height(), 36);
    EXPECT_TRUE(g.Einzeilig());
    EXPECT_EQ(g.Titel().Visibility(), Visibility::Collapsed);
    // The group itself is at Gross in both looks. In a single line that gives its buttons Mittel,
    // and back in the classic look they are Gross again.
    EXPECT_EQ(band.start["Neue E-Mail"]->Inhaltsstufe(), Stufe::Mittel);
    band.ribbon->SetDarstellung(RibbonDarstellung::Klassisch);
    EXPECT_EQ(band.ribbon->Leiste()->Height(), 88);
    EXPECT_EQ(band.start["Neue E-Mail"]->Inhaltsstufe(), Stufe::Gross);
}

TEST(Ribbon, collapsed_group_opens_below_and_its_items_return)
{
    Mailband band;
    TestFenster fenster(band.ribbon, 300, 200);
    // The ribbon takes only the left 120 of a window 300 wide. That forces the group to collapse
    // and leaves free space on the right for the outside press further down.
    band.ribbon->SetWidth(120);
    band.ribbon->SetHorizontalAlignment(HorizontalAlignment::Left);
    fenster.Bild();
    RibbonGroup& g = *SichtbareGruppen(*band.ribbon)[1];
    ASSERT_EQ(g.Stufe(), Stufe::Zugeklappt);
    EXPECT_EQ(g.Klappknopf().Label(), "Löschen");
    EXPECT_EQ(g.Klappknopf().Icon(), Objekt::Von(std::string("🗑")));
    Flaechig(g.Klappknopf());
    // Lays out the button with its new template, as the hull read next would otherwise describe
    // the old size.
    fenster.Bild();
    const Rect knopf = Popup::Huelle(g.Klappknopf());
    Klicke(fenster, knopf.X + knopf.Width / 2, knopf.Y + knopf.Height / 2);
    fenster.Bild();
    ASSERT_TRUE(g.IsDropDownOpen());
    ASSERT_TRUE(g.Klappfenster().IsOpen());
    // While the drop-down is open the two items are children of its panel and the group hosts
    // none. An item has one visual parent, so opening moves the items instead of copying them.
    EXPECT_EQ(g.Klappleiste().Children().Count(), 2);
    EXPECT_TRUE(g.Gehostet().empty());
    const Rect inhalt = Popup::Huelle(*g.Klappfenster().Child());
    // The popup starts at the button's bottom edge or lower; half a unit is allowed for rounding.
    EXPECT_GE(inhalt.Y, knopf.Y + knopf.Height - 0.5);
    // In the single-line look the popup shows small icon-only buttons.
    EXPECT_EQ(band.start["Löschen"]->Inhaltsstufe(), Stufe::Klein);

    // A press near the window's corner, away from button and popup, closes the drop-down, and the
    // items go back to the group.
    Klicke(fenster, 290, 190);
    fenster.Bild();
    EXPECT_FALSE(g.IsDropDownOpen());
    EXPECT_EQ(g.Klappleiste().Children().Count(), 0);
    EXPECT_EQ(g.Gehostet().size(), 2u);
    EXPECT_EQ(band.start["Löschen"]->VisualParent(), &g);

    // Removing an item that sits in the drop-down takes it from there.
    g.SetIsDropDownOpen(true);
    // The drop-down is open again at this point, so the removed item is a child of the panel.
    // Removal has to detach it there and leave the second item alone.
    g.Items().RemoveAt(0);
    EXPECT_EQ(g.Klappleiste().Children().Count(), 1);
    EXPECT_EQ(band.start["Löschen"]->VisualParent(), nullptr);
}

TEST(Ribbon, tabs_hidden_removed_and_groups_moved)
{
    Mailband band;
    TestFenster fenster(band.ribbon, 1600, 200);
    fenster.Bild();
    Ribbon& r = *band.ribbon;
    auto& leiste = *r.Leiste();
    // The bar holds the groups of all tabs at once, not just those of the selected one. Switching
    // tabs changes their visibility and leaves the children in place.
    EXPECT_EQ(leiste.Children().Count(), 9);
    // Application button and four tabs.
    EXPECT_EQ(r.Kopfzeile()->Children().Count(), 5);

    r.Tabs()[0]->SetIsVisible(false);
    // Hiding the selected tab passes the selection to the next visible one. Its button leaves the
    // header, yet the tab keeps its index.
    EXPECT_EQ(r.SelectedIndex(), 1);
    EXPECT_EQ(r.Kopfzeile()->Children().Count(), 4);
    EXPECT_EQ(r.Reiterknopf(0), nullptr);
    EXPECT_EQ(r.Tabs()[0]->Groups()[0]->Visibility(), Visibility::Collapsed);
    EXPECT_EQ(r.Tabs()[1]->Groups()[0]->Visibility(), Visibility::Visible);
    for (std::int32_t i = 1; i < 4; ++i)
        r.Tabs()[i]->SetIsVisible(false);
    // All hidden: the selection stays on the last one hidden, its groups collapse.
    EXPECT_EQ(r.SelectedIndex(), 3);
    EXPECT_EQ(r.Tabs()[3]->Groups()[0]->Visibility(), Visibility::Collapsed);
    // Shown again in ascending order, so tab 0 is the first to become visible while the selected
    // tab 3 is still hidden. This decides the selection checked further down.
    for (std::int32_t i = 0; i < 4; ++i)
        r.Tabs()[i]->SetIsVisible(true);

    // The test holds its own references, so that tab and group outlive the removal and can be
    // inspected afterwards.
    const std::shared_ptr<RibbonTab> hilfe = r.Tabs()[3];
    const std::shared_ptr<RibbonGroup> hilfegruppe = hilfe->Groups()[0];
    r.Tabs().RemoveAt(3);
    EXPECT_EQ(hilfe->Eigner(), nullptr);
    EXPECT_EQ(hilfegruppe->VisualParent(), nullptr);
    EXPECT_EQ(leiste.Children().Count(), 8);

    const std::shared_ptr<RibbonGroup> filter = r.Tabs()[2]->Groups()[0];
    // The group has to leave its old tab before it joins another. The bar then has eight children
    // as before, because the group was taken out and put in once.
    r.Tabs()[2]->Groups().RemoveAt(0);
    r.Tabs()[1]->Groups().Add(filter);
    EXPECT_EQ(leiste.Children().Count(), 8);
    EXPECT_EQ(filter->VisualParent(), &leiste);
    // Showing the first tab again selected it (the chosen one was hidden).
    EXPECT_EQ(r.SelectedIndex(), 0);
    EXPECT_EQ(filter->Visibility(), Visibility::Collapsed);
    r.SetSelectedIndex(1);
    EXPECT_EQ(filter->Visibility(), Visibility::Visible);

    // Out-of-range indices are clamped. Three tabs remain, so 7 becomes 2, and -1 becomes 0.
    r.SetSelectedIndex(7);
    EXPECT_EQ(r.SelectedIndex(), 2);
    r.SetSelectedIndex(-1);
    EXPECT_EQ(r.SelectedIndex(), 0);
}

TEST(Ribbon, quick_access_buttons_sit_small_between_menu_button_and_tabs)
{
    Mailband band;
    TestFenster fenster(band.ribbon, 1600, 200);
    fenster.Bild();
    Ribbon& r = *band.ribbon;
    auto schnell = Neu<RibbonButton>();
    schnell->SetLabel("Senden");
    schnell->SetIcon(Objekt::Von(std::string("➤")));
    auto woanders = Neu<StackPanel>();
    // The button first gets another parent, to show that adding it to the quick access items takes
    // it out of there.
    woanders->FuegeHinzu(schnell);
    r.QuickAccessItems().Add(schnell);
    EXPECT_EQ(schnell->Inhaltsstufe(), Stufe::Klein);
    EXPECT_EQ(woanders->Children().Count(), 0);
    // The application button, one quick access button and four tab buttons make six, in that
    // order.
    ASSERT_EQ(r.Kopfzeile()->Children().Count(), 6);
    EXPECT_EQ(&r.Kopfzeile()->Children().Item(0), r.Anwendungsknopf());
    EXPECT_EQ(&r.Kopfzeile()->Children().Item(1), schnell.get());
    EXPECT_EQ(&r.Kopfzeile()->Children().Item(2), r.Reiterknopf(0));
}

TEST(Ribbon, tab_buttons_show_contextual_tabs_keep_the_choice_checked_and_minimize)
{
    Mailband band;
    TestFenster fenster(band.ribbon, 1600, 200);
    fenster.Bild();
    Ribbon& r = *band.ribbon;
    r.Tabs()[2]->SetIsContextual(true);
    const auto* pinsel = dynamic_cast<const Graphics::SolidColorBrush*>(r.Reiterknopf(2)->Background().get());
    ASSERT_NE(pinsel, nullptr);
    EXPECT_EQ(pinsel->Color(), (Graphics::Color{64, 242, 142, 43}));
    // An ordinary tab button carries no local background, so the tint can be told apart from a
    // value set on every button.
    EXPECT_FALSE(r.Reiterknopf(1)->HasLocalValue(Control::BackgroundProperty()));

    Flaechig(*r.Reiterknopf(0));
    fenster.Bild();
    const Rect start = Popup::Huelle(*r.Reiterknopf(0));
    int klicks = 0;
    // Counts the clicks on the button itself, to show that an already selected tab still reports a
    // press exactly once and stays checked.
    r.Reiterknopf(0)->AddHandler(ButtonBase::ClickEvent(), [&klicks](UIElement&, RoutedEventArgs&) { ++klicks; });
    Klicke(fenster, start.X + 5, start.Y + 5);
    EXPECT_EQ(klicks, 1);
    EXPECT_EQ(r.SelectedIndex(), 0);
    EXPECT_EQ(r.Reiterknopf(0)->IsChecked(), true);

    // A double tap on a tab minimizes the ribbon to its tab row.
    Flaechig(*r.Reiterknopf(0));
    // The button was fetched and given its template once more, since the tab row can be rebuilt
    // with new buttons. Rendering lays it out before the presses.
    fenster.Bild();
    fenster.Warte(50);
    Klicke(fenster, start.X + 5, start.Y + 5);
    fenster.Warte(50);
    Klicke(fenster, start.X + 5, start.Y + 5);
    EXPECT_TRUE(r.IsMinimized());
    EXPECT_EQ(r.Leiste()->Visibility(), Visibility::Collapsed);
}

TEST(Ribbon, application_menu_opens_and_closes_by_item_and_outside_press)
{
    Mailband band;
    TestFenster fenster(band.ribbon, 800, 400);
    fenster.Bild();
    Ribbon& r = *band.ribbon;
    ASSERT_NE(r.Anwendungsknopf(), nullptr);
    Flaechig(*r.Anwendungsknopf());
    // The cast is unchecked and relies on the menu of Mailband holding only controls.
    for (const auto& item : band.menue->Items().Liste())
        Flaechig(static_cast<Control&>(*item));
    fenster.Bild();
    const Rect knopf = Popup::Huelle(*r.Anwendungsknopf());
    Klicke(fenster, knopf.X + 5, knopf.Y + 5);
    fenster.Bild();
    ASSERT_TRUE(band.menue->IsOpen());
    ASSERT_TRUE(r.Menuefenster()->IsOpen());
    const Rect beenden = Popup::Huelle(*band.menue->Items()[5]);
    EXPECT_GE(beenden.Y, knopf.Y + knopf.Height - 0.5);
    Klicke(fenster, beenden.X + 5, beenden.Y + 5);
    EXPECT_FALSE(band.menue->IsOpen());
    EXPECT_FALSE(r.Menuefenster()->IsOpen());
    // Comparing the whole list shows that the press ran this one command and no other.
    EXPECT_EQ(band.klicks, std::vector<std::string>{"Beenden"});

    // This time the menu is opened through its property, which must lead to the same closing by an
    // outside press as opening by the button.
    band.menue->SetIsOpen(true);
    fenster.Bild();
    Klicke(fenster, 790, 390);
    EXPECT_FALSE(band.menue->IsOpen());
}

TEST(Ribbon, owned_collections_refuse_what_they_must)
{
    auto a = Neu<Ribbon>();
    auto b = Neu<Ribbon>();
    auto tab = Neu<RibbonTab>();
    a->Tabs().Add(tab);
    // Runs the callable and returns the message of the expected exception, or an empty string if
    // nothing was thrown. Exceptions of other types pass through and fail the test.
    const auto nachricht = [](auto&& f) {
        try {
            f();
        } catch (const InvalidOperationException& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(nachricht([&] { b->Tabs().Add(tab); }), "Der Reiter gehört schon zu einem Ribbon.");
    // Gives b a tab of its own, so that index 0 exists and the Set below can fail only because of
    // the owner.
    b->Tabs().Add(Neu<RibbonTab>());
    // Set checks the owner as insert does: A stays as it was.
    EXPECT_EQ(nachricht([&] { b->Tabs().Set(0, tab); }), "Der Reiter gehört schon zu einem Ribbon.");
    EXPECT_EQ(tab->Eigner(), a.get());
    EXPECT_EQ(a->Tabs().Count(), 1);
    EXPECT_NE(b->Tabs()[0], tab);
    // A tab that is this ribbon's own may be set again.
    a->Tabs().Set(0, tab);
    EXPECT_EQ(tab->Eigner(), a.get());
    // Removing the tab clears its owner, after which it is free for another ribbon.
    a->Tabs().Remove(tab.get());
    EXPECT_EQ(tab->Eigner(), nullptr);

    const auto nullname = [](auto&& f) {
        try {
            f();
        } catch (const ArgumentNullException& e) {
            return e.ParamName();
        }
        return std::string();
    };
    EXPECT_EQ(nullname([&] { a->Tabs().Add(nullptr); }), "item");
    EXPECT_EQ(nullname([&] { tab->Groups().Add(nullptr); }), "item");
    EXPECT_EQ(nullname([&] { a->QuickAccessItems().Add(nullptr); }), "item");
    // The group is a temporary and lives until the end of the full expression, long enough for the
    // refused call.
    EXPECT_EQ(nullname([&] { Neu<RibbonGroup>()->Items().Add(nullptr); }), "item");

    auto menue = Neu<RibbonApplicationMenu>();
    a->SetApplicationMenu(menue);
    // Setting the same menu on the same ribbon again must not count as a foreign owner. If it
    // threw here, the exception would end the test.
    a->SetApplicationMenu(menue);
    EXPECT_EQ(nachricht([&] { b->SetApplicationMenu(menue); }), "Das Menü gehört schon zu einem Ribbon.");
    EXPECT_EQ(b->ApplicationMenu(), nullptr);

    // No tabs: index 0, no selected tab.
    auto leer = Neu<Ribbon>();
    leer->SetSelectedIndex(5);
    EXPECT_EQ(leer->SelectedIndex(), 0);
    EXPECT_EQ(leer->SelectedTab(), nullptr);
}

TEST(Ribbon, button_content_per_stage)
{
    auto b = Neu<RibbonButton>();
    b->SetLabel("Antworten");
    b->SetIcon(Objekt::Von(std::string("↩")));
    // Fetches the content anew on each call, because a change of stage replaces the element. A
    // pointer from an earlier call must not be used after that.
    const auto inhalt = [&] { return b->Content().AlsObjekt(); };
    // A new button starts at the large stage: symbol and label stacked vertically.
    auto* gross = dynamic_cast<StackPanel*>(inhalt().get());
    ASSERT_NE(gross, nullptr);
    EXPECT_EQ(gross->Orientation(), Orientation::Vertical);
    EXPECT_EQ(gross->Children().Count(), 2);
    EXPECT_EQ(b->Automation().Name(), "Antworten");
    b->SetInhaltsstufe(Stufe::Klein);
    // The stage is set first and the content built from it afterwards; no window is there to lay
    // out the button.
    RibbonButton::Baue(*b);
    auto* klein = dynamic_cast<TextBlock*>(inhalt().get());
    ASSERT_NE(klein, nullptr);
    EXPECT_EQ(klein->Text(), "↩");
    // An icon element placed elsewhere shows no symbol: the label stands alone.
    auto fremd = Neu<Border>();
    auto halter = Neu<Border>();
    halter->SetChild(fremd);
    // The element already has a parent and cannot be shown in two places. The content therefore
    // falls back to the plain label, not a stack with a gap.
    b->SetIcon(Objekt(fremd));
    EXPECT_EQ(b->Content(), Objekt::Von(std::string("Antworten")));
}

// The mail ribbon in a wide window with the focus inside it: keys reach
// the ribbon only then.
struct Bandfenster {
    // The order of these members matters: the window and the reference are both initialised from
    // the ribbon of this one. The tests also unpack the three by position.
    Mailband band;
    TestFenster fenster{band.ribbon, 1600, 200};
    Ribbon& r = *band.ribbon;

    Bandfenster()
    {
        fenster.Bild();
        r.SetFocusable(true);
        // An EXPECT is used because the ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(r.Focus());
    }
};

// Collects the texts of the tips in the order the ribbon keeps them, without the elements they
// belong to.
std::vector<std::string> Texte(const Ribbon& r)
{
    std::vector<std::string> t;
    for (const auto& [text, element] : r.KeyTips())
        t.push_back(text);
    return t;
}

TEST(KeyTips, tabs_then_commands_then_back)
{
    Bandfenster b;
    auto& [band, fenster, r] = b;
    // Before Alt no tips are shown, so the letter is not consumed and stays available to others.
    EXPECT_FALSE(fenster.Taste(Key::S));
    EXPECT_TRUE(fenster.Taste(Key::LeftAlt));
    // Stage 0 shows the tips of the tabs, 1 those of the commands in the chosen tab, and -1 means
    // that none are shown.
    EXPECT_EQ(r.KeyTipStufe(), 0);
    EXPECT_EQ(Texte(r), (std::vector<std::string>{"S", "2", "A", "H"}));
    // Alt again does nothing; an unknown key leaves the tips.
    EXPECT_FALSE(fenster.Taste(Key::LeftAlt));
    EXPECT_FALSE(fenster.Taste(Key::Q));
    EXPECT_EQ(r.KeyTipStufe(), 0);

    EXPECT_TRUE(fenster.Taste(Key::D2));
    EXPECT_EQ(r.SelectedIndex(), 1);
    EXPECT_EQ(r.KeyTipStufe(), 1);
    EXPECT_EQ(Texte(r), (std::vector<std::string>{"1", "2", "3"}));
    // Escape goes back one stage at a time: from the commands to the tabs, and from the tabs to no
    // tips at all.
    EXPECT_TRUE(fenster.Taste(Key::Escape));
    EXPECT_EQ(r.KeyTipStufe(), 0);
    // Shift held still matches: s selects the first tab.
    EXPECT_TRUE(fenster.Taste(Key::S, ModifierKeys::Shift));
    EXPECT_EQ(r.SelectedIndex(), 0);
    EXPECT_EQ(r.KeyTipStufe(), 1);
    // "Start" has ten commands: every number has two digits, typed key by key.
    EXPECT_EQ(Texte(r).front(), "01");
    EXPECT_EQ(Texte(r).back(), "10");
    // Digits of the number pad do not count as tip input. If this one did, the 1 after it would
    // make "11", which matches nothing.
    EXPECT_FALSE(fenster.Taste(Key::NumPad1));
    // The first digit is consumed but runs nothing, since "1" is only the beginning of "10". The 0
    // completes it, runs the tenth command and ends the tips.
    EXPECT_TRUE(fenster.Taste(Key::D1));
    EXPECT_EQ(r.KeyTipStufe(), 1);
    EXPECT_TRUE(band.klicks.empty());
    EXPECT_TRUE(fenster.Taste(Key::D0));
    EXPECT_EQ(r.KeyTipStufe(), -1);
    EXPECT_EQ(band.klicks, std::vector<std::string>{"Alle Ordner senden/empfangen"});

    // A prefix that starts no tip is dropped, doing nothing else.
    fenster.Taste(Key::RightAlt);
    fenster.Taste(Key::S);
    // The first 0 begins "01" to "09" and is accepted. The second makes "00", which begins no tip,
    // so the input starts over with the stage unchanged, and 0 and 3 then run the third command.
    EXPECT_TRUE(fenster.Taste(Key::D0));
    EXPECT_FALSE(fenster.Taste(Key::D0));
    EXPECT_EQ(r.KeyTipStufe(), 1);
    EXPECT_TRUE(fenster.Taste(Key::D0));
    EXPECT_TRUE(fenster.Taste(Key::D3));
    EXPECT_EQ(band.klicks.back(), "Archivieren");
    EXPECT_TRUE(fenster.Taste(Key::LeftAlt));
    EXPECT_TRUE(fenster.Taste(Key::Escape));
    EXPECT_EQ(r.KeyTipStufe(), -1);
    EXPECT_TRUE(r.KeyTips().empty());

    // A change while tips show rebuilds the tab row: the tips follow the new buttons.
    fenster.Taste(Key::LeftAlt);
    r.Tabs()[3]->SetHeader("Info");
    EXPECT_EQ(Texte(r), (std::vector<std::string>{"S", "2", "A", "I"}));
    // The tip has to refer to the button that exists now, not to the one it was made for before
    // the header changed.
    EXPECT_EQ(r.KeyTips()[3].second.get(), r.Reiterknopf(3));
    EXPECT_TRUE(fenster.Taste(Key::I));
    EXPECT_EQ(r.SelectedIndex(), 3);
    EXPECT_EQ(r.KeyTipStufe(), 1);
}

TEST(KeyTips, one_digit_stages_numpad_disabled_buttons_and_ctrl_f1)
{
    Bandfenster b;
    auto& [band, fenster, r] = b;
    fenster.Taste(Key::LeftAlt);
    fenster.Taste(Key::A);
    // With two commands one digit is enough, so there is no leading zero and a single key
    // completes the tip.
    EXPECT_EQ(Texte(r), (std::vector<std::string>{"1", "2"}));
    EXPECT_FALSE(fenster.Taste(Key::NumPad2));
    EXPECT_EQ(r.KeyTipStufe(), 1);
    r.Tabs()[2]->Groups()[0]->Items()[1]->SetIsEnabled(false);
    // The tip of a disabled button still consumes its key and ends the tips, but no command is
    // run.
    EXPECT_TRUE(fenster.Taste(Key::D2));
    EXPECT_EQ(r.KeyTipStufe(), -1);
    EXPECT_TRUE(band.klicks.empty());

    // Covers Ctrl+F1 once without tips and once with the tab tips open. Minimizing and restoring
    // must leave the tip stage as it was in both cases, and the second press restores the ribbon
    // for the next round.
    for (const std::int32_t stufe : {-1, 0}) {
        if (stufe == 0)
            fenster.Taste(Key::LeftAlt);
        EXPECT_TRUE(fenster.Taste(Key::F1, ModifierKeys::Control));
        EXPECT_TRUE(r.IsMinimized());
        EXPECT_EQ(r.Leiste()->Visibility(), Visibility::Collapsed);
        EXPECT_EQ(r.KeyTipStufe(), stufe);
        EXPECT_TRUE(fenster.Taste(Key::F1, ModifierKeys::Control));
        EXPECT_FALSE(r.IsMinimized());
    }
    // The shortcut wants exactly Ctrl. An additional Shift makes it a different one, although
    // Shift is ignored when a tip is typed.
    EXPECT_FALSE(fenster.Taste(Key::F1, ModifierKeys::Control | ModifierKeys::Shift));
}

TEST(KeyTips, tab_tips_from_headers_numbers_and_own_texts)
{
    auto r = Neu<Ribbon>();
    // A tab takes the first letter of its header, or its number if that is not possible. "Start"
    // gets S; the empty header gets 2; "Senden" gets 3 because S is taken; the last tab has a text
    // of its own that overrides both.
    for (const char* kopf : {"Start", "", "Senden", "Ansicht", "Über"}) {
        auto t = Neu<RibbonTab>();
        t->SetHeader(kopf);
        r->Tabs().Add(t);
    }
    r->Tabs()[3]->SetIsVisible(false);
    r->Tabs()[4]->SetKeyTip("X");
    TestFenster fenster(r, 800, 200);
    fenster.Bild();
    // Called directly and not by way of the Alt key, so the ribbon does not need the focus here.
    Ribbon::ZeigeKeyTips(*r, 0);
    // A hidden tab gets no tip but keeps its number.
    EXPECT_EQ(Texte(*r), (std::vector<std::string>{"S", "2", "3", "X"}));
}

TEST(KeyTips, badges_hang_below_their_buttons_and_let_clicks_through)
{
    Bandfenster b;
    auto& [band, fenster, r] = b;
    fenster.Taste(Key::LeftAlt);
    Flaechig(*r.Reiterknopf(1));
    fenster.Bild();
    const Rect knopf = Popup::Huelle(*r.Reiterknopf(1));
    // The badge's middle, a little below the button's bottom edge, is the
    // badge's dark grey; the button's top is not.
    const auto& flaeche = fenster.Flaeche();
    // Reads one pixel from a surface stored row by row: in a width of 1600, x = 100 and y = 30
    // give index 30 * 1600 + 100 = 48100. Fractions are cut off, and the point must lie inside the
    // window because nothing checks it.
    const auto wort = [&flaeche](double x, double y) {
        return flaeche.Pixel()[static_cast<std::size_t>(y) * static_cast<std::size_t>(flaeche.Breite())
            + static_cast<std::size_t>(x)];
    };
    const double mitte = knopf.X + knopf.Width / 2;
    // Looks at seven neighbouring pixels and accepts one match, since the tip's text may cover the
    // exact middle of the badge.
    bool dunkel = false;
    for (int dx = -3; dx <= 3 && !dunkel; ++dx)
        dunkel = wort(mitte + dx, knopf.Y + knopf.Height + 3) == 0xff303030u;
    EXPECT_TRUE(dunkel);
    EXPECT_NE(wort(mitte, knopf.Y + 2), 0xff303030u);

    // A press on the badge's upper part lands on the tab button beneath.
    Klicke(fenster, knopf.X + knopf.Width / 2, knopf.Y + knopf.Height - 2);
    // The press selected the tab as if no badge were there, and the tips stayed open at the tab
    // stage.
    EXPECT_EQ(r.SelectedIndex(), 1);
    EXPECT_EQ(r.KeyTipStufe(), 0);
}

TEST(Ribbon, fitting_ends_with_a_stage_from_a_style)
{
    Mailband band(RibbonDarstellung::Klassisch);
    auto stil = std::make_shared<Style>(RibbonGroup::kTyp);
    stil->Setze(RibbonGroup::StufeProperty(), Stufe::Mittel);
    RibbonGroup& gestylt = *band.ribbon->Tabs()[0]->Groups()[2];
    gestylt.SetStyle(stil);
    // The window is far too narrow for the groups, so the fitting has to run until nothing can be
    // raised any more. It must stop there despite the group that never gives way.
    TestFenster fenster(band.ribbon, 100, 200);
    fenster.Bild();
    EXPECT_EQ(gestylt.Stufe(), Stufe::Mittel);
    EXPECT_TRUE(gestylt.StufeGepinnt());
    for (RibbonGroup* g : SichtbareGruppen(*band.ribbon)) {
        if (g != &gestylt) {
            EXPECT_EQ(g->Stufe(), Stufe::Zugeklappt);
        }
    }
}

TEST(Ribbon, random_groups_fit_as_the_plain_passes_do)
{
    // A fixed seed makes the random layouts the same on every run, so a failure can be repeated.
    std::mt19937 zufall(20261217);
    for (int runde = 0; runde < 60; ++runde) {
        auto r = Neu<Ribbon>();
        const bool einzeilig = zufall() % 2 == 0;
        r->SetDarstellung(einzeilig ? RibbonDarstellung::Vereinfacht : RibbonDarstellung::Klassisch);
        auto tab = Neu<RibbonTab>();
        const int anzahl = 1 + static_cast<int>(zufall() % 8);
        std::vector<std::shared_ptr<Style>> stile;
        for (int i = 0; i < anzahl; ++i) {
            auto g = Neu<RibbonGroup>();
            g->SetHeader("G" + std::to_string(i));
            const int items = 1 + static_cast<int>(zufall() % 5);
            for (int k = 0; k < items; ++k) {
                // About a third of the items are plain elements 10 to 99 wide, whose width does
                // not depend on the stage. The rest are buttons with labels of 1 to 20 characters.
                if (zufall() % 3 == 0) {
                    auto f = Neu<Border>();
                    f->SetWidth(10 + zufall() % 90);
                    g->Items().Add(f);
                } else {
                    auto b = Neu<RibbonButton>();
                    b->SetLabel(std::string(1 + zufall() % 20, 'x'));
                    if (zufall() % 2)
                        b->SetIcon(Objekt::Von(std::string("✉")));
                    g->Items().Add(b);
                }
            }
            // Of eight equally likely values, 0 pins the group with a local value and 1 with a
            // style. The other six leave the stage to the fitting.
            const unsigned art = zufall() % 8;
            if (art == 0)
                g->SetStufe(static_cast<Stufe>(zufall() % 4));
            else if (art == 1) {
                auto stil = std::make_shared<Style>(RibbonGroup::kTyp);
                stil->Setze(RibbonGroup::StufeProperty(), static_cast<Stufe>(zufall() % 4));
                g->SetStyle(stil);
            }
            tab->Groups().Add(g);
        }
        r->Tabs().Add(tab);
        TestFenster fenster(r, 2000, 200);
        fenster.Bild();
        auto& leiste = *r->Leiste();
        const double hoehe = einzeilig ? 36 : 88;
        const auto vermessen = Vermiss(SichtbareGruppen(*r), hoehe);
        for (int schritt = 0; schritt < 12; ++schritt) {
            // Widths from 0 to 1499 include some that no combination of stages can meet, which
            // tests the end of the fitting as well.
            const double w = static_cast<double>(zufall() % 1500);
            const std::int64_t vorher = leiste.Messungen();
            leiste.Measure(w, hoehe);
            // The counter grows by one measure per group plus one per raise. With 4 groups and a
            // growth of 9 there were 5 raises; the limit is 12, as a group can be raised three
            // times from Gross to Zugeklappt.
            const std::int64_t erhoehungen = leiste.Messungen() - vorher - anzahl;
            EXPECT_LE(erhoehungen, 3 * anzahl);
            PruefeStufen(*r, vermessen, w);
            // The helper's ASSERT does not end this test, so it is left here. Otherwise one wrong
            // layout would be reported again for many widths.
            if (HasFailure())
                return;
        }
    }
}

TEST(Ribbon, peers_know_their_elements)
{
    auto r = Neu<Ribbon>();
    auto g = Neu<RibbonGroup>();
    // The factory returns a reference to the base type. Casting its address yields null for a
    // wrong peer type, where a reference cast would throw.
    auto* rp = dynamic_cast<RibbonAutomationPeer*>(&Automation::UIElementAutomationPeer::CreatePeerForElement(r.get()));
    auto* gp = dynamic_cast<RibbonGroupAutomationPeer*>(&Automation::UIElementAutomationPeer::CreatePeerForElement(g.get()));
    ASSERT_NE(rp, nullptr);
    ASSERT_NE(gp, nullptr);
    EXPECT_EQ(&rp->Besitzer(), r.get());
    EXPECT_EQ(&gp->Besitzer(), g.get());
    EXPECT_EQ(r->Automation().Rolle(), AutomationRolle::Registerliste);
    EXPECT_EQ(g->Automation().Rolle(), AutomationRolle::Gruppe);
}

}
}
