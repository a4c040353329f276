/*
 * Drives menu entries, context menus and the menu bar with simulated pointer, finger and key input
 * in a test window, then checks open state, focus and click counts. Aufbau builds the shared
 * scene, its Neuer adds an entry whose clicks it counts, and its Oeffne shows the menu and draws a
 * frame. That frame has to come before Mitte reads an entry's bounds for a press.
 */
#include "ui/controls/items/menus/ContextMenu.h"
#include "ui/controls/items/menus/Menu.h"
#include "ui/controls/items/menus/MenuItem.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/input/PointerEventArgs.h"
#include "ui/framework/shell/NativesMenue.h"
#include "ui/framework/styling/tests/Meldefaenger.h"
#include "ui/framework/testing/SchlichtesTheme.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/framework/tree/tests/FensterElemente.h"

#include "base/Exception.h"
#include "base/Utf.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace Zerant::UI::Test {
namespace {

using Graphics::Point;
using Graphics::Rect;

std::shared_ptr<MenuItem> Eintrag(const std::string& kopf)
{
    auto m = Neu<MenuItem>();
    m->SetHeader(Objekt::Von(kopf));
    m->SetMinWidth(80);
    m->SetMinHeight(20);
    return m;
}

// The result is in the coordinates that Druecke takes, so the element must have been laid out
// first. For ziel the bounds are 10, 10, 100, 30, which gives (60, 25).
Point Mitte(const UIElement& e)
{
    const Rect r = Popup::Huelle(e);
    return {r.X + r.Width / 2, r.Y + r.Height / 2};
}

// A 300 x 200 window with a target that carries a context menu; the log
// counts the presses the target sees without handledEventsToo.
struct Aufbau {
    std::shared_ptr<Flaeche> inhalt = NeueFlaeche("inhalt", 0, 0, 300, 200);
    std::shared_ptr<Flaeche> ziel = NeueFlaeche("ziel", 10, 10, 100, 30);
    std::shared_ptr<Flaeche> kind = NeueFlaeche("kind", 5, 5, 20, 10);
    std::shared_ptr<ContextMenu> menue = Neu<ContextMenu>();
    std::unique_ptr<TestFenster> fenster;
    std::map<const MenuItem*, int> klicks;
    int druecke = 0;

