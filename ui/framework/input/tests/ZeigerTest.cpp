#include "ui/framework/testing/TestFenster.h"
#include "ui/framework/tree/tests/FensterElemente.h"

#include "base/Exception.h"

#include <gtest/gtest.h>

namespace Zerant::UI::Test {
namespace {

using E = EingabeEreignis;
using A = EingabeArt;

E Zeiger(A art, std::uint32_t id, double x, double y, ZeigerTasten gehalten = ZeigerTasten::Keine,
    ZeigerTasten geaendert = ZeigerTasten::Keine, ZeigerArt geraet = ZeigerArt::Maus)
{
    return E::Zeiger(art, id, geraet, gehalten, geaendert, ModifierKeys::None, 0, x, y, 0);
}

// inhalt (200 x 100) with panel (0, 0, 100, 100) holding a (10, 10, 30, 30),
// b (50, 10, 30, 30) and, inside a, a1 (5, 5, 10, 10).
struct Baum {
    std::shared_ptr<Flaeche> inhalt = NeueFlaeche("inhalt", 0, 0, 200, 100);
    std::shared_ptr<Flaeche> panel = NeueFlaeche("panel", 0, 0, 100, 100);
    std::shared_ptr<Flaeche> a = NeueFlaeche("a", 10, 10, 30, 30);
    std::shared_ptr<Flaeche> a1 = NeueFlaeche("a1", 5, 5, 10, 10);
    std::shared_ptr<Flaeche> b = NeueFlaeche("b", 50, 10, 30, 30);
    Protokoll p;
    TestFenster fenster{Aufgebaut(), 200, 100};

