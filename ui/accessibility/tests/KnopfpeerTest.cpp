/*
 * Checks the peers of clickable and range controls: role, name and patterns, toggling and
 * choosing, setting values within limits, and moving a splitter. A shared struct builds one window
 * with the controls at known sizes and values, so the expected numbers follow from its
 * constructor. The tests act through a peer and then look at the control, and for refusals they
 * compare the message and check that the old value survived. Column widths are results of layout,
 * so a frame has to be drawn before a moved splitter can be measured.
 */
#include "ui/accessibility/RangeBaseAutomationPeer.h"
#include "ui/accessibility/SchliessknopfAutomationPeer.h"
#include "ui/accessibility/ToggleButtonAutomationPeer.h"
#include "ui/controls/basic/Chip.h"
#include "ui/controls/basic/GridSplitter.h"
#include "ui/controls/basic/ProgressBar.h"
#include "ui/controls/basic/RadioButton.h"
#include "ui/controls/basic/RangeSlider.h"
#include "ui/controls/basic/ScrollBar.h"
#include "ui/controls/basic/ToggleButton.h"
#include "ui/controls/basic/ToggleSwitch.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/testing/TestFenster.h"

#include "base/Exception.h"

#include "ui/accessibility/tests/Peerhilfe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>

namespace Zerant::UI::Automation {
namespace {

using Test::Fehler;
using Test::Hat;
using Test::Muster;
using Test::PeerVon;
using UI::Test::TestFenster;

constexpr double kUnendlich = std::numeric_limits<double>::infinity();

// The parameter a failure names; empty when there is none.
template <typename F>
std::string Parameter(F&& aufruf)
{
    // Only argument failures are caught; another kind of exception passes through and fails the
    // test instead of looking like "no parameter".
    try {
        aufruf();
    } catch (const ArgumentException& e) {
        return e.ParamName();
    }
    return {};
}

// Toggles, a radio group, a chip with its close button, a splitter between
// two columns, a scroll bar, a progress bar and a range slider.
struct Fenster {
    std::shared_ptr<ToggleButton> umschalter = Neu<ToggleButton>();
    std::shared_ptr<CheckBox> kaestchen = Neu<CheckBox>();
    std::shared_ptr<RadioButton> hell = Neu<RadioButton>();
    std::shared_ptr<RadioButton> dunkel = Neu<RadioButton>();
    std::shared_ptr<Chip> chip = Neu<Chip>();
    std::shared_ptr<Grid> raster = Neu<Grid>();
    std::shared_ptr<GridSplitter> teiler = Neu<GridSplitter>();
    std::shared_ptr<ScrollBar> leiste = Neu<ScrollBar>();
    std::shared_ptr<ProgressBar> balken = Neu<ProgressBar>();
    std::shared_ptr<RangeSlider> regler = Neu<RangeSlider>();
    std::shared_ptr<StackPanel> spalte = Neu<StackPanel>();
    // Declared after the controls, so it is destroyed before them.
    std::unique_ptr<TestFenster> fenster;
    int klicks = 0;

    Fenster()
    {
        umschalter->SetContent(Objekt::Von(std::string("Fett")));
        umschalter->SetIsThreeState(true);
        umschalter->SetIsChecked(false);
        kaestchen->SetContent(Objekt::Von(std::string("Merken")));
        hell->SetContent(Objekt::Von(std::string("Hell")));
        dunkel->SetContent(Objekt::Von(std::string("Dunkel")));
        chip->SetContent(Objekt::Von(std::string("Anhang")));
        chip->SetIsCloseIconVisible(true);
        // A width of 0 stands for Auto: star, auto, star. With the splitter 5 wide in the middle
        // and a window of 205, the outer columns get (205 - 5) / 2 = 100 each.
        for (double breite : {1.0, 0.0, 1.0}) {
            auto d = std::make_shared<ColumnDefinition>();
            d->SetWidth(breite > 0 ? GridLength::Star(1) : GridLength::Auto());
            raster->ColumnDefinitions().Add(d);
        }
        raster->SetHeight(20);
        teiler->SetWidth(5);
        teiler->SetHorizontalAlignment(HorizontalAlignment::Stretch);
        teiler->SetVerticalAlignment(VerticalAlignment::Stretch);
        // The splitter sits in the auto column of its own, so it moves the boundary between
        // columns 0 and 2.
        Grid::SetColumn(*teiler, 1);
        raster->FuegeHinzu(teiler);
        leiste->SetOrientation(Orientation::Horizontal);
        leiste->SetMaximum(100);
        balken->SetMaximum(10);
        balken->SetValue(4);
        regler->SetMaximum(100);
        regler->SetLowerValue(20);
        regler->SetUpperValue(60);
        // The thumbs must stay 5 apart, so with 20 and 60 the lower one may go up to 55 and the
        // upper one down to 25.
        regler->SetMinSeparation(5);
        for (const std::shared_ptr<UIElement>& e : std::vector<std::shared_ptr<UIElement>>{
                 umschalter, kaestchen, hell, dunkel, chip, raster, leiste, balken, regler})
            spalte->FuegeHinzu(e);
        fenster = std::make_unique<TestFenster>(spalte, 205, 400);
        fenster->Bild();
    }