    // The tree, the menu and the theme are in place before the window takes the content; the first
    // frame then lays it out so that positions can be read.
    Aufbau()
    {
        inhalt->Fuege(ziel);
        ziel->Fuege(kind);
        ziel->SetFocusable(true);
        ContextMenuService::SetContextMenu(ziel.get(), menue);
        ziel->AddHandler(UIElement::PointerPressedEvent(), [this](UIElement&, PointerEventArgs&) { ++druecke; });
        Schlicht(*inhalt);
        fenster = std::make_unique<TestFenster>(inhalt, 300, 200);
        fenster->Bild();
    }
    // The handler captures this, so an entry must not be clicked once its Aufbau is gone. klicks
    // is keyed by address and holds no reference to the entry.
    std::shared_ptr<MenuItem> Neuer(ItemsControl& in, const std::string& kopf)
    {
        auto m = Eintrag(kopf);
        m->AddClick([this](MenuItem& e, RoutedEventArgs&) { ++klicks[&e]; });
        in.Items().Add(Objekt(m));
        return m;
    }
    // Opens at x 120, clear of ziel, which ends at x 110, so a press on the target's centre falls
    // outside the menu.
    void Oeffne()
    {
        ContextMenuService::Oeffne(*menue, *ziel, PlacementMode::Absolute, 120, 10);
        fenster->Bild();
    }
    bool Taste(Key k, ModifierKeys m = ModifierKeys::None) { return fenster->Taste(k, m); }
    UIElement* Fokus() const { return fenster->Eingabe().FocusedElement(); }
    // The default id makes press, move and release one contact; another id is a second finger. A
    // move passes the left button in the first button argument, a press or release in the second.
    bool Finger(EingabeArt art, double x, double y, std::uint32_t id = 7)
    {
        return fenster->Sende(EingabeEreignis::Zeiger(art, id, ZeigerArt::Touch,
            art == EingabeArt::ZeigerBewegt ? ZeigerTasten::Links : ZeigerTasten::Keine,
            art == EingabeArt::ZeigerBewegt ? ZeigerTasten::Keine : ZeigerTasten::Links, ModifierKeys::None, 0, x, y,
            0.5f));
    }
};

// The first marker with a letter or digit after it gives the key in upper case and leaves the
// text: "Sp_alte" shows "Spalte" with A. A doubled underscore stays as one and a trailing one
// stays as it is. In "_1 und _2" both markers go but only 1 counts, and in "_ leer" the marker
// goes without giving a key. The expected 0 stands for no key, through value_or(0).
TEST(MenuItem, header_scan_shows_text_and_takes_the_first_marked_letter)
{
    struct Fall {
        const char* kopf;
        const char* text;
        char16_t taste;
    };
    const Fall faelle[] = {
        {"_Senden", "Senden", u'S'},
        {"Sp_alte", "Spalte", u'A'},
        {"A__B", "A_B", 0},
        {"Ende_", "Ende_", 0},
        {"_1 und _2", "1 und 2", u'1'},
        {"_\xC3\xA4nderung", "\xC3\xA4nderung", u'\u00C4'},
        {"_ leer", " leer", 0},
    };
    for (const Fall& f : faelle) {
        auto m = Eintrag(f.kopf);
        EXPECT_EQ(*m->AnzeigeKopf().Als<std::string>(), f.text) << f.kopf;
        EXPECT_EQ(m->Automation().Name(), f.text) << f.kopf;
        EXPECT_EQ(m->Zugriffstaste().value_or(0), f.taste) << f.kopf;
    }
    auto m = Neu<MenuItem>();
    m->SetHeader(Objekt::Von(42));
    EXPECT_FALSE(m->Zugriffstaste());
    EXPECT_EQ(*m->AnzeigeKopf().Als<int>(), 42);
}

// The open-menu registry: presses beside a menu close it and are consumed,
// presses inside a submenu keep it, other windows are left alone.
TEST(MenuBase, outside_presses_close_the_menus_of_their_window_only)
{
    Aufbau a;
    Aufbau b;
    auto datei = a.Neuer(*a.menue, "Datei");
    auto unter = a.Neuer(*datei, "Unter");
    a.Oeffne();
    datei->Betaetige();
    a.fenster->Bild();
    ASSERT_TRUE(datei->IsSubmenuOpen());
    // The registry lists the root context menu only, although the submenu of datei is open too.
    EXPECT_EQ(MenuBase::Offene(), std::vector<MenuBase*>{a.menue.get()});

    const Point p = Mitte(*b.ziel);
    b.fenster->Druecke(p.X, p.Y);
    b.fenster->LasseLos(p.X, p.Y);
    EXPECT_TRUE(a.menue->IsOpen()) << "a press in another window";

    const Point u = Mitte(*unter);
    a.fenster->Druecke(u.X, u.Y);
    EXPECT_TRUE(a.menue->IsOpen()) << "a press inside the submenu";
    EXPECT_TRUE(datei->IsSubmenuOpen());

    // Two menus of one window close on one press, the later one first.
    b.fenster.reset();
    auto zweites = Neu<ContextMenu>();
    a.Neuer(*zweites, "Zwei");
    std::vector<std::string> reihe;
    a.menue->Closed().Add([&] { reihe.push_back("erstes"); });
    zweites->Closed().Add([&] { reihe.push_back("zweites"); });
    // At (200, 150) this menu is clear of the target, so the press at (60, 25) is outside both
    // menus.
    ContextMenuService::Oeffne(*zweites, *a.ziel, PlacementMode::Absolute, 200, 150);
    a.fenster->Bild();
    const Point z = Mitte(*a.ziel);
    a.druecke = 0;
    EXPECT_TRUE(a.fenster->Druecke(z.X, z.Y));
    EXPECT_EQ(a.druecke, 0) << "the closing press is consumed";
    EXPECT_FALSE(a.menue->IsOpen());
    EXPECT_FALSE(zweites->IsOpen());
    EXPECT_FALSE(datei->IsSubmenuOpen());
    EXPECT_EQ(reihe, (std::vector<std::string>{"zweites", "erstes"}));
    EXPECT_TRUE(MenuBase::Offene().empty());
}

TEST(MenuItem, keys_walk_wrap_open_close_and_follow_access_keys)
{
    // Runs the same walk in both flow directions; right-to-left swaps the keys that open and close
    // a submenu, while Up and Down keep their meaning.
    for (const bool rtl : {false, true}) {
        Aufbau a;
        if (rtl)
            a.menue->SetFlowDirection(FlowDirection::RightToLeft);
        auto eins = a.Neuer(*a.menue, "_Eins");
        a.menue->Items().Add(Objekt(Neu<Separator>()));
        auto aus = a.Neuer(*a.menue, "Aus");
        aus->SetIsEnabled(false);
        auto weg = a.Neuer(*a.menue, "Weg");
        weg->SetVisibility(Visibility::Collapsed);
        auto drei = a.Neuer(*a.menue, "_Drei");
        auto tief = a.Neuer(*drei, "Tief");
        a.Oeffne();
        ASSERT_EQ(a.Fokus(), a.menue.get());
        EXPECT_TRUE(a.Taste(Key::Down));
        EXPECT_EQ(a.Fokus(), eins.get());
        EXPECT_TRUE(a.Taste(Key::Down));
        EXPECT_EQ(a.Fokus(), drei.get()) << "disabled, hidden and separators skipped";
        EXPECT_TRUE(a.Taste(Key::Down));
        EXPECT_EQ(a.Fokus(), eins.get()) << "wraps";
        EXPECT_TRUE(a.Taste(Key::Up));
        EXPECT_EQ(a.Fokus(), drei.get());

        const Key oeffnen = rtl ? Key::Left : Key::Right, schliessen = rtl ? Key::Right : Key::Left;
        EXPECT_TRUE(a.Taste(oeffnen));
        EXPECT_TRUE(drei->IsSubmenuOpen());
        EXPECT_EQ(a.Fokus(), tief.get());
        EXPECT_TRUE(a.Taste(schliessen));
        EXPECT_FALSE(drei->IsSubmenuOpen());
        EXPECT_EQ(a.Fokus(), drei.get());

        // A unique access key invokes: the menu is closed when Click runs.
        bool offenBeimKlick = true;
        eins->AddClick([&](MenuItem&, RoutedEventArgs&) { offenBeimKlick = a.menue->IsOpen(); });
        EXPECT_TRUE(a.Taste(Key::E));
        EXPECT_EQ(a.klicks[eins.get()], 1);
        EXPECT_FALSE(offenBeimKlick);
        EXPECT_FALSE(a.menue->IsOpen());
    }
}

// With D shared by two entries, a press moves the focus to the next match and wraps, from d1 to d2
// and back. Neither is clicked and the menu stays open. Nothing had the focus before opening, so
// Escape leaves none.
TEST(MenuItem, shared_access_keys_cycle_the_focus_without_invoking)
{
    Aufbau a;
    auto d1 = a.Neuer(*a.menue, "_Datei");
    auto d2 = a.Neuer(*a.menue, "_Drucken");
    a.Oeffne();
    a.Taste(Key::Down);
    ASSERT_EQ(a.Fokus(), d1.get());
    EXPECT_TRUE(a.Taste(Key::D));
    EXPECT_EQ(a.Fokus(), d2.get());
    EXPECT_TRUE(a.Taste(Key::D));
    EXPECT_EQ(a.Fokus(), d1.get());
    EXPECT_EQ(a.klicks[d1.get()] + a.klicks[d2.get()], 0);
    EXPECT_TRUE(a.menue->IsOpen());
    EXPECT_TRUE(a.Taste(Key::Escape));
    EXPECT_FALSE(a.menue->IsOpen());
    EXPECT_EQ(a.Fokus(), nullptr);
}

TEST(MenuItem, submenus_open_to_depth_32_and_refuse_33)
{
    for (const bool nehmen : {true, false}) {
        Aufbau a;
        std::vector<std::shared_ptr<MenuItem>> kette{a.Neuer(*a.menue, "0")};
        // The chain holds entries 0 to 33, so that entry 32 still has a child and its refusal
        // comes from the depth alone.
        for (int i = 1; i <= 33; ++i)
            kette.push_back(a.Neuer(*kette.back(), std::to_string(i)));
        a.Oeffne();
        for (int i = 0; i < 32; ++i) {
            // Opening entry i creates level i + 1: the last pass opens entry 31 at depth 32, and
            // entry 32 would need depth 33.
            kette[i]->Betaetige();
            ASSERT_TRUE(kette[i]->IsSubmenuOpen()) << i;
            EXPECT_EQ(kette[i]->Tiefe(), i + 1);
        }
        // The catcher either accepts the message, and the call returns, or leaves it, and the call
        // throws InvalidOperationException. Both ways it records one message and the submenu stays
        // closed.
        Meldefaenger m(nehmen);
        if (nehmen)
            EXPECT_NO_THROW(kette[32]->Betaetige());
        else
            EXPECT_THROW(kette[32]->Betaetige(), InvalidOperationException);
        EXPECT_FALSE(kette[32]->IsSubmenuOpen());
        ASSERT_EQ(m.Meldungen.size(), 1u);
        EXPECT_EQ(m.Meldungen[0], "Untermenüs sind höchstens 32 Ebenen tief.");
        a.menue->SetIsOpen(false);
        EXPECT_FALSE(kette[0]->IsSubmenuOpen()) << "the whole chain closes";
    }
}

TEST(ContextMenuService, secondary_release_and_keys_open_the_nearest_enabled_menu)
{
    Aufbau a;
    a.Neuer(*a.menue, "Eins");
    const Point k = Mitte(*a.kind);
    // kind has no menu of its own, so the search climbs to ziel. The release opens the menu, at
    // the pointer's position.
    a.fenster->Druecke(k.X, k.Y, ZeigerTasten::Rechts);
    EXPECT_TRUE(a.fenster->LasseLos(k.X, k.Y, ZeigerTasten::Rechts));
    EXPECT_TRUE(a.menue->IsOpen()) << "the ancestor's menu";
    EXPECT_EQ(a.menue->Placement(), PlacementMode::Absolute);
    EXPECT_EQ(a.menue->HorizontalOffset(), k.X);
    a.menue->SetIsOpen(false);

    a.ziel->Focus();
    // F10 with Shift and Control together is left alone, while the Apps key opens. A key has no
    // pointer position, so the menu goes below the focused target: y 10 plus height 30 gives 40.
    EXPECT_FALSE(a.Taste(Key::F10, ModifierKeys::Shift | ModifierKeys::Control));
    EXPECT_FALSE(a.menue->IsOpen());
    EXPECT_TRUE(a.Taste(Key::Apps));
    EXPECT_TRUE(a.menue->IsOpen());
    EXPECT_EQ(a.menue->Placement(), PlacementMode::Bottom);
    a.fenster->Bild();
    const Rect r = Popup::Huelle(*a.menue);
    EXPECT_EQ(r.X, 10);
    EXPECT_EQ(r.Y, 40) << "below its target";
    a.menue->SetIsOpen(false);

    a.ziel->SetIsEnabled(false);
    a.fenster->Druecke(k.X, k.Y, ZeigerTasten::Rechts);
    EXPECT_FALSE(a.fenster->LasseLos(k.X, k.Y, ZeigerTasten::Rechts));
    EXPECT_FALSE(a.menue->IsOpen()) << "a disabled owner opens none";

    Meldefaenger m(true);
    auto allein = Neu<ContextMenu>();
    allein->SetIsOpen(true);
    EXPECT_FALSE(allein->IsOpen());
    EXPECT_EQ(m.Meldungen, std::vector<std::string>{"Das Kontextmenü braucht ein PlacementTarget in einem Fenster."});
}

// A hold of exactly 500 ms opens and 499 does not; a move of exactly 8 is tolerated and 9 cancels.
// In both opening cases the menu appears at the first contact, so after a move of 8 the offset is
// still p.X.
TEST(ContextMenuService, a_held_finger_opens_after_500_ms_unless_moved_lifted_or_joined)
{
    struct Fall {
        const char* name;
        std::int64_t warte;
        double weg;
        bool frueh;
        bool zweiter;
        bool offen;
    };
    const Fall faelle[] = {
        {"499 ms", 499, 0, false, false, false},
        {"500 ms", 500, 0, false, false, true},
        {"moved 8", 500, 8, false, false, true},
        {"moved 9", 500, 9, false, false, false},
        {"lifted early", 500, 0, true, false, false},
        {"second finger", 500, 0, false, true, false},
    };
    for (const Fall& f : faelle) {
        Aufbau a;
        a.Neuer(*a.menue, "Eins");
        const Point p = Mitte(*a.ziel);
        a.Finger(EingabeArt::ZeigerGedrueckt, p.X, p.Y);
        if (f.weg > 0)
            a.Finger(EingabeArt::ZeigerBewegt, p.X + f.weg, p.Y);
        if (f.frueh)
            a.Finger(EingabeArt::ZeigerLosgelassen, p.X, p.Y);
        if (f.zweiter)
            a.Finger(EingabeArt::ZeigerGedrueckt, p.X + 20, p.Y, 8);
        // Two frames split the wait, so 499 runs as 100 and 399, and the press time must carry
        // over from one frame to the next.
        a.fenster->Bild(a.fenster->Jetzt() + 100);
        a.fenster->Bild(a.fenster->Jetzt() + f.warte - 100);
        EXPECT_EQ(a.menue->IsOpen(), f.offen) << f.name;
        if (f.offen) {
            EXPECT_EQ(a.menue->HorizontalOffset(), p.X) << f.name;
            EXPECT_TRUE(a.Finger(EingabeArt::ZeigerLosgelassen, p.X, p.Y)) << "the ending release does not click";
        }
    }
    Aufbau a;
    a.Neuer(*a.menue, "Eins");
    const Point p = Mitte(*a.ziel);
    a.fenster->Druecke(p.X, p.Y);
    a.fenster->Bild(a.fenster->Jetzt() + 2000);
    EXPECT_FALSE(a.menue->IsOpen()) << "a still mouse";
}

TEST(MenuItem, click_toggles_first_runs_the_command_and_follows_can_execute)
{
    // CanExecute answers from an, which the test flips by hand; the entry picks the change up
    // through CanExecuteChanged, so Raise must follow.
    struct Befehl : ICommand {
        bool an = false;
        int laeufe = 0;
        bool CanExecute(const Objekt&) override { return an; }
        void Execute(const Objekt&) override { ++laeufe; }
    };
    Aufbau a;
    auto befehl = std::make_shared<Befehl>();
    auto m = a.Neuer(*a.menue, "Haken");
    m->SetIsCheckable(true);
    // Filled in by the Click handler, where IsChecked must already be true, since the toggle comes
    // first; the command runs in the same click.
    bool beimKlick = false;
    m->AddClick([&](MenuItem& e, RoutedEventArgs&) { beimKlick = e.IsChecked(); });
    m->SetCommand(befehl);
    EXPECT_FALSE(m->IsEnabled());
    befehl->an = true;
    befehl->CanExecuteChanged().Raise();
    EXPECT_TRUE(m->IsEnabled());
    a.Oeffne();
    const Point p = Mitte(*m);
    a.fenster->Druecke(p.X, p.Y);
    a.fenster->LasseLos(p.X, p.Y);
    EXPECT_TRUE(beimKlick);
    EXPECT_EQ(befehl->laeufe, 1);
    EXPECT_FALSE(a.menue->IsOpen());
    // Secondary presses are ignored by entries.
    a.Oeffne();
    a.fenster->Druecke(p.X, p.Y, ZeigerTasten::Rechts);
    a.fenster->LasseLos(p.X, p.Y, ZeigerTasten::Rechts);
    EXPECT_EQ(befehl->laeufe, 1);
    // Drops the test's own reference and then the menu's. After the next Raise no observer may be
    // left on the command, which the test still holds.
    m.reset();
    a.menue->Items().Clear();
    befehl->CanExecuteChanged().Raise();
    EXPECT_EQ(befehl->CanExecuteChanged().Count(), 0) << "the observer detached itself";
}

// The menu bar: without one the window keys pass; with one Alt alone,
// F10 and Alt+letter reach it, and a headless window exports it.
TEST(Menu, window_keys_and_the_native_export)
{
    {
        Aufbau a;
        a.ziel->Focus();
        EXPECT_FALSE(a.Taste(Key::LeftAlt));
        EXPECT_FALSE(a.Taste(Key::F10));
        EXPECT_FALSE(a.Taste(Key::D, ModifierKeys::Alt));
    }
    auto inhalt = NeueFlaeche("inhalt", 0, 0, 300, 200);
    auto leiste = Neu<Menu>();
    inhalt->Fuege(leiste);
    auto feld = NeueFlaeche("feld", 0, 100, 50, 20);
    feld->SetFocusable(true);
    inhalt->Fuege(feld);
    auto datei = Eintrag("_Datei");
    auto neu = Eintrag("_Neu");
    int neuKlicks = 0;
    neu->AddClick([&](MenuItem&, RoutedEventArgs&) { ++neuKlicks; });
    datei->Items().Add(Objekt(neu));
    auto hilfe = Eintrag("_Hilfe");
    leiste->Items().Add(Objekt(datei));
    leiste->Items().Add(Objekt(hilfe));
    TestFenster f(inhalt, 300, 200);
    f.Fenster().SetMenueleisteAn(true);
    f.Bild();
    // The role follows from the children: datei has one and is a header, hilfe has none and is a
    // plain item.
    EXPECT_EQ(datei->Role(), MenuItemRole::TopLevelHeader);
    EXPECT_EQ(hilfe->Role(), MenuItemRole::TopLevelItem);
    EXPECT_EQ(f.Fenster().Menue().get(), leiste.get());
    feld->Focus();

    // Between Alt's press and release: nothing, a pointer press or a letter.
    const auto alt = [&](int dazwischen) {
        f.Sende(EingabeEreignis::Taste(true, Key::LeftAlt, ModifierKeys::Alt, false, 0));
        f.Sende(EingabeEreignis::Taste(true, Key::LeftAlt, ModifierKeys::Alt, true, 0));
        if (dazwischen == 1)
            f.Druecke(250, 150);
        if (dazwischen == 2)
            f.Taste(Key::Q, ModifierKeys::Alt);
        return f.Sende(EingabeEreignis::Taste(false, Key::LeftAlt, ModifierKeys::None, false, 0));
    };
    EXPECT_FALSE(alt(1)) << "a press disarms";
    EXPECT_FALSE(alt(2)) << "a letter disarms";
    EXPECT_TRUE(alt(0)) << "repeats keep the first press armed";
    EXPECT_EQ(f.Eingabe().FocusedElement(), datei.get());
    EXPECT_TRUE(alt(0));
    EXPECT_EQ(f.Eingabe().FocusedElement(), feld.get()) << "the menu mode ends with the focus back";

    EXPECT_TRUE(f.Taste(Key::D, ModifierKeys::Alt));
    EXPECT_TRUE(datei->IsSubmenuOpen());
    EXPECT_EQ(f.Eingabe().FocusedElement(), neu.get());
    // Closed before the export, so the click below comes from the exported entry and needs no open
    // submenu.
    datei->SetIsSubmenuOpen(false);

    const auto export_ = NativesMenue::Aus(leiste.get());
    ASSERT_EQ(export_.size(), 2u);
    ASSERT_EQ(export_[0].Kinder.size(), 1u);
    export_[0].Kinder[0].Waehle();
    EXPECT_EQ(neuKlicks, 1);
}

}
}
