/*
 * Checks that a control moves between the visual states of its template by input and by its
 * enabled flag, and that state values are applied or animated. Aufbau makes a button whose
 * template root carries two state groups, and a TestFenster feeds it mouse input and frames. A
 * frame has to run first, because the template and its groups exist only after it. The tests then
 * read the current state and the left padding of the root, which differs from state to state.
 */
#include "ui/controls/basic/ButtonBase.h"
#include "ui/framework/animation/Bewegung.h"
#include "ui/framework/animation/Interpolationen.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/styling/VisualStateManager.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/testing/TestFenster.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Zerant::UI::Test {
namespace {

// The left padding serves as a marker: from its value a test can tell which state was applied.
std::shared_ptr<VisualState> Zustand(std::string name, double rand)
{
    auto s = std::make_shared<VisualState>();
    s->Name = std::move(name);
    s->Setters.push_back(std::make_shared<VisualStateWert<Thickness>>(
        "", Border::PaddingProperty(), Thickness{rand, 0, 0, 0}, &Interpolationen::Rand));
    return s;
}

// The change handler captures this, so the object must stay where it was constructed.
struct Aufbau {
    std::shared_ptr<VisualStateGroup> allgemein = std::make_shared<VisualStateGroup>();
    std::shared_ptr<VisualStateGroup> fokus = std::make_shared<VisualStateGroup>();
    std::shared_ptr<ButtonBase> knopf = Neu<ButtonBase>();
    std::vector<std::string> wechsel;

    explicit Aufbau(std::vector<std::string> namen)
    {
        // Numbers the states in list order: with Normal, MouseOver, Pressed, Disabled the left
        // padding is 1, 2, 3 and 4.
        double rand = 1;
        for (auto& n : namen)
            allgemein->States.push_back(Zustand(n, rand++));
        fokus->States.push_back(Zustand("Focused", 0));
        // Focus states must not write padding, or they would compete with the general group for
        // the same property.
        fokus->States.back()->Setters.clear();
        fokus->States.push_back(Zustand("Unfocused", 0));
        fokus->States.back()->Setters.clear();
        allgemein->CurrentStateChanged.Add(
            [this](VisualStateGroup&, VisualState*, VisualState* neu, Control&) { wechsel.push_back(neu->Name); });
        auto gruppen = std::make_shared<VisualStateGroupCollection>(VisualStateGroupCollection{allgemein, fokus});
        // The theme's button style sizes buttons to their content; this one fills the window.
        knopf->SetHorizontalAlignment(HorizontalAlignment::Stretch);
        knopf->SetVerticalAlignment(VerticalAlignment::Stretch);
        knopf->SetTemplate(ControlTemplate::Fuer<ButtonBase>([gruppen](ButtonBase&, VorlagenKontext&) {
            auto b = Neu<Border>();
            b->SetBackground(std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{255, 200, 200, 200}));
            b->SetValue(VisualStateManager::VisualStateGroupsProperty(), gruppen);
            return b;
        }));
    }
    // Dereferences the root, so the template must have been built.
    Border& Wurzel() const { return static_cast<Border&>(*knopf->VorlagenWurzel()); }
};

// Walks up the order of precedence: hover beats normal, pressed beats hover, disabled beats
// pressed.
TEST(VisualStateManager, AllgemeinerZustandNachVorrang)
{
    Aufbau a({"Normal", "MouseOver", "Pressed", "Disabled"});
    TestFenster fenster(a.knopf, 40, 40);
    fenster.Bild(0);
    EXPECT_EQ(a.wechsel, (std::vector<std::string>{"Normal"}));
    EXPECT_EQ(a.fokus->CurrentState->Name, "Unfocused");
    // Only "MouseOver" exists: hovering goes there.
    fenster.Bewege(10, 10);
    EXPECT_EQ(a.allgemein->CurrentState->Name, "MouseOver");
    EXPECT_DOUBLE_EQ(a.Wurzel().Padding().Left, 2);
    fenster.Druecke(10, 10);
    EXPECT_EQ(a.allgemein->CurrentState->Name, "Pressed");
    // Disabled while the mouse button is still down; the release that follows must not leave this
    // state.
    a.knopf->SetIsEnabled(false);
    EXPECT_EQ(a.allgemein->CurrentState->Name, "Disabled");
    fenster.LasseLos(10, 10);
    EXPECT_EQ(a.allgemein->CurrentState->Name, "Disabled");

    // The current state again changes nothing.
    a.Wurzel().SetPadding(Thickness{9, 0, 0, 0});
    EXPECT_TRUE(VisualStateManager::GoToState(a.knopf.get(), "Disabled", true));
    EXPECT_DOUBLE_EQ(a.Wurzel().Padding().Left, 9);
    EXPECT_FALSE(VisualStateManager::GoToState(a.knopf.get(), "Fehlt", true));
    EXPECT_THROW(VisualStateManager::GoToState(nullptr, "Normal", true), ArgumentNullException);
}

// Also shows that hovering is found under the name PointerOver.
TEST(VisualStateManager, UebergangAnimiertEinmalVomAltenWert)
{
    Aufbau a({"Normal", "PointerOver"});
    // Both states set the same property: one run, from the value before.
    a.allgemein->Transitions.push_back({"", "", TimeSpan::FromMilliseconds(200), nullptr});
    TestFenster fenster(a.knopf, 40, 40);
    fenster.Bild(0);
    ASSERT_DOUBLE_EQ(a.Wurzel().Padding().Left, 1);
    fenster.Bewege(10, 10);
    // The run starts at this frame, so the value is still the old 1. After half of 200 ms it is 1
    // + (2 - 1) * 0.5 = 1.5.
    fenster.Bild(1000);
    EXPECT_DOUBLE_EQ(a.Wurzel().Padding().Left, 1);
    fenster.Bild(1100);
    EXPECT_DOUBLE_EQ(a.Wurzel().Padding().Left, 1.5);
    // Leaving the old state and entering the new one share a single animation.
    EXPECT_EQ(Animator::Daten(a.Wurzel())->Animationen.size(), 1u);
    fenster.Bild(1200);
    EXPECT_DOUBLE_EQ(a.Wurzel().Padding().Left, 2);

    // Reduced motion: the values apply at once.
    Bewegung::SetReduziert(a.knopf.get(), true);
    // Lies outside the 40 by 40 window, so hovering ends. No frame follows, yet the value is
    // already there.
    fenster.Bewege(100, 100);
    EXPECT_EQ(a.allgemein->CurrentState->Name, "Normal");
    EXPECT_DOUBLE_EQ(a.Wurzel().Padding().Left, 1);
    EXPECT_EQ(fenster.Eingabe().Taktteilnehmer(), 0);
}

}
}
