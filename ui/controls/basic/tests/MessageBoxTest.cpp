// Message boxes on the headless host: keys and host requests choose, the
// owner is blocked while a box is open, the answer comes a turn later, the
// message copies as text, and a maximised box floats its card.
#include "ui/controls/basic/MessageBox.h"

#include "base/Exception.h"
#include "base/Utf.h"
#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/Meldungsfenster.h"
#include "ui/controls/basic/Meldungsflaeche.h"
#include "ui/controls/basic/Meldungskarte.h"
#include "ui/controls/basic/Window.h"
#include "ui/core/Anwendung.h"
#include "ui/core/Dispatcher.h"
#include "ui/core/DispatcherExecutor.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/testing/Meldungsvorlage.h"
#include "ui/hosts/FensterVerbindung.h"
#include "ui/hosts/Headless.h"
#include "ui/theme/ThemeSchluessel.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <gtest/gtest.h>

#include <optional>

namespace Zerant::UI {
namespace {

using R = MessageBoxResult;
using B = MessageBoxButton;

// Waits for the answer and stores it. The coroutine runs detached, so the optional must outlive
// it. While it is empty the question is still open, which is how the tests tell "no answer yet"
// from the answer None.
asio::awaitable<void> Nimm(asio::awaitable<R> antwort, std::optional<R>* ergebnis)
{
    *ergebnis = co_await std::move(antwort);
}

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::Zerant::UI::Test::Meldungsvorlage::Registriere();
        m_besitzer = Neu<Window>();
        m_besitzer->SetTitle("Posteingang");
        m_besitzer->Show(m_host);
        Turns();
    }

    // Closing the owner also closes any box a test left open. The turns after it let waiting
    // coroutines finish while the dispatcher still exists; Dispose has to come last.
    void TearDown() override
    {
        m_besitzer->Close();
        Turns();
        m_dispatcher->Dispose();
    }

    // Runs queued work until a turn finds none. The cap of 100 stops a test from hanging if work
    // keeps queuing itself.
    void Turns()
    {
        for (int i = 0; i < 100 && m_dispatcher->Abarbeiten() > 0; ++i) {
        }
    }

    // Asks and waits on the dispatcher; the box's host window.
    std::shared_ptr<HeadlessFenster> Frage(std::optional<R>& ergebnis, B knoepfe, R standard = R::None,
        const std::optional<std::string>& text = "X", const std::optional<std::string>& titel = "T",
        std::shared_ptr<Window> besitzer = nullptr)
    {
        // The new window is found by position: the list must grow by exactly one, and the box is
        // then its last entry. An ASSERT can't be used for this, because it returns without a
        // value.
        const std::size_t vorher = m_host.Fenster().size();
        // The coroutine is only queued here. The box appears while Turns runs it, and the
        // coroutine then stays suspended until a choice is made.
        asio::co_spawn(DispatcherExecutor(*m_dispatcher),
            Nimm(MessageBox::ZeigeAsync(besitzer ? besitzer : m_besitzer, text, titel, knoepfe,
                     MessageBoxImage::Question, standard),
                &ergebnis),
            asio::detached);
        Turns();
        EXPECT_EQ(m_host.Fenster().size(), vorher + 1);
        return m_host.Fenster().back();
    }

    // The newest window owned directly by the given one, or null if it owns none. The cast is
    // unchecked, so call this only while message boxes are all it owns. A box asked for on top of
    // another belongs to that other box and isn't found through the main window.
    static std::shared_ptr<Meldungsfenster> Box(const Window& besitzer)
    {
        const auto besessen = besitzer.OwnedWindows();
        return besessen.empty() ? nullptr : std::static_pointer_cast<Meldungsfenster>(besessen.back());
    }

    // Sends a press and a release, or nothing and false if the window is blocked, since a blocked
    // window gets no input. The press may already close the window, so the caller must hold a
    // shared pointer to it until the release is sent.
    static bool Taste(HeadlessFenster& f, Key taste, ModifierKeys m = ModifierKeys::None)
    {
        if (f.Gesperrt())
            return false;
        f.SendeEingabe(EingabeEreignis::Taste(true, taste, m, false, 0));
        f.SendeEingabe(EingabeEreignis::Taste(false, taste, m, false, 0));
        return true;
    }

    // The owner is shown first in SetUp, so it is the front entry for as long as it stays open.
    HeadlessFenster& Haupt() { return *m_host.Fenster().front(); }

    // Declared before the host and the owner, so it is created first and destroyed last.
    std::shared_ptr<Dispatcher> m_dispatcher = Dispatcher::Erzeuge();
    HeadlessHost m_host;
    std::shared_ptr<Window> m_besitzer;
};

