/*
 * Runs modal dialogs over an owner window and checks how they end, who gets input meanwhile and
 * when the caller learns the result. The fixture shows a main window, starts the dialog as a
 * coroutine on a dispatcher and stores what it returns. That dispatcher moves only when a test
 * calls Turns, so a test can look at the state after the dialog has ended but before the caller
 * resumes. The last test leaves dialogs aside and follows Enter to the default button of a plain
 * window.
 */
#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/Window.h"
#include "ui/controls/text/TextBox.h"
#include "ui/controls/text/tests/TextSchriften.h"
#include "ui/core/Anwendung.h"
#include "ui/core/DispatcherExecutor.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/hosts/FensterVerbindung.h"

#include "base/Exception.h"

#include <asio/co_spawn.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Zerant::UI::Test {
namespace {

// The text is stored as a string in Content, where a test below reads it back to tell which button
// was clicked.
std::shared_ptr<Button> Knopf(const std::string& text)
{
    auto k = Neu<Button>();
    k->SetContent(Objekt::Von(text));
    k->SetWidth(80);
    k->SetHeight(30);
    return k;
}

// A shown main window and a dialog with an OK (default) and a cancel button
// over it; the dialog's awaiting caller runs on the dispatcher.
struct Dialogaufbau {
    std::shared_ptr<Dispatcher> dispatcher = Dispatcher::Erzeuge();
    std::shared_ptr<Window> haupt = Neu<Window>();
    std::unique_ptr<TestFenster> hauptFenster;
    std::shared_ptr<Window> dialog = Neu<Window>();
    std::shared_ptr<Button> ok = Knopf("OK");
    std::shared_ptr<Button> abbrechen = Knopf("Abbrechen");
    std::unique_ptr<TestFenster> dialogFenster;
    // Two levels: the outer optional stays empty until the awaiting caller has resumed, the inner
    // one is the dialog's result, which may itself have no value.
    std::optional<std::optional<bool>> ergebnis;

    // The main window is shown here, the dialog only prepared, so tests can look at the owner
    // before the dialog opens.
    Dialogaufbau()
    {
        haupt->SetWidth(400);
        haupt->SetHeight(300);
        hauptFenster = std::make_unique<TestFenster>(haupt);
        ok->SetIsDefault(true);
        // Only OK sets a result in a handler. The cancel button has none, so a dialog it closes
        // shows the effect of IsCancel alone.
        ok->AddHandler(ButtonBase::ClickEvent(), [this](UIElement&, RoutedEventArgs&) { dialog->SetDialogResult(true); });
        abbrechen->SetIsCancel(true);
        auto leiste = Neu<StackPanel>();
        leiste->FuegeHinzu(ok);
        leiste->FuegeHinzu(abbrechen);
        dialog->SetContent(Objekt(leiste));
        dialog->SetWidth(200);
        dialog->SetHeight(100);
        dialog->SetOwner(haupt);
    }
    // Windows go first, then the work this may have queued runs, and the dispatcher is disposed
    // last. The completion callback writes into ergebnis, which is still alive in this body.
    ~Dialogaufbau()
    {
        dialogFenster.reset();
        hauptFenster.reset();
        Turns();
        dispatcher->Dispose();
    }

