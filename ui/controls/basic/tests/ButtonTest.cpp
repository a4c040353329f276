/*
 * Drives buttons through synthetic pointer and key events and compares what comes out: the number
 * of clicks and the trace of IsPressed. A small fixture builds two adjacent buttons in a test
 * window, and its helpers turn short calls into full input events whose return value says whether
 * the event was handled. The first test runs a table of such event sequences, each on a new
 * fixture; the others look at the click area, commands, reuse of the event arguments, exceptions
 * and automation. Tests that need no input call OnClick directly on a button without a window.
 */
#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/HyperlinkButton.h"
#include "ui/core/Anwendung.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/graphics/Brush.h"

#include "base/Exception.h"
#include "base/testing/Allokationszaehler.h"
#include "testsupport/Testbefehl.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Zerant::UI::Test {
namespace {

using Befehl = Zerant::Test::Testbefehl;

// Two 100 x 40 buttons side by side in a 300 x 100 window; (250, 80) is
// outside both.
struct Aufbau {
    // Only knopf is observed. Clicks on anderer are not counted, so it serves as a neighbour for
    // pointer hits and as another place for the focus.
    std::shared_ptr<Button> knopf = Neu<Button>();
    std::shared_ptr<Button> anderer = Neu<Button>();
    std::shared_ptr<StackPanel> leiste = Neu<StackPanel>();
    std::unique_ptr<TestFenster> fenster;
    int klicks = 0;
    // Gets one character for each reported change of IsPressed, '1' for pressed and '0' for
    // released. One press and release reads "10"; dragging out and back in between makes it
    // "1010".
    std::string verlauf;
    // Declared last and so destroyed first, while verlauf, which the callback appends to, still
    // exists.
    Abmeldung abo;

    // The click handler and the property callback capture this, so a fixture has to stay where it
    // was constructed.
    Aufbau()
    {
        // Left and top alignment keep the row at the window's origin: knopf covers x from 0 to
        // 100, anderer x from 100 to 200, both y from 0 to 40. The coordinates in the tests rely
        // on this.
        leiste->SetOrientation(Orientation::Horizontal);
        leiste->SetHorizontalAlignment(HorizontalAlignment::Left);
        leiste->SetVerticalAlignment(VerticalAlignment::Top);
        for (const auto& k : {knopf, anderer}) {
            k->SetWidth(100);
            k->SetHeight(40);
            // Hits land on what the template shows: a face filling the button.
            auto flaeche = Neu<Border>();
            flaeche->SetWidth(100);
            flaeche->SetHeight(40);
            flaeche->SetBackground(std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{255, 200, 200, 200}));
            k->SetContent(Objekt(flaeche));
            leiste->FuegeHinzu(k);
        }
        knopf->AddHandler(ButtonBase::ClickEvent(), [this](UIElement&, RoutedEventArgs&) { ++klicks; });
        abo = knopf->Abonniere<bool>(ButtonBase::IsPressedProperty(),
            [this](ZerantObject&, const bool&, const bool& neu) { verlauf += neu ? '1' : '0'; });
        fenster = std::make_unique<TestFenster>(leiste, 300, 100);
        // One frame before the first event, so that hit testing meets arranged buttons.
        fenster->Bild();
    }

