/*
 * Plays scripted pointer sequences into a test window and compares the gestures that come out with
 * a short trace string. Each script step first advances the window's clock and then sends one
 * event, so the timing limits are tested without real waiting. The listeners append a letter per
 * gesture and keep a few values for closer checks. The later tests cover who captures the finger
 * when scrolling and manipulation compete, a target that leaves the window in mid-gesture, and the
 * lifetime of the tracker stored on the root.
 */
#include "ui/framework/input/Gesten.h"
#include "ui/framework/layout/ScrollViewer.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/framework/tree/tests/TestElemente.h"

#include "base/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Zerant::UI::Test {
namespace {

using A = EingabeArt;

// One scripted pointer event. warte is the time in milliseconds that passes before the event, not
// after it, and touch is assumed unless a step names another device.
struct Schritt {
    A art;
    std::uint32_t id;
    double x, y;
    std::int64_t warte = 0;
    ZeigerArt geraet = ZeigerArt::Touch;
};

// Sends the steps in order. A release carries no button in the first mask, and a move carries none
// in the second, since nothing is pressed or let go by it.
void Spiele(TestFenster& fenster, const std::vector<Schritt>& schritte)
{
    for (const Schritt& s : schritte) {
        fenster.Warte(s.warte);
        const bool los = s.art == A::ZeigerLosgelassen;
        fenster.Sende(EingabeEreignis::Zeiger(s.art, s.id, s.geraet, los ? ZeigerTasten::Keine : ZeigerTasten::Links,
            s.art == A::ZeigerBewegt ? ZeigerTasten::Keine : ZeigerTasten::Links, ModifierKeys::None, 0, s.x, s.y,
            0.5f));
    }
}

// What reached an element, one letter per event: t tap, d double tap,
// w swipe (then its direction digit), s started, m delta, i inertia
// starting, c completed.
struct Spur {
    std::string text;
    // The two argument objects serve as storage: the listeners copy single fields into them,
    // because the event's own arguments are gone once it has been handled.
    GewischtEventArgs wisch{&UIElement::GewischtEvent()};
    ManipulationCompletedEventArgs ende{&UIElement::ManipulationCompletedEvent()};
    // Taken from the latest delta, whether it came from the finger or from inertia.
    Manipulationswert kumuliert{};
    // Inertia deltas are counted here and stay out of text, because their number depends on the
    // frame times.
    int traegeSchritte = 0;