    // ZeigeDialogAsync is called right here; the coroutine it returns then runs on the dispatcher.
    // ziel is held by reference and must live until the dialog completes. An exception from the
    // coroutine is not looked at.
    void Zeige(const std::shared_ptr<Window>& w, std::optional<std::optional<bool>>& ziel)
    {
        asio::co_spawn(DispatcherExecutor(*dispatcher), w->ZeigeDialogAsync(),
            [&ziel](std::exception_ptr, std::optional<bool> r) { ziel = r; });
    }
    void Zeige()
    {
        // Before the TestFenster is made, since that shows the window and ZeigeDialogAsync refuses
        // one that is shown already.
        Zeige(dialog, ergebnis);
        dialogFenster = std::make_unique<TestFenster>(dialog);
        dialogFenster->Bild();
    }
    // Repeats until a pass finds nothing to do, because work done in one pass may queue more.
    void Turns()
    {
        while (dispatcher->Abarbeiten() > 0) {
        }
    }
    bool Gesperrt() const { return hauptFenster->Fenster().Gesperrt(); }
};

// Each row ends the dialog in another way. The dialog closes, and the owner is unblocked and
// active, within that call; only the result waits for the dispatcher's next turn. Ending without a
// result gives false, not an empty value.
TEST(Dialog, enter_escape_and_the_host_end_the_dialog_and_unblock_the_owner_a_turn_later)
{
    struct Fall {
        const char* name;
        std::function<void(Dialogaufbau&)> ende;
        bool ergebnis;
    };
    const std::vector<Fall> faelle = {
        {"Enter clicks the default button", [](Dialogaufbau& a) { EXPECT_TRUE(a.dialogFenster->Taste(Key::Enter)); },
            true},
        {"Escape clicks the cancel button", [](Dialogaufbau& a) { EXPECT_TRUE(a.dialogFenster->Taste(Key::Escape)); },
            false},
        {"the host's close request", [](Dialogaufbau& a) { EXPECT_TRUE(a.dialogFenster->Fenster().FrageSchliessen()); },
            false},
        {"Close without a result", [](Dialogaufbau& a) { EXPECT_TRUE(a.dialog->Close()); }, false},
        {"a focused cancel button clicked by Enter",
            [](Dialogaufbau& a) {
                // Enter goes to the focused button before the default one. If OK were clicked
                // here, the result would be true.
                a.abbrechen->Focus();
                EXPECT_TRUE(a.dialogFenster->Taste(Key::Enter));
            },
            false},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        Dialogaufbau a;
        EXPECT_FALSE(a.Gesperrt());
        a.Zeige();
        EXPECT_TRUE(a.dialog->IstOffenerDialog());
        EXPECT_EQ(a.hauptFenster->Host().Fenster().size(), 2u) << "dialogs appear on the owner's host";
        EXPECT_EQ(a.dialogFenster->Fenster().Besitzer(), a.hauptFenster->Fenster().shared_from_this());
        EXPECT_TRUE(a.Gesperrt());
        EXPECT_FALSE(a.hauptFenster->Taste(Key::Enter)) << "the owner takes no input";
        // Draining the dispatcher while the dialog is open must not deliver a result.
        a.Turns();
        EXPECT_FALSE(a.ergebnis);

        f.ende(a);
        EXPECT_TRUE(a.dialog->IstGeschlossen());
        EXPECT_FALSE(a.Gesperrt());
        EXPECT_TRUE(a.hauptFenster->Fenster().Aktiv());
        EXPECT_FALSE(a.ergebnis) << "never inside the call that ended the dialog";
        a.Turns();
        ASSERT_TRUE(a.ergebnis);
        EXPECT_EQ(*a.ergebnis, f.ergebnis);
    }
}

// Closing the first dialog must not free the owner while the second is open: the owner stays
// blocked and the second dialog becomes active. Only closing the second one unblocks the owner.
// Each caller gets the result of its own dialog.
TEST(Dialog, two_dialogs_of_one_owner_hand_the_block_on)
{
    Dialogaufbau a;
    auto zweiter = Neu<Window>();
    zweiter->SetOwner(a.haupt);
    std::optional<std::optional<bool>> zweites;
    a.Zeige();
    a.Zeige(zweiter, zweites);
    TestFenster zweitesFenster(zweiter);
    // Reports the first dialog as no longer active, since the second was opened after it.
    a.dialogFenster->Fenster().Melde(FensterAenderungsArt::Deaktiviert);

    EXPECT_TRUE(a.dialog->Close());
    EXPECT_TRUE(a.Gesperrt());
    EXPECT_TRUE(zweitesFenster.Fenster().Aktiv());
    a.Turns();
    EXPECT_EQ(a.ergebnis, std::optional<bool>(false));

    zweiter->SetDialogResult(true);
    EXPECT_FALSE(a.Gesperrt());
    EXPECT_TRUE(a.hauptFenster->Fenster().Aktiv());
    a.Turns();
    EXPECT_EQ(zweites, std::optional<bool>(true));
}

TEST(Dialog, checks_run_in_the_call_and_the_result_closes_only_with_a_value)
{
    Dialogaufbau a;
    // No host: neither an owner nor one that is shown.
    auto allein = Neu<Window>();
    // The exception comes from the call itself, before anything is awaited, so the returned object
    // can be discarded.
    EXPECT_THROW((void)allein->ZeigeDialogAsync(), InvalidOperationException);
    EXPECT_THROW(allein->SetDialogResult(true), InvalidOperationException);
    EXPECT_THROW((void)a.haupt->ZeigeDialogAsync(a.hauptFenster->Host()), InvalidOperationException)
        << "a window shown already";
    // A failing show leaves no dialog behind.
    auto zu = Neu<Window>();
    zu->Close();
    EXPECT_THROW((void)zu->ZeigeDialogAsync(a.hauptFenster->Host()), InvalidOperationException);
    EXPECT_FALSE(zu->IstOffenerDialog());

    a.Zeige();
    EXPECT_THROW(a.dialog->SetOwner(nullptr), InvalidOperationException);
    // An empty result does not close the dialog; only true or false does.
    a.dialog->SetDialogResult(std::nullopt);
    EXPECT_TRUE(a.dialog->IstGezeigt());
    // A Closing handler that cancels keeps the dialog open. The result just set is then taken back
    // to empty and the owner stays blocked, so a later attempt starts afresh.
    const auto nein = a.dialog->Closing().Add([](Window&, CancelEventArgs& e) { e.Cancel = true; });
    a.dialog->SetDialogResult(true);
    EXPECT_TRUE(a.dialog->IstGezeigt());
    EXPECT_EQ(a.dialog->DialogResult(), std::nullopt);
    EXPECT_TRUE(a.Gesperrt());
    a.dialog->Closing().Remove(nein);

    // A second cancel click after the result was set changes nothing more.
    int klicks = 0;
    a.abbrechen->AddHandler(ButtonBase::ClickEvent(), [&](UIElement&, RoutedEventArgs&) { ++klicks; });
    a.dialog->SetDialogResult(true);
    // The click still raises Click, but the dialog has already ended with true, and the cancel
    // must not turn that into false.
    a.abbrechen->OnClick();
    EXPECT_EQ(klicks, 1);
    a.Turns();
    EXPECT_EQ(a.ergebnis, std::optional<bool>(true));

    // In a window that is no dialog, a cancel button is only clicked.
    auto fenster = Neu<Window>();
    auto knopf = Knopf("Abbrechen");
    knopf->SetIsCancel(true);
    fenster->SetContent(Objekt(knopf));
    TestFenster t(fenster);
    t.Bild();
    // Escape is handled because the cancel button was clicked, yet the window stays open: cancel
    // closes dialogs only.
    EXPECT_TRUE(t.Taste(Key::Escape));
    EXPECT_TRUE(fenster->IstGezeigt());
}

// The dialog is already closed when the handler throws. The exception is reported once and also
// leaves SetDialogResult, but the owner must be free and the caller still gets true; otherwise the
// application would stay blocked.
TEST(Dialog, a_failing_closed_handler_still_completes_the_dialog_and_unblocks_the_owner)
{
    Dialogaufbau a;
    a.Zeige();
    a.dialog->Closed().Add([](Window&) { throw InvalidOperationException("Closed"); });
    int meldungen = 0;
    const auto token = Anwendung::UnhandledException().Add([&](UnbehandelteAusnahmeEventArgs&) { ++meldungen; });
    EXPECT_THROW(a.dialog->SetDialogResult(true), InvalidOperationException);
    Anwendung::UnhandledException().Remove(token);
    EXPECT_EQ(meldungen, 1);
    EXPECT_TRUE(a.dialog->IstGeschlossen());
    EXPECT_FALSE(a.Gesperrt());
    a.Turns();
    EXPECT_EQ(a.ergebnis, std::optional<bool>(true));
}

// Enter with and without a focused element, and what it reaches.
TEST(Dialog, the_default_button_is_found_by_tab_index_and_visibility_and_follows_the_focus)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    auto fenster = Neu<Window>();
    MitTestSchriften(*fenster);
    auto leiste = Neu<StackPanel>();
    auto feld = Neu<TextBox>();
    auto fuenf = Knopf("Fünf");
    auto zwei = Knopf("Zwei");
    auto versteckt = Knopf("Versteckt");
    auto anderer = Knopf("Anderer");
    auto verborgen = Neu<StackPanel>();
    // Collapsed as a whole, so versteckt is hidden through its parent and not by its own
    // visibility.
    verborgen->SetVisibility(Visibility::Collapsed);
    verborgen->FuegeHinzu(versteckt);
    for (const auto& k : {fuenf, zwei, versteckt})
        k->SetIsDefault(true);
    // Among visible default buttons the lowest TabIndex wins, so zwei with 2 beats fuenf with 5.
    // versteckt has 0 and would win if the search ignored visibility.
    fuenf->SetValue(UIElement::TabIndexProperty(), 5);
    zwei->SetValue(UIElement::TabIndexProperty(), 2);
    versteckt->SetValue(UIElement::TabIndexProperty(), 0);
    for (const std::shared_ptr<UIElement>& e : std::vector<std::shared_ptr<UIElement>>{feld, fuenf, zwei, verborgen, anderer})
        leiste->FuegeHinzu(e);
    fenster->SetContent(Objekt(leiste));
    std::vector<std::string> klicks;
    for (const auto& k : {fuenf, zwei, versteckt, anderer})
        k->AddHandler(ButtonBase::ClickEvent(), [&klicks](UIElement& e, RoutedEventArgs&) {
            klicks.push_back(*static_cast<Button&>(e).Content().Als<std::string>());
        });
    TestFenster t(fenster);
    t.Bild();

