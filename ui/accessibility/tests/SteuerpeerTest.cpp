/*
 * Builds real controls in a test window, fetches the automation peer of each and compares what the
 * peer reports with what the control holds. Calls also go the other way: a peer action must change
 * the control, or fail with a German message and leave it as it was. The tests on control families
 * each build their own Fenster, so changes in one test do not reach the next; the window test
 * hosts a bare Window instead. Where a test changes sizes it runs another frame before it reads
 * scroll values.
 */
#include "ui/accessibility/ButtonBaseAutomationPeer.h"
#include "ui/accessibility/ExpanderAutomationPeer.h"
#include "ui/accessibility/ScrollViewerAutomationPeer.h"
#include "ui/accessibility/SelectorAutomationPeer.h"
#include "ui/accessibility/UIElementAutomationPeer.h"
#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/HyperlinkButton.h"
#include "ui/controls/basic/Window.h"
#include "ui/controls/items/ListBox.h"
#include "ui/core/ObservableCollection.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/ScrollViewer.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/styling/ControlTemplate.h"
#include "ui/framework/styling/Expander.h"
#include "ui/framework/testing/TestFenster.h"

#include "base/Exception.h"

#include "ui/accessibility/tests/Peerhilfe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace Zerant::UI::Automation {
namespace {

using Test::Fehler;
using Test::Muster;
using Test::PeerVon;

using UI::Test::TestFenster;

// A box of fixed size, so the extent of a viewer around it is known in advance.
std::shared_ptr<Border> Kasten(double breite, double hoehe)
{
    auto b = Neu<Border>();
    b->SetWidth(breite);
    b->SetHeight(hoehe);
    return b;
}

// One window of every family that exists: two buttons, an expander, a
// scroll viewer over a tall box and a list whose items host scrolls.
struct Fenster {
    std::shared_ptr<Button> knopf = Neu<Button>();
    std::shared_ptr<HyperlinkButton> verweis = Neu<HyperlinkButton>();
    std::shared_ptr<Expander> expander = Neu<Expander>();
    std::shared_ptr<ScrollViewer> viewer = Neu<ScrollViewer>();
    std::shared_ptr<ListBox> liste = Neu<ListBox>();
    std::shared_ptr<ObservableCollection> eintraege = std::make_shared<ObservableCollection>();
    std::shared_ptr<StackPanel> spalte = Neu<StackPanel>();
    // Declared after the controls and so destroyed before them, while the shared pointers above
    // still hold them.
    std::unique_ptr<TestFenster> fenster;
    // Counted by the click handler through the captured this, so a Fenster has to stay where it
    // was built.
    int klicks = 0;

