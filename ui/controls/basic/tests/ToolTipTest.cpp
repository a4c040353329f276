/*
 * Checks when tooltips appear, where they stand and what takes them away. A scene with three
 * tipped areas in a 300 x 200 window sends pointer input and moves a test clock by frame times.
 * The window root's service decides on these ticks whether a tip is due, so a tip that is expected
 * to show is checked after a frame, while hiding is mostly checked right after the input. Further
 * tests cover a tip shared by two elements, the link to the automation help text, the limits of
 * the delays and an overlay layer that is full.
 */
#include "ui/controls/basic/ToolTip.h"
#include "ui/controls/basic/ToolTipService.h"
#include "ui/controls/basic/Popup.h"
#include "ui/framework/styling/tests/Meldefaenger.h"
#include "ui/framework/testing/SchlichtesTheme.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/framework/tree/tests/FensterElemente.h"

#include "base/Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Zerant::UI::Test {
namespace {

using Graphics::Rect;

// A 300 x 200 window with two elements side by side that carry string tips
// and a third at the bottom edge; the tips' content is 50 x 20.
struct Aufbau {
    std::shared_ptr<Flaeche> inhalt = NeueFlaeche("inhalt", 0, 0, 300, 200, {255, 255, 255, 255});
    std::shared_ptr<Flaeche> links = NeueFlaeche("links", 10, 10, 100, 40, {255, 200, 0, 0});
    std::shared_ptr<Flaeche> rechts = NeueFlaeche("rechts", 110, 10, 100, 40, {255, 0, 200, 0});
    std::shared_ptr<Flaeche> unten = NeueFlaeche("unten", 10, 170, 100, 30, {255, 0, 0, 200});
    std::unique_ptr<TestFenster> fenster;

