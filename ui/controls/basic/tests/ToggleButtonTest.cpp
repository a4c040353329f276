/*
 * Checks how toggle controls move between checked, unchecked and none, and in which order their
 * events arrive. A recorder writes the events of a control into one string, so a single comparison
 * covers order, number and the state seen by the Click handler. Changes come from clicks, from
 * property writes and from the automation action, and only the clicks are expected to leave a K in
 * the string.
 */
#include "ui/controls/basic/ToggleButton.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace Zerant::UI::Test {
namespace {

// Each state event as one letter: C(hecked), U(nchecked), I(ndeterminate);
// K for a Click, with the state the handler saw.
struct Protokoll {
    std::string text;

    // The handlers capture this, so the recorder has to stay at its address for as long as the
    // control may raise events.
    void Beobachte(ToggleButton& k)
    {
        k.AddHandler(ToggleButton::CheckedEvent(), [this](UIElement&, RoutedEventArgs&) { text += 'C'; });
        k.AddHandler(ToggleButton::UncheckedEvent(), [this](UIElement&, RoutedEventArgs&) { text += 'U'; });
        k.AddHandler(ToggleButton::IndeterminateEvent(), [this](UIElement&, RoutedEventArgs&) { text += 'I'; });
        k.AddHandler(ButtonBase::ClickEvent(), [this](UIElement& e, RoutedEventArgs&) {
            const std::optional<bool> z = static_cast<ToggleButton&>(e).IsChecked();
            text += !z ? "K?" : *z ? "K1" : "K0";
        });
    }
};

TEST(ToggleButton, clicks_cycle_the_state_and_handlers_see_the_new_one)
{
    struct Fall {
        const char* name;
        bool dreiStufen;
        std::optional<bool> start;
        int klicks;
        const char* protokoll;
    };
    // A click changes the state first and raises Click last. With three states the way is false,
    // true, none, false, true, hence C K1, I K?, U K0, C K1.
    const std::vector<Fall> faelle = {
        {"two states", false, false, 3, "CK1UK0CK1"},
        {"three states", true, false, 4, "CK1IK?UK0CK1"},
        {"none on a two-state box goes to false", false, std::nullopt, 1, "UK0"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        auto k = Neu<CheckBox>();
        k->SetIsThreeState(f.dreiStufen);
        k->SetIsChecked(f.start);
        Protokoll p;
        // Attached after the start state is set, so that write is not in the text.
        p.Beobachte(*k);
        for (int i = 0; i < f.klicks; ++i)
            k->OnClick();
        EXPECT_EQ(p.text, f.protokoll);
    }
}

TEST(ToggleButton, writes_raise_only_changes_and_keep_the_automation_state)
{
    auto k = Neu<ToggleButton>();
    Protokoll p;
    p.Beobachte(*k);
    EXPECT_EQ(k->Automation().Rolle(), AutomationRolle::Umschaltflaeche);
    // The mask keeps only the checked and the indeterminate bit, so other automation states cannot
    // disturb the comparisons.
    const auto zustand = [&] {
        return static_cast<std::uint16_t>(k->Automation().Zustand()) &
            static_cast<std::uint16_t>(AutomationZustand::Angekreuzt | AutomationZustand::Unbestimmt);
    };
    // A new button is already false, so this write is no change and raises nothing.
    k->SetIsChecked(false);
    EXPECT_EQ(p.text, "");
    k->SetIsChecked(std::nullopt);
    EXPECT_EQ(zustand(), static_cast<std::uint16_t>(AutomationZustand::Unbestimmt));
    k->SetIsChecked(true);
    k->SetIsChecked(true);
    EXPECT_EQ(zustand(), static_cast<std::uint16_t>(AutomationZustand::Angekreuzt));
    EXPECT_EQ(p.text, "IC");

    // The automation toggle changes the state without a Click.
    k->Automation().AusfuehrerFunktion()(AutomationAktionen::Umschalten);
    EXPECT_EQ(k->IsChecked(), false);
    EXPECT_EQ(zustand(), 0);
    EXPECT_EQ(p.text, "ICU");
}

}
}
