/*
 * Checks the life of a Window against a headless host: showing, mirroring of properties, closing,
 * ownership and release. A window gets a host window through its connection, program changes go
 * out through it and host reports come back in. Closing first asks through Closing, where a
 * handler can cancel, and then raises Closed once the window is really going. Some of the clean-up
 * waits for a later dispatcher turn, so tests that look at released memory or at a dialog's result
 * run the dispatcher before they check. Owners and owned windows add an order of their own to
 * this.
 */
#include "ui/controls/basic/Window.h"

#include "base/Exception.h"
#include "ui/core/Anwendung.h"
#include "ui/core/Dispatcher.h"
#include "ui/core/DispatcherExecutor.h"
#include "ui/framework/layout/Border.h"
#include "ui/hosts/FensterVerbindung.h"
#include "ui/hosts/Headless.h"

#include <asio/co_spawn.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Zerant::UI {
namespace {

// A dispatcher for the turn after a close, ended with the test.
struct Umgebung {
    std::shared_ptr<Dispatcher> dispatcher = Dispatcher::Erzeuge();
    HeadlessHost host;

    // Work done in a turn can post more work, so turns run until one finds nothing. This happens
    // in the body, while host and dispatcher both still exist.
    ~Umgebung()
    {
        while (dispatcher->Abarbeiten() > 0) {
        }
        dispatcher->Dispose();
    }
    // Gives null for a window without a connection, so callers that dereference the result need a
    // shown window.
    std::shared_ptr<HeadlessFenster> HostFenster(const Window& w) const
    {
        return w.Verbindung() ? std::dynamic_pointer_cast<HeadlessFenster>(w.Verbindung()->Fenster()) : nullptr;
    }
};

// Counts the application's reports and takes them when asked to.
struct Meldungen {
    explicit Meldungen(bool nehmen)
    {
        // The event belongs to the application and outlives this object, while the handler
        // captures this. The destructor therefore has to remove it.
        token = Anwendung::UnhandledException().Add([this, nehmen](UnbehandelteAusnahmeEventArgs& e) {
            // Rethrowing is the way to reach the message inside an exception_ptr.
            try {
                std::rethrow_exception(e.Exception());
            } catch (const std::exception& x) {
                texte.emplace_back(x.what());
            }
            // Decides what the close does next: a handled failure stays a report, an unhandled one
            // is thrown to the caller.
            e.SetHandled(nehmen);
        });
    }
    ~Meldungen() { Anwendung::UnhandledException().Remove(token); }
    std::vector<std::string> texte;
    EreignisToken token;
};

// Makes a window that logs its close events. The log is captured by reference and must outlive the
// window's events; the name is copied, since the parameter may be gone by then.
std::shared_ptr<Window> Protokolliert(const std::string& name, std::vector<std::string>& protokoll)
{
    auto w = Neu<Window>();
    w->SetTitle(name);
    w->Closing().Add([&protokoll, name](Window&, CancelEventArgs&) { protokoll.push_back("Closing " + name); });
    w->Closed().Add([&protokoll, name](Window&) { protokoll.push_back("Closed " + name); });
    return w;
}

TEST(Window, show_opens_a_host_window_with_its_title_and_wished_size)
{
    Umgebung u;
    // Unset sides and the taskbar flag keep their defaults.
    auto standard = Neu<Window>();
    EXPECT_EQ(standard->Wunschgroesse(), (Graphics::Size{800, 600}));
    EXPECT_TRUE(standard->ShowInTaskbar());
    EXPECT_FALSE(standard->Focusable());

    auto w = Neu<Window>();
    w->SetTitle("Posteingang");
    w->SetWidth(640);
    w->SetShowInTaskbar(false);
    w->Show(u.host);
    ASSERT_EQ(u.host.Fenster().size(), 1u);
    const std::shared_ptr<HeadlessFenster> f = u.host.Fenster()[0];
    EXPECT_EQ(f->Titel(), "Posteingang");
    EXPECT_EQ(w->Automation().Name(), "Posteingang");
    // Only the width was set, so the height falls back to the default of 600.
    EXPECT_EQ(f->Groesse(), (Graphics::Size{640, 600}));
    EXPECT_FALSE(f->ImTaskleiste());
    EXPECT_TRUE(f->Gezeigt());
    EXPECT_EQ(w->Verbindung()->Fenster(), f);

    // Shown again: the same host window, only activated.
    w->Show(u.host);
    EXPECT_EQ(u.host.Fenster().size(), 1u);
    EXPECT_TRUE(f->Aktiv());
    EXPECT_TRUE(w->IsActive());

    // Program changes reach the host window, host reports come back
    // without an echo.
    w->SetTitle("Gesendet");
    EXPECT_EQ(f->Titel(), "Gesendet");
    w->SetWidth(1000);
    EXPECT_EQ(f->Groesse(), (Graphics::Size{1000, 600}));
    // The user's side of the link: a size reported by the host lands in both properties, including
    // the height that had been unset.
    f->SetzeGroesse(700, 500);
    EXPECT_EQ(w->Width(), 700);
    EXPECT_EQ(w->Height(), 500);
    w->SetWindowState(WindowState::Maximized);
    EXPECT_EQ(f->Zustand(), 2);
    f->Melde(FensterAenderungsArt::Minimiert);
    EXPECT_EQ(w->WindowState(), WindowState::Minimized);
    EXPECT_THROW(w->SetWindowState(static_cast<WindowState>(4)), ArgumentException);

    // The host asks whether it may close. Nobody cancels, so the answer is yes and the window is
    // closed for good: showing it again is refused.
    EXPECT_TRUE(f->FrageSchliessen());
    EXPECT_TRUE(w->IstGeschlossen());
    EXPECT_FALSE(w->IsActive());
    EXPECT_TRUE(u.host.Fenster().empty());
    EXPECT_THROW(w->Show(u.host), InvalidOperationException);

    // The connection goes on the next turn, and with it the binding's hold
    // on the window.
    u.dispatcher->Abarbeiten();
    EXPECT_EQ(w->Verbindung(), nullptr);
    // With the connection gone, this variable is the last owner, so a failure here points to
    // something else that still holds the window.
    const std::weak_ptr<Window> schwach = w;
    w.reset();
    EXPECT_TRUE(schwach.expired());
}

TEST(Window, show_refuses_a_window_with_a_parent_and_one_without_a_host)
{
    Umgebung u;
    auto rahmen = Neu<Border>();
    auto w = Neu<Window>();
    rahmen->SetChild(w);
    EXPECT_THROW(w->Show(u.host), InvalidOperationException);
    // Out of the border the window could be shown, but Show without a host still has none to take,
    // as there is no owner either.
    rahmen->SetChild(nullptr);
    EXPECT_THROW(w->Show(), InvalidOperationException);
    auto owner = Neu<Window>();
    w->SetOwner(owner);
    EXPECT_THROW(w->Show(), InvalidOperationException) << "an owner that is not shown has no host";
    owner->Show(u.host);
    // The host now comes from the owner, which is shown in the meantime, and the new host window
    // gets the owner's as its own.
    w->Show();
    EXPECT_EQ(u.host.Fenster().size(), 2u);
    EXPECT_EQ(u.HostFenster(*w)->Besitzer(), u.HostFenster(*owner));
    EXPECT_TRUE(owner->Close());
}

TEST(Window, a_full_close_asks_then_closes_the_owned_windows_before_its_own_closed)
{
    Umgebung u;
    std::vector<std::string> p;
    auto haupt = Protokolliert("Haupt", p);
    auto gezeigt = Protokolliert("Gezeigt", p);
    auto ungezeigt = Protokolliert("Ungezeigt", p);
    gezeigt->SetOwner(haupt);
    ungezeigt->SetOwner(haupt);
    // Shown after its owned window: the host owner is set still.
    gezeigt->Show(u.host);
    haupt->Show(u.host);
    EXPECT_EQ(u.HostFenster(*gezeigt)->Besitzer(), u.HostFenster(*haupt));
    // Taken before the close, because the handlers below still look at the host window while the
    // connection is being torn down.
    const auto hauptFenster = u.HostFenster(*haupt);
    // Must not show up in the log: a close started by the program does not go through the host's
    // question.
    hauptFenster->SchliessenAngefragt().Add([&](SchliessenArgs&) { p.push_back("Host fragt"); });
    // Added after the logging handler, so its entry follows "Closed Gezeigt". It shows that the
    // owner's host window is already disposed when the owned window reports Closed.
    gezeigt->Closed().Add([&](Window&) { p.push_back(hauptFenster->Entsorgt() ? "Host weg" : "Host da"); });
    EXPECT_EQ(haupt->OwnedWindows(), (std::vector<std::shared_ptr<Window>>{gezeigt, ungezeigt}));

    // A shown owned window that cancels stops the owner; unshown ones are not asked.
    const auto nein = gezeigt->Closing().Add([](Window&, CancelEventArgs& e) { e.Cancel = true; });
    EXPECT_FALSE(haupt->Close());
    // The owner is asked first, then its shown window. The cancel comes before any Closed, so
    // neither window has lost anything.
    EXPECT_EQ(p, (std::vector<std::string>{"Closing Haupt", "Closing Gezeigt"}));
    EXPECT_FALSE(haupt->IstGeschlossen());
    gezeigt->Closing().Remove(nein);

    p.clear();
    EXPECT_TRUE(haupt->Close());
    // All questions come before the first Closed. The owned windows then close in the order they
    // were added, and the owner reports last. The unshown one is closed without being asked.
    EXPECT_EQ(p, (std::vector<std::string>{"Closing Haupt", "Closing Gezeigt", "Closed Gezeigt", "Host weg",
                     "Closed Ungezeigt", "Closed Haupt"}));
    EXPECT_TRUE(gezeigt->IstGeschlossen() && ungezeigt->IstGeschlossen());
    EXPECT_TRUE(haupt->OwnedWindows().empty());
    EXPECT_EQ(gezeigt->Owner(), haupt) << "the reference itself stays";
    p.clear();
    // Closing a closed window answers true and raises nothing.
    EXPECT_TRUE(haupt->Close());
    EXPECT_TRUE(p.empty());

    // A window never shown closes directly.
    auto nie = Protokolliert("Nie", p);
    EXPECT_TRUE(nie->Close());
    EXPECT_EQ(p, (std::vector<std::string>{"Closing Nie", "Closed Nie"}));
}

TEST(Window, a_close_during_the_question_is_refused_and_a_cancel_keeps_the_window)
{
    Umgebung u;
    auto w = Neu<Window>();
    w->Show(u.host);
    // Starts as true, so the false below must come from the inner Close.
    bool innen = true;
    int fragen = 0;
    const auto token = w->Closing().Add([&](Window& f, CancelEventArgs& e) {
        ++fragen;
        innen = f.Close();
        e.Cancel = true;
    });
    EXPECT_FALSE(w->Close());
    EXPECT_FALSE(innen);
    // The host's request gets the same answer.
    EXPECT_FALSE(u.HostFenster(*w)->FrageSchliessen());
    // One question for Close and one for the host's request. The inner Close calls are refused
    // without raising Closing again, which would otherwise call this handler endlessly.
    EXPECT_EQ(fragen, 2);
    EXPECT_TRUE(w->IstGezeigt());
    w->Closing().Remove(token);
    EXPECT_TRUE(u.HostFenster(*w)->FrageSchliessen());
    EXPECT_TRUE(w->IstGeschlossen());
}

TEST(Window, failures_while_closing_are_reported_once_and_thrown_when_not_taken)
{
    for (const bool nehmen : {true, false}) {
        SCOPED_TRACE(nehmen ? "taken" : "not taken");
        Umgebung u;
        // A failing Closing handler cancels when taken, else propagates.
        {
            // Lives only in this block. A second recorder follows below, and its reports should
            // not reach this one too.
            Meldungen m(nehmen);
            auto w = Neu<Window>();
            w->Show(u.host);
            const auto token = w->Closing().Add([](Window&, CancelEventArgs&) { throw InvalidOperationException("Closing"); });
            if (nehmen)
                EXPECT_FALSE(w->Close());
            else
                EXPECT_THROW(w->Close(), InvalidOperationException);
            EXPECT_EQ(m.texte, (std::vector<std::string>{"Closing"}));
            // In both modes the failed question leaves the window shown, so it can close once the
            // handler is removed.
            EXPECT_TRUE(w->IstGezeigt());
            w->Closing().Remove(token);
            EXPECT_TRUE(w->Close());
        }
        // An owned window and a Closed handler fail: each is reported once,
        // the tear-down runs to the end, the first not taken is thrown.
        Meldungen m(nehmen);
        auto haupt = Neu<Window>();
        auto kind = Neu<Window>();
        auto zweites = Neu<Window>();
        for (const auto& k : {kind, zweites})
            k->SetOwner(haupt);
        haupt->Show(u.host);
        kind->Show(u.host);
        // Only one of the two owned windows fails. The other must still be closed, as the checks
        // at the end show.
        kind->Closed().Add([](Window&) { throw InvalidOperationException("Kind"); });
        haupt->Closed().Add([](Window&) { throw InvalidOperationException("Haupt"); });
        if (nehmen) {
            EXPECT_TRUE(haupt->Close());
        } else {
            try {
                haupt->Close();
                ADD_FAILURE() << "nothing thrown";
            } catch (const InvalidOperationException& e) {
                // The owned window closes before its owner, so its failure is the first and the
                // one thrown. "Haupt" appears only in the reports.
                EXPECT_STREQ(e.what(), "Kind");
            }
        }
        EXPECT_EQ(m.texte, (std::vector<std::string>{"Kind", "Haupt"}));
        EXPECT_TRUE(haupt->IstGeschlossen() && kind->IstGeschlossen() && zweites->IstGeschlossen());
        EXPECT_TRUE(u.host.Fenster().empty());
    }
}

TEST(Window, a_closed_dialog_and_an_owner_are_freed_when_their_last_holders_let_go)
{
    Umgebung u;
    auto haupt = Neu<Window>();
    haupt->Show(u.host);
    auto dialog = Neu<Window>();
    dialog->SetOwner(haupt);
    const std::weak_ptr<Window> schwachDialog = dialog;
    // The outer optional tells whether the dialog has completed, the inner one holds its answer. A
    // plain optional could not tell an empty answer from a dialog still running.
    std::optional<std::optional<bool>> ergebnis;
    // The coroutine runs on the dispatcher, so the dialog is not shown until the turn below.
    asio::co_spawn(DispatcherExecutor(*u.dispatcher), dialog->ZeigeDialogAsync(),
        [&ergebnis](std::exception_ptr, std::optional<bool> r) { ergebnis = r; });
    u.dispatcher->Abarbeiten();
    // The caller's last reference goes in the middle of the close.
    dialog->Closed().Add([&dialog](Window&) { dialog.reset(); });
    EXPECT_TRUE(u.HostFenster(*dialog)->FrageSchliessen());
    EXPECT_FALSE(ergebnis.has_value()) << "completed a turn later";
    while (u.dispatcher->Abarbeiten() > 0) {
    }
    // A dialog closed through the host, with no result set, answers false and not none.
    EXPECT_EQ(ergebnis, std::optional<std::optional<bool>>(false));
    EXPECT_TRUE(schwachDialog.expired());

    // Owned windows hold their owner weakly: it goes once closed and dropped.
    auto besessen = Neu<Window>();
    besessen->SetOwner(haupt);
    const std::weak_ptr<Window> schwachHaupt = haupt;
    haupt.reset();
    // The test's own reference is gone and the owned window holds the owner only weakly, which
    // leaves the connection as the holder.
    EXPECT_FALSE(schwachHaupt.expired()) << "a shown window is held by its connection";
    ASSERT_NE(besessen->Owner(), nullptr);
    besessen->Owner()->Close();
    while (u.dispatcher->Abarbeiten() > 0) {
    }
    EXPECT_TRUE(schwachHaupt.expired());
    // The owner is freed here, so the weak reference gives null. After a close alone, with the
    // owner still held elsewhere, Owner would go on returning it.
    EXPECT_EQ(besessen->Owner(), nullptr);
    EXPECT_TRUE(besessen->IstGeschlossen());
}

TEST(Window, host_positions_are_clamped_taken_without_an_echo_and_reported_on_change)
{
    Umgebung u;
    auto w = Neu<Window>();
    // Left without Top moves nothing.
    w->SetLeft(100);
    w->Show(u.host);
    const auto f = u.HostFenster(*w);
    // The host gets a position only when both sides are numbers, so Left alone causes no call.
    EXPECT_EQ(f->Aufrufe().SetzeLage, 0);
    int meldungen = 0;
    w->LageGeaendert().Add([&](Window&) { ++meldungen; });

    f->Verschiebe(2'000'000, 5);
    // A host report beyond the limit is cut to 1'000'000, and the corrected value is not sent
    // back: the call count stays 0.
    EXPECT_EQ(w->Left(), 1'000'000);
    EXPECT_EQ(w->Top(), 5);
    EXPECT_EQ(f->Aufrufe().SetzeLage, 0);
    EXPECT_EQ(meldungen, 1);
    // The same report again is no change; one that is not finite is ignored.
    f->Melde(FensterAenderungsArt::Lage);
    EXPECT_EQ(meldungen, 1);
    // One bad coordinate drops the whole report, so Top keeps 5 and does not become 7.
    f->Verschiebe(std::nan(""), 7);
    EXPECT_EQ(meldungen, 1);
    EXPECT_EQ(w->Top(), 5);

    // The program's move goes to the host once both are numbers.
    w->SetTop(40);
    // Left is known from the host's report, so setting Top completes the pair and sends 1'000'000,
    // 40 in one call.
    EXPECT_EQ(f->Aufrufe().SetzeLage, 1);
    EXPECT_EQ(f->Lage(), (Graphics::Point{1'000'000, 40}));
    // From the program the same limit is strict: one beyond it, or infinity, is refused and the
    // old value stays.
    for (double falsch : {1'000'001.0, -std::numeric_limits<double>::infinity()})
        EXPECT_THROW(w->SetLeft(falsch), ArgumentException);
    EXPECT_EQ(w->Left(), 1'000'000);
    // NaN makes Left unset again, and with only one number left nothing goes to the host.
    w->SetLeft(std::nan(""));
    EXPECT_EQ(f->Aufrufe().SetzeLage, 1);
    EXPECT_TRUE(w->Close());
}

TEST(Window, owners_refuse_themselves_cycles_closed_windows_and_deep_chains)
{
    Umgebung u;
    auto a = Neu<Window>();
    auto b = Neu<Window>();
    auto c = Neu<Window>();
    b->SetOwner(a);
    c->SetOwner(b);
    EXPECT_THROW(a->SetOwner(a), InvalidOperationException);
    // The owners of c lead over b back to a, so this would close a ring.
    EXPECT_THROW(a->SetOwner(c), InvalidOperationException);
    // A new owner takes the window from the old one's list.
    c->SetOwner(a);
    EXPECT_TRUE(b->OwnedWindows().empty());
    EXPECT_EQ(a->OwnedWindows().size(), 2u);

    auto zu = Neu<Window>();
    zu->Close();
    // A closed window cannot become an owner.
    EXPECT_THROW(c->SetOwner(zu), InvalidOperationException);

    // 1024 owners above the new owner are too many.
    std::vector<std::shared_ptr<Window>> kette{Neu<Window>()};
    // Builds kMaxTiefe + 1 windows, each owned by the one before, so the last has kMaxTiefe owners
    // above it.
    for (int i = 1; i < Window::kMaxTiefe + 1; ++i) {
        kette.push_back(Neu<Window>());
        kette.back()->SetOwner(kette[kette.size() - 2]);
    }
    auto neu = Neu<Window>();
    EXPECT_THROW(neu->SetOwner(kette.back()), InvalidOperationException);
    // One step up the chain there is one owner fewer, which is just within the limit. Together the
    // two lines fix the exact boundary.
    EXPECT_NO_THROW(neu->SetOwner(kette[kette.size() - 2]));
}

TEST(Window, fenster_von_finds_the_nearest_window_within_the_depth_limit)
{
    auto w = Neu<Window>();
    auto rahmen = Neu<Border>();
    auto innen = Neu<Border>();
    rahmen->SetChild(innen);
    w->SetContent(Objekt(rahmen));
    w->Measure(100, 100);
    // The way up from the inner border passes the outer one before it reaches the window.
    EXPECT_EQ(Window::FensterVon(innen.get()), w.get());
    // The search starts with the element itself, so a window finds itself. Without a window above,
    // or for null, the result is null.
    EXPECT_EQ(Window::FensterVon(w.get()), w.get());
    EXPECT_EQ(Window::FensterVon(Neu<Border>().get()), nullptr);
    EXPECT_EQ(Window::FensterVon(nullptr), nullptr);
}

}
}
