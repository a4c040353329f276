// A source changed on another thread: that thread only posts, and the owner
// thread re-reads the source, one Reset and one report per notice.

#include "ui/controls/items/ItemsControl.h"
#include "ui/controls/items/tests/Quellen.h"
#include "ui/core/Dispatcher.h"
#include "ui/core/ObservableCollection.h"
#include "ui/core/ThreadIdentitaet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace Zerant::UI::Test {
namespace {

// Each foreign thread is joined before anything is checked, so the checks see its finished work
// and don't depend on timing. Posted work runs only inside Abarbeiten, which this test calls on
// its own thread; that split is what tells "posted" from "applied".
TEST(ItemCollection, fremder_thread_postet_nur_das_neu_lesen)
{
    const std::shared_ptr<Dispatcher> dispatcher = Dispatcher::Erzeuge();
    const std::int32_t ui = AktuelleThreadId();
    std::mutex sperre;
    std::vector<std::string> meldungen;
    std::vector<std::int32_t> meldeThreads;
    // The handler takes the lock because a report could arrive on either thread, and it notes the
    // thread it ran on for the check below.
    const EreignisToken token = Anwendung::UnhandledException().Add([&](UnbehandelteAusnahmeEventArgs& a) {
        std::scoped_lock s(sperre);
        meldeThreads.push_back(AktuelleThreadId());
        try {
            // The message can only be read from a caught exception, hence the rethrow within the
            // handler.
            std::rethrow_exception(a.Exception());
        } catch (const std::exception& e) {
            meldungen.push_back(e.what());
        }
        a.SetHandled(true);
    });

    auto control = Neu<ItemsControl>();
    // The template is applied first so that the host panel exists and its children can be counted
    // at the end.
    control->ApplyTemplate();
    auto quelle = std::make_shared<ObservableCollection>();
    control->SetItemsSource(quelle);
    std::vector<Aenderungsart> arten;
    std::vector<std::int32_t> arten_threads;
    // Subscribed after the source is set, so the list holds only what the foreign thread's changes
    // bring about.
    control->Items().CollectionChanged().Add([&](const Sammlungsaenderung& e) {
        std::scoped_lock s(sperre);
        arten.push_back(e.Art);
        arten_threads.push_back(AktuelleThreadId());
    });

    bool geworfen = false;
    std::int32_t fremd = 0;
    std::thread([&] {
        fremd = AktuelleThreadId();
        // An exception leaving a thread function would end the whole process, so it is caught here
        // and turned into a flag.
        try {
            for (const char* t : {"a", "b", "c"})
                quelle->Add(Text(t));
        } catch (...) {
            geworfen = true;
        }
    }).join();
    EXPECT_FALSE(geworfen);
    {
        std::scoped_lock s(sperre);
        EXPECT_TRUE(arten.empty()) << "nothing is applied on the foreign thread";
        EXPECT_TRUE(meldungen.empty()) << "nothing is reported there";
    }

    // By now the source already holds a, b and c, yet the three notices are not merged: three
    // Resets and three reports, all on this thread.
    dispatcher->Abarbeiten();
    EXPECT_EQ(arten, std::vector<Aenderungsart>(3, Aenderungsart::Reset));
    EXPECT_EQ(arten_threads, std::vector<std::int32_t>(3, ui));
    ASSERT_EQ(meldungen.size(), 3u);
    EXPECT_EQ(meldungen[0], "ItemsSource hat auf Thread " + std::to_string(fremd)
            + " gemeldet; die Elemente werden auf dem Thread des Controls neu gelesen.");
    EXPECT_EQ(meldeThreads, std::vector<std::int32_t>(3, ui));
    EXPECT_EQ(control->Host()->VisualChildrenCount(), 3);

    // A control gone before the posted work runs: the work finds nothing.
    std::thread([&] { quelle->Add(Text("d")); }).join();
    // The work for "d" is already posted when the control goes. Running it still brings the fourth
    // report, but touches no items.
    control.reset();
    dispatcher->Abarbeiten();
    EXPECT_EQ(meldungen.size(), 4u);
    std::thread([&] { quelle->Add(Text("e")); }).join();
    // Checked without another Abarbeiten, so the forwarder has to unsubscribe while "e" is being
    // announced, on the foreign thread itself.
    EXPECT_TRUE(quelle->CollectionChanged().Empty()) << "the forwarder let go of the source";

    // The handler refers to locals of this test and the event outlives them, so it must be removed
    // before they go.
    Anwendung::UnhandledException().Remove(token);
    dispatcher->Dispose();
}

// The forwarder's handler on a foreign thread races the owner letting go
// of that source and taking it again.
TEST(ItemCollection, fremde_meldungen_gegen_quellenwechsel)
{
    const std::shared_ptr<Dispatcher> dispatcher = Dispatcher::Erzeuge();
    // How many reports arrive depends on timing, so they are accepted and not counted.
    const EreignisToken token
        = Anwendung::UnhandledException().Add([](UnbehandelteAusnahmeEventArgs& a) { a.SetHandled(true); });
    auto quelle = std::make_shared<Aufzaehlung>(Texte({"a", "b"}));
    auto andere = std::make_shared<Aufzaehlung>(Texte({"x"}));
    auto control = Neu<ItemsControl>();
    control->SetItemsSource(quelle);
    std::atomic<bool> fertig{false};
    std::thread fremd([&] {
        for (int i = 0; i < 2000; ++i)
            quelle->Melde(Sammlungsaenderung::Zurueckgesetzt());
        fertig = true;
    });
    // Even turns set andere and odd turns set quelle, so two turns let go of the reporting source
    // and take it back. Draining in each turn mixes the posted re-reads with the switches.
    for (int i = 0; !fertig; ++i) {
        control->SetItemsSource(i % 2 ? quelle : andere);
        dispatcher->Abarbeiten();
    }
    fremd.join();
    dispatcher->Abarbeiten();
    // The loop may stop on either source. After the join no new notices can come, so quelle is set
    // once more and a count of 2 proves its items are shown; andere would give 1.
    control->SetItemsSource(quelle);
    dispatcher->Abarbeiten();
    EXPECT_EQ(control->Items().Count(), 2);
    Anwendung::UnhandledException().Remove(token);
    dispatcher->Dispose();
}

}
}