// All three ways of answering take the same course. The box goes and the owner is freed during the
// input itself, but the waiting coroutine resumes only when the dispatcher runs again.
TEST_F(MessageBoxTest, yes_no_cancel_answers_enter_escape_and_the_close_button_a_turn_later)
{
    struct Fall {
        const char* name;
        std::function<void(HeadlessFenster&)> tue;
        R ergebnis;
    };
    // No default is asked for, so the first of the set, Yes, becomes the default button that Enter
    // presses. Escape and the close button both give the set's cancel result.
    const std::vector<Fall> faelle = {
        { "Enter", [](HeadlessFenster& f) { Taste(f, Key::Enter); }, R::Yes },
        { "Escape", [](HeadlessFenster& f) { Taste(f, Key::Escape); }, R::Cancel },
        { "close button", [](HeadlessFenster& f) { EXPECT_TRUE(f.FrageSchliessen()); }, R::Cancel },
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        std::optional<R> ergebnis;
        const auto fenster = Frage(ergebnis, B::YesNoCancel);
        const auto box = Box(*m_besitzer);
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->Karte()->Standardknopf(), nullptr);
        // The default button has the keyboard focus as soon as the box is open, without any input
        // from the test.
        EXPECT_TRUE(box->Karte()->Standardknopf()->HatTastaturfokus());
        EXPECT_TRUE(Haupt().Gesperrt());
        EXPECT_FALSE(fenster->Gesperrt());
        EXPECT_EQ(fenster->Titel(), "T");
        f.tue(*fenster);
        EXPECT_TRUE(fenster->Entsorgt());
        // Unblocked at once, answered only on a later turn.
        EXPECT_FALSE(Haupt().Gesperrt());
        EXPECT_FALSE(ergebnis);
        Turns();
        EXPECT_EQ(ergebnis, f.ergebnis);
    }
}

// Yes and No offer no neutral answer, so the box can't guess one: Escape does nothing and a close
// request is turned down. Box, block and open question all have to survive the turns that follow.
TEST_F(MessageBoxTest, a_set_without_a_cancel_result_closes_only_by_a_button)
{
    std::optional<R> ergebnis;
    const auto fenster = Frage(ergebnis, B::YesNo, R::No);
    Taste(*fenster, Key::Escape);
    EXPECT_FALSE(fenster->FrageSchliessen());
    Turns();
    EXPECT_FALSE(fenster->Entsorgt());
    EXPECT_TRUE(Haupt().Gesperrt());
    EXPECT_FALSE(ergebnis);
    // Standard No is the default button.
    Taste(*fenster, Key::Enter);
    Turns();
    EXPECT_EQ(ergebnis, R::No);

    // OK closes with OK; a default the set lacks falls back to its first.
    std::optional<R> ok;
    // The only result of this set is also its cancel result, so the close request is accepted
    // here.
    const auto okFenster = Frage(ok, B::OK);
    EXPECT_TRUE(okFenster->FrageSchliessen());
    Turns();
    EXPECT_EQ(ok, R::OK);
    std::optional<R> erstes;
    const auto okAbbruch = Frage(erstes, B::OKCancel, R::No);
    EXPECT_EQ(Box(*m_besitzer)->Karte()->Standardergebnis(), R::OK);
    Taste(*okAbbruch, Key::Enter);
    Turns();
    EXPECT_EQ(erstes, R::OK);
}