    // Builds one pointer event. Pointer 1 is the mouse, any other id a touch contact. For the left
    // button a press carries held Links and changed Links, a move held Links and changed Keine, a
    // release held Keine and changed Links.
    bool Zeiger(EingabeArt art, double x, double y, ZeigerTasten taste = ZeigerTasten::Links, std::uint32_t id = 1)
    {
        const ZeigerTasten gehalten = art == EingabeArt::ZeigerLosgelassen ? ZeigerTasten::Keine : taste;
        const ZeigerTasten geaendert = art == EingabeArt::ZeigerBewegt ? ZeigerTasten::Keine : taste;
        return fenster->Sende(EingabeEreignis::Zeiger(art, id, id == 1 ? ZeigerArt::Maus : ZeigerArt::Touch, gehalten,
            geaendert, ModifierKeys::None, 0, x, y, 0.5f));
    }
    bool Druecke(double x, double y, ZeigerTasten t = ZeigerTasten::Links, std::uint32_t id = 1)
    {
        return Zeiger(EingabeArt::ZeigerGedrueckt, x, y, t, id);
    }
    // Reports the left button as held, so it stands for a drag between Druecke and LasseLos, not
    // for hovering.
    bool Bewege(double x, double y, std::uint32_t id = 1) { return Zeiger(EingabeArt::ZeigerBewegt, x, y, ZeigerTasten::Links, id); }
    bool LasseLos(double x, double y, ZeigerTasten t = ZeigerTasten::Links, std::uint32_t id = 1)
    {
        return Zeiger(EingabeArt::ZeigerLosgelassen, x, y, t, id);
    }
    // With wiederholung set, the event is the repeat a keyboard sends while a key stays down.
    bool Runter(Key k, ModifierKeys m = ModifierKeys::None, bool wiederholung = false)
    {
        return fenster->Sende(EingabeEreignis::Taste(true, k, m, wiederholung, 0));
    }
    bool Hoch(Key k, ModifierKeys m = ModifierKeys::None)
    {
        return fenster->Sende(EingabeEreignis::Taste(false, k, m, false, 0));
    }
};