    Baum() { fenster.Bild(); }
    std::shared_ptr<Flaeche> Aufgebaut()
    {
        inhalt->Fuege(panel);
        panel->Fuege(a);
        panel->Fuege(b);
        a->Fuege(a1);
        for (Flaeche* f : {inhalt.get(), panel.get(), a.get(), a1.get(), b.get()}) {
            p.Hoere(*f, UIElement::PointerEnteredEvent());
            p.Hoere(*f, UIElement::PointerExitedEvent());
            p.Hoere(*f, UIElement::PointerCaptureLostEvent());
        }
        return inhalt;
    }
    EingabeVerwaltung& Eingabe() { return fenster.Eingabe(); }
};

TEST(Zeiger, hover_and_capture_streams_give_their_event_logs)
{
    struct Fall {
        const char* name;
        std::vector<E> vorher;    // log cleared after these
        bool fangeA;              // a captures pointer 1 after vorher
        std::vector<E> strom;
        const char* protokoll;
        const char* ueber;        // hover of pointer 1 afterwards
    };
    const auto L = ZeigerTasten::Links, R = ZeigerTasten::Rechts, K = ZeigerTasten::Keine;
    const Fall faelle[] = {
        {"Geschwister ohne Ereignis am Elternteil", {Zeiger(A::ZeigerBewegt, 1, 32, 32)}, false,
            {Zeiger(A::ZeigerBewegt, 1, 60, 20)}, "PointerExited:a PointerEntered:b", "b"},
        {"Verlassen nach tiefem Hover, innen zuerst", {Zeiger(A::ZeigerBewegt, 1, 17, 17)}, false,
            {Zeiger(A::ZeigerVerlassen, 1, 0, 0)},
            "PointerExited:a1 PointerExited:a PointerExited:panel PointerExited:inhalt", ""},
        {"Fang: hinaus und zurück", {Zeiger(A::ZeigerGedrueckt, 1, 32, 32, L, L)}, true,
            {Zeiger(A::ZeigerBewegt, 1, 60, 20, L), Zeiger(A::ZeigerBewegt, 1, 35, 35, L)},
            "PointerExited:a PointerExited:panel PointerExited:inhalt PointerEntered:inhalt PointerEntered:panel "
            "PointerEntered:a",
            "a"},
        {"Loslassen mit gehaltener Taste behält den Fang", {Zeiger(A::ZeigerGedrueckt, 1, 32, 32, L, L),
            Zeiger(A::ZeigerGedrueckt, 1, 32, 32, L | R, R)}, true,
            {Zeiger(A::ZeigerLosgelassen, 1, 60, 20, R, L), Zeiger(A::ZeigerBewegt, 1, 35, 35, R)},
            "PointerExited:a PointerExited:panel PointerExited:inhalt PointerEntered:inhalt PointerEntered:panel "
            "PointerEntered:a",
            "a"},
        {"Loslassen der letzten Taste gibt frei", {Zeiger(A::ZeigerGedrueckt, 1, 32, 32, L, L)}, true,
            {Zeiger(A::ZeigerLosgelassen, 1, 60, 20, K, L)},
            "PointerCaptureLost:a PointerExited:a PointerEntered:b", "b"},
        {"Druck einer schon gehaltenen Taste räumt den Slot", {Zeiger(A::ZeigerGedrueckt, 1, 32, 32, L, L)}, true,
            {Zeiger(A::ZeigerGedrueckt, 1, 60, 20, L, L)},
            "PointerCaptureLost:a PointerExited:a PointerExited:panel PointerExited:inhalt PointerEntered:inhalt "
            "PointerEntered:panel PointerEntered:b",
            "b"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        Baum t;
        for (const E& e : f.vorher)
            t.fenster.Sende(e);
        if (f.fangeA) {
            EXPECT_TRUE(t.Eingabe().Fange(t.a.get(), 1));
        }
        t.p.zeilen.clear();
        for (const E& e : f.strom)
            t.fenster.Sende(e);
        EXPECT_EQ(t.p.Text(), f.protokoll);
        UIElement* ueber = t.Eingabe().ZeigerUeber(1);
        EXPECT_EQ(ueber ? static_cast<FrameworkElement*>(ueber)->Name() : "", f.ueber);
    }
}

TEST(Zeiger, slots_touch_and_the_seventeenth_pointer)
{
    Baum t;
    for (std::uint32_t id = 1; id <= 16; ++id)
        t.fenster.Sende(Zeiger(A::ZeigerBewegt, id, 20, 20));
    EXPECT_EQ(t.Eingabe().BelegteSlots(), 16);
    EXPECT_FALSE(t.fenster.Sende(Zeiger(A::ZeigerGedrueckt, 17, 20, 20, ZeigerTasten::Links, ZeigerTasten::Links)));
    EXPECT_EQ(t.Eingabe().ZeigerUeber(17), nullptr);
    // Two pointers over a: each one enters on its own.
    EXPECT_TRUE(t.a->IsPointerOver());
    t.Eingabe().SetzeZurueck();
    EXPECT_EQ(t.Eingabe().BelegteSlots(), 0);
    EXPECT_FALSE(t.a->IsPointerOver());

    const auto L = ZeigerTasten::Links;
    t.fenster.Sende(Zeiger(A::ZeigerGedrueckt, 40, 20, 20, L, L, ZeigerArt::Touch));
    t.fenster.Sende(Zeiger(A::ZeigerBewegt, 40, 25, 20, L, ZeigerTasten::Keine, ZeigerArt::Touch));
    t.fenster.Sende(Zeiger(A::ZeigerLosgelassen, 40, 25, 20, ZeigerTasten::Keine, L, ZeigerArt::Touch));
    EXPECT_EQ(t.Eingabe().BelegteSlots(), 0);
    EXPECT_FALSE(t.fenster.Sende(Zeiger(A::ZeigerVerlassen, 41, 0, 0)));
    EXPECT_EQ(t.Eingabe().BelegteSlots(), 0);
}

TEST(Zeiger, disabled_element_passes_the_press_to_its_panel_which_takes_focus)
{
    Baum t;
    t.panel->SetFocusable(true);
    t.a->SetIsEnabled(false);
    Protokoll p;
    p.Hoere(*t.panel, UIElement::PointerPressedEvent());
    p.Hoere(*t.panel, UIElement::GotFocusEvent());
    t.fenster.Druecke(20, 20);
    EXPECT_EQ(p.Text(), "GotFocus:panel PointerPressed:panel");
    EXPECT_EQ(t.Eingabe().FocusedElement(), t.panel.get());
    EXPECT_FALSE(t.Eingabe().FokusDurchTastatur());
    // Focusing the non-focusable child itself changes nothing.
    t.a->SetIsEnabled(true);
    EXPECT_FALSE(t.a1->Focus());
    EXPECT_EQ(t.Eingabe().FocusedElement(), t.panel.get());
}

TEST(Zeiger, removing_the_hovered_or_captured_subtree_ends_hover_and_capture)
{
    Baum t;
    t.fenster.Bewege(17, 17);
    t.p.zeilen.clear();
    std::weak_ptr<Flaeche> schwach = t.a1;
    t.a->Nimm(t.a1.get());
    t.a1.reset();
    // The former parent takes over without entering again.
    EXPECT_EQ(t.p.Text(), "PointerExited:a1");
    EXPECT_EQ(t.Eingabe().ZeigerUeber(1), t.a.get());
    EXPECT_TRUE(schwach.expired());

    Baum u;
    u.fenster.Druecke(17, 17);
    ASSERT_TRUE(u.Eingabe().Fange(u.a1.get(), 1));
    u.p.zeilen.clear();
    u.panel->Nimm(u.a.get());
    EXPECT_EQ(u.p.Text(), "PointerCaptureLost:a1 PointerExited:a1 PointerExited:a");
    EXPECT_EQ(u.Eingabe().Fang(1), nullptr);
    EXPECT_EQ(u.Eingabe().ZeigerUeber(1), u.panel.get());
    EXPECT_FALSE(u.Eingabe().Fange(u.a.get(), 1));
}

TEST(Zeiger, a_throwing_handler_lets_the_dispatch_finish_and_surfaces_afterwards)
{
    Baum t;
    t.a->SetCursor(Cursors::Von(CursorArt::Hand));
    int zweiter = 0;
    t.a->AddHandler<PointerEventArgs>(
        UIElement::PreviewPointerPressedEvent(), [](UIElement&, PointerEventArgs&) { throw InvalidOperationException("eins"); });
    t.a->AddHandler<PointerEventArgs>(UIElement::PointerPressedEvent(), [&](UIElement&, PointerEventArgs&) {
        ++zweiter;
        throw InvalidOperationException("zwei");
    });
    try {
        t.fenster.Druecke(20, 20);
        ADD_FAILURE() << "keine Ausnahme";
    } catch (const InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "eins");
    }
    EXPECT_EQ(zweiter, 1);
    EXPECT_EQ(t.Eingabe().Cursor(), Cursors::Von(CursorArt::Hand));
    ASSERT_FALSE(t.fenster.Cursorwechsel.empty());
    EXPECT_EQ(t.fenster.Cursorwechsel.back(), Cursors::Von(CursorArt::Hand));
}

TEST(Zeiger, a_handler_that_closes_the_window_does_not_pull_the_floor_away)
{
    auto inhalt = NeueFlaeche("inhalt", 0, 0, 100, 100);
    auto kind = NeueFlaeche("kind", 10, 10, 30, 30);
    inhalt->Fuege(kind);
    auto fenster = std::make_unique<TestFenster>(inhalt, 100, 100);
    fenster->Bild();
    int danach = 0;
    // The window binding goes away in the middle of the press.
    kind->AddHandler<PointerEventArgs>(
        UIElement::PreviewPointerPressedEvent(), [&](UIElement&, PointerEventArgs&) { fenster.reset(); });
    kind->AddHandler<PointerEventArgs>(UIElement::PointerPressedEvent(), [&](UIElement&, PointerEventArgs&) { ++danach; });
    EingabeVerwaltung* eingabe = &fenster->Eingabe();
    const auto L = ZeigerTasten::Links;
    eingabe->Verarbeite(Zeiger(A::ZeigerGedrueckt, 1, 20, 20, L, L));
    EXPECT_EQ(fenster, nullptr);
    EXPECT_EQ(danach, 1);
    EXPECT_EQ(kind->VisualParent(), inhalt.get());
    EXPECT_FALSE(kind->IsPointerOver());
}

TEST(Zeiger, manager_construction_checks)
{
    EXPECT_THROW(EingabeVerwaltung(nullptr), ArgumentNullException);
    auto eltern = NeueFlaeche("e", 0, 0, 1, 1);
    auto kind = NeueFlaeche("k", 0, 0, 1, 1);
    eltern->Fuege(kind);
    EXPECT_THROW(EingabeVerwaltung{kind}, ArgumentException);
    auto v = std::make_shared<EingabeVerwaltung>(eltern);
    EXPECT_THROW(EingabeVerwaltung{eltern}, InvalidOperationException);
    EXPECT_EQ(EingabeVerwaltung::Von(kind.get()), v.get());
    E falsch;
    falsch.Art = static_cast<A>(16);
    EXPECT_FALSE(v->Verarbeite(falsch));
}

}
}