// Only the topmost box may take input, even when both are asked for from the same window. Closing
// it must return input and activation to the box below, not to the main window.
TEST_F(MessageBoxTest, a_second_box_is_owned_by_the_open_one_and_the_block_is_handed_on)
{
    std::optional<R> erstes, zweites;
    const auto a = Frage(erstes, B::OKCancel);
    const auto boxA = Box(*m_besitzer);
    const auto b = Frage(zweites, B::YesNoCancel);
    // Asked from the owner, owned by the box above it.
    EXPECT_EQ(m_besitzer->OwnedWindows().size(), 1u);
    ASSERT_EQ(boxA->OwnedWindows().size(), 1u);
    EXPECT_TRUE(Haupt().Gesperrt());
    EXPECT_TRUE(a->Gesperrt());
    // False here means that the first box is blocked and the key was never sent.
    EXPECT_FALSE(Taste(*a, Key::Enter));

    Taste(*b, Key::Enter);
    Turns();
    EXPECT_EQ(zweites, R::Yes);
    EXPECT_FALSE(a->Gesperrt());
    EXPECT_TRUE(a->Aktiv());
    EXPECT_TRUE(Haupt().Gesperrt());
    Taste(*a, Key::Escape);
    Turns();
    EXPECT_EQ(erstes, R::Cancel);
    EXPECT_FALSE(Haupt().Gesperrt());

    // Two plain dialogs of one owner: the first to close hands the block on.
    auto d1 = Neu<Window>();
    auto d2 = Neu<Window>();
    d1->SetOwner(m_besitzer);
    d2->SetOwner(m_besitzer);
    // The awaitable is dropped on purpose. The dialog is shown and the owner blocked by the call
    // itself, which is why the next check needs no turn; awaiting would only give the result.
    static_cast<void>(d1->ZeigeDialogAsync(m_host));
    static_cast<void>(d2->ZeigeDialogAsync(m_host));
    EXPECT_TRUE(Haupt().Gesperrt());
    // The owner stays blocked as long as one of its dialogs is open, so closing the first must not
    // free it while the second remains.
    d1->Close();
    EXPECT_TRUE(Haupt().Gesperrt());
    d2->Close();
    EXPECT_FALSE(Haupt().Gesperrt());
    Turns();
}

// Yes and No refuse a close request, but the owner's closing overrides that. The box goes at once,
// and the waiting caller still gets an answer on a later turn: None, since nobody chose.
TEST_F(MessageBoxTest, closing_the_owner_takes_the_box_along_with_none)
{
    std::optional<R> ergebnis;
    const auto fenster = Frage(ergebnis, B::YesNo);
    EXPECT_TRUE(m_besitzer->Close());
    EXPECT_TRUE(fenster->Entsorgt());
    Turns();
    EXPECT_EQ(ergebnis, R::None);
}

// The errors come from the call itself, not from awaiting it, so each awaitable can be discarded
// and no dispatcher turn is needed.
TEST_F(MessageBoxTest, bad_arguments_and_an_unshown_owner_fail_before_any_window)
{
    const std::size_t vorher = m_host.Fenster().size();
    EXPECT_THROW(static_cast<void>(MessageBox::ZeigeAsync(nullptr, "X", "T")), ArgumentNullException);
    EXPECT_THROW(static_cast<void>(MessageBox::ZeigeAsync(m_besitzer, "X", "T", static_cast<B>(7))),
        ArgumentOutOfRangeException);
    EXPECT_THROW(static_cast<void>(MessageBox::ZeigeAsync(m_besitzer, "X", "T", B::OK, static_cast<MessageBoxImage>(17))),
        ArgumentOutOfRangeException);
    EXPECT_THROW(static_cast<void>(MessageBox::ZeigeAsync(
                     m_besitzer, "X", "T", B::OK, MessageBoxImage::None, static_cast<R>(8))),
        ArgumentOutOfRangeException);
    // Caught by hand because the wording of the message is checked too. The window passed in is
    // new and was never shown.
    try {
        static_cast<void>(MessageBox::ZeigeAsync(Neu<Window>(), "X", "T"));
        ADD_FAILURE();
    } catch (const InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "Der Besitzer der Meldung ist nicht gezeigt oder schon geschlossen.");
    }
    // The count is unchanged, so every call above failed before it opened anything.
    EXPECT_EQ(m_host.Fenster().size(), vorher);
}

// The copied text is a frame of 27 dashes around title, message and buttons, seven lines in all,
// each ended by CR LF. Every caption is followed by three spaces, the last one too.
TEST_F(MessageBoxTest, ctrl_c_copies_seven_lines_and_a_long_text_is_cut)
{
    for (const bool zuletzt : { false, true }) {
        SCOPED_TRACE(zuletzt);
        std::optional<R> ergebnis;
        const auto fenster = Frage(ergebnis, B::OKCancel);
        // The switch is set while the box is already open, so the copy has to follow the order the
        // buttons have at that moment.
        if (zuletzt)
            Box(*m_besitzer)->Karte()->Resources()->Setze(ThemeMasse::DialogBestaetigenZuletzt(), true);
        Taste(*fenster, Key::C, ModifierKeys::Control);
        const std::string d(27, '-');
        const std::string knoepfe = zuletzt ? "Abbrechen   OK   " : "OK   Abbrechen   ";
        EXPECT_EQ(fenster->Ablagetext(),
            d + "\r\nT\r\n" + d + "\r\nX\r\n" + d + "\r\n" + knoepfe + "\r\n" + d + "\r\n");
        EXPECT_TRUE(fenster->FrageSchliessen());
        Turns();
    }
    // Only Ctrl alone counts.
    std::optional<R> ergebnis;
    const auto fenster = Frage(ergebnis, B::OK, R::None, std::string(70000, 'x'), std::nullopt);
    // With Shift held as well nothing may be copied. The window is new, so its clipboard text is
    // still empty from the start.
    Taste(*fenster, Key::C, ModifierKeys::Control | ModifierKeys::Shift);
    EXPECT_FALSE(fenster->Ablagetext());
    const auto box = Box(*m_besitzer);
    EXPECT_EQ(Utf8ZuUtf16(box->Karte()->Text()), std::u16string(65535, u'x') + u"…");
    EXPECT_EQ(box->Title(), "");
    // The help text for assistive tools carries the shortened message, not the 70,000 characters
    // passed in.
    EXPECT_EQ(box->Automation().HelpText(), box->Karte()->Text());
    EXPECT_TRUE(box->IstMeldung());
    EXPECT_TRUE(fenster->FrageSchliessen());
    Turns();
}

