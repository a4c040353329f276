/*
 * Checks where a popup is placed, when it opens and closes, and what happens to its child, the
 * focus and its handlers. The tests share one setup: a small window with a target that holds a
 * closed popup. Opening inside a window puts an entry into the window's overlay layer and hangs
 * the child in it, but only the next frame gives it a position, so placement is read after
 * drawing. Closing takes effect at once and needs no frame.
 */
#include "ui/controls/basic/Popup.h"
#include "ui/framework/styling/tests/Meldefaenger.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/framework/tree/tests/FensterElemente.h"

#include "base/Exception.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace Zerant::UI::Test {
namespace {

using Graphics::Rect;

// A 200 x 100 window; the target hangs in it where a case puts it and holds
// the popup, whose child is 60 x 30 unless a case says otherwise.
struct Aufbau {
    std::shared_ptr<Flaeche> inhalt = NeueFlaeche("inhalt", 0, 0, 200, 100, {255, 255, 255, 255});
    std::shared_ptr<Flaeche> ziel = NeueFlaeche("ziel", 10, 10, 40, 20, {255, 0, 0, 255});
    std::shared_ptr<Flaeche> kind = NeueFlaeche("kind", 0, 0, 60, 30, {255, 0, 200, 0});
    std::shared_ptr<Popup> popup = Neu<Popup>();
    std::unique_ptr<TestFenster> fenster;
    int geschlossen = 0;