// Each row gives a sequence of events, the clicks expected on knopf and the expected trace. Rows
// may also check states in the middle of their sequence, which the final counts would not show.
TEST(ButtonBase, record_sequences_give_clicks_and_a_pressed_trace)
{
    struct Fall {
        const char* name;
        std::function<void(Aufbau&)> schritte;
        int klicks;
        const char* verlauf;
    };
    const std::vector<Fall> faelle = {
        {"press and release inside", [](Aufbau& a) { a.Druecke(10, 10); a.LasseLos(10, 10); }, 1, "10"},
        {"drag out and back, release inside",
            [](Aufbau& a) {
                // Press writes 1, leaving writes 0, coming back writes 1 and the release writes 0.
                // Leaving suspends the press without ending it, so the release at (99, 39), just
                // inside the corner, still clicks.
                a.Druecke(10, 10);
                a.Bewege(250, 80);
                a.Bewege(99, 39);
                a.LasseLos(99, 39);
            },
            1, "1010"},
        {"release outside",
            [](Aufbau& a) {
                a.Druecke(10, 10);
                // x = 100 is the first position that belongs to anderer. The trace ends at "10"
                // because the pointer does not come back before the release.
                a.Bewege(100, 10);
                a.LasseLos(100, 10);
            },
            0, "10"},
        {"click mode press: on the press, not again on the release",
            [](Aufbau& a) {
                a.knopf->SetClickMode(ClickMode::Press);
                a.Druecke(10, 10);
                // Checked between press and release, since the total of 1 alone would not tell
                // which of the two clicked.
                EXPECT_EQ(a.klicks, 1);
                a.LasseLos(10, 10);
            },
            1, "10"},
        {"right and middle buttons",
            [](Aufbau& a) {
                // An unhandled press stays available to other elements; the empty trace shows that
                // IsPressed did not change even briefly.
                EXPECT_FALSE(a.Druecke(10, 10, ZeigerTasten::Rechts));
                a.LasseLos(10, 10, ZeigerTasten::Rechts);
                EXPECT_FALSE(a.Druecke(10, 10, ZeigerTasten::Mitte));
                a.LasseLos(10, 10, ZeigerTasten::Mitte);
            },
            0, ""},
        {"a second pointer neither presses nor is handled",
            [](Aufbau& a) {
                a.Druecke(10, 10);
                // Pointer 2 arrives while pointer 1 holds the button. Its release must not end the
                // first press, which is why IsPressed is checked before pointer 1 lets go and
                // clicks.
                EXPECT_FALSE(a.Druecke(20, 20, ZeigerTasten::Links, 2));
                a.LasseLos(20, 20, ZeigerTasten::Links, 2);
                EXPECT_TRUE(a.knopf->IsPressed());
                a.LasseLos(10, 10);
            },
            1, "10"},
        {"Space held clicks once, on its release",
            [](Aufbau& a) {
                a.knopf->Focus();
                a.Runter(Key::Space);
                // Repeats of Space neither click nor press again, so the trace holds a single 1.
                a.Runter(Key::Space, ModifierKeys::None, true);
                a.Runter(Key::Space, ModifierKeys::None, true);
                EXPECT_EQ(a.klicks, 0);
                a.Hoch(Key::Space);
            },
            1, "10"},
        {"Enter held clicks on every repeat",
            [](Aufbau& a) {
                a.knopf->Focus();
                // The first key down and two repeats make three clicks. Enter clicks on the way
                // down and leaves IsPressed alone, hence the empty trace.
                a.Runter(Key::Enter);
                a.Runter(Key::Enter, ModifierKeys::None, true);
                a.Runter(Key::Enter, ModifierKeys::None, true);
                a.Hoch(Key::Enter);
            },
            3, ""},
        {"Space and Enter with a modifier do nothing",
            [](Aufbau& a) {
                a.knopf->Focus();
                for (ModifierKeys m : {ModifierKeys::Control, ModifierKeys::Alt, ModifierKeys::Shift, ModifierKeys::Windows}) {
                    // A key with a modifier comes back unhandled, which leaves combinations such
                    // as Alt+Space to others.
                    EXPECT_FALSE(a.Runter(Key::Space, m));
                    a.Hoch(Key::Space, m);
                    EXPECT_FALSE(a.Runter(Key::Enter, m));
                    a.Hoch(Key::Enter, m);
                }
            },
            0, ""},
        {"Space held while the pointer releases outside",
            [](Aufbau& a) {
                a.knopf->Focus();
                a.Runter(Key::Space);
                // Two inputs hold the button at once. The pointer leaving and releasing outside
                // must neither click nor clear IsPressed while Space is down; the one click comes
                // from releasing Space.
                a.Druecke(10, 10);
                a.Bewege(250, 80);
                a.LasseLos(250, 80);
                EXPECT_TRUE(a.knopf->IsPressed());
                EXPECT_EQ(a.klicks, 0);
                a.Hoch(Key::Space);
            },
            1, "10"},
        {"losing the focus while Space is held",
            [](Aufbau& a) {
                a.knopf->Focus();
                a.Runter(Key::Space);
                // The key release now goes to anderer. The hold on knopf has to end with the loss
                // of focus, or the button would stay pressed.
                a.anderer->Focus();
                a.Hoch(Key::Space);
            },
            0, "10"},
        {"disabled while pressed: capture lost, no click",
            [](Aufbau& a) {
                a.Druecke(10, 10);
                a.knopf->SetIsEnabled(false);
                a.LasseLos(10, 10);
            },
            0, "10"},
        {"Space on an unfocused button is not its",
            [](Aufbau& a) {
                a.anderer->Focus();
                a.Runter(Key::Space);
                a.Hoch(Key::Space);
            },
            0, ""},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // A new fixture for each row, so neither clicks, trace nor focus carry over to the next.
        Aufbau a;
        f.schritte(a);
        EXPECT_EQ(a.klicks, f.klicks);
        EXPECT_EQ(a.verlauf, f.verlauf);
        // Whatever the sequence was, the button must not be left pressed.
        EXPECT_FALSE(a.knopf->IsPressed());
    }
}