    // Attaches a listener for each gesture. They capture this, so the Spur must stay at its
    // address and outlive the last event of the element.
    void Hoere(UIElement& e)
    {
        e.AddHandler<TappedEventArgs>(UIElement::TappedEvent(), [this](UIElement&, TappedEventArgs&) { text += "t"; });
        e.AddHandler<TappedEventArgs>(
            UIElement::DoubleTappedEvent(), [this](UIElement&, TappedEventArgs&) { text += "d"; });
        e.AddHandler<GewischtEventArgs>(UIElement::GewischtEvent(), [this](UIElement&, GewischtEventArgs& a) {
            // The digit is the numeric value of the direction, so a swipe to the left reads w0.
            text += "w" + std::to_string(static_cast<int>(a.Richtung));
            wisch.Geschwindigkeit = a.Geschwindigkeit;
        });
        e.AddHandler<ManipulationStartedEventArgs>(
            UIElement::ManipulationStartedEvent(), [this](UIElement&, ManipulationStartedEventArgs&) { text += "s"; });
        e.AddHandler<ManipulationDeltaEventArgs>(
            UIElement::ManipulationDeltaEvent(), [this](UIElement&, ManipulationDeltaEventArgs& a) {
                if (a.Traegheit)
                    ++traegeSchritte;
                else
                    text += "m";
                kumuliert = a.Kumuliert;
            });
        e.AddHandler<ManipulationInertiaStartingEventArgs>(UIElement::ManipulationInertiaStartingEvent(),
            [this](UIElement&, ManipulationInertiaStartingEventArgs&) { text += "i"; });
        e.AddHandler<ManipulationCompletedEventArgs>(
            UIElement::ManipulationCompletedEvent(), [this](UIElement&, ManipulationCompletedEventArgs& a) {
                text += "c";
                ende.Traegheit = a.Traegheit;
            });
    }
};

TEST(GestenTest, TippenWischenManipulieren)
{
    const auto maus = ZeigerArt::Maus;
    // modus holds the bits of ManipulationMode, and erwartet is the trace in the letters of Spur.
    struct Fall {
        std::string name;
        std::uint16_t modus;
        std::vector<Schritt> schritte;
        std::string erwartet;
    };
    // A pause of 400 between release and next press still makes a double tap, even 10 units away,
    // but 501 does not. The third tap counts as a single one again, because the double tap has
    // used up the pair. In modes 1 and 8 a movement of 9 is enough to start, and the first delta
    // follows at once, hence "sm". The pause of 200 before some releases lets the finger come to
    // rest before it lifts.
    const std::vector<Fall> faelle{
        {"zwei Taps, dann ein dritter", 0,
            {{A::ZeigerGedrueckt, 1, 50, 50, 0, maus}, {A::ZeigerLosgelassen, 1, 50, 50, 50, maus},
                {A::ZeigerGedrueckt, 1, 60, 50, 400, maus}, {A::ZeigerLosgelassen, 1, 60, 50, 50, maus},
                {A::ZeigerGedrueckt, 1, 60, 50, 100, maus}, {A::ZeigerLosgelassen, 1, 60, 50, 50, maus}},
            "tdt"},
        {"zweiter Tap zu spaet", 0,
            {{A::ZeigerGedrueckt, 1, 50, 50, 0, maus}, {A::ZeigerLosgelassen, 1, 50, 50, 50, maus},
                {A::ZeigerGedrueckt, 1, 50, 50, 501, maus}, {A::ZeigerLosgelassen, 1, 50, 50, 50, maus}},
            "tt"},
        {"Halten ist kein Tap", 0, {{A::ZeigerGedrueckt, 5, 50, 50}, {A::ZeigerLosgelassen, 5, 50, 50, 500}}, ""},
        {"Wischen nach links, 600 je Sekunde", 0,
            {{A::ZeigerGedrueckt, 5, 150, 50}, {A::ZeigerBewegt, 5, 144, 50, 10}, {A::ZeigerBewegt, 5, 138, 50, 10},
                {A::ZeigerBewegt, 5, 132, 50, 10}, {A::ZeigerLosgelassen, 5, 132, 50}},
            "w0"},
        {"Modus 1: 20 nach unten startet nichts", 1,
            {{A::ZeigerGedrueckt, 5, 50, 50}, {A::ZeigerBewegt, 5, 50, 70, 10}, {A::ZeigerLosgelassen, 5, 50, 70, 200}},
            ""},
        {"Modus 1: 9 seitwaerts startet", 1,
            {{A::ZeigerGedrueckt, 5, 50, 50}, {A::ZeigerBewegt, 5, 59, 50, 10}, {A::ZeigerLosgelassen, 5, 59, 50, 200}},
            "smc"},
        {"Maus manipuliert nur mit Bit 128", 1,
            {{A::ZeigerGedrueckt, 1, 50, 50, 0, maus}, {A::ZeigerBewegt, 1, 70, 50, 10, maus},
                {A::ZeigerLosgelassen, 1, 70, 50, 200, maus}},
            ""},
        {"Modus 8: zwei Finger um 9 gespreizt", 8,
            {{A::ZeigerGedrueckt, 5, 50, 50}, {A::ZeigerGedrueckt, 6, 100, 50}, {A::ZeigerBewegt, 6, 109, 50, 10},
                {A::ZeigerLosgelassen, 6, 109, 50, 200}, {A::ZeigerLosgelassen, 5, 50, 50}},
            "smc"},
        {"Modus 4: Spreizen dreht nicht, der ruhende Finger tippt", 4,
            {{A::ZeigerGedrueckt, 5, 50, 50}, {A::ZeigerGedrueckt, 6, 100, 50}, {A::ZeigerBewegt, 6, 109, 50, 10},
                {A::ZeigerLosgelassen, 6, 109, 50, 200}, {A::ZeigerLosgelassen, 5, 50, 50}},
            "t"},
        {"Schwung mit Traegheit", 1 | 16,
            {{A::ZeigerGedrueckt, 5, 50, 50}, {A::ZeigerBewegt, 5, 60, 50, 10}, {A::ZeigerBewegt, 5, 70, 50, 10},
                {A::ZeigerLosgelassen, 5, 70, 50}},
            "smmi"},
    };
    for (const Fall& f : faelle) {
        // A new element for each case keeps tap history and capture from reaching the next one.
        auto flaeche = NeuerKasten(200, 100, {255, 10, 10, 10});
        flaeche->SetValue(UIElement::ManipulationModeProperty(), f.modus);
        // A control that handles the presses hides nothing from the tracker.
        flaeche->AddHandler<PointerEventArgs>(
            UIElement::PointerPressedEvent(), [](UIElement&, PointerEventArgs& a) { a.SetHandled(true); });
        Spur spur;
        spur.Hoere(*flaeche);
        TestFenster fenster(flaeche, 200, 100);
        // A first frame lays out the tree, so that the pointer positions hit the element.
        fenster.Bild();
        Spiele(fenster, f.schritte);
        EXPECT_EQ(spur.text, f.erwartet) << f.name;
        // Each move covers 6 units to the left in 10 milliseconds, which is -600 per second.
        if (f.name.starts_with("Wischen")) {
            EXPECT_EQ(spur.wisch.Geschwindigkeit, (Graphics::Point{-600, 0}));
        }
        // The fingers start 50 apart, at 50 and 100, and end 59 apart, at 50 and 109.
        if (f.modus == 8) {
            EXPECT_DOUBLE_EQ(spur.kumuliert.Skalierung, 59.0 / 50.0) << f.name;
        }
        // The inertia runs on frames, so the test draws one each 16 milliseconds until no tick
        // participant is left. The bound of 200 stops a motion that never settles from hanging the
        // test.
        if (f.modus == (1 | 16)) {
            for (int i = 1; i <= 200 && fenster.Eingabe().Taktteilnehmer() > 0; ++i)
                fenster.Bild(fenster.Jetzt() + 16);
            EXPECT_EQ(spur.text, "smmic");
            EXPECT_TRUE(spur.ende.Traegheit);
            EXPECT_GT(spur.traegeSchritte, 1);
            // The finger itself moved 20, from 50 to 70, so more than that must come from the
            // inertia.
            EXPECT_GT(spur.kumuliert.X, 20);
        }
        // Once the fingers are up, the capture for id 5 has to be gone.
        EXPECT_EQ(fenster.Eingabe().Fang(5), nullptr) << f.name;
    }
}

// A manipulable element inside a viewer and a viewer inside a manipulable
// element: whoever pans first keeps the finger.
TEST(GestenTest, ViewerUndManipulationTeilenDenFinger)
{
    // Runs both nestings: first the viewer inside the manipulable panel, then the manipulable
    // column inside the viewer.
    for (const bool viewerInnen : {true, false}) {
        auto spalte = Neu<StackPanel>();
        // Content 300 high against a view of 100 leaves 200 to scroll.
        spalte->FuegeHinzu(NeuerKasten(100, 300, {255, 90, 90, 90}));
        auto viewer = Neu<ScrollViewer>();
        viewer->SetContent(spalte);
        Spur spur;
        std::shared_ptr<UIElement> inhalt;
        if (viewerInnen) {
            auto huelle = Neu<StackPanel>();
            // The fixed height keeps the viewer smaller than its content inside the stack,
            // otherwise there would be nothing to scroll.
            viewer->SetHeight(100);
            huelle->FuegeHinzu(viewer);
            huelle->SetValue(UIElement::ManipulationModeProperty(), std::uint16_t{2});
            spur.Hoere(*huelle);
            inhalt = huelle;
        } else {
            // Mode 2 answers to the vertical drag below, so the column and the viewer want the
            // same movement.
            spalte->SetValue(UIElement::ManipulationModeProperty(), std::uint16_t{2});
            spur.Hoere(*spalte);
            inhalt = viewer;
        }
        TestFenster fenster(inhalt, 100, 100);
        fenster.Bild();
        // The finger goes up by 9, enough to start a pan, and then on to 20 in all.
        Spiele(fenster, {{A::ZeigerGedrueckt, 5, 50, 50}, {A::ZeigerBewegt, 5, 50, 41, 10},
                            {A::ZeigerBewegt, 5, 50, 30, 10}});
        if (viewerInnen) {
            // The inner viewer took the finger first, so the panel around it sees no manipulation.
            // The offset is the full 50 - 30 = 20, including the first 9.
            EXPECT_EQ(spur.text, "");
            EXPECT_EQ(viewer->Offset().Y, 20);
            EXPECT_EQ(fenster.Eingabe().Fang(5), viewer.get());
        } else {
            // Now the inner column wins: the manipulation starts and reports both moves, while the
            // viewer around it does not scroll.
            EXPECT_EQ(spur.text, "smm");
            EXPECT_EQ(viewer->Offset().Y, 0);
            EXPECT_EQ(fenster.Eingabe().Fang(5), spalte.get());
            EXPECT_TRUE(Gesten::Manipuliert(spalte.get(), 5));
        }
        // The release after a rest frees the finger, whichever of the two held it.
        Spiele(fenster, {{A::ZeigerLosgelassen, 5, 50, 30, 200}});
        EXPECT_EQ(fenster.Eingabe().Fang(5), nullptr);
    }
}

// A target that left the window ends its manipulation on the next move.
TEST(GestenTest, ZielVerlaesstDasFenster)
{
    auto flaeche = NeuerKasten(200, 100, {255, 10, 10, 10});
    auto ziel = NeuerKasten(100, 100, {255, 90, 10, 10});
    flaeche->Fuege(ziel);
    Platziere(*ziel, 0, 0);
    // Mode 3 combines the bits 1 and 2, so the sideways drag below starts the manipulation.
    ziel->SetValue(UIElement::ManipulationModeProperty(), std::uint16_t{3});
    Spur spur;
    spur.Hoere(*ziel);
    TestFenster fenster(flaeche, 200, 100);
    fenster.Bild();
    Spiele(fenster, {{A::ZeigerGedrueckt, 5, 50, 50}, {A::ZeigerBewegt, 5, 70, 50, 10}});
    ASSERT_EQ(spur.text, "sm");
    // The finger is still down and the manipulation is running when the target is taken out.
    flaeche->RemoveVisualChild(ziel.get());
    Spiele(fenster, {{A::ZeigerBewegt, 5, 90, 50, 10}});
    EXPECT_EQ(spur.text, "smc");
    // The tracker has dropped its target as well, so the release that follows finds nothing to
    // complete and must not add a second c.
    EXPECT_EQ(fenster.Wurzel().GetValue(Gesten::GestenverfolgungProperty())->Ziel(), nullptr);
    Spiele(fenster, {{A::ZeigerLosgelassen, 5, 90, 50, 10}});
    EXPECT_EQ(spur.text, "smc");
}

TEST(GestenTest, RandfaelleDerFront)
{
    auto flaeche = NeuerKasten(100, 100, {255, 10, 10, 10});
    TestFenster fenster(flaeche, 100, 100);
    fenster.Bild();
    // Moves and releases before the first press create no tracker.
    Spiele(fenster, {{A::ZeigerBewegt, 5, 10, 10}, {A::ZeigerLosgelassen, 5, 10, 10}});
    EXPECT_EQ(fenster.Wurzel().GetValue(Gesten::GestenverfolgungProperty()), nullptr);
    // The first press creates the tracker, which lives as a property value on the window's root.
    Spiele(fenster, {{A::ZeigerGedrueckt, 5, 10, 10}});
    EXPECT_NE(fenster.Wurzel().GetValue(Gesten::GestenverfolgungProperty()), nullptr);

    // This element never enters a window, so no tracker can be found for it and the answer is
    // false.
    auto draussen = NeuerKasten(10, 10);
    EXPECT_FALSE(Gesten::Manipuliert(draussen.get(), 5));
    // A matrix of zeros cannot be inverted, so the conversion reports NaN for both coordinates.
    draussen->SetRenderTransform(Graphics::Matrix{0, 0, 0, 0, 0, 0});
    const Graphics::Point p = Gesten::InElement(draussen.get(), 3, 4);
    EXPECT_TRUE(std::isnan(p.X) && std::isnan(p.Y));
    EXPECT_THROW(Gesten::InElement(nullptr, 0, 0), ArgumentNullException);

    // A manipulable root as target and tapped element: its tracker must
    // not keep it alive.
    std::weak_ptr<Fensterwurzel> wurzel;
    {
        TestFenster zwei(NeuerKasten(100, 100, {255, 10, 10, 10}), 100, 100);
        zwei.Wurzel().SetValue(UIElement::ManipulationModeProperty(), std::uint16_t{3});
        // The weak reference watches the root without prolonging its life.
        wurzel = std::static_pointer_cast<Fensterwurzel>(zwei.Wurzel().shared_from_this());
        zwei.Bild();
        Spiele(zwei, {{A::ZeigerGedrueckt, 5, 10, 10}});
        // The window is torn down with the finger still pressed, while the tracker names the root
        // as its target. The root owns the tracker, so a strong reference back would form a cycle
        // and the root would not expire.
        ASSERT_EQ(zwei.Wurzel().GetValue(Gesten::GestenverfolgungProperty())->Ziel(), &zwei.Wurzel());
    }
    EXPECT_TRUE(wurzel.expired());
}

}
}