    // The button comes from the chip's template, so this works only after the constructor has
    // drawn a frame, and only as long as the template has a part of that name.
    Schliessknopf& Knopf() const { return *chip->GetTemplateChild<Schliessknopf>("PART_Schliessknopf", true); }
};

TEST(Knopfpeers, roles_names_and_patterns_of_each_kind)
{
    Fenster f;
    // Sets the role by hand, so the check box row shows that a role given on the element is
    // reported; it says nothing about the default.
    f.kaestchen->Automation().SetRolle(AutomationRolle::Kontrollkaestchen);
    using P = PatternInterface;
    struct Fall {
        const char* wer;
        UIElement* element;
        AutomationRolle rolle;
        const char* name;
        std::set<PatternInterface> muster;
    } faelle[] = {
        {"toggle button", f.umschalter.get(), AutomationRolle::Umschaltflaeche, "Fett", {P::Toggle}},
        {"check box", f.kaestchen.get(), AutomationRolle::Kontrollkaestchen, "Merken", {P::Toggle}},
        {"radio button", f.hell.get(), AutomationRolle::Optionsfeld, "Hell", {P::SelectionItem}},
        {"close button", &f.Knopf(), AutomationRolle::Schaltflaeche, "Entfernen: Anhang", {P::Invoke}},
        {"grid splitter", f.teiler.get(), AutomationRolle::Teiler, "Teiler", {P::RangeValue, P::Transform}},
        {"scroll bar", f.leiste.get(), AutomationRolle::Bildlaufleiste, "", {P::RangeValue}},
        {"progress bar", f.balken.get(), AutomationRolle::Fortschritt, "", {P::RangeValue}},
        {"lower thumb", &f.regler->Bahn()->Unten(), AutomationRolle::Schieberegler, "Untergrenze", {P::RangeValue}},
        {"upper thumb", &f.regler->Bahn()->Oben(), AutomationRolle::Schieberegler, "Obergrenze", {P::RangeValue}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.wer);
        AutomationPeer& p = PeerVon(*fall.element);
        EXPECT_EQ(p.GetRolle(), fall.rolle);
        EXPECT_EQ(p.GetName(), fall.name);
        EXPECT_EQ(Muster(p), fall.muster);
    }
    // Names the direction of the bar itself: a splitter between two columns is vertical although
    // it moves horizontally.
    EXPECT_EQ(PeerVon(*f.teiler).GetOrientation(), AutomationOrientation::Vertical);

    // Names that follow their sources.
    f.regler->Automation().SetName("Preis");
    EXPECT_EQ(PeerVon(f.regler->Bahn()->Oben()).GetName(), "Preis, Obergrenze");
    f.chip->Automation().SetName("Bericht.pdf");
    EXPECT_EQ(PeerVon(f.Knopf()).GetName(), "Entfernen: Bericht.pdf");
    // A name on the button itself replaces the whole composed text, including the "Entfernen:"
    // part.
    f.Knopf().Automation().SetName("Weg");
    EXPECT_EQ(PeerVon(f.Knopf()).GetName(), "Weg");
    // Without a definite value there is nothing to read, so RangeValue disappears and the set is
    // empty.
    f.balken->SetIsIndeterminate(true);
    EXPECT_EQ(Muster(PeerVon(*f.balken)), std::set<PatternInterface>{});
}

TEST(Knopfpeers, toggles_cycle_and_radio_buttons_are_only_chosen)
{
    Fenster f;
    auto& umschalter = PeerVon<ToggleButtonAutomationPeer>(*f.umschalter);
    std::vector<std::optional<bool>> gesehen;
    // Starts from false and goes once round the three states: true, undetermined, false. One step
    // fewer would not show that the cycle closes.
    for (int i = 0; i < 3; ++i) {
        umschalter.Toggle();
        gesehen.push_back(f.umschalter->IsChecked());
    }
    EXPECT_EQ(gesehen, (std::vector<std::optional<bool>>{true, std::nullopt, false}));
    f.umschalter->SetIsChecked(std::nullopt);
    EXPECT_EQ(umschalter.ToggleState(), ToggleState::Indeterminate);
    f.umschalter->SetIsEnabled(false);
    EXPECT_EQ(Fehler([&] { umschalter.Toggle(); }), "Umschalten ist nicht möglich: Das Element ist nicht aktiv.");
    // The refused toggle must not have advanced the state: from undetermined the next step would
    // have been false.
    EXPECT_EQ(f.umschalter->IsChecked(), std::nullopt);

    auto& kaestchen = PeerVon<ToggleButtonAutomationPeer>(*f.kaestchen);
    // Two steps from unchecked lead back to false; with a third state the second step would end at
    // undetermined.
    kaestchen.Toggle();
    kaestchen.Toggle();
    EXPECT_EQ(f.kaestchen->IsChecked(), false) << "two states without IsThreeState";

    // Other toggles go as their click goes: both ways, not only to checked.
    auto schalter = Neu<ToggleSwitch>();
    auto& schalterPeer = PeerVon<ToggleButtonAutomationPeer>(*schalter);
    schalterPeer.Toggle();
    EXPECT_EQ(schalter->IsChecked(), true);
    schalterPeer.Toggle();
    EXPECT_EQ(schalter->IsChecked(), false);
    auto& chip = PeerVon<ToggleButtonAutomationPeer>(*f.chip);
    // Toggled twice, since a peer that could only check would pass after one call and end at true
    // here.
    chip.Toggle();
    chip.Toggle();
    EXPECT_EQ(f.chip->IsChecked(), false);

    auto& hell = PeerVon<RadioButtonAutomationPeer>(*f.hell);
    auto& dunkel = PeerVon<RadioButtonAutomationPeer>(*f.dunkel);
    // A radio button offers SelectionItem but names no container; its group shows only in the way
    // choosing one clears the other.
    EXPECT_EQ(hell.SelectionContainer(), nullptr);
    hell.Select();
    dunkel.Select();
    EXPECT_EQ(f.hell->IsChecked(), false) << "the group cleared the other";
    EXPECT_EQ(f.dunkel->IsChecked(), true);
    // At this point dunkel is chosen. Adding hell would need two choices and fails, while adding
    // dunkel below is already fulfilled and passes silently.
    EXPECT_EQ(Fehler([&] { hell.AddToSelection(); }),
        "Ein Optionsfeld lässt sich nur wählen, nicht zur Auswahl hinzufügen.");
    EXPECT_EQ(Fehler([&] { dunkel.RemoveFromSelection(); }),
        "Ein gewähltes Optionsfeld lässt sich nicht abwählen; ein anderes wählen.");
    EXPECT_EQ(Fehler([&] { dunkel.AddToSelection(); }), "");
    f.hell->SetIsEnabled(false);
    // The button is not chosen, so removing it is finished before the enabled check is reached.
    // Select has something to do and therefore fails on the disabled button.
    EXPECT_EQ(Fehler([&] { hell.RemoveFromSelection(); }), "") << "nothing to do, even disabled";
    EXPECT_EQ(Fehler([&] { hell.Select(); }), "Wählen ist nicht möglich: Das Element ist nicht aktiv.");
    EXPECT_EQ(f.hell->IsChecked(), false);

    int klicks = 0;
    // Listens to the button's own click event, so Invoke has to raise it exactly once and not
    // merely run some close logic.
    f.Knopf().AddHandler(ButtonBase::ClickEvent(), [&klicks](UIElement&, RoutedEventArgs&) { ++klicks; });
    PeerVon<SchliessknopfAutomationPeer>(f.Knopf()).Invoke();
    EXPECT_EQ(klicks, 1);
}

TEST(Knopfpeers, range_values_are_set_in_range_and_refused_outside)
{
    Fenster f;
    auto& leiste = PeerVon<RangeBaseAutomationPeer>(*f.leiste);
    leiste.SetValue(30);
    EXPECT_EQ(f.leiste->Value(), 30);
    auto& balken = PeerVon<ProgressBarAutomationPeer>(*f.balken);
    EXPECT_TRUE(balken.IsReadOnly());
    EXPECT_EQ(balken.Value(), 4);
    auto& unten = PeerVon<BereichsGriffAutomationPeer>(f.regler->Bahn()->Unten());
    auto& oben = PeerVon<BereichsGriffAutomationPeer>(f.regler->Bahn()->Oben());
    EXPECT_EQ(unten.Maximum(), 55) << "up to the upper thumb less the separation";
    EXPECT_EQ(oben.Minimum(), 25);
    // The order matters: 50 fits below the present limit of 55. It raises the lower limit of the
    // upper thumb to 50 + 5 = 55, and 90 then lifts the limit of the lower one to 90 - 5 = 85.
    unten.SetValue(50);
    EXPECT_EQ(f.regler->LowerValue(), 50);
    oben.SetValue(90);
    EXPECT_EQ(f.regler->UpperValue(), 90);

    // The lambdas run only in the loop below, so the messages show the limits after the two moves:
    // 0 to 85 and 55 to 100. The values miss them narrowly, by 1 and by 0.5. The progress bar gets
    // 5, which lies within 0 to 10, so its refusal has nothing to do with range.
    struct Fall {
        const char* wer;
        std::function<void()> tue;
        const char* fehler;
    } faelle[] = {
        {"scroll bar past its maximum", [&] { leiste.SetValue(100.5); }, "Erlaubt ist 0 bis 100."},
        {"scroll bar not a number", [&] { leiste.SetValue(std::nan("")); }, "Erlaubt ist 0 bis 100."},
        {"progress bar", [&] { balken.SetValue(5); }, "Ein Fortschrittsbalken lässt sich nicht setzen."},
        {"lower thumb past the upper", [&] { unten.SetValue(86); }, "Der Wert liegt nicht zwischen 0 und 85."},
        {"upper thumb below the lower", [&] { oben.SetValue(54.5); }, "Der Wert liegt nicht zwischen 55 und 100."},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.wer);
        EXPECT_EQ(Fehler(fall.tue), fall.fehler);
    }
    // The refused values must not have been clamped and stored either, which would show as 100 or
    // 85.
    EXPECT_EQ(f.leiste->Value(), 30);
    EXPECT_EQ(f.regler->LowerValue(), 50);