TEST(ButtonBase, the_click_area_is_the_arranged_rectangle_without_its_right_and_bottom_edges)
{
    Aufbau a;
    // Left and top edges belong to the button, right and bottom edges do not: 0 and 99.5 click,
    // 100 in x and 40 in y do not.
    for (auto [x, y, drin] : std::vector<std::tuple<double, double, bool>>{
             {0, 0, true}, {99.5, 39.5, true}, {100, 10, false}, {10, 40, false}, {-0.5, 10, false}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        // The fixture is shared by all rows, so each one counts its own clicks as a difference.
        // The press is at the centre; only the release position varies.
        const int vorher = a.klicks;
        a.Druecke(50, 20);
        a.Bewege(x, y);
        a.LasseLos(x, y);
        EXPECT_EQ(a.klicks - vorher, drin ? 1 : 0);
    }
}

TEST(ButtonBase, a_command_disables_its_button_until_it_can_execute)
{
    Aufbau a;
    auto befehl = std::make_shared<Befehl>();
    // Set before the command is attached, so the button must ask the command at once and not wait
    // for a change event.
    befehl->Kann = false;
    a.knopf->SetCommand(befehl);
    EXPECT_FALSE(a.knopf->IsEnabled());
    a.Druecke(10, 10);
    a.LasseLos(10, 10);
    EXPECT_EQ(a.klicks, 0);

    befehl->Wechsle(true);
    EXPECT_TRUE(a.knopf->IsEnabled());
    a.knopf->SetCommandParameter(Objekt::Von(std::string("Entwurf")));
    a.Druecke(10, 10);
    a.LasseLos(10, 10);
    EXPECT_EQ(a.klicks, 1);
    EXPECT_EQ(befehl->Ausgefuehrt, 1);
    // ASSERT, because the next line dereferences the pointer, which is null when the parameter is
    // not a string.
    ASSERT_NE(befehl->Letzter.Als<std::string>(), nullptr);
    EXPECT_EQ(*befehl->Letzter.Als<std::string>(), "Entwurf");

    // Cleared: the button is enabled again and the command unobserved.
    befehl->Wechsle(false);
    EXPECT_FALSE(a.knopf->IsEnabled());
    a.knopf->SetCommand(nullptr);
    EXPECT_TRUE(a.knopf->IsEnabled());
    EXPECT_EQ(befehl->CanExecuteChanged().Count(), 0u);

    // A command the button gave up and one that outlives its button keep
    // nothing alive (LeakSanitizer checks the rest).
    auto zweiter = std::make_shared<Befehl>();
    std::weak_ptr<Button> schwach;
    {
        // The button dies at the end of this block while the command lives on. An expired weak_ptr
        // shows that the command held no strong reference to it.
        auto knopf = Neu<Button>();
        knopf->SetCommand(zweiter);
        EXPECT_EQ(zweiter->CanExecuteChanged().Count(), 1u);
        schwach = knopf;
    }
    EXPECT_TRUE(schwach.expired());
    EXPECT_EQ(zweiter->CanExecuteChanged().Count(), 0u);
    // Raised after the button is gone: a handler left behind would now run on a destroyed object.
    zweiter->Wechsle(false);
}

// Compares addresses of the arguments: successive outer clicks share one object, while a click
// raised inside a handler must get another one, as the outer one is still in use.
TEST(ButtonBase, a_nested_click_gets_fresh_arguments_and_ordinary_clicks_allocate_nothing)
{
    auto knopf = Neu<Button>();
    std::vector<RoutedEventArgs*> gesehen;
    // Seven entries are recorded in all, so push_back does not allocate within the counted clicks
    // below.
    gesehen.reserve(16);
    bool verschachteln = false;
    knopf->AddHandler(ButtonBase::ClickEvent(), [&](UIElement& e, RoutedEventArgs& args) {
        gesehen.push_back(&args);
        // The flag is cleared before the inner click, which therefore does not nest again.
        if (std::exchange(verschachteln, false)) {
            static_cast<Button&>(e).OnClick();
            EXPECT_EQ(args.Source(), &e) << "the inner click left the outer arguments alone";
        }
        args.SetHandled(true);
    });
    knopf->OnClick();
    verschachteln = true;
    knopf->OnClick();
    ASSERT_EQ(gesehen.size(), 3u);
    EXPECT_EQ(gesehen[0], gesehen[1]) << "one arguments object per button";
    EXPECT_NE(gesehen[2], gesehen[1]);

    // Reused and reset: Handled from the last click does not carry over.
    knopf->OnClick();
    // Had Handled kept this click from the handler, back() would still be gesehen[2], which
    // differs from gesehen[0].
    EXPECT_EQ(gesehen.back(), gesehen[0]);

#ifndef ZERANT_KEIN_EIGENES_NEW
    const long vorher = Zerant::Test::AllokationenDiesesThreads();
    for (int i = 0; i < 3; ++i)
        knopf->OnClick();
    EXPECT_EQ(Zerant::Test::AllokationenDiesesThreads() - vorher, 0);
#endif
}

// An exception from the command reaches the caller of OnClick, whereas one from a Click handler
// goes to Anwendung::UnhandledException and OnClick returns normally.
TEST(ButtonBase, failures_of_the_command_propagate_and_of_handlers_are_reported)
{
    auto kaputt = std::make_shared<Befehl>();
    kaputt->BeimAusfuehren = [](const Objekt&) { throw InvalidOperationException("kaputt"); };
    auto knopf = Neu<Button>();
    knopf->SetCommand(kaputt);
    EXPECT_THROW(knopf->OnClick(), InvalidOperationException);

    // A Click handler that throws is reported; the next click is an outer one again.
    auto zweiter = Neu<Button>();
    std::vector<RoutedEventArgs*> gesehen;
    bool werfen = true;
    zweiter->AddHandler(ButtonBase::ClickEvent(), [&](UIElement&, RoutedEventArgs& args) {
        gesehen.push_back(&args);
        if (std::exchange(werfen, false))
            throw InvalidOperationException("Handler");
    });
    int meldungen = 0;
    const auto token = Anwendung::UnhandledException().Add([&](UnbehandelteAusnahmeEventArgs& e) {
        ++meldungen;
        e.SetHandled(true);
    });
    zweiter->OnClick();
    zweiter->OnClick();
    // The event belongs to the application and outlives this test, while the callback refers to a
    // local counter; it has to be removed here.
    Anwendung::UnhandledException().Remove(token);
    EXPECT_EQ(meldungen, 1);
    ASSERT_EQ(gesehen.size(), 2u);
    // The same address again shows that the exception did not leave the button believing it was
    // still inside a click.
    EXPECT_EQ(gesehen[0], gesehen[1]);
}

TEST(ButtonBase, click_mode_is_validated_and_buttons_are_named_for_automation)
{
    auto knopf = Neu<Button>();
    // 2 lies outside the accepted modes. The setter throws before it stores anything, so the mode
    // is still Release.
    EXPECT_THROW(knopf->SetClickMode(static_cast<ClickMode>(2)), ArgumentException);
    EXPECT_EQ(knopf->ClickMode(), ClickMode::Release);
    EXPECT_EQ(knopf->Automation().Rolle(), AutomationRolle::Schaltflaeche);
    int klicks = 0;
    knopf->AddHandler(ButtonBase::ClickEvent(), [&](UIElement&, RoutedEventArgs&) { ++klicks; });
    // Calls the function an automation client would use and expects it to end in the ordinary
    // Click event.
    knopf->Automation().AusfuehrerFunktion()(AutomationAktionen::Ausloesen);
    EXPECT_EQ(klicks, 1);

    auto verweis = Neu<HyperlinkButton>();
    EXPECT_FALSE(verweis->IsVisited());
    EXPECT_EQ(verweis->NavigateUri(), nullptr);
}

}
}
