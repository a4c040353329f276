/*
 * Checks how keyboard focus moves through a window: by Tab, by arrow keys, by direct calls, and
 * when the focused element is hidden, disabled for focus or removed. Each window test builds a
 * small tree of named elements, opens it in a TestFenster, drives it and compares names or an
 * event log with the expected order. Focus scopes add a second memory beside the window's current
 * focus, and the tests check that both let go of elements that leave the tree. The last test
 * follows one focus change and one removal through automation, overlays and the Unloaded event.
 */
#include "ui/accessibility/AutomationBeobachtung.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/framework/tree/OverlayEbene.h"
#include "ui/framework/tree/tests/FensterElemente.h"

#include "base/Bereinigung.h"
#include "base/Exception.h"

#include <gtest/gtest.h>

namespace Zerant::UI::Test {
namespace {

// The largest index sorts behind the explicit ones used here, so such stops follow in document
// order.
constexpr std::int32_t kKein = std::numeric_limits<std::int32_t>::max();

// Joins the names in tab order with spaces. The cast is unchecked, so the trees may hold only
// FrameworkElement stops.
std::string Namen(const std::vector<EingabeVerwaltung::TabStopp>& folge)
{
    std::string t;
    for (const auto& s : folge)
        t += (t.empty() ? "" : " ") + static_cast<FrameworkElement*>(s.Element)->Name();
    return t;
}

// Gives an empty string when nothing has focus, so that a failed comparison stays readable.
std::string Fokus(EingabeVerwaltung& v)
{
    UIElement* f = v.FocusedElement();
    return f ? static_cast<FrameworkElement*>(f)->Name() : "";
}

// Builds a focusable element. Its size and position play no part in the tab order.
std::shared_ptr<Flaeche> Stopp(const std::string& name, std::int32_t tabIndex = kKein)
{
    auto f = NeueFlaeche(name, 0, 0, 10, 10);
    f->SetFocusable(true);
    f->SetValue(UIElement::TabIndexProperty(), tabIndex);
    return f;
}

TEST(Fokus, tab_order_sorts_by_index_then_document_order_and_skips_hidden_and_disabled)
{
    auto inhalt = NeueFlaeche("inhalt", 0, 0, 100, 100);
    auto zu = NeueFlaeche("zu", 0, 0, 10, 10);
    auto aus = NeueFlaeche("aus", 0, 0, 10, 10);
    // Index 0 would put these two children at the front of the order, so a missing check of the
    // collapsed or disabled parent shows at once.
    zu->Fuege(Stopp("imZu", 0));
    aus->Fuege(Stopp("imAus", 0));
    auto keinStopp = Stopp("keinStopp");
    // Still focusable, but left out of the tab order.
    keinStopp->SetValue(UIElement::IsTabStopProperty(), false);
    // The insertion order is the document order: ohne1 comes before ohne2, and zwei before eins
    // although its index is higher.
    for (const auto& e : {Stopp("zwei", 2), Stopp("ohne1"), zu, Stopp("eins", 1), aus, keinStopp, Stopp("ohne2")})
        inhalt->Fuege(e);
    zu->SetVisibility(Visibility::Collapsed);
    aus->SetIsEnabled(false);
    TestFenster t(inhalt, 100, 100);
    EingabeVerwaltung& v = t.Eingabe();
    EXPECT_EQ(Namen(v.Tabfolge()), "eins zwei ohne1 ohne2");
    // Reihenfolge is the place in document order, not in the sorted result: zwei is second in the
    // list but was inserted first, hence 0.
    EXPECT_EQ(v.Tabfolge()[1].ToString(), "TabStopp { Element = Flaeche, TabIndex = 2, Reihenfolge = 0 }");

    // Shift+Tab without a focus owner takes the last stop; Tab wraps.
    EXPECT_TRUE(t.Taste(Key::Tab, ModifierKeys::Shift));
    EXPECT_EQ(Fokus(v), "ohne2");
    EXPECT_TRUE(v.FokusDurchTastatur());
    // From the last stop a forward move with the second argument false does not wrap: it reports
    // false and leaves the focus where it is. The Tab key below does wrap, to eins.
    EXPECT_FALSE(v.BewegeFokus(false, false));
    EXPECT_EQ(Fokus(v), "ohne2");
    EXPECT_TRUE(t.Taste(Key::Tab));
    EXPECT_EQ(Fokus(v), "eins");
    // Tab with Control or Alt is left unhandled, so the focus must stay on eins.
    EXPECT_FALSE(t.Taste(Key::Tab, ModifierKeys::Control));
    EXPECT_FALSE(t.Taste(Key::Tab, ModifierKeys::Alt));
    EXPECT_EQ(Fokus(v), "eins");
}

TEST(Fokus, arrows_move_inside_their_container_by_its_mode)
{
    // One key press: the container's mode, the key with its modifiers, whether the press counts as
    // handled, and the name that has focus afterwards.
    struct Fall {
        KeyboardNavigationMode modus;
        Key taste;
        ModifierKeys mod;
        bool ergebnis;
        const char* danach;
    };
    // Window order: vor, [k1, k2, k3], nach; focus starts on k3 (k2 for the modifier row).
    const Fall faelle[] = {
        {KeyboardNavigationMode::Cycle, Key::Down, ModifierKeys::None, true, "k1"},
        {KeyboardNavigationMode::Continue, Key::Right, ModifierKeys::None, true, "nach"},
        {KeyboardNavigationMode::Contained, Key::Down, ModifierKeys::None, false, "k3"},
        {KeyboardNavigationMode::Cycle, Key::Up, ModifierKeys::None, true, "k2"},
        {KeyboardNavigationMode::Cycle, Key::Down, ModifierKeys::Shift, false, "k3"},
        {KeyboardNavigationMode::None, Key::Down, ModifierKeys::None, false, "k3"},
    };
    // Each case gets a fresh tree and window, so no focus carries over from the case before.
    for (const Fall& f : faelle) {
        SCOPED_TRACE(static_cast<int>(f.modus));
        auto inhalt = NeueFlaeche("inhalt", 0, 0, 100, 100);
        auto behaelter = NeueFlaeche("behaelter", 0, 0, 100, 100);
        KeyboardNavigation::SetDirectionalNavigation(*behaelter, f.modus);
        inhalt->Fuege(Stopp("vor"));
        inhalt->Fuege(behaelter);
        inhalt->Fuege(Stopp("nach"));
        std::shared_ptr<Flaeche> letzter;
        // The assignment inside the call leaves letzter on k3, the element that is focused before
        // the key is sent. From there Cycle wraps to k1, Continue leaves for nach and Contained
        // stays.
        for (const char* n : {"k1", "k2", "k3"})
            behaelter->Fuege(letzter = Stopp(n));
        TestFenster t(inhalt, 100, 100);
        ASSERT_TRUE(letzter->Focus());
        EXPECT_EQ(t.Taste(f.taste, f.mod), f.ergebnis);
        EXPECT_EQ(Fokus(t.Eingabe()), f.danach);
    }
    auto e = Stopp("x");
    // The property validates its value: 6 lies outside the enumeration and is refused, while Local
    // is accepted.
    EXPECT_THROW(e->SetValue(KeyboardNavigation::DirectionalNavigationProperty(), static_cast<KeyboardNavigationMode>(6)),
        ArgumentException);
    EXPECT_NO_THROW(KeyboardNavigation::SetDirectionalNavigation(*e, KeyboardNavigationMode::Local));
}

TEST(Fokus, a_lost_focus_handler_that_focuses_a_third_element_wins)
{
    Protokoll p;
    auto inhalt = NeueFlaeche("inhalt", 0, 0, 100, 100);
    auto a = Stopp("a"), b = Stopp("b"), c = Stopp("c");
    for (const auto& e : {a, b, c})
        inhalt->Fuege(e);
    TestFenster t(inhalt, 100, 100);
    ASSERT_TRUE(a->Focus());
    // Listening starts after a has focus, so the log holds nothing of the setup.
    for (Flaeche* e : {a.get(), b.get(), c.get()}) {
        p.Hoere(*e, UIElement::GotFocusEvent());
        p.Hoere(*e, UIElement::LostFocusEvent());
    }
    // Runs while the focus is on its way from a to b and sends it to c instead.
    a->AddHandler<RoutedEventArgs>(UIElement::LostFocusEvent(), [&](UIElement&, RoutedEventArgs&) {
        c->Focus();
    });
    // Returns false because the focus did not end up on b. The log confirms that b never received
    // GotFocus, and that a lost its focus once.
    EXPECT_FALSE(b->Focus());
    EXPECT_EQ(Fokus(t.Eingabe()), "c");
    EXPECT_EQ(p.Text(), "LostFocus:a GotFocus:c");
    EXPECT_TRUE(c->IsFocused());
    EXPECT_FALSE(a->IsFocused());
}

TEST(Fokus, scopes_remember_restore_and_forget_removed_elements)
{
    auto inhalt = NeueFlaeche("inhalt", 0, 0, 100, 100);
    auto bereich = NeueFlaeche("bereich", 0, 0, 100, 100);
    auto zwischen = NeueFlaeche("zwischen", 0, 0, 100, 100);
    auto a = Stopp("a"), b = Stopp("b");
    inhalt->Fuege(bereich);
    bereich->Fuege(zwischen);
    zwischen->Fuege(a);
    inhalt->Fuege(b);
    // bereich now remembers its own last focused element. a lies inside it through zwischen, b
    // lies outside in the scope of the root.
    FocusManager::SetIsFocusScope(bereich.get(), true);
    TestFenster t(inhalt, 100, 100);
    EXPECT_EQ(FocusManager::GetFocusScope(a.get()), bereich.get());
    EXPECT_EQ(FocusManager::GetFocusScope(b.get()), &t.Wurzel());
    // A scope element itself belongs to the scope around it, not to its own.
    EXPECT_EQ(FocusManager::GetFocusScope(bereich.get()), &t.Wurzel());
    ASSERT_TRUE(a->Focus());
    ASSERT_TRUE(b->Focus());
    // The window's focus has moved on to b, yet bereich still remembers a.
    EXPECT_EQ(FocusManager::GetFocusedElement(bereich.get()), a.get());
    // Asked from a, which is itself the remembered element, the call declines. Asked from zwischen
    // in the same scope, it gives the focus back to a.
    EXPECT_FALSE(FocusManager::FokusZurueck(a.get()));
    EXPECT_TRUE(FocusManager::FokusZurueck(zwischen.get()));
    EXPECT_EQ(Fokus(t.Eingabe()), "a");

    std::weak_ptr<Flaeche> schwach = a;
    // Takes out the whole branch with a in it, so both the scope's memory and the window's focus
    // must be cleared.
    bereich->Nimm(zwischen.get());
    EXPECT_EQ(FocusManager::GetFocusedElement(bereich.get()), nullptr);
    EXPECT_EQ(t.Eingabe().FocusedElement(), nullptr);
    // These two were the test's own strong references. If a scope or the window still held a, the
    // weak pointer would not expire.
    zwischen.reset();
    a.reset();
    EXPECT_TRUE(schwach.expired());
    EXPECT_THROW(FocusManager::FokusZurueck(nullptr), ArgumentNullException);
    EXPECT_THROW(FocusManager::GetFocusScope(nullptr), ArgumentNullException);
}

TEST(Fokus, closing_an_overlay_clears_the_memory_of_its_owners_scope)
{
    auto inhalt = NeueFlaeche("inhalt", 0, 0, 100, 100);
    auto bereich = NeueFlaeche("bereich", 0, 0, 100, 100);
    auto besitzer = NeueFlaeche("besitzer", 0, 0, 10, 10);
    inhalt->Fuege(bereich);
    bereich->Fuege(besitzer);
    FocusManager::SetIsFocusScope(bereich.get(), true);
    TestFenster t(inhalt, 100, 100);
    // The overlay's content is not a child of bereich. Its scope is found through the owner
    // besitzer, which is.
    auto eintrag = Neu<OverlayEintrag>(besitzer);
    auto imOverlay = Stopp("imOverlay");
    eintrag->SetChild(imOverlay);
    t.Wurzel().Ebene().Oeffne(eintrag);
    ASSERT_TRUE(imOverlay->Focus());
    EXPECT_EQ(FocusManager::GetFocusScope(imOverlay.get()), bereich.get());
    EXPECT_EQ(FocusManager::GetFocusedElement(bereich.get()), imOverlay.get());
    // Closing removes the focused content, so the memory in the owner's scope has to go as well as
    // the window's focus.
    t.Wurzel().Ebene().Schliesse(eintrag.get());
    EXPECT_EQ(FocusManager::GetFocusedElement(bereich.get()), nullptr);
    EXPECT_EQ(t.Eingabe().FocusedElement(), nullptr);
}

TEST(Fokus, focusable_false_and_hiding_give_focus_away)
{
    auto inhalt = NeueFlaeche("inhalt", 0, 0, 100, 100);
    auto panel = Stopp("panel");
    auto a = Stopp("a");
    inhalt->Fuege(panel);
    panel->Fuege(a);
    TestFenster t(inhalt, 100, 100);
    ASSERT_TRUE(a->Focus());
    // The focus climbs to the nearest ancestor that can take it, here panel.
    a->SetFocusable(false);
    EXPECT_EQ(Fokus(t.Eingabe()), "panel");
    a->SetFocusable(true);
    ASSERT_TRUE(a->Focus());
    // Hiding panel takes a down with it. No element inherits the focus this time, and a refuses it
    // while its parent is hidden.
    panel->SetVisibility(Visibility::Hidden);
    EXPECT_EQ(t.Eingabe().FocusedElement(), nullptr);
    EXPECT_FALSE(a->Focus());
}

TEST(Fokus, right_to_left_swaps_only_the_horizontal_arrows)
{
    auto e = Stopp("e");
    EXPECT_EQ(Schreibrichtung::Waagrecht(e.get(), Key::Left), Key::Left);
    // Left and Right are exchanged from here on, while Up passes through unchanged.
    e->SetFlowDirection(FlowDirection::RightToLeft);
    EXPECT_EQ(Schreibrichtung::Waagrecht(e.get(), Key::Left), Key::Right);
    EXPECT_EQ(Schreibrichtung::Waagrecht(e.get(), Key::Right), Key::Left);
    EXPECT_EQ(Schreibrichtung::Waagrecht(e.get(), Key::Up), Key::Up);
    EXPECT_THROW(Schreibrichtung::Waagrecht(nullptr, Key::Up), ArgumentNullException);
}

// A test observer of the window's automation snapshot.
struct Beobachter : IAutomationsBeobachter {
    // Number of snapshot requests received.
    int angefordert = 0;
    bool Aktiv() const noexcept override { return true; }
    void FordereAn() override { ++angefordert; }
};

TEST(Fokus, the_tree_seams_reach_focus_overlays_and_automation)
{
    Protokoll p;
    auto inhalt = NeueFlaeche("inhalt", 0, 0, 100, 100);
    auto besitzer = NeueFlaeche("besitzer", 0, 0, 10, 10);
    inhalt->Fuege(besitzer);
    TestFenster t(inhalt, 100, 100);
    Beobachter beobachter;
    t.Wurzel().SetBeobachter(&beobachter);
    // Announces one automation listener in a shared count. The guard on the next line takes it
    // back when the test ends, so later tests start from the same count.
    AutomationBeobachtung::Zaehle(1);
    const auto ab = BeimVerlassen([] { AutomationBeobachtung::Zaehle(-1); });
    besitzer->SetFocusable(true);
    // Setup may already have asked for snapshots, so counting restarts here, and the focus change
    // alone must cause exactly one.
    beobachter.angefordert = 0;
    EXPECT_TRUE(besitzer->Focus());
    EXPECT_EQ(beobachter.angefordert, 1);

    // Removing the focused owner: focus leaves, its overlay closes, then Unloaded.
    p.Hoere(*besitzer, UIElement::LostFocusEvent());
    auto eintrag = Neu<OverlayEintrag>(besitzer);
    t.Wurzel().Ebene().Oeffne(eintrag);
    // Without a visual parent the overlay is already closed, so this line records whether the
    // overlay or the owner's Unloaded came first.
    besitzer->AddHandler<RoutedEventArgs>(FrameworkElement::UnloadedEvent(), [&](UIElement&, RoutedEventArgs&) {
        p.zeilen.push_back(eintrag->VisualParent() == nullptr ? "Unloaded, Overlay zu" : "Unloaded, Overlay offen");
    });
    inhalt->Nimm(besitzer.get());
    EXPECT_EQ(p.Text(), "LostFocus:besitzer Unloaded, Overlay zu");
    EXPECT_EQ(t.Eingabe().FocusedElement(), nullptr);
}

}
}