    Aufbau()
    {
        Schlicht(*inhalt);
        for (const auto& f : {links, rechts, unten})
            inhalt->Fuege(f);
        ToolTipService::SetToolTip(links.get(), Objekt(NeueFlaeche("tipLinks", 0, 0, 50, 20)));
        ToolTipService::SetToolTip(rechts.get(), Objekt(NeueFlaeche("tipRechts", 0, 0, 50, 20)));
        ToolTipService::SetToolTip(unten.get(), Objekt(NeueFlaeche("tipUnten", 0, 0, 50, 20)));
        fenster = std::make_unique<TestFenster>(inhalt, 300, 200);
        fenster->Bild();
    }
    // Asks the window root, since Von gives null for an ordinary element. The result is
    // dereferenced, so the window must exist.
    ToolTipService::Dienst& Dienst() const { return *ToolTipService::Von(&fenster->Wurzel()); }
    // The name of the content of the tip on screen, or "".
    std::string Gezeigt() const
    {
        // The service may still name a tip that is no longer in the tree, so the visual parent is
        // checked as well. The cast needs a FrameworkElement as content, which holds for the tips
        // shown here.
        ToolTip* tip = Dienst().Gezeigt();
        if (tip == nullptr || tip->VisualParent() == nullptr)
            return "";
        return static_cast<FrameworkElement&>(*tip->Content().AlsObjekt()).Name();
    }
    // Needs a shown tip, because the pointer is dereferenced. Tests therefore check Gezeigt first.
    Rect Lage() const { return Popup::Huelle(*Dienst().Gezeigt()); }
    bool Zeiger(EingabeArt art, double x, double y, ZeigerArt geraet = ZeigerArt::Maus)
    {
        // A move carries no button at all, a press the left one in both button arguments, and a
        // release only in the second, as nothing is held down afterwards.
        const ZeigerTasten t = art == EingabeArt::ZeigerBewegt ? ZeigerTasten::Keine : ZeigerTasten::Links;
        return fenster->Sende(EingabeEreignis::Zeiger(art, geraet == ZeigerArt::Touch ? 2 : 1, geraet,
            art == EingabeArt::ZeigerLosgelassen ? ZeigerTasten::Keine : t, t, ModifierKeys::None, 0, x, y, 0.5f));
    }
};

TEST(ToolTip, rests_400_ms_shows_below_the_pointer_for_5000_ms)
{
    Aufbau a;
    a.fenster->Bewege(20, 20);
    a.fenster->Bild(399);
    EXPECT_EQ(a.Gezeigt(), "");
    a.fenster->Bild(450);
    EXPECT_EQ(a.Gezeigt(), "tipLinks") << "the first tick at or after 400 ms";
    // Padding 8, 5, 8, 7 round the 50 x 20 content, 20 below the pointer.
    EXPECT_EQ(a.Lage(), (Rect{20, 40, 66, 32}));
    // The duration counts from the frame that showed the tip, 450, and not from the 400 ms that
    // were due. It therefore ends at 450 + 5000 = 5450, and 5449 is the last moment with a tip.
    a.fenster->Bild(5449);
    EXPECT_EQ(a.Gezeigt(), "tipLinks");
    a.fenster->Bild(5450);
    EXPECT_EQ(a.Gezeigt(), "");
    // The tip's entry has left the overlay layer too, so an ended tip leaves no element behind.
    EXPECT_EQ(a.fenster->Wurzel().Ebene().VisualChildrenCount(), 0);
    // It does not come back while the pointer stays, nor when it moves on it.
    a.fenster->Bewege(30, 25);
    a.fenster->Bild(20000);
    EXPECT_EQ(a.Gezeigt(), "");
    EXPECT_EQ(a.fenster->Eingabe().Taktteilnehmer(), 0) << "ticks only while waiting or showing";
}

TEST(ToolTip, goes_straight_to_the_next_tip_and_hides_on_keys_wheels_and_presses)
{
    struct Fall {
        const char* name;
        std::function<void(Aufbau&)> verberge;
    };
    const std::vector<Fall> faelle = {
        {"key", [](Aufbau& a) { a.fenster->Taste(Key::A); }},
        {"wheel", [](Aufbau& a) { a.fenster->Sende(EingabeEreignis::Rad(1, ModifierKeys::None, 0, 120, 20, 0, 1)); }},
        {"press", [](Aufbau& a) { a.Zeiger(EingabeArt::ZeigerGedrueckt, 120, 20); }},
        {"press a control takes",
            [](Aufbau& a) {
                // Marks the press as handled on its way down, so this case shows that the tip goes
                // even when the element takes the press for itself.
                a.rechts->AddHandler<PointerEventArgs>(
                    UIElement::PreviewPointerPressedEvent(), [](UIElement&, PointerEventArgs& e) { e.SetHandled(true); });
                a.Zeiger(EingabeArt::ZeigerGedrueckt, 120, 20);
            }},
    };
    for (const Fall& f : faelle) {
        Aufbau a;
        a.fenster->Bewege(20, 20);
        a.fenster->Bild(400);
        ASSERT_EQ(a.Gezeigt(), "tipLinks") << f.name;
        // The clock goes from 400 to 1400. The frame at 1416 is then the first after the move, and
        // it shows the second tip without another 400 ms of rest.
        a.fenster->Warte(1000);
        // Straight on while shown: the next tick shows the other tip.
        a.fenster->Bewege(120, 20);
        a.fenster->Bild(1416);
        EXPECT_EQ(a.Gezeigt(), "tipRechts") << f.name;
        // Puts the hide at 1466, so the frames at 1480 and 1496 come 14 and 30 ms after it.
        a.fenster->Warte(50);
        f.verberge(a);
        EXPECT_EQ(a.Gezeigt(), "") << f.name;
        a.fenster->Bild(1480);
        EXPECT_EQ(a.Gezeigt(), "") << f.name << ": the element keeps quiet";
        // Within BetweenShowDelay of the hide: no new wait either.
        a.Zeiger(EingabeArt::ZeigerLosgelassen, 120, 20);
        a.fenster->Bewege(20, 20);
        // 1496 is 30 ms after the hide and so within the 100 ms between delay. The first element
        // may show its tip again, as the pointer had left it in the meantime.
        a.fenster->Bild(1496);
        EXPECT_EQ(a.Gezeigt(), "tipLinks") << f.name;
    }
}

TEST(ToolTip, waits_again_after_the_between_delay_and_never_for_touch)
{
    Aufbau a;
    a.fenster->Bewege(20, 20);
    a.fenster->Bild(400);
    // At 20, 100 there is no tipped element, so the tip goes at once, at time 400.
    a.fenster->Bewege(20, 100);
    EXPECT_EQ(a.Gezeigt(), "");
    // One millisecond more than the between delay of 100. The move then happens at 501, and the
    // full wait ends at 501 + 400 = 901.
    a.fenster->Warte(101);
    a.fenster->Bewege(120, 20);
    a.fenster->Bild(900);
    EXPECT_EQ(a.Gezeigt(), "") << "waits: the last tip went 101 ms before";
    a.fenster->Bild(901);
    EXPECT_EQ(a.Gezeigt(), "tipRechts");

    Aufbau b;
    // A touch pointer gets no tip, although 2000 ms are far beyond the 400 ms a mouse has to rest.
    b.Zeiger(EingabeArt::ZeigerBewegt, 20, 20, ZeigerArt::Touch);
    b.Zeiger(EingabeArt::ZeigerGedrueckt, 20, 20, ZeigerArt::Touch);
    b.fenster->Bild(2000);
    EXPECT_EQ(b.Gezeigt(), "");
}

TEST(ToolTip, placement_above_near_the_bottom_and_before_the_pointer_right_to_left)
{
    Aufbau a;
    a.fenster->Bewege(20, 185);
    a.fenster->Bild(400);
    ASSERT_EQ(a.Gezeigt(), "tipUnten");
    // Below the pointer the tip would end at 185 + 20 + 32 = 237, outside the window height of
    // 200. Above it starts at 185 - 4 - 32 = 149.
    EXPECT_EQ(a.Lage(), (Rect{20, 185 - 4 - 32, 66, 32})) << "its bottom 4 above the pointer";

    Aufbau b;
    b.rechts->SetFlowDirection(FlowDirection::RightToLeft);
    b.fenster->Bild();
    b.fenster->Bewege(150, 20);
    b.fenster->Bild(400);
    ASSERT_EQ(b.Gezeigt(), "tipRechts");
    // Right to left, the tip's right edge stands at the pointer, so it starts at 150 - 66 = 84.
    // The height of 20 below the pointer stays the same.
    EXPECT_EQ(b.Lage(), (Rect{150 - 66, 40, 66, 32}));
}

TEST(ToolTip, one_tip_control_for_two_elements_and_elements_that_go)
{
    Aufbau a;
    auto tip = Neu<ToolTip>();
    tip->SetContent(Objekt(NeueFlaeche("geteilt", 0, 0, 50, 20)));
    ToolTipService::SetToolTip(a.links.get(), Objekt(tip));
    ToolTipService::SetToolTip(a.rechts.get(), Objekt(tip));
    a.fenster->Bewege(20, 20);
    a.fenster->Bild(400);
    EXPECT_EQ(a.Gezeigt(), "geteilt");
    a.fenster->Bewege(120, 20);
    // The next tick moves the one control to the second element. It can have only one visual
    // parent, so the first showing has to release it before.
    a.fenster->Bild(416);
    EXPECT_EQ(a.Gezeigt(), "geteilt");
    EXPECT_EQ(a.Lage().X, 120) << "taken out of the first element's entry";

    // The element under a shown tip leaves the tree and is freed.
    std::weak_ptr<Flaeche> schwach = a.rechts;
    // The tree and the scene's member both hold the element, so both must let go before the weak
    // pointer can expire. The frame at 432 then clears the tip.
    a.inhalt->Nimm(a.rechts.get());
    a.rechts.reset();
    a.fenster->Bild(432);
    EXPECT_EQ(a.Gezeigt(), "");
    EXPECT_TRUE(schwach.expired()) << "neither the service nor an entry keeps it";
    EXPECT_EQ(tip->VisualParent(), nullptr);
}

TEST(ToolTip, string_tips_are_the_help_text_and_durations_are_checked)
{
    auto e = NeueFlaeche("e", 0, 0, 10, 10);
    ToolTipService::SetToolTip(e.get(), Objekt::Von(std::string("Senden")));
    EXPECT_EQ(e->Automation().HelpText(), "Senden");
    ToolTipService::SetToolTip(e.get(), Objekt::Von(std::string("Jetzt senden")));
    EXPECT_EQ(e->Automation().HelpText(), "Jetzt senden");
    // A tip that is not a string has no text to offer, so the help text taken from the earlier tip
    // is cleared.
    ToolTipService::SetToolTip(e.get(), Objekt(NeueFlaeche("x", 0, 0, 1, 1)));
    EXPECT_EQ(e->Automation().HelpText(), "");
    // From here the help text is the program's own, and a later string tip may not overwrite it.
    e->Automation().SetHelpText("Eigener Text");
    ToolTipService::SetToolTip(e.get(), Objekt::Von(std::string("Tipp")));
    EXPECT_EQ(e->Automation().HelpText(), "Eigener Text") << "set otherwise: kept";

    EXPECT_EQ(ToolTipService::Lies(e.get(), ToolTipService::InitialShowDelayProperty()), 400);
    EXPECT_EQ(ToolTipService::Lies(e.get(), ToolTipService::ShowDurationProperty()), 5000);
    EXPECT_EQ(ToolTipService::Lies(e.get(), ToolTipService::BetweenShowDelayProperty()), 100);
    // One above the accepted range for the duration, and below it a negative delay: both are
    // refused with an exception, not cut to the limit.
    EXPECT_THROW(e->SetValue(ToolTipService::ShowDurationProperty(), 60001), ArgumentException);
    EXPECT_THROW(e->SetValue(ToolTipService::InitialShowDelayProperty(), -1), ArgumentException);
    EXPECT_THROW(ToolTipService::SetToolTip(nullptr, {}), ArgumentNullException);
    EXPECT_EQ(ToolTipService::Von(e.get()), nullptr) << "only window roots have a service";

    auto tip = Neu<ToolTip>();
    Schlicht(*tip);
    EXPECT_FALSE(tip->Focusable());
    EXPECT_FALSE(tip->IsHitTestVisible());
    EXPECT_EQ(tip->Padding(), (Thickness{8, 5, 8, 7}));
    EXPECT_EQ(tip->Automation().Rolle(), AutomationRolle::QuickInfo);
}

TEST(ToolTip, a_full_layer_reports_and_shows_nothing)
{
    Aufbau a;
    std::vector<std::shared_ptr<OverlayEintrag>> offen;
    // The vector keeps the entries alive, so the layer stays full while the tip tries to open.
    for (int i = 0; i < OverlayEbene::kMaxOffen; ++i) {
        offen.push_back(Neu<OverlayEintrag>(a.inhalt));
        a.fenster->Wurzel().Ebene().Oeffne(offen.back());
    }
    // Catches reports from here on, so exactly one is expected, from the tip. Its text holds the
    // limit as a fixed number and does not follow kMaxOffen as the loop does.
    Meldefaenger m;
    a.fenster->Bewege(20, 20);
    a.fenster->Bild(400);
    EXPECT_EQ(m.Meldungen, std::vector<std::string>{"Mehr als 256 Overlays sind gleichzeitig offen."});
    // Asks the service itself, which is stricter than the empty name: that would also pass for a
    // tip kept without a parent.
    EXPECT_EQ(a.Dienst().Gezeigt(), nullptr);
}

}
}
