/*
 * Exercises the work queue that belongs to one thread: any thread may post, but the owner alone
 * runs the items with Abarbeiten, by priority and within a priority by age. One call runs at most
 * as many items as were queued when it began. Invoke runs directly on the owner and blocks a
 * foreign caller until the owner has worked the item off or disposed the dispatcher, so the tests
 * with a foreign thread must keep the owner working before they join. Further tests cover the
 * signal that wakes a waiting host, the limit of the queue and the load from many producers.
 */
#include "TestBaum.h"

#include "ui/core/Dispatcher.h"

#include <atomic>
#include <numeric>
#include <thread>

#include <poll.h>

namespace Zerant::UI::Test {
namespace {

using P = DispatcherPrioritaet;

struct Fehler : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A dispatcher for the test's thread, disposed at the end.
struct MitDispatcher : ::testing::Test {
    // A thread can have just one dispatcher at a time. The destructor therefore has to dispose it,
    // or Erzeuge would throw in the next test on this thread.
    std::shared_ptr<Dispatcher> d = Dispatcher::Erzeuge();
    ~MitDispatcher() override
    {
        if (!d->Beendet())
            d->Dispose();
    }
};

using DispatcherQueue = MitDispatcher;

TEST_F(DispatcherQueue, highest_priority_first_oldest_first_within_the_count)
{
    std::string ablauf;
    d->Post(P::Hintergrund, [&] {
        ablauf += "h";
        d->Post(P::Eingabe, [&] { ablauf += "E"; });
    });
    d->Post(P::Normal, [&] { ablauf += "n1"; });
    d->Post(P::Hintergrund, [&] { ablauf += "h2"; });
    d->Post(P::Normal, [&] { ablauf += "n2"; });
    d->Post(P::Rendern, [&] { ablauf += "r"; });
    d->Post(P::Layout, [&] { ablauf += "l"; });
    d->Post(P::Eingabe, [&] { ablauf += "e"; });
    // Seven items were queued, so seven run: e, n1, n2, l, r, h and the newly posted E. E uses up
    // the place of h2, which waits for the next call.
    EXPECT_EQ(d->Abarbeiten(), 7);
    // E, posted by the first background item, overtakes the second.
    EXPECT_EQ(ablauf, "en1n2lrhE");
    EXPECT_EQ(d->Anzahl(), 1);
    EXPECT_EQ(d->Abarbeiten(), 1);
    EXPECT_EQ(ablauf, "en1n2lrhEh2");
    EXPECT_EQ(d->Abarbeiten(), 0);
}

TEST_F(DispatcherQueue, one_call_runs_only_what_was_queued_at_its_start)
{
    int gelaufen = 0;
    d->Post(P::Normal, [&] {
        // Posts more than it consumes. Without the limit taken at the start, work that keeps
        // posting could hold the owner in a single call.
        ++gelaufen;
        for (int i = 0; i < 5; ++i)
            d->Post(P::Normal, [&] { ++gelaufen; });
    });
    d->Post(P::Normal, [&] { ++gelaufen; });
    d->Post(P::Normal, [&] { ++gelaufen; });
    EXPECT_EQ(d->Abarbeiten(), 3);
    EXPECT_EQ(gelaufen, 3);
    EXPECT_EQ(d->Anzahl(), 5);

    d->Post(P::Eingabe, [&] { ++gelaufen; });
    // The argument is the lowest priority that may run, so the five Normal items stay where they
    // are.
    EXPECT_EQ(d->Abarbeiten(P::Eingabe), 1);
    EXPECT_EQ(d->Abarbeiten(P::Eingabe), 0);
    EXPECT_EQ(d->Anzahl(), 5);
}

TEST_F(DispatcherQueue, wrapped_ring_keeps_its_order_when_it_grows)
{
    std::vector<int> ablauf;
    for (int i = 0; i < 16; ++i) {
        d->Post(P::Normal, [&, i] {
            ablauf.push_back(i);
            // Throws after recording its number, so 7 appears in the sequence although the item
            // failed.
            if (i == 7)
                throw Fehler("halt");
        });
    }
    EXPECT_THROW(d->Abarbeiten(), Fehler); // leaves 8 .. 15 queued, head in the middle
    for (int i = 16; i < 25; ++i)
        d->Post(P::Normal, [&, i] { ablauf.push_back(i); });
    // Eight items were left and nine were added, which makes 17. The result must run from 0 to 24
    // without a gap or a swap.
    EXPECT_EQ(d->Abarbeiten(), 17);
    std::vector<int> erwartet(25);
    std::iota(erwartet.begin(), erwartet.end(), 0);
    EXPECT_EQ(ablauf, erwartet);
}

TEST_F(DispatcherQueue, items_of_any_size_run_once_or_are_destroyed_unrun)
{
    auto waechter = std::make_shared<int>(0);
    // Observes when the queued closures are destroyed without keeping them alive itself.
    const std::weak_ptr<int> beobachter = waechter;
    std::array<char, 200> gross{};
    gross[199] = 'x';
    std::string ablauf;
    // The unique_ptr makes this closure move-only and the array makes it large; the queue has to
    // accept both.
    d->Post(P::Normal, [&ablauf, gross, w = std::make_unique<int>(1)] { ablauf += gross[199]; });
    d->Post(P::Normal, [&ablauf, w = waechter] { ablauf += "k"; });
    // Takes over the test's own reference. Once the second item has run, this unrun item is the
    // last owner.
    d->Post(P::Hintergrund, [gross, w = std::move(waechter)] { ADD_FAILURE() << gross[0]; });
    // The background item lies below the requested priority and is left for Dispose, which must
    // destroy it without running it.
    EXPECT_EQ(d->Abarbeiten(P::Normal), 2);
    EXPECT_FALSE(beobachter.expired());
    d->Dispose();
    EXPECT_EQ(ablauf, "xk");
    EXPECT_TRUE(beobachter.expired());
}

TEST_F(DispatcherQueue, failing_item_taken_by_the_application_lets_the_rest_run)
{
    int gelaufen = 0;
    for (bool nimmt : {true, false}) {
        SCOPED_TRACE(nimmt);
        gelaufen = 0;
        d->Post(P::Normal, [] { throw Fehler("arbeit"); });
        d->Post(P::Normal, [&] { ++gelaufen; });
        Meldefaenger faenger(nimmt);
        if (nimmt) {
            // The failed item counts as run, because the application took its exception and the
            // loop went on.
            EXPECT_EQ(d->Abarbeiten(), 2);
            EXPECT_EQ(gelaufen, 1);
        } else {
            // Nobody took the exception, so it leaves Abarbeiten. The second item is not lost but
            // runs in the next call.
            EXPECT_THROW(d->Abarbeiten(), Fehler);
            EXPECT_EQ(gelaufen, 0);
            EXPECT_EQ(d->Abarbeiten(), 1);
        }
        EXPECT_EQ(faenger.gemeldet.size(), 1u);
        EXPECT_EQ(SignalArgs::Verschachtelung(), 0);
    }
}

TEST_F(DispatcherQueue, argument_and_thread_checks)
{
    try {
        // The priorities run from 0 to 4, so 5 is the first value out of range.
        d->Post(static_cast<P>(5), [] {});
        ADD_FAILURE();
    } catch (const ArgumentOutOfRangeException& e) {
        EXPECT_EQ(e.ParamName(), "prioritaet");
        EXPECT_STREQ(e.what(), "Unbekannter Vorrang.");
    }
    EXPECT_THROW(d->Post(P::Normal, Aufgabe()), ArgumentNullException);
    EXPECT_THROW(d->Invoke(std::function<void()>()), ArgumentNullException);
    for (const auto& aufruf : std::vector<std::function<void()>>{
             [&] { d->Kontext().Post(Aufgabe()); }, [&] { d->Kontext().Send(std::function<void()>()); }}) {
        try {
            aufruf();
            ADD_FAILURE();
        } catch (const ArgumentNullException& e) {
            EXPECT_EQ(e.ParamName(), "d");
        }
    }
    EXPECT_THROW(Dispatcher::Erzeuge(), InvalidOperationException);
    // The owner's thread id has to be read here, since inside the lambda AktuelleThreadId gives
    // the foreign thread.
    const std::string erwartetAnfang = "Der Dispatcher gehört Thread " + std::to_string(AktuelleThreadId()) + "; Thread ";
    std::thread([&] {
        for (const auto& aufruf : std::vector<std::function<void()>>{[&] { d->Abarbeiten(); }, [&] { d->Dispose(); }}) {
            try {
                aufruf();
                ADD_FAILURE();
            } catch (const InvalidOperationException& e) {
                EXPECT_EQ(e.what(), erwartetAnfang + std::to_string(AktuelleThreadId()) + " darf ihn nicht abarbeiten.");
            }
        }
    }).join();
    int gelaufen = 0;
    d->Post(P::Normal, [&] { ++gelaufen; });
    // Exactly one item runs: none of the refused posts above left anything in the queue.
    EXPECT_EQ(d->Abarbeiten(), 1);
    EXPECT_EQ(gelaufen, 1);
}

TEST_F(DispatcherQueue, signal_only_where_a_waiting_host_needs_it)
{
    auto& signal = d->Arbeitssignal();
    // Leere resets the signal and returns whether it was set, so each check below starts from a
    // clear signal.
    signal.Leere();
    d->Post(P::Normal, [] {});
    EXPECT_TRUE(signal.Leere()); // first item of an empty queue
    d->Post(P::Normal, [] {});
    EXPECT_FALSE(signal.Leere()); // the owner into a non-empty queue
    int geweckt = 0;
    // The hook throws on the posting thread. The exception must go to the application as a report,
    // since one that left the thread function would end the process.
    d->SetAufwecker([&] {
        ++geweckt;
        throw Fehler("haken");
    });
    Meldefaenger faenger(true);
    std::thread([&] { d->Post(P::Normal, [] {}); }).join();
    // Readable for a host's poll beside its other descriptors.
    pollfd bereit{signal.Deskriptor(), POLLIN, 0};
    EXPECT_EQ(::poll(&bereit, 1, 0), 1);
    EXPECT_TRUE(signal.Leere()); // any post from another thread
    EXPECT_EQ(::poll(&bereit, 1, 0), 0);
    EXPECT_EQ(geweckt, 1);
    EXPECT_EQ(faenger.gemeldet.size(), 1u);
    d->SetAufwecker(nullptr);
    d->Dispose();
    // Dispose leaves the signal set, so a host that waits on it wakes up and can notice the end.
    EXPECT_TRUE(signal.Warte(std::chrono::milliseconds(0)));
}

TEST_F(DispatcherQueue, invoke_runs_on_the_owner_and_rethrows_the_same_exception)
{
    // Static because a local class cannot use automatic variables of the function around it. The
    // constructor notes its own address; a copy would have a different one, so equal addresses
    // prove that the very same exception object arrived.
    static const void* geworfen = nullptr;
    struct Merkfehler : std::exception {
        Merkfehler() { geworfen = this; }
    };
    std::vector<std::string> ablauf;
    d->Post(P::Normal, [&] { ablauf.push_back("alt"); });
    // On the owner thread Invoke skips the queue: "direkt" runs at once despite its low priority,
    // and "alt" is still waiting.
    d->Invoke([&] { ablauf.push_back("direkt"); }, P::Hintergrund);
    EXPECT_EQ(d->Anzahl(), 1);
    EXPECT_EQ(ablauf, std::vector<std::string>{"direkt"});

    std::atomic<std::int32_t> lief{0};
    std::atomic<bool> fertig{false};
    const void* gefangen = nullptr;
    std::thread fremd([&] {
        d->Invoke([&] { lief = AktuelleThreadId(); });
        try {
            d->Invoke([] { throw Merkfehler(); });
        } catch (const Merkfehler& e) {
            gefangen = &e;
        }
        fertig = true;
    });
    Meldefaenger faenger;
    // The foreign thread blocks in Invoke until the owner runs its item. Joining without this loop
    // would wait forever.
    while (!fertig) {
        d->Arbeitssignal().Warte(std::chrono::milliseconds(10));
        d->Abarbeiten();
    }
    fremd.join();
    EXPECT_EQ(lief.load(), AktuelleThreadId());
    EXPECT_EQ(gefangen, geworfen);
    EXPECT_TRUE(faenger.gemeldet.empty()); // never reaches the application
}

TEST_F(DispatcherQueue, dispose_cancels_waiting_invokes_and_refuses_later_ones)
{
    std::string fehlerVorher;
    std::string fehlerNachher;
    std::thread fremd([&] {
        try {
            d->Invoke([] {});
        } catch (const ObjectDisposedException& e) {
            fehlerVorher = e.what();
        }
    });
    // Waits until the Invoke is really queued. If Dispose came first, the caller would get the
    // message for a dispatcher that has already ended.
    while (d->Anzahl() == 0)
        std::this_thread::yield();
    int beendet = 0;
    auto token = Dispatcher::DispatcherBeendet().Add([&](Dispatcher& x) { beendet += &x == d.get(); });
    d->Dispose();
    fremd.join();
    std::thread([&] {
        try {
            d->Invoke([] {});
        } catch (const ObjectDisposedException& e) {
            fehlerNachher = e.what();
        }
    }).join();
    Dispatcher::DispatcherBeendet().Remove(token);
    EXPECT_EQ(fehlerVorher, "Der Dispatcher wurde beendet, bevor die Arbeit lief.");
    EXPECT_EQ(fehlerNachher, "Der Dispatcher ist beendet.");
    EXPECT_EQ(beendet, 1);
    EXPECT_THROW(d->Post(P::Normal, [] {}), ObjectDisposedException);
    // The context's way in answers with false where Post throws.
    EXPECT_FALSE(d->PostKontext([] {}));
    EXPECT_EQ(d->Abarbeiten(), 0);
    EXPECT_EQ(d->Anzahl(), 0);
    int direkt = 0;
    // The owner can still use Invoke after the end, because it runs the work directly and needs no
    // queue.
    d->Invoke([&] { ++direkt; });
    EXPECT_EQ(direkt, 1);
    EXPECT_NO_THROW(d->Dispose());
}

// Uses no fixture, because that would already own the thread's dispatcher and make Erzeuge throw.
TEST(DispatcherLeben, dispose_restores_the_thread_and_survives_a_throwing_handler)
{
    auto* vorher = Dispatcher::DispatcherKontext::Aktueller();
    auto d = Dispatcher::Erzeuge();
    EXPECT_EQ(Dispatcher::Aktuell(), d);
    EXPECT_EQ(Dispatcher::DispatcherKontext::Aktueller(), &d->Kontext());

    // A handler of the application that throws while the dispatcher ends
    // must not leave an Invoke caller blocked.
    std::string fehler;
    std::thread fremd([&] {
        try {
            d->Invoke([] {});
        } catch (const ObjectDisposedException& e) {
            fehler = e.what();
        }
    });
    while (d->Anzahl() == 0)
        std::this_thread::yield();
    auto token = Dispatcher::DispatcherBeendet().Add([](Dispatcher&) { throw Fehler("beendet"); });
    // The handler's exception reaches the caller of Dispose, yet the cleanup is complete: the join
    // below returns, and the thread has its former context back.
    EXPECT_THROW(d->Dispose(), Fehler);
    Dispatcher::DispatcherBeendet().Remove(token);
    fremd.join();
    EXPECT_EQ(fehler, "Der Dispatcher wurde beendet, bevor die Arbeit lief.");
    EXPECT_EQ(Dispatcher::Aktuell(), nullptr);
    EXPECT_EQ(Dispatcher::DispatcherKontext::Aktueller(), vorher);
    auto neu = Dispatcher::Erzeuge();
    EXPECT_NE(neu, d);
    neu->Dispose();
}

TEST_F(DispatcherQueue, full_queue_refuses_posts_and_reports_dropped_continuations_once)
{
    const std::string voll = "Mehr als 1048576 Arbeiten eingereiht.";
    // A single item of higher priority that throws. It later ends Abarbeiten after one item and so
    // frees exactly one place in the full queue.
    d->Post(P::Eingabe, [] { throw Fehler("eins"); });
    for (int i = 1; i < Dispatcher::kArbeitsgrenze; ++i)
        d->Post(P::Hintergrund, [] {});
    EXPECT_EQ(d->Anzahl(), Dispatcher::kArbeitsgrenze);
    for (int versuch = 0; versuch < 2; ++versuch) {
        try {
            d->Post(P::Normal, [] {});
            ADD_FAILURE();
        } catch (const InvalidOperationException& e) {
            EXPECT_EQ(e.what(), voll);
        }
    }
    std::string fremdFehler;
    // A foreign Invoke must be refused here too; without a place in the queue it would have
    // nothing to wait for.
    std::thread([&] {
        try {
            d->Invoke([] {});
        } catch (const InvalidOperationException& e) {
            fremdFehler = e.what();
        }
    }).join();
    EXPECT_EQ(fremdFehler, voll);

    Meldefaenger faenger;
    // Of two dropped deliveries in a row only the first is reported, so a full queue does not
    // flood the application.
    EXPECT_FALSE(d->PostKontext([] {}));
    EXPECT_FALSE(d->PostKontext([] {}));
    ASSERT_EQ(faenger.gemeldet.size(), 1u);
    EXPECT_EQ(Nachricht(faenger.gemeldet[0]),
        "Mehr als 1048576 Arbeiten eingereiht; weitere Lieferungen werden verworfen.");
    EXPECT_THROW(d->Abarbeiten(), Fehler); // takes exactly one item
    // Fills the one free place. An accepted delivery ends the silence, and the next overflow is
    // reported again.
    EXPECT_TRUE(d->PostKontext([] {}));
    EXPECT_FALSE(d->PostKontext([] {}));
    EXPECT_EQ(faenger.gemeldet.size(), 3u); // the item's failure, then the second overflow
}

// Eight producers, a million items: per producer in order within each
// priority while the owner runs; a batch queued at once runs in priority order.
TEST_F(DispatcherQueue, eight_producers_a_million_items)
{
    constexpr int kProduzenten = 8;
    constexpr int kJe = 125000;
    // Last number seen per producer and priority, starting at -1 so that number 0 passes the
    // comparison. No lock is needed, because the items run on the owner thread alone.
    std::array<std::array<int, 5>, kProduzenten> letzte{};
    for (auto& l : letzte)
        l.fill(-1);
    std::atomic<int> fertig{0};
    int gelaufen = 0;
    bool inOrdnung = true;
    std::vector<std::thread> produzenten;
    for (int p = 0; p < kProduzenten; ++p) {
        produzenten.emplace_back([&, p] {
            // Eight times 125000 is 1000000, below the limit of 1048576, so no post is refused
            // even if the owner falls far behind.
            for (int i = 0; i < kJe; ++i) {
                const auto prio = static_cast<P>(i % 5);
                d->Post(prio, [&, p, i, prio] {
                    int& l = letzte[static_cast<std::size_t>(p)][static_cast<std::size_t>(prio)];
                    inOrdnung = inOrdnung && i > l;
                    l = i;
                    ++gelaufen;
                });
            }
            ++fertig;
        });
    }
    // Both conditions are needed: producers may still post while the queue is empty, and items may
    // remain after the last producer is done.
    while (fertig < kProduzenten || d->Anzahl() > 0) {
        if (d->Anzahl() == 0)
            d->Arbeitssignal().Warte(std::chrono::milliseconds(5));
        d->Abarbeiten();
    }
    for (auto& t : produzenten)
        t.join();
    EXPECT_EQ(gelaufen, kProduzenten * kJe);
    EXPECT_TRUE(inOrdnung);

    // All queued before the owner runs: one call in strict priority order.
    std::vector<std::thread> zweite;
    std::vector<int> prioritaeten;
    for (int p = 0; p < kProduzenten; ++p) {
        zweite.emplace_back([&, p] {
            for (int i = 0; i < 1000; ++i) {
                // The offset p makes the producers start with different priorities, so the batch
                // arrives mixed.
                const auto prio = static_cast<P>((i + p) % 5);
                d->Post(prio, [&, prio] { prioritaeten.push_back(static_cast<int>(prio)); });
            }
        });
    }
    for (auto& t : zweite)
        t.join();
    EXPECT_EQ(d->Abarbeiten(), kProduzenten * 1000);
    // Read backwards the numbers must rise, which means that they fall from 4 to 0 in the order of
    // running.
    EXPECT_TRUE(std::is_sorted(prioritaeten.rbegin(), prioritaeten.rend()));
}

}
}