    EXPECT_EQ(fenster->SucheKnopf(Key::Enter), zwei.get());
    EXPECT_TRUE(t.Taste(Key::Enter));
    // With a modifier Enter does not reach the default button; klicks still holds the single entry
    // from the plain Enter.
    EXPECT_FALSE(t.Taste(Key::Enter, ModifierKeys::Control));
    EXPECT_FALSE(t.Taste(Key::Enter, ModifierKeys::Shift));
    EXPECT_EQ(klicks, (std::vector<std::string>{"Zwei"}));
    klicks.clear();

    // A text box that takes Enter keeps it; one that does not passes it on.
    feld->SetAcceptsReturn(true);
    feld->Focus();
    // IsDefaulted tells whether Enter would click this button now. It is false while the focused
    // text box takes Enter for itself.
    EXPECT_FALSE(zwei->IsDefaulted());
    t.Taste(Key::Enter);
    EXPECT_TRUE(klicks.empty());
    EXPECT_FALSE(feld->Text().empty());
    feld->SetAcceptsReturn(false);
    // The focus leaves and returns after AcceptsReturn has changed, so that the default state is
    // determined anew for the box.
    anderer->Focus();
    feld->Focus();
    EXPECT_TRUE(zwei->IsDefaulted());
    EXPECT_EQ(fenster->Standardknopf(), zwei);
    t.Taste(Key::Enter);
    EXPECT_EQ(klicks, (std::vector<std::string>{"Zwei"}));
    klicks.clear();

    // Another button takes Enter itself; the default button focused is still it.
    anderer->Focus();
    EXPECT_FALSE(zwei->IsDefaulted());
    t.Taste(Key::Enter);
    zwei->Focus();
    EXPECT_TRUE(zwei->IsDefaulted());
    EXPECT_EQ(klicks, (std::vector<std::string>{"Anderer"}));

    // Equal TabIndex: the first in tree order. No longer default: not defaulted.
    zwei->SetValue(UIElement::TabIndexProperty(), 5);
    EXPECT_EQ(fenster->SucheKnopf(Key::Enter), fuenf.get());
    zwei->SetIsDefault(false);
    EXPECT_FALSE(zwei->IsDefaulted());
    // The only default button disabled: Enter is not handled at the root.
    fuenf->SetIsEnabled(false);
    EXPECT_EQ(fenster->SucheKnopf(Key::Enter), nullptr);
    EXPECT_EQ(fenster->SucheKnopf(Key::Escape), nullptr);
    EXPECT_EQ(fenster->SucheKnopf(Key::Space), nullptr);
}

}
}
