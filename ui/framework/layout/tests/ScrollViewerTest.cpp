/*
 * Runs a scroll viewer inside a test window and checks offsets, bars, change reports, nested
 * viewers, wheel, finger drag, inertia and the hand-over of scrolling to a virtualizing panel. The
 * tests draw a frame with Bild to lay the tree out, scroll by a call or by sent input, and compare
 * the offsets. Extents, bar values and element positions are read after a frame, while an offset
 * can be read straight after the scroll. Time is moved by Warte or by a frame drawn at a given
 * time, so speeds come out as exact numbers.
 */
#include "ui/accessibility/ScrollViewerAutomationPeer.h"
#include "ui/accessibility/UIElementAutomationPeer.h"
#include "ui/controls/basic/ScrollBar.h"
#include "ui/controls/items/ItemsControl.h"
#include "ui/controls/items/VirtualizingStackPanel.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/ScrollViewer.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/styling/ControlTemplate.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/framework/tree/tests/TestElemente.h"

#include "base/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace Zerant::UI::Test {
namespace {

// Stands for an unusable coordinate: ScrolleZu must not let it get into the offset.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Null is accepted as content; the nested test below starts with an empty inner viewer and fills
// it later.
std::shared_ptr<ScrollViewer> Viewer(std::shared_ptr<UIElement> inhalt)
{
    auto v = Neu<ScrollViewer>();
    v->SetContent(std::move(inhalt));
    return v;
}

std::shared_ptr<Kasten> Farbkasten(double w, double h)
{
    return NeuerKasten(w, h, {255, 40, 90, 200});
}

// The two button arguments differ by event: a press holds and changes the left button, a move
// holds it but changes none, and a release changes it while holding none. The default id 7 is the
// one Fingerschieben later looks up with Fang(7).
EingabeEreignis Finger(EingabeArt art, double x, double y, std::uint32_t id = 7)
{
    const bool los = art == EingabeArt::ZeigerLosgelassen;
    return EingabeEreignis::Zeiger(art, id, ZeigerArt::Touch, los ? ZeigerTasten::Keine : ZeigerTasten::Links,
        art == EingabeArt::ZeigerBewegt ? ZeigerTasten::Keine : ZeigerTasten::Links, ModifierKeys::None, 0, x, y, 0.5f);
}

// The content is 300 high in a viewport of 100, so the vertical offset ranges from 0 to 300 - 100
// = 200.
TEST(ScrollViewerTest, KlemmtUndZeigtLeisten)
{
    auto v = Viewer(Farbkasten(250, 300));
    TestFenster fenster(v, 100, 100);
    fenster.Bild();
    EXPECT_EQ(v->Viewport(), (Graphics::Size{100, 100}));
    // Horizontal Disabled: the content gets the viewport's width.
    EXPECT_EQ(v->Extent(), (Graphics::Size{100, 300}));
    EXPECT_EQ(v->Content()->RenderWidth(), 100);
    // 500 lies beyond the range and is clamped to 200.
    v->ScrolleZu(0, 500);
    EXPECT_EQ(v->Offset(), (Graphics::Point{0, 200}));
    // The NaN axis stays at 0 while the valid axis of the same call still moves to 50.
    v->ScrolleZu(kNaN, 50);
    EXPECT_EQ(v->Offset(), (Graphics::Point{0, 50}));
    // The bar's maximum and value are compared after this frame, which also moves the content to
    // -50.
    fenster.Bild();
    ASSERT_NE(v->VertikaleLeiste(), nullptr);
    EXPECT_EQ(v->VertikaleLeiste()->Maximum(), 200);
    EXPECT_EQ(v->VertikaleLeiste()->Value(), 50);
    EXPECT_TRUE(v->VertikaleLeiste()->IsEnabled());
    EXPECT_EQ(v->Content()->LayoutY(), -50);
    // The bars are the last children.
    EXPECT_EQ(v->GetVisualChild(v->VisualChildrenCount() - 1), v->VertikaleLeiste());
    // A bar's new value scrolls its axis.
    v->VertikaleLeiste()->SetValue(120);
    // No frame lies between the bar's change and this check, so the bar has to scroll the viewer
    // at once.
    EXPECT_EQ(v->Offset().Y, 120);

    // Nothing to scroll: the Visible bar stays but is disabled.
    auto klein = Viewer(Farbkasten(50, 50));
    TestFenster zwei(klein, 100, 100);
    zwei.Bild();
    ASSERT_NE(klein->VertikaleLeiste(), nullptr);
    EXPECT_EQ(klein->VertikaleLeiste()->Visibility(), Visibility::Visible);
    EXPECT_FALSE(klein->VertikaleLeiste()->IsEnabled());
    // The horizontal direction is Disabled by default, so no bar is created for it, unlike the
    // vertical one, which exists even with nothing to scroll.
    EXPECT_EQ(klein->WaagrechteLeiste(), nullptr);

    // A new content resets the offsets and stays below the bars.
    v->SetContent(Farbkasten(100, 400));
    fenster.Bild();
    // The offset was 120 before the change; it would still be valid for the new content, whose
    // range is 300, so the 0 comes from the reset and not from clamping.
    EXPECT_EQ(v->Offset(), (Graphics::Point{0, 0}));
    EXPECT_EQ(v->GetVisualChild(0), v->Content());
}

TEST(ScrollViewerTest, ScrollIntoViewUndVerschachtelt)
{
    auto v = Viewer(Farbkasten(100, 1000));
    TestFenster fenster(v, 100, 100);
    fenster.Bild();
    struct Fall {
        double y, hoehe, vorher, erwartet;
    };
    // The four cases in a viewport of 100: a box below the view is aligned at the bottom (500 + 20
    // - 100 = 420), one above it at the top (10), one already inside 30 to 130 causes no scroll,
    // and one taller than the viewport shows its top (300).
    for (const Fall& f : std::vector<Fall>{{500, 20, 0, 420}, {10, 20, 420, 10}, {40, 20, 30, 30},
             {300, 250, 0, 300}}) {
        v->ScrolleZu(0, f.vorher);
        v->ScrollIntoView(0, f.y, 10, f.hoehe);
        EXPECT_EQ(v->Offset().Y, f.erwartet) << f.y << " " << f.hoehe;
    }

    // A box deep inside an inner viewer: both viewers follow.
    auto stapel = Neu<StackPanel>();
    auto fueller = Farbkasten(100, 300);
    auto innen = Viewer(nullptr);
    innen->SetHeight(100);
    auto spalte = Neu<StackPanel>();
    auto ziel = Neu<Border>();
    ziel->SetHeight(20);
    spalte->FuegeHinzu(Farbkasten(100, 250));
    spalte->FuegeHinzu(ziel);
    spalte->FuegeHinzu(Farbkasten(100, 250));
    innen->SetContent(spalte);
    stapel->FuegeHinzu(fueller);
    stapel->FuegeHinzu(innen);
    auto aussen = Viewer(stapel);
    TestFenster zwei(aussen, 100, 100);
    zwei.Bild();
    // The target lies at 250 to 270 in the inner content, so the inner viewer scrolls to 270 - 100
    // = 170. That puts the target at 80 to 100 in the inner view, or 380 to 400 in the outer
    // content, and the outer viewer scrolls to 400 - 100 = 300.
    ziel->BringIntoView(0, 0, 100, 20);
    EXPECT_EQ(innen->Offset().Y, 170);
    EXPECT_EQ(aussen->Offset().Y, 300);
    zwei.Bild();
    // 380 in the outer content minus the outer offset 300 leaves 80 in the window, so the target
    // sits at the bottom edge.
    EXPECT_EQ(ziel->LokalZuWurzel().Transform(0, 0).Y, 80);
}

// A failing outer handler must not use up the nesting depth of later requests.
TEST(ScrollViewerTest, SichtTiefeNachFehlern)
{
    auto inhalt = Neu<Border>();
    inhalt->SetHeight(1000);
    auto innen = Viewer(inhalt);
    innen->SetHeight(100);
    auto stapel = Neu<StackPanel>();
    stapel->FuegeHinzu(Farbkasten(100, 300));
    stapel->FuegeHinzu(innen);
    auto aussen = Viewer(stapel);
    TestFenster fenster(aussen, 100, 100);
    fenster.Bild();
    int fehler = 0;
    // The handler sits on the panel between the two viewers, so the request has passed the inner
    // viewer when it throws and does not get to the outer one.
    auto wirf = stapel->AddHandler<RequestBringIntoViewEventArgs>(FrameworkElement::RequestBringIntoViewEvent(),
        [](UIElement&, RequestBringIntoViewEventArgs&) { throw InvalidOperationException("Handler"); });
    // The failures are repeated so that a depth count left raised by a throw would add up and show
    // in the request after the loop.
    for (int i = 0; i < 30; ++i) {
        try {
            inhalt->BringIntoView(0, 500, 10, 10);
        } catch (const InvalidOperationException&) {
            ++fehler;
        }
    }
    EXPECT_EQ(fehler, 30);
    // The inner viewer scrolled before the throw: 500 + 10 - 100 = 410. The outer one stayed at 0.
    EXPECT_EQ(innen->Offset().Y, 410);
    EXPECT_EQ(aussen->Offset().Y, 0);
    stapel->RemoveHandler(FrameworkElement::RequestBringIntoViewEvent(), wirf);
    // Back to 0, so that the 410 expected below comes from the new request and is not left over
    // from the loop.
    innen->ScrolleZu(0, 0);
    fenster.Bild();
    inhalt->BringIntoView(0, 500, 10, 10);
    EXPECT_EQ(innen->Offset().Y, 410);
    // The target ends at 300 + 510 - 410 = 400 in the outer content, which needs an offset of 400
    // - 100 = 300.
    EXPECT_EQ(aussen->Offset().Y, 300) << "the outer viewer still follows";
}

// The viewer reuses a single argument object for its reports, so a handler has to copy what it
// wants to keep.
TEST(ScrollViewerTest, ScrollChangedMitEinemArgument)
{
    auto v = Viewer(Farbkasten(100, 300));
    TestFenster fenster(v, 100, 100);
    std::vector<const ScrollChangedEventArgs*> gesehen;
    std::vector<double> aenderungen;
    // The address is stored just for comparison. The change is copied at once, because the next
    // report overwrites the object. The handler is added before the first frame so that the
    // initial report is counted too.
    v->AddHandler<ScrollChangedEventArgs>(ScrollViewer::ScrollChangedEvent(), [&](UIElement&, ScrollChangedEventArgs& a) {
        gesehen.push_back(&a);
        aenderungen.push_back(a.VerticalChange);
    });
    fenster.Bild();
    ASSERT_EQ(gesehen.size(), 1u);
    // The first layout is reported although nothing moved, hence a change of 0.
    EXPECT_EQ(aenderungen.back(), 0);
    fenster.Bild();
    EXPECT_EQ(gesehen.size(), 1u) << "no change, no report";
    v->ScrolleZu(0, 40);
    fenster.Bild();
    v->ScrolleZu(0, 30);
    fenster.Bild();
    ASSERT_EQ(gesehen.size(), 3u);
    EXPECT_EQ(gesehen[1], gesehen[0]);
    EXPECT_EQ(gesehen[2], gesehen[0]);
    EXPECT_EQ(aenderungen[1], 40);
    // The change is signed and relative to the previous report: from 40 to 30 gives -10.
    EXPECT_EQ(aenderungen[2], -10);
}

// Both viewers are returned because the tests set and compare the two offsets separately.
struct Verschachtelt {
    std::shared_ptr<ScrollViewer> aussen;
    std::shared_ptr<ScrollViewer> innen;
};

// An outer vertical viewer over a filler 100 high and an inner viewer 100
// high over content 300 by 300; the outer one shows the inner one.
Verschachtelt BaueVerschachtelt(ScrollBarVisibility innenWaagrecht, ScrollBarVisibility innenSenkrecht)
{
    auto stapel = Neu<StackPanel>();
    stapel->FuegeHinzu(Farbkasten(100, 100));
    auto innen = Viewer(Farbkasten(300, 300));
    innen->SetHeight(100);
    innen->SetHorizontalScrollBarVisibility(innenWaagrecht);
    innen->SetVerticalScrollBarVisibility(innenSenkrecht);
    stapel->FuegeHinzu(innen);
    stapel->FuegeHinzu(Farbkasten(100, 100));
    return {Viewer(stapel), innen};
}

// One wheel notch moves 48 units, and a positive notch scrolls up. From 100 the inner viewer goes
// to 100 - 48 = 52; at its start it passes the notch on, and the outer one goes from 100 to 52.
// Shift turns the vertical notch into a horizontal one, and two horizontal notches give 96.
TEST(ScrollViewerTest, Rad)
{
    struct Fall {
        std::string name;
        double innenVorher;
        double radX, radY;
        ModifierKeys mods;
        bool behandelt;
        Graphics::Point innen, aussen;
    };
    const std::vector<Fall> faelle{
        {"runter", 0, 0, -1, ModifierKeys::None, true, {0, 48}, {0, 100}},
        {"hoch", 100, 0, 1, ModifierKeys::None, true, {0, 52}, {0, 100}},
        {"hoch am Anfang geht nach aussen", 0, 0, 1, ModifierKeys::None, true, {0, 0}, {0, 52}},
        {"Umschalt scrollt waagrecht", 0, 0, -1, ModifierKeys::Shift, true, {48, 0}, {0, 100}},
        {"waagrechtes Rad", 0, 2, 0, ModifierKeys::None, true, {96, 0}, {0, 100}},
    };
    for (const Fall& f : faelle) {
        auto [aussen, innen] = BaueVerschachtelt(ScrollBarVisibility::Auto, ScrollBarVisibility::Visible);
        TestFenster fenster(aussen, 100, 100);
        fenster.Bild();
        aussen->ScrolleZu(0, 100);
        innen->ScrolleZu(0, f.innenVorher);
        // The frame applies both offsets to the layout: with the outer viewer at 100, the inner
        // one fills the window and lies under the pointer at 50, 50.
        fenster.Bild();
        const bool behandelt = fenster.Sende(EingabeEreignis::Rad(1, f.mods, 0, 50, 50, f.radX, f.radY));
        EXPECT_EQ(behandelt, f.behandelt) << f.name;
        EXPECT_EQ(innen->Offset(), f.innen) << f.name;
        EXPECT_EQ(aussen->Offset(), f.aussen) << f.name;
    }
    // Both at their end: the event stays unhandled.
    auto v = Viewer(Farbkasten(100, 300));
    TestFenster fenster(v, 100, 100);
    fenster.Bild();
    // The viewer is at 0 and the notch points up, so nothing can move and Sende reports false.
    EXPECT_FALSE(fenster.Sende(EingabeEreignis::Rad(1, ModifierKeys::None, 0, 50, 50, 0, 1)));
}

// A drag begins somewhere above 5 and at the latest at 9 units. From then on the full distance
// since the press counts, so a move of 9 gives 9 and not just the part beyond the threshold. If
// the inner viewer cannot move in the drag's direction, the outer one takes it: 100 - 9 = 91, or
// 100 - 30 = 70.
TEST(ScrollViewerTest, Fingerschieben)
{
    struct Zug {
        double dx, dy;
    };
    struct Fall {
        std::string name;
        ScrollBarVisibility innenWaagrecht;
        std::vector<Zug> zuege;
        Graphics::Point innen, aussen;
    };
    const std::vector<Fall> faelle{
        {"5 Einheiten reichen nicht", ScrollBarVisibility::Disabled, {{0, -5}}, {0, 0}, {0, 100}},
        {"9 Einheiten schieben", ScrollBarVisibility::Disabled, {{0, -5}, {0, -9}}, {0, 9}, {0, 100}},
        {"9 zum Rand hin nicht", ScrollBarVisibility::Disabled, {{0, 9}}, {0, 0}, {0, 91}},
        {"waagrecht innen", ScrollBarVisibility::Auto, {{-12, 0}, {-30, 0}}, {30, 0}, {0, 100}},
        {"senkrecht aussen, innen kann nicht", ScrollBarVisibility::Auto, {{0, 12}, {0, 30}}, {0, 0}, {0, 70}},
    };
    for (const Fall& f : faelle) {
        // The inner viewer scrolls along one axis per case: horizontally with Auto, otherwise
        // vertically.
        auto [aussen, innen] = BaueVerschachtelt(f.innenWaagrecht,
            f.innenWaagrecht == ScrollBarVisibility::Auto ? ScrollBarVisibility::Disabled : ScrollBarVisibility::Visible);
        TestFenster fenster(aussen, 100, 100);
        fenster.Bild();
        aussen->ScrolleZu(0, 100);
        fenster.Bild();
        fenster.Sende(Finger(EingabeArt::ZeigerGedrueckt, 50, 50));
        for (const Zug& z : f.zuege) {
            fenster.Warte(10);
            // The distances are measured from the press at 50, 50, not from the previous move; {0,
            // -5}, {0, -9} ends 9 units away, not 14.
            fenster.Sende(Finger(EingabeArt::ZeigerBewegt, 50 + z.dx, 50 + z.dy));
        }
        fenster.Bild();
        EXPECT_EQ(innen->Offset(), f.innen) << f.name;
        EXPECT_EQ(aussen->Offset(), f.aussen) << f.name;
        // The finger rests before it lifts, so the earlier moves must not leave a speed behind
        // that would start inertia.
        fenster.Warte(150);
        fenster.Sende(Finger(EingabeArt::ZeigerLosgelassen, 50 + f.zuege.back().dx, 50 + f.zuege.back().dy));
        EXPECT_FALSE(innen->Traegheit() || aussen->Traegheit()) << f.name << ": released after a rest";
        EXPECT_EQ(fenster.Eingabe().Fang(7), nullptr) << f.name;
    }
}

// Five moves of 10 units, 10 ms apart, make 50 units in 50 ms, which is a speed of 1000 units per
// second.
TEST(ScrollViewerTest, Traegheit)
{
    auto v = Viewer(Farbkasten(100, 5000));
    TestFenster fenster(v, 100, 100);
    fenster.Bild();
    fenster.Sende(Finger(EingabeArt::ZeigerGedrueckt, 50, 90));
    for (int i = 1; i <= 5; ++i) {
        fenster.Warte(10);
        fenster.Sende(Finger(EingabeArt::ZeigerBewegt, 50, 90 - 10 * i));
    }
    // Released with no wait after the last move, so the drag's speed carries over into inertia.
    fenster.Sende(Finger(EingabeArt::ZeigerLosgelassen, 50, 40));
    ASSERT_TRUE(v->Traegheit());
    EXPECT_DOUBLE_EQ(v->Geschwindigkeit().Y, 1000);
    EXPECT_EQ(v->Offset().Y, 50);
    fenster.Bild(fenster.Jetzt() + 100);
    // The step uses the speed from before the damping: 50 + 1000 * 0.1 = 150. Afterwards the speed
    // is damped by exp(-4 * 0.1), to about 670.
    EXPECT_DOUBLE_EQ(v->Offset().Y, 150);
    EXPECT_NEAR(v->Geschwindigkeit().Y, 1000 * std::exp(-0.4), 1e-9);
    // Ticks without elapsed time: 16 keep it alive, the 17th stops it.
    for (int i = 0; i < 16; ++i)
        fenster.Bild();
    EXPECT_TRUE(v->Traegheit());
    fenster.Bild();
    EXPECT_FALSE(v->Traegheit());
    // Once stopped, the viewer must also leave the tick list, otherwise it would go on being
    // called without moving.
    EXPECT_EQ(fenster.Eingabe().Taktteilnehmer(), 0);

    // A new press stops a running inertia; leaving the window ends it too.
    fenster.Sende(Finger(EingabeArt::ZeigerGedrueckt, 50, 90, 8));
    for (int i = 1; i <= 3; ++i) {
        fenster.Warte(10);
        fenster.Sende(Finger(EingabeArt::ZeigerBewegt, 50, 90 - 10 * i, 8));
    }
    fenster.Sende(Finger(EingabeArt::ZeigerLosgelassen, 50, 60, 8));
    ASSERT_TRUE(v->Traegheit());
    // The press alone must stop the motion; no frame is drawn before the check.
    fenster.Sende(Finger(EingabeArt::ZeigerGedrueckt, 50, 50, 9));
    EXPECT_FALSE(v->Traegheit());
    EXPECT_EQ(fenster.Eingabe().Taktteilnehmer(), 0);
}

// With a virtualizing panel as content the viewer does not shift the panel. It hands the vertical
// offset over, and the panel places its rows itself.
TEST(ScrollViewerTest, VirtualisierendesPanelScrolltSelbst)
{
    auto panel = Neu<VirtualizingStackPanel>();
    // The template below fills this through a reference. It stays null until the template is
    // applied, and it is declared before the list so that it outlives it.
    std::shared_ptr<ScrollViewer> v;
    auto liste = Neu<ItemsControl>();
    // The template returns the captured panel, so the test can inspect the same instance that the
    // list uses.
    liste->SetItemsPanel(std::make_shared<const ItemsPanelTemplate>([panel] { return panel; }));
    liste->SetTemplate(ControlTemplate::Fuer<ItemsControl>([&v](ItemsControl&, VorlagenKontext& k) {
        v = Viewer(ItemsControl::ElementPanel(&k));
        return std::shared_ptr<UIElement>(v);
    }));
    std::vector<std::shared_ptr<Border>> kaesten;
    const auto pinsel = std::make_shared<const Graphics::SolidColorBrush>(Graphics::Color{255, 40, 90, 200});
    for (int i = 0; i < 30; ++i) {
        kaesten.push_back(Neu<Border>());
        kaesten.back()->SetHeight(10);
        kaesten.back()->SetBackground(pinsel);
        liste->Items().Add(kaesten.back());
    }
    TestFenster fenster(liste, 100, 100);
    fenster.Bild();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(panel->RenderHeight(), 100) << "measured and arranged with the viewport";
    EXPECT_EQ(v->Extent(), (Graphics::Size{100, 300}));
    // The 30 rows of 10 make an extent of 300, so 500 is clamped to 200; the horizontal 30 has no
    // range and becomes 0.
    v->ScrolleZu(30, 500);
    EXPECT_EQ(panel->Offset(), (Graphics::Point{0, 200})) << "only the vertical offset is handed over";
    EXPECT_EQ(v->Offset(), (Graphics::Point{0, 200}));
    fenster.Bild();
    // Row 20 starts at 200, which is exactly the offset, so it stands at the top of the view.
    EXPECT_EQ(kaesten[20]->LayoutY(), 0);
    // Positions relative to the viewport: the recorded panel offset is added.
    // Row 18 is realized above the view, in the panel's buffer.
    ASSERT_EQ(kaesten[18]->VisualParent(), panel.get());
    EXPECT_EQ(kaesten[5]->VisualParent(), nullptr);
    // Row 18 lies at -20 in the view; adding the panel's offset gives 200 - 20 = 180.
    kaesten[18]->BringIntoView(0, 0, 100, 10);
    EXPECT_EQ(v->Offset().Y, 180);
    fenster.Bild();
    EXPECT_TRUE(fenster.Sende(EingabeEreignis::Rad(1, ModifierKeys::None, 0, 50, 50, 0, 1)));
    // One notch up from 180: 180 - 48 = 132.
    EXPECT_EQ(panel->Offset().Y, 132);
    // A panel offset beyond the range is clamped.
    panel->SetOffset(0, 1000);
    fenster.Bild();
    EXPECT_EQ(panel->Offset().Y, 200);

    // The peer reads the virtualizing panel's offset: 200 of 300 - 100.
    auto* peer = dynamic_cast<Automation::ScrollViewerAutomationPeer*>(
        &Automation::UIElementAutomationPeer::CreatePeerForElement(v.get()));
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(&peer->Owner(), v.get());
    EXPECT_EQ(peer->VerticalScrollPercent(), 100);
}

// Twelve boxes of 30 make 360, so in a view of 100 the offsets cover the start, a cut through the
// middle of the second box (45) and the very end (360 - 100 = 260).
TEST(ScrollViewerTest, GoldeneSpalte)
{
    auto spalte = Neu<StackPanel>();
    const Graphics::Color farben[] = {{255, 200, 40, 40}, {255, 40, 160, 60}, {255, 40, 80, 200}, {255, 220, 180, 30}};
    for (int i = 0; i < 12; ++i) {
        auto k = NeuerKasten(80, 30, farben[i % 4]);
        spalte->FuegeHinzu(k);
    }
    auto v = Viewer(spalte);
    TestFenster fenster(v, 80, 100);
    const auto ordner = std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/framework/layout/tests/golden";
    for (const double offset : {0.0, 45.0, 260.0}) {
        v->ScrolleZu(0, offset);
        fenster.Bild();
        // The cast keeps decimals out of the picture's name, as in bildlauf_45.
        fenster.PruefeGolden("bildlauf_" + std::to_string(static_cast<int>(offset)), ordner);
    }
}

}
}
