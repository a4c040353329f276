/*
 * Drives a ToggleSplitButton through its two template parts: the main part toggles the checked
 * state, the chevron opens the flyout. The test walks one button through a pointer click, program
 * writes and a chevron click, counting change events on the way, so later counts build on earlier
 * steps. It ends with the rule that a flyout belongs to one button at a time.
 */
#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/FlyoutBase.h"
#include "ui/controls/basic/Klappteil.h"
#include "ui/controls/basic/Popup.h"
#include "ui/controls/basic/ToggleButton.h"
#include "ui/controls/basic/ToggleSplitButton.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/framework/tree/tests/FensterElemente.h"

#include "base/Exception.h"

#include <gtest/gtest.h>

namespace Zerant::UI::Test {
namespace {

// A flyout with a plain 60 x 30 area as its display. Darstellung hands out the same element on
// each call, as the member holds it.
class Testflyout : public FlyoutBase {
    ZERANT_TYP(Testflyout, FlyoutBase)

    std::shared_ptr<Flaeche> inhalt = NeueFlaeche("flyoutInhalt", 0, 0, 60, 30, {255, 0, 0, 200});

protected:
    std::shared_ptr<UIElement> Darstellung() override { return inhalt; }
};

TEST(ToggleSplitButton, the_main_part_toggles_and_the_chevron_shows_the_flyout)
{
    auto knopf = Neu<ToggleSplitButton>();
    // Aligned to the top left, so that the point 10, 10 pressed below falls on the main part and
    // not on empty window.
    knopf->SetHorizontalAlignment(HorizontalAlignment::Left);
    knopf->SetVerticalAlignment(VerticalAlignment::Top);
    knopf->SetContent(Objekt(NeueFlaeche("inhalt", 0, 0, 80, 30, {255, 200, 200, 200})));
    auto flyout = Neu<Testflyout>();
    knopf->SetFlyout(flyout);
    EXPECT_EQ(Klappteil::KlappknopfBesitzer(*flyout), knopf.get());
    int wechsel = 0;
    knopf->IsCheckedChanged().Add([&](ToggleSplitButton& k) {
        EXPECT_EQ(&k, knopf.get());
        ++wechsel;
    });
    TestFenster fenster(knopf, 300, 150);
    fenster.Bild();
    auto haupt = knopf->GetTemplateChild<ToggleButton>("PART_Hauptknopf");
    auto klapp = knopf->GetTemplateChild<Button>("PART_Klappknopf");
    ASSERT_TRUE(haupt && klapp);
    EXPECT_LT(Popup::Huelle(*haupt).X, Popup::Huelle(*klapp).X) << "the chevron at the right";

    fenster.Druecke(10, 10);
    fenster.LasseLos(10, 10);
    EXPECT_TRUE(knopf->IsChecked());
    EXPECT_EQ(wechsel, 1);
    // A program write reaches the inner toggle part too and counts as one change, the second after
    // the click.
    knopf->SetIsChecked(false);
    EXPECT_EQ(haupt->IsChecked(), false);
    EXPECT_EQ(wechsel, 2);
    knopf->SetIsChecked(false);
    EXPECT_EQ(wechsel, 2) << "no change, no event";

    klapp->OnClick();
    EXPECT_TRUE(flyout->IsOpen());
    EXPECT_FALSE(knopf->IsChecked()) << "the chevron does not toggle";

    auto zweiter = Neu<ToggleSplitButton>();
    // The flyout still belongs to the first button, so a second one may not take it.
    EXPECT_THROW(zweiter->SetFlyout(flyout), InvalidOperationException);
    EXPECT_EQ(knopf->Automation().Rolle(), AutomationRolle::Teilknopf);
}

}
}
