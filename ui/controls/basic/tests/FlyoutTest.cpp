/*
 * Sends pointer presses and keys to a small test window and checks where a flyout appears, when it
 * closes and which button holds it. The first two tests build a fresh scene, click at window
 * coordinates, then read the flyout's open state and the bounds of its content. A click ends with
 * a new picture, so the bounds are read after layout. The last test needs no flyout and measures
 * the text and chevron row of a drop-down button.
 */
#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/DropDownButton.h"
#include "ui/controls/basic/FlyoutBase.h"
#include "ui/controls/basic/Klappteil.h"
#include "ui/controls/basic/Popup.h"
#include "ui/framework/layout/PathIcon.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/shell/Symbole.h"
#include "ui/framework/testing/SchlichtesTheme.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/framework/tree/tests/FensterElemente.h"

#include "base/Exception.h"

#include <gtest/gtest.h>

namespace Zerant::UI::Test {
namespace {

using Graphics::Rect;

// A flyout that shows one 60 x 30 element.
class Testflyout : public FlyoutBase {
    ZERANT_TYP(Testflyout, FlyoutBase)

    std::shared_ptr<Flaeche> inhalt = NeueFlaeche("flyoutInhalt", 0, 0, 60, 30, {255, 0, 0, 200});

protected:
    // Hands out the same element on every call, so a test can go on reading its bounds and its
    // visual parent through `inhalt` after the flyout has closed.
    std::shared_ptr<UIElement> Darstellung() override { return inhalt; }
};

// Two 100 x 40 buttons at the top left of a 300 x 150 window: a push button
// and a drop-down button, each with a face that takes the hits.
struct Aufbau {
    std::shared_ptr<Button> knopf = Neu<Button>();
    std::shared_ptr<DropDownButton> klappknopf = Neu<DropDownButton>();
    std::shared_ptr<Testflyout> flyout = Neu<Testflyout>();
    std::unique_ptr<TestFenster> fenster;

    // The row is filled before the window takes it, and one picture is made at once so that the
    // first click already meets laid out buttons.
    Aufbau()
    {
        auto leiste = Neu<StackPanel>();
        Schlicht(*leiste);
        leiste->SetOrientation(Orientation::Horizontal);
        leiste->SetHorizontalAlignment(HorizontalAlignment::Left);
        leiste->SetVerticalAlignment(VerticalAlignment::Top);
        knopf->SetContent(Objekt(NeueFlaeche("k", 0, 0, 100, 40, {255, 200, 200, 200})));
        klappknopf->SetContent(Objekt(NeueFlaeche("d", 0, 0, 80, 40, {255, 200, 200, 200})));
        leiste->FuegeHinzu(knopf);
        leiste->FuegeHinzu(klappknopf);
        fenster = std::make_unique<TestFenster>(leiste, 300, 150);
        fenster->Bild();
    }
    void Klicke(double x, double y)
    {
        fenster->Druecke(x, y);
        fenster->LasseLos(x, y);
        fenster->Bild();
    }
};

TEST(Flyout, a_buttons_flyout_opens_below_it_and_closes_on_an_outside_press)
{
    Aufbau a;
    a.knopf->SetFlyout(a.flyout);
    a.Klicke(10, 10);
    ASSERT_TRUE(a.flyout->IsOpen());
    EXPECT_EQ(Popup::Huelle(*a.flyout->inhalt), (Rect{0, 40, 60, 30}));
    // A press alone must close it, with no release. The point lies outside the content, which
    // covers x 0 to 60 and y 40 to 70, and outside both buttons.
    a.fenster->Druecke(250, 140);
    EXPECT_FALSE(a.flyout->IsOpen());
    EXPECT_EQ(a.flyout->inhalt->VisualParent(), nullptr);

    // Placement follows the flyout's; Full centres it in the window.
    a.flyout->SetPlacement(FlyoutPlacementMode::Right);
    a.Klicke(10, 10);
    EXPECT_EQ(Popup::Huelle(*a.flyout->inhalt), (Rect{100, 0, 60, 30}));
    // Closed by hand so that the next click starts from a closed flyout and opens it at the new
    // placement.
    a.flyout->Verberge();
    a.flyout->SetPlacement(FlyoutPlacementMode::Full);
    a.Klicke(10, 10);
    // Centred means (300 - 60) / 2 = 120 across and (150 - 30) / 2 = 60 down.
    EXPECT_EQ(Popup::Huelle(*a.flyout->inhalt), (Rect{120, 60, 60, 30}));
    EXPECT_THROW(a.flyout->SetPlacement(static_cast<FlyoutPlacementMode>(6)), ArgumentException);

    // A flyout without content shows nothing.
    auto leer = Neu<FlyoutBase>();
    a.knopf->SetFlyout(leer);
    a.Klicke(10, 10);
    EXPECT_FALSE(leer->IsOpen());
}

TEST(Flyout, a_drop_down_button_owns_its_flyout_and_opens_it_by_click_and_keys)
{
    Aufbau a;
    a.klappknopf->SetFlyout(a.flyout);
    EXPECT_EQ(Klappteil::KlappknopfBesitzer(*a.flyout), a.klappknopf.get());
    auto zweiter = Neu<DropDownButton>();
    // Caught by hand because the message counts as well as the type. The refused call must leave
    // both sides as they were, which the two checks after it confirm.
    try {
        zweiter->SetFlyout(a.flyout);
        ADD_FAILURE() << "a second button took the flyout";
    } catch (const InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "Das Flyout hängt schon an einem anderen Knopf; erst dort entfernen.");
    }
    EXPECT_EQ(zweiter->Flyout(), nullptr);
    EXPECT_EQ(Klappteil::KlappknopfBesitzer(*a.flyout), a.klappknopf.get());