    f.leiste->SetIsEnabled(false);
    EXPECT_TRUE(leiste.IsReadOnly());
    // 10 is within the range, so the message can come only from the disabled state. The same holds
    // for the lower thumb below.
    EXPECT_EQ(Fehler([&] { leiste.SetValue(10); }), "Wert setzen ist nicht möglich: Das Element ist nicht aktiv.");
    f.regler->SetIsEnabled(false);
    EXPECT_TRUE(unten.IsReadOnly());
    EXPECT_EQ(Fehler([&] { unten.SetValue(10); }), "Wert setzen ist nicht möglich: Das Element ist nicht aktiv.");
}

TEST(Knopfpeers, grid_splitter_moves_its_columns_and_refuses_without_tracks)
{
    Fenster f;
    auto& teiler = PeerVon<GridSplitterAutomationPeer>(*f.teiler);
    // The value is the width of the column in front of the splitter, 100 from the even split.
    EXPECT_EQ(teiler.Value(), 100);
    EXPECT_FALSE(teiler.IsReadOnly());
    teiler.SetValue(60);
    // Layout has to run before ActualWidth shows the move. The two columns keep their sum of 200,
    // so 60 on the left leaves 140 on the right.
    f.fenster->Bild();
    EXPECT_EQ(f.raster->ColumnDefinitions()[0].ActualWidth(), 60);
    EXPECT_EQ(f.raster->ColumnDefinitions()[2].ActualWidth(), 140);
    // Its left edge to x 80 of the window.
    teiler.Move(80, 0);
    f.fenster->Bild();
    EXPECT_EQ(f.raster->ColumnDefinitions()[0].ActualWidth(), 80);
    // The first column can take the whole 200 that both share; the splitter's own 5 are not part
    // of it, so 200.5 is just too much.
    EXPECT_EQ(teiler.Maximum(), 200);
    EXPECT_EQ(Fehler([&] { teiler.SetValue(200.5); }), "Erlaubt ist 0 bis 200.");
    EXPECT_EQ(Parameter([&] { teiler.Move(kUnendlich, 0); }), "x");
    // The y value is checked as well, although a splitter between columns only moves along x.
    EXPECT_EQ(Parameter([&] { teiler.Move(10, -kUnendlich); }), "y");
    EXPECT_EQ(f.raster->ColumnDefinitions()[0].ActualWidth(), 80);

    // Out of its grid it has no tracks.
    auto los = Neu<GridSplitter>();
    auto& einsam = PeerVon<GridSplitterAutomationPeer>(*los);
    EXPECT_TRUE(einsam.IsReadOnly());
    EXPECT_EQ(einsam.Value(), 0);
    EXPECT_EQ(einsam.Minimum(), 0);
    EXPECT_EQ(einsam.Maximum(), 0);
    // 0 lies within the empty range of 0 to 0, and still the call fails: missing tracks are
    // reported before the range is looked at.
    EXPECT_EQ(Fehler([&] { einsam.SetValue(0); }),
        "Wert setzen ist nicht möglich: Der Teiler hat keine Spuren zu verschieben.");
    EXPECT_EQ(Fehler([&] { einsam.Move(0, 0); }),
        "Verschieben ist nicht möglich: Der Teiler hat keine Spuren zu verschieben.");
}

}
}