    Fenster()
    {
        knopf->SetContent(Objekt::Von(std::string("Senden")));
        knopf->AddHandler(ButtonBase::ClickEvent(), [this](UIElement&, RoutedEventArgs&) { ++klicks; });
        verweis->SetContent(Objekt::Von(std::string("Mehr")));
        expander->SetHeader(Objekt::Von(std::string("Einzelheiten")));
        expander->SetContent(Objekt(Kasten(50, 20)));
        viewer->SetHeight(100);
        // 400 high in a viewer of 100, so there is something to scroll vertically.
        viewer->SetContent(Kasten(100, 400));
        for (const char* t : {"Posteingang", "Entwürfe", "Gesendet"})
            eintraege->Add(Objekt::Von(std::string(t)));
        liste->SetItemsSource(eintraege);
        liste->SetHeight(40);
        // The template puts the items panel inside a ScrollViewer. At a list height of 40 the
        // three rows do not fit, which gives the list's peer a viewer that can really scroll.
        liste->SetTemplate(ControlTemplate::Fuer<ListBox>([](ListBox&, VorlagenKontext& k) {
            auto rolle = Neu<ScrollViewer>();
            rolle->SetContent(ItemsControl::ElementPanel(&k));
            return std::shared_ptr<UIElement>(rolle);
        }));
        for (const std::shared_ptr<UIElement>& e : std::vector<std::shared_ptr<UIElement>>{
                 knopf, verweis, expander, viewer, liste})
            spalte->FuegeHinzu(e);
        fenster = std::make_unique<TestFenster>(spalte, 200, 400);
        // The tests read item containers and scroll ranges right after construction, so one frame
        // has to run here.
        fenster->Bild();
    }
};

TEST(Steuerpeers, roles_names_states_and_patterns_of_each_family)
{
    Fenster f;
    // Expanded and set to multiple selection so that the table below can expect the Aufgeklappt
    // and Mehrfachauswahl flags; neither would show on a fresh Fenster.
    f.expander->SetIsExpanded(true);
    f.liste->Modell().SetModus(SelectionMode::Multiple);
    using P = PatternInterface;
    // The focus bit is masked out again before the comparison, so in these rows only the other
    // flags decide.
    const auto aktiv = AutomationZustand::Aktiv | AutomationZustand::Fokussierbar;
    // One row per control. The panel's row stands for an element without any pattern of its own:
    // no role, no name and an empty set.
    struct Fall {
        const char* wer;
        UIElement* element;
        AutomationRolle rolle;
        const char* name;
        AutomationZustand zustand;
        std::set<PatternInterface> muster;
    } faelle[] = {
        {"button", f.knopf.get(), AutomationRolle::Schaltflaeche, "Senden", aktiv, {P::Invoke}},
        {"hyperlink button", f.verweis.get(), AutomationRolle::Schaltflaeche, "Mehr", aktiv, {P::Invoke}},
        {"expander", f.expander.get(), AutomationRolle::Gruppe, "Einzelheiten",
            aktiv | AutomationZustand::Aufgeklappt, {P::ExpandCollapse}},
        {"scroll viewer", f.viewer.get(), AutomationRolle::Keine, "", AutomationZustand::Aktiv, {P::Scroll}},
        {"list", f.liste.get(), AutomationRolle::Liste, "", aktiv | AutomationZustand::Mehrfachauswahl,
            {P::Selection, P::Grid, P::Scroll}},
        {"panel", f.spalte.get(), AutomationRolle::Keine, "", AutomationZustand::Aktiv, {}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.wer);
        // The peer is fetched through the UIElement base, so its concrete class follows from the
        // element and not from the test.
        AutomationPeer& p = PeerVon(*fall.element);
        EXPECT_EQ(p.GetRolle(), fall.rolle);
        EXPECT_EQ(p.GetName(), fall.name);
        // Focusability depends on the control's defaults; the rest is the peer's.
        const auto ohneFokus = [](AutomationZustand z) {
            return static_cast<std::uint16_t>(z) & ~static_cast<std::uint16_t>(AutomationZustand::Fokussierbar);
        };
        EXPECT_EQ(ohneFokus(p.GetZustand()), ohneFokus(fall.zustand));
        // Whole sets are compared, so a pattern offered in excess fails just like a missing one.
        EXPECT_EQ(Muster(p), fall.muster);
    }
}

TEST(Steuerpeers, actions_act_on_the_controls_and_refuse_in_german)
{
    Fenster f;
    // A cast to a reference throws std::bad_cast on a mismatch, so this line also checks which
    // peer class the button gets.
    auto& knopf = dynamic_cast<ButtonBaseAutomationPeer&>(PeerVon(*f.knopf));
    knopf.Invoke();
    EXPECT_EQ(f.klicks, 1);
    // Disabled only after the successful click: the counter must then stay at 1, which shows that
    // the refusal comes before the click event.
    f.knopf->SetIsEnabled(false);
    EXPECT_EQ(Fehler([&] { knopf.Invoke(); }), "Auslösen ist nicht möglich: Das Element ist nicht aktiv.");
    EXPECT_EQ(f.klicks, 1) << "no click on a disabled button";

    auto& expander = dynamic_cast<ExpanderAutomationPeer&>(PeerVon(*f.expander));
    expander.Expand();
    EXPECT_TRUE(f.expander->IsExpanded());
    EXPECT_EQ(expander.ExpandCollapseState(), ExpandCollapseState::Expanded);
    expander.Collapse();
    EXPECT_FALSE(f.expander->IsExpanded());
    // The expander is collapsed at this point, so an Expand that got through despite the refusal
    // would show in the check below.
    f.expander->SetIsEnabled(false);
    EXPECT_EQ(Fehler([&] { expander.Expand(); }), "Aufklappen ist nicht möglich: Das Element ist nicht aktiv.");
    EXPECT_FALSE(f.expander->IsExpanded());

    auto& liste = dynamic_cast<SelectorAutomationPeer&>(PeerVon(*f.liste));
    // The selection mode is left at its default here, unlike in the table test, which switches it
    // to Multiple.
    EXPECT_FALSE(liste.CanSelectMultiple());
    EXPECT_EQ(liste.RowCount(), 3);
    EXPECT_EQ(liste.ColumnCount(), 1);
    // Index 1 is the middle of three entries. The peer must answer with the container element made
    // for it, not with the entry's string.
    f.liste->SetSelectedIndex(1);
    const std::vector<UIElement*> auswahl = liste.GetSelection();
    // Stops the test on any other size, since the next line reads element 0.
    ASSERT_EQ(auswahl.size(), 1u);
    EXPECT_EQ(auswahl[0], f.liste->ItemContainerGenerator().ContainerFromIndex(1));
    // The list scrolls through the viewer its items host sits in.
    auto* bildlauf = liste.MusterAls<Provider::IScrollProvider>(PatternInterface::Scroll);
    ASSERT_NE(bildlauf, nullptr);
    EXPECT_TRUE(bildlauf->VerticallyScrollable());
}

TEST(Steuerpeers, scroll_viewer_percentages_steps_and_refusals)
{
    Fenster f;
    // Sizes chosen for round figures: 1000 of content in a viewport of 250 leaves a scroll range
    // of 750.
    f.viewer->SetHeight(250);
    f.viewer->SetContent(Kasten(100, 1000));
    // With this axis disabled the peer reports -1 as its percentage and refuses any movement along
    // it.
    f.viewer->SetHorizontalScrollBarVisibility(ScrollBarVisibility::Disabled);
    f.fenster->Bild();
    auto& p = dynamic_cast<ScrollViewerAutomationPeer&>(PeerVon(*f.viewer));
    // All figures below are derived from these two sizes, so the test ends here if the layout
    // gives others.
    ASSERT_EQ(f.viewer->Viewport().Height, 250);
    ASSERT_EQ(f.viewer->Extent().Height, 1000);
    // 375 of 750 is 50 percent. The view size is measured against the whole extent instead: 250 of
    // 1000 is 25 percent.
    f.viewer->ScrolleZu(0, 375);
    EXPECT_DOUBLE_EQ(p.VerticalScrollPercent(), 50);
    EXPECT_DOUBLE_EQ(p.VerticalViewSize(), 25);
    EXPECT_EQ(p.HorizontalScrollPercent(), -1);
    EXPECT_FALSE(p.HorizontallyScrollable());

    // A small step is 48, from 375 to 423. A large one is a whole viewport, so going back 250 from
    // there gives 173, written below as 125 + 48.
    p.Scroll(ScrollAmount::NoAmount, ScrollAmount::SmallIncrement);
    EXPECT_EQ(f.viewer->Offset().Y, 375 + 48);
    p.Scroll(ScrollAmount::NoAmount, ScrollAmount::LargeDecrement);
    EXPECT_EQ(f.viewer->Offset().Y, 125 + 48);
    // -1 leaves an axis alone. It is needed for the horizontal one, where any percentage would be
    // refused; 100 percent is the full range of 750.
    p.SetScrollPercent(-1, 100);
    EXPECT_EQ(f.viewer->Offset().Y, 750);

    // Each call must fail and leave the offset at 750. NaN has its own row because it compares
    // false with both 0 and 100, so a check for values outside the limits alone would let it pass.
    struct Fall {
        const char* wer;
        std::function<void()> tue;
        const char* fehler;
    } faelle[] = {
        {"a step sideways", [&] { p.Scroll(ScrollAmount::SmallIncrement, ScrollAmount::NoAmount); },
            "In dieser Richtung gibt es keinen Bildlauf."},
        {"a percentage sideways", [&] { p.SetScrollPercent(0, -1); }, "In dieser Richtung gibt es keinen Bildlauf."},
        {"past 100", [&] { p.SetScrollPercent(-1, 101); }, "Erlaubt ist 0 bis 100."},
        {"not a number", [&] { p.SetScrollPercent(-1, std::nan("")); }, "Erlaubt ist 0 bis 100."},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.wer);
        EXPECT_EQ(Fehler(fall.tue), fall.fehler);
        EXPECT_EQ(f.viewer->Offset().Y, 750) << "a refusal changes nothing";
    }
    // The row "past 100" already shows the refusal; this adds which argument the exception names.
    // An exception of another type would leave the block and fail the test.
    try {
        p.SetScrollPercent(-1, 101);
    } catch (const ArgumentOutOfRangeException& e) {
        EXPECT_EQ(e.ParamName(), "prozent");
    }
    // The percentage 0 is valid and the axis scrolls, so being disabled is the one reason left to
    // refuse.
    f.viewer->SetIsEnabled(false);
    EXPECT_EQ(Fehler([&] { p.SetScrollPercent(-1, 0); }), "Bildlauf ist nicht möglich: Das Element ist nicht aktiv.");
}

TEST(Steuerpeers, window_answers_from_its_data)
{
    // The window is itself the root of the test window. Its name comes from the title, including
    // the dash outside ASCII, and it offers no patterns.
    auto w = Neu<Window>();
    w->SetTitle("Posteingang – Zerant");
    TestFenster fenster(w);
    AutomationPeer& p = PeerVon(*w);
    EXPECT_EQ(p.GetRolle(), AutomationRolle::Fenster);
    EXPECT_EQ(p.GetName(), "Posteingang – Zerant");
    EXPECT_EQ(Muster(p), std::set<PatternInterface>{});
}

}
}