    a.Klicke(110, 10);
    EXPECT_TRUE(a.klappknopf->IsFlyoutOpen());
    EXPECT_EQ(Popup::Huelle(*a.flyout->inhalt).Y, 40);
    a.flyout->Verberge();
    EXPECT_FALSE(a.klappknopf->IsFlyoutOpen());
    // Keys go to the focused element, so without focus the key checks below would say nothing
    // about the button.
    ASSERT_TRUE(a.fenster->Eingabe().Fokussiere(a.klappknopf.get()));
    a.fenster->Taste(Key::Down, ModifierKeys::Alt);
    EXPECT_TRUE(a.klappknopf->IsFlyoutOpen());
    a.flyout->Verberge();
    a.fenster->Taste(Key::F4);
    EXPECT_TRUE(a.klappknopf->IsFlyoutOpen());

    // Let go, it may move on; the old button no longer follows it.
    a.klappknopf->SetFlyout(nullptr);
    // F4 had opened the flyout just before, so taking it off the button must also close it.
    EXPECT_FALSE(a.flyout->IsOpen());
    EXPECT_FALSE(a.klappknopf->IsFlyoutOpen());
    zweiter->SetFlyout(a.flyout);
    EXPECT_EQ(Klappteil::KlappknopfBesitzer(*a.flyout), zweiter.get());
    zweiter.reset();
    EXPECT_EQ(Klappteil::KlappknopfBesitzer(*a.flyout), nullptr) << "a button that goes lets its flyout go";
}

TEST(DropDownButton, mit_pfeil_puts_the_chevron_at_the_right_edge)
{
    EXPECT_THROW(DropDownButton::MitPfeil(nullptr), ArgumentNullException);
    auto text = NeueFlaeche("text", 0, 0, 50, 20);
    auto zeile = std::static_pointer_cast<FrameworkElement>(DropDownButton::MitPfeil(text));
    // Aligned to the top left, the row keeps its own size. Stretched over the 200 x 100 window,
    // its right edge would no longer lie next to the text.
    zeile->SetHorizontalAlignment(HorizontalAlignment::Left);
    zeile->SetVerticalAlignment(VerticalAlignment::Top);
    TestFenster fenster(zeile, 200, 100);
    fenster.Bild();
    ASSERT_EQ(zeile->VisualChildrenCount(), 2);
    // The chevron is the first visual child although it stands to the right of the text.
    auto& pfeil = static_cast<PathIcon&>(*zeile->GetVisualChild(0));
    EXPECT_EQ(pfeil.Data(), Symbole::ChevronUnten());
    EXPECT_EQ(Popup::Huelle(*text), (Rect{0, 0, 50, 20}));
    // x is 50 + 8 = 58, and y is (20 - 12) / 2 = 4.
    EXPECT_EQ(Popup::Huelle(pfeil), (Rect{58, 4, 12, 12})) << "8 after the text, centred";
}

}
}