// A clipboard that fails to take the text.
class KaputteAblage final : public IHostAblage {
public:
    // Throws instead of returning false, so the error has to travel through the key handling of
    // the box.
    bool SchreibeText(const std::string&) override { throw IOException("Die Ablage ist nicht erreichbar."); }
    bool SchreibeFormate(const std::string&, const std::vector<std::pair<std::string, std::string>>&) override
    {
        return false;
    }
    std::optional<std::string> LeseText() override { return std::nullopt; }
    std::optional<std::string> LeseFormat(const std::string&) override { return std::nullopt; }
};

// A copy that fails is first offered to the application's handler. If the handler takes it, the
// key press ends normally; if not, the exception reaches whoever sent the key.
TEST_F(MessageBoxTest, a_failing_clipboard_is_reported_and_thrown_when_not_taken)
{
    for (const bool genommen : { true, false }) {
        SCOPED_TRACE(genommen);
        std::optional<R> ergebnis;
        const auto fenster = Frage(ergebnis, B::OK);
        // Replaces the clipboard of this one box only. Each round opens a new box and has to do it
        // again.
        EingabeVerwaltung::Von(Box(*m_besitzer).get())->SetAblage(std::make_shared<KaputteAblage>());
        int berichte = 0;
        // The handler refers to variables of this round, so it must be removed before the round
        // ends. A later report would otherwise use a dead counter.
        const auto token = Anwendung::UnhandledException().Add([&](UnbehandelteAusnahmeEventArgs& e) {
            ++berichte;
            e.SetHandled(genommen);
        });
        if (genommen)
            EXPECT_NO_THROW(Taste(*fenster, Key::C, ModifierKeys::Control));
        else
            EXPECT_THROW(Taste(*fenster, Key::C, ModifierKeys::Control), IOException);
        Anwendung::UnhandledException().Remove(token);
        EXPECT_GE(berichte, 1);
        // The box is still usable.
        Taste(*fenster, Key::Enter);
        Turns();
        EXPECT_EQ(ergebnis, R::OK);
    }
}

TEST_F(MessageBoxTest, a_maximised_box_dims_around_its_floating_card)
{
    std::optional<R> ergebnis;
    const auto fenster = Frage(ergebnis, B::OK);
    const auto box = Box(*m_besitzer);
    // The first tick draws the box at its normal size, so there is a picture to take the corner
    // pixel from.
    fenster->Takt(0);
    const auto& flaeche = static_cast<Meldungsflaeche&>(*box->Content().AlsObjekt());
    EXPECT_FALSE(flaeche.Schwebt());
    const std::uint32_t vorher = fenster->LetzteFlaeche()->Pixel()[0];

    // Setting the state is only half of it: the test gives the window its larger size itself, then
    // requests and draws a new frame for the layout to follow.
    box->SetWindowState(WindowState::Maximized);
    fenster->SetzeGroesse(1200, 900);
    fenster->FordereBildAn();
    fenster->Takt(16);
    EXPECT_TRUE(flaeche.Schwebt());
    EXPECT_TRUE(box->Karte()->Schwebend());
    // The window's #F3F3F3 under the theme's #4D000000.
    EXPECT_NE(vorher, 0xFFAAAAAAu);
    // The first pixel is the top left corner, well away from the card in the middle. 4D is 77 of
    // 255, so 178 parts of the window's F3 remain: 243 x 178 / 255 = 169.6, rounded to 170, which
    // is AA.
    EXPECT_EQ(fenster->LetzteFlaeche()->Pixel()[0], 0xFFAAAAAAu);
    EXPECT_TRUE(fenster->FrageSchliessen());
    Turns();
}

}
}