    // The rectangle replaces the target's default place and size before the window is built.
    explicit Aufbau(Rect z = {10, 10, 40, 20})
    {
        ziel->X = z.X;
        ziel->Y = z.Y;
        ziel->Inhalt = {z.Width, z.Height};
        inhalt->Fuege(ziel);
        ziel->Fuege(popup);
        popup->SetChild(kind);
        // The handler keeps the address of this object, so an Aufbau must stay where it was built
        // and not be moved.
        popup->Closed().Add([this](Popup&) { ++geschlossen; });
        fenster = std::make_unique<TestFenster>(inhalt, 200, 100);
        // Draws once with the popup closed, so the target already has an arranged position when a
        // test opens it.
        fenster->Bild();
    }
    Rect Lage() const { return Popup::Huelle(*kind); }
    OverlayEbene& Ebene() const { return fenster->Wurzel().Ebene(); }
};

// A popup that doesn't fit on its side flips to the other, and if neither side has room it is
// pushed back into the window. Bottom at 75 + 20 = 95 would end at 125 of 100, so it flips to 75 -
// 30 = 45. With a height of 50 below a target at 40 neither side fits, and it ends up at 100 - 50
// = 50.
TEST(Popup, placement_from_the_entrys_arranged_position)
{
    struct Fall {
        const char* name;
        Rect ziel;
        PlacementMode modus;
        bool rechtsNachLinks;
        // Offsets count away from the target, so they change sign with the side. Top with 3 gives
        // 75 - 30 - 3 = 42, and Left with 4 that has flipped to the right gives 10 + 40 + 4 = 54.
        double hx, vy;
        double kindHoehe;
        double x, y;
    };
    const Fall faelle[] = {
        {"bottom", {10, 10, 40, 20}, PlacementMode::Bottom, false, 0, 0, 30, 10, 30},
        {"bottom with offsets", {10, 10, 40, 20}, PlacementMode::Bottom, false, 5, 3, 30, 15, 33},
        {"bottom near the bottom edge opens above", {140, 75, 40, 20}, PlacementMode::Bottom, false, 0, 0, 30, 140, 45},
        {"bottom without room on either side is pushed up", {10, 40, 40, 20}, PlacementMode::Bottom, false, 0, 0, 50,
            10, 50},
        {"top at the top edge opens below", {10, 10, 40, 20}, PlacementMode::Top, false, 0, 0, 30, 10, 30},
        {"top with room", {140, 75, 40, 20}, PlacementMode::Top, false, 0, 3, 30, 140, 42},
        {"right", {10, 10, 40, 20}, PlacementMode::Right, false, 0, 0, 30, 50, 10},
        {"right at the right edge goes left, clamped up", {140, 75, 40, 20}, PlacementMode::Right, false, 0, 0, 30,
            80, 70},
        {"left at the left edge goes right", {10, 10, 40, 20}, PlacementMode::Left, false, 4, 0, 30, 54, 10},
        {"left", {140, 10, 40, 20}, PlacementMode::Left, false, 0, 0, 30, 80, 10},
        {"center", {10, 10, 40, 20}, PlacementMode::Center, false, 0, 0, 30, 0, 5},
        {"center with offsets", {100, 40, 40, 20}, PlacementMode::Center, false, 2, 1, 30, 92, 36},
        {"absolute ignores the target", {140, 75, 40, 20}, PlacementMode::Absolute, false, 30, 20, 30, 30, 20},
        {"absolute is clamped into the window", {10, 10, 40, 20}, PlacementMode::Absolute, false, 170, 90, 30, 140,
            70},
        {"right-to-left bottom aligns the right edges", {100, 10, 40, 20}, PlacementMode::Bottom, true, 5, 0, 30, 75,
            30},
        {"right-to-left top", {100, 60, 40, 20}, PlacementMode::Top, true, 0, 0, 30, 80, 30},
        {"right-to-left right opens to the left", {100, 10, 40, 20}, PlacementMode::Right, true, 0, 0, 30, 40, 10},
        {"right-to-left right without room on the left", {10, 10, 40, 20}, PlacementMode::Right, true, 0, 0, 30, 50,
            10},
        {"right-to-left left opens to the right", {100, 10, 40, 20}, PlacementMode::Left, true, 0, 0, 30, 140, 10},
        {"right-to-left left at the right edge", {140, 10, 40, 20}, PlacementMode::Left, true, 0, 0, 30, 80, 10},
        {"right-to-left center", {100, 40, 40, 20}, PlacementMode::Center, true, 0, 0, 30, 90, 35},
    };
    for (const Fall& f : faelle) {
        Aufbau a(f.ziel);
        a.kind->Inhalt = {60, f.kindHoehe};
        // The direction is set on the target alone, and the popup has to follow it. Right edges
        // are then aligned and the horizontal offset runs to the left: 140 - 60 - 5 = 75.
        if (f.rechtsNachLinks)
            a.ziel->SetFlowDirection(FlowDirection::RightToLeft);
        a.popup->SetPlacement(f.modus);
        a.popup->SetHorizontalOffset(f.hx);
        a.popup->SetVerticalOffset(f.vy);
        a.popup->SetIsOpen(true);
        a.fenster->Bild();
        ASSERT_NE(a.popup->Eintrag(), nullptr) << f.name;
        EXPECT_EQ(a.Lage(), (Rect{f.x, f.y, 60, f.kindHoehe})) << f.name;
    }
}

// An open popup isn't reopened when its properties change; the next frame just places it anew. 10
// + 20 = 30 across and 10 + 20 + 4 = 34 down show that both offsets are counted from the target.
TEST(Popup, offsets_and_target_move_an_open_popup_at_the_next_layout)
{
    Aufbau a;
    a.popup->SetHorizontalOffset(7);
    EXPECT_EQ(a.popup->Eintrag(), nullptr) << "closed: only the property changes";
    a.popup->SetIsOpen(true);
    a.fenster->Bild();
    EXPECT_EQ(a.Lage().X, 17);
    a.popup->SetHorizontalOffset(20);
    a.popup->SetVerticalOffset(4);
    a.fenster->Bild();
    EXPECT_EQ(a.Lage(), (Rect{30, 34, 60, 30}));
    auto anderes = NeueFlaeche("anderes", 100, 50, 30, 10);
    a.inhalt->Fuege(anderes);
    // The added element needs a layout pass before it has a position the popup can use.
    a.inhalt->InvalidateMeasure();
    a.popup->SetPlacementTarget(anderes);
    a.popup->SetPlacement(PlacementMode::Top);
    a.fenster->Bild();
    // The offsets still apply to the new target: 100 + 20 = 120, and above it 50 - 30 - 4 = 16.
    EXPECT_EQ(a.Lage(), (Rect{120, 16, 60, 30}));
    EXPECT_THROW(a.popup->SetPlacement(static_cast<PlacementMode>(6)), ArgumentException);
}

TEST(Popup, opens_outside_a_window_at_its_first_measure_and_closes_when_removed)
{
    Aufbau a;
    auto spaeter = Neu<Popup>();
    auto kind = NeueFlaeche("spaeter", 0, 0, 10, 10);
    spaeter->SetChild(kind);
    // Outside a window there is no overlay layer to enter. The wish to be open is kept, and the
    // entry is made once the popup is measured in a window.
    spaeter->SetIsOpen(true);
    EXPECT_TRUE(spaeter->IsOpen());
    EXPECT_EQ(spaeter->Eintrag(), nullptr);
    EXPECT_EQ(a.inhalt->FindName("spaeter"), nullptr);
    a.ziel->Fuege(spaeter);
    a.ziel->InvalidateMeasure();
    EXPECT_EQ(a.inhalt->FindName("spaeter"), kind.get()) << "found through the popup's child";
    a.fenster->Bild();
    ASSERT_NE(spaeter->Eintrag(), nullptr);
    // While open, the child hangs under the overlay entry and not under the popup, so it is drawn
    // in the overlay layer.
    EXPECT_EQ(kind->VisualParent(), spaeter->Eintrag().get());

    int geschlossen = 0;
    spaeter->Closed().Add([&](Popup& p) {
        EXPECT_EQ(&p, spaeter.get());
        ++geschlossen;
    });
    // Removing the popup from the tree closes it for good: the property goes back to false, Closed
    // is raised once, and the child is released from the entry.
    a.ziel->Nimm(spaeter.get());
    EXPECT_FALSE(spaeter->IsOpen());
    EXPECT_EQ(geschlossen, 1);
    EXPECT_EQ(kind->VisualParent(), nullptr) << "the child stays with the popup";
    EXPECT_EQ(a.Ebene().VisualChildrenCount(), 0);
}

// Focus goes back to the element that had it before, but only if it is still inside the popup at
// closing. Otherwise closing would pull it away from an element the user has moved to.
TEST(Popup, closing_returns_the_focus_it_took)
{
    Aufbau a;
    a.ziel->SetFocusable(true);
    a.kind->SetFocusable(true);
    EingabeVerwaltung& e = a.fenster->Eingabe();
    ASSERT_TRUE(e.Fokussiere(a.ziel.get()));
    a.popup->SetIsOpen(true);
    a.fenster->Bild();
    ASSERT_TRUE(e.Fokussiere(a.kind.get()));
    a.popup->SetIsOpen(false);
    EXPECT_EQ(e.FocusedElement(), a.ziel.get());
    EXPECT_EQ(a.geschlossen, 1);

    // Focus elsewhere when it closes: left alone.
    auto anderes = NeueFlaeche("anderes", 100, 50, 30, 10);
    anderes->SetFocusable(true);
    a.inhalt->Fuege(anderes);
    a.fenster->Bild();
    a.popup->SetIsOpen(true);
    a.fenster->Bild();
    ASSERT_TRUE(e.Fokussiere(anderes.get()));
    a.popup->SetIsOpen(false);
    EXPECT_EQ(e.FocusedElement(), anderes.get());
    EXPECT_EQ(a.geschlossen, 2);
}

// The point 190, 90 lies outside both the target and the popup, which covers 10 to 70 across and
// 30 to 60 down. With StaysOpen off the press alone closes it, before any release.
TEST(Popup, light_dismiss_closes_on_an_outside_press_when_it_does_not_stay_open)
{
    Aufbau a;
    a.popup->SetIsOpen(true);
    a.fenster->Bild();
    a.fenster->Druecke(190, 90);
    a.fenster->LasseLos(190, 90);
    EXPECT_TRUE(a.popup->IsOpen()) << "StaysOpen by default";
    a.popup->SetStaysOpen(false);
    a.fenster->Druecke(190, 90);
    EXPECT_FALSE(a.popup->IsOpen());
    EXPECT_EQ(a.geschlossen, 1);
}

// A failed opening has to leave no trace: the property is false again, there is no entry, the
// child has no parent, and Closed isn't raised because the popup never opened.
TEST(Popup, the_257th_entry_fails_and_leaves_it_closed)
{
    // Whether the error is taken by the handler or thrown to the caller, the state left behind
    // must be the same.
    for (const bool nehmen : {true, false}) {
        Aufbau a;
        std::vector<std::shared_ptr<OverlayEintrag>> offen;
        // Fills the layer directly up to its limit, so the popup is the first entry too many.
        for (int i = 0; i < OverlayEbene::kMaxOffen; ++i) {
            offen.push_back(Neu<OverlayEintrag>(a.ziel));
            a.Ebene().Oeffne(offen.back());
        }
        Meldefaenger m(nehmen);
        if (nehmen)
            EXPECT_NO_THROW(a.popup->SetIsOpen(true));
        else
            EXPECT_THROW(a.popup->SetIsOpen(true), InvalidOperationException);
        EXPECT_FALSE(a.popup->IsOpen());
        EXPECT_EQ(a.popup->Eintrag(), nullptr);
        EXPECT_EQ(a.kind->VisualParent(), nullptr);
        ASSERT_EQ(m.Meldungen.size(), 1u);
        EXPECT_EQ(m.Meldungen[0], "Mehr als 256 Overlays sind gleichzeitig offen.");
        EXPECT_EQ(a.geschlossen, 0);

        // Once there is room it opens.
        a.Ebene().Schliesse(offen.back().get());
        // This works only because the failed attempt put the property back to false; it has to
        // change to true again to open the popup.
        a.popup->SetIsOpen(true);
        EXPECT_NE(a.popup->Eintrag(), nullptr);
    }
}

// Adding and removing handlers on one thread must not disturb the raising of Closed on another. Of
// the 400 handlers added, those with an even index are removed at once, so 200 remain.
TEST(Popup, a_thread_subscribing_to_closed_while_it_opens_loses_no_handler)
{
    Aufbau a;
    std::atomic<int> gerufen{0};
    std::atomic<bool> fertig{false};
    std::thread abonnent([&] {
        for (int i = 0; i < 400; ++i) {
            const EreignisToken t = a.popup->Closed().Add([&](Popup&) { gerufen.fetch_add(1); });
            if (i % 2 == 0)
                a.popup->Closed().Remove(t);
        }
        fertig = true;
    });
    // Goes on until the other thread is done, and for at least 50 rounds even if that thread
    // finishes early.
    for (int i = 0; !fertig || i < 50; ++i) {
        a.popup->SetIsOpen(true);
        a.popup->SetIsOpen(false);
    }
    abonnent.join();
    // Calls made during the race vary from run to run, so the count starts again after the join.
    // One more opening and closing must then call each remaining handler exactly once.
    gerufen = 0;
    a.popup->SetIsOpen(true);
    a.popup->SetIsOpen(false);
    EXPECT_EQ(gerufen.load(), 200) << "every handler the thread kept";
}

}
}
