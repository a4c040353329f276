/*
 * Checks timers that deliver their ticks through the dispatcher's queue. A started timer is
 * planned for now plus its interval, the clock is armed for the earliest due time, and a check on
 * the owner thread queues the due ticks at each timer's priority. With the test clock a test sets
 * the time by hand and then calls Abarbeiten, so due times can be compared to the millisecond.
 * Between queueing and running a timer can be stopped, changed or destroyed, and several tests aim
 * at this gap. The last test uses the real clock.
 */
#include "TestBaum.h"

#include "ui/core/DispatcherTimer.h"

#include <chrono>
#include <thread>

namespace Zerant::UI::Test {
namespace {

using P = DispatcherPrioritaet;

struct Fehler : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A clock the test moves; it records what the system timer was armed for.
struct TestUhr : Uhr {
    std::int64_t jetzt = 1000;
    std::vector<std::int64_t> gestellt;
    int geloest = 0;
    bool wirft = false;
    std::int64_t Jetzt() override
    {
        if (wirft)
            throw Fehler("uhr");
        return jetzt;
    }
    void WeckeUm(std::int64_t zeit, Dispatcher&) override { gestellt.push_back(zeit); }
    void Loese(Dispatcher&) override { ++geloest; }
    // -1 means that the clock was never armed.
    std::int64_t Zuletzt() const { return gestellt.empty() ? -1 : gestellt.back(); }
};

struct MitUhr : ::testing::Test {
    std::shared_ptr<TestUhr> uhr = std::make_shared<TestUhr>();
    std::shared_ptr<Dispatcher> d = Dispatcher::Erzeuge(uhr);
    std::vector<std::string> ticks;

    // Returns a timer that is not started and writes its name to ticks. The name is captured by
    // value, since it has to outlive this call.
    std::unique_ptr<DispatcherTimer> Neuer(std::string name, std::int64_t ms, P prioritaet = P::Normal)
    {
        auto t = std::make_unique<DispatcherTimer>(d, prioritaet);
        t->SetInterval(TimeSpan::FromMilliseconds(ms));
        t->Tick().Add([this, name](DispatcherTimer&) { ticks.push_back(name); });
        return t;
    }
    ~MitUhr() override
    {
        if (!d->Beendet())
            d->Dispose();
    }
};

using Zeitgeber = MitUhr;

TEST_F(Zeitgeber, interval_is_rounded_up_to_milliseconds_and_bounded)
{
    DispatcherTimer t(d);
    t.Start();
    struct Fall {
        std::int64_t ticks, ms;
    };
    // A tick of TimeSpan is 100 ns, so 10000 make a millisecond. 10001 ticks are rounded up to 2
    // ms; the last case is the largest interval allowed.
    for (const Fall f : {Fall{0, 0}, Fall{1, 1}, Fall{10000, 1}, Fall{10001, 2}, Fall{21474836470000, 2147483647}}) {
        SCOPED_TRACE(f.ticks);
        t.SetInterval(TimeSpan(f.ticks));
        EXPECT_EQ(t.Interval().Ticks(), f.ticks);
        // The timer is running, so a new interval plans it again from the current time.
        EXPECT_EQ(uhr->Zuletzt(), uhr->jetzt + f.ms);
    }
    // One tick above the limit and one below zero. Rounding must not let the first one through or
    // turn the second into 0.
    for (std::int64_t falsch : {std::int64_t{21474836470001}, std::int64_t{-1}}) {
        try {
            t.SetInterval(TimeSpan(falsch));
            ADD_FAILURE();
        } catch (const ArgumentOutOfRangeException& e) {
            EXPECT_EQ(e.ParamName(), "value");
            EXPECT_STREQ(e.what(), "Das Intervall muss zwischen 0 und 2147483647 Millisekunden liegen.");
        }
    }
    // The refused values left the last good interval in place.
    EXPECT_EQ(t.Interval().Ticks(), 21474836470000);
    EXPECT_THROW(DispatcherTimer(nullptr), ArgumentNullException);
    EXPECT_THROW(DispatcherTimer(d, static_cast<P>(5)), ArgumentOutOfRangeException);
}

TEST_F(Zeitgeber, due_timers_tick_earliest_first_ties_in_start_order)
{
    std::vector<std::unique_ptr<DispatcherTimer>> alle;
    for (auto [name, ms] : std::vector<std::pair<std::string, int>>{
             {"50", 50}, {"10a", 10}, {"30", 30}, {"10b", 10}, {"20", 20}, {"40", 40}, {"60", 60}}) {
        alle.push_back(Neuer(name, ms));
        alle.back()->Start();
    }
    EXPECT_EQ(uhr->Zuletzt(), 1010);
    // Every timer but the 60 ms one is due by now; the two due at 1010 tick in the order they were
    // started.
    uhr->jetzt = 1055;
    // Abarbeiten looks for due timers itself, so no system timer has to fire first.
    d->Abarbeiten();
    const std::vector<std::string> erwartet = {"10a", "10b", "20", "30", "40", "50"};
    EXPECT_EQ(ticks, erwartet);
    EXPECT_EQ(uhr->Zuletzt(), 1060); // the 60 ms timer; the rest start over from 1055
    ticks.clear();
    uhr->jetzt = 1065;
    d->Abarbeiten();
    EXPECT_EQ(ticks, (std::vector<std::string>{"60", "10a", "10b"})); // 1060 before 1065
}

TEST_F(Zeitgeber, zero_interval_is_due_again_after_each_tick)
{
    auto t = Neuer("t", 0);
    t->Start();
    // Each call delivers one tick. The timer is due again at once but waits for the next call, so
    // a zero interval cannot trap the owner.
    for (int i = 1; i <= 3; ++i) {
        d->Abarbeiten();
        EXPECT_EQ(ticks.size(), static_cast<std::size_t>(i));
    }
}

TEST_F(Zeitgeber, queued_tick_of_a_stopped_or_changed_timer_raises_nothing)
{
    auto gestoppt = Neuer("gestoppt", 10);
    auto geaendert = Neuer("geaendert", 10);
    gestoppt->Start();
    geaendert->Start();
    uhr->jetzt = 1010;
    d->WeckePruefung(); // the system timer fires: one check item
    d->WeckePruefung(); // absorbed while the check is pending
    EXPECT_EQ(d->Anzahl(), 1);
    // Input priority lets the check run while the ticks it queues at Normal stay behind. That
    // opens the gap in which a timer is stopped or changed.
    d->Abarbeiten(P::Eingabe); // the check queues both ticks at Normal
    EXPECT_EQ(d->Anzahl(), 2);
    gestoppt->Stop();
    uhr->jetzt = 1012;
    geaendert->SetInterval(TimeSpan::FromMilliseconds(20));
    // Both queued items run without raising Tick: one timer is stopped, and the other was planned
    // anew, from 1012 to 1032.
    d->Abarbeiten();
    EXPECT_TRUE(ticks.empty());
    EXPECT_FALSE(gestoppt->IsEnabled());
    EXPECT_EQ(uhr->Zuletzt(), 1032); // planned from the change
    uhr->jetzt = 1032;
    d->Abarbeiten();
    EXPECT_EQ(ticks, std::vector<std::string>{"geaendert"});
}

TEST_F(Zeitgeber, starting_a_running_timer_keeps_its_due_time)
{
    auto t = Neuer("t", 10);
    t->Start();
    uhr->jetzt = 1005;
    // A second Start must not plan again; that would move the due time from 1010 to 1015.
    t->Start();
    uhr->jetzt = 1010;
    d->Abarbeiten();
    EXPECT_EQ(ticks.size(), 1u);
}

TEST_F(Zeitgeber, failing_tick_handler_keeps_the_timer_running)
{
    auto t = Neuer("t", 10);
    // Added after the handler from Neuer, so the tick is recorded before this one throws.
    t->Tick().Add([](DispatcherTimer&) { throw Fehler("tick"); });
    t->Start();
    uhr->jetzt = 1012;
    EXPECT_THROW(d->Abarbeiten(), Fehler);
    EXPECT_TRUE(t->IsEnabled());
    EXPECT_EQ(uhr->Zuletzt(), 1022); // one interval after the failing tick began
    Meldefaenger faenger(true);
    uhr->jetzt = 1022;
    d->Abarbeiten();
    EXPECT_EQ(ticks.size(), 2u);
    EXPECT_EQ(faenger.gemeldet.size(), 1u);
}

TEST_F(Zeitgeber, limit_of_running_timers)
{
    std::vector<std::unique_ptr<DispatcherTimer>> alle;
    // One timer more than may run at once. Creating them is allowed, since the limit counts
    // running timers.
    alle.reserve(Dispatcher::kZeitgebergrenze + 1);
    for (int i = 0; i <= Dispatcher::kZeitgebergrenze; ++i) {
        alle.push_back(std::make_unique<DispatcherTimer>(d));
        alle.back()->SetInterval(TimeSpan::FromMilliseconds(100));
    }
    for (int i = 0; i < Dispatcher::kZeitgebergrenze; ++i)
        alle[static_cast<std::size_t>(i)]->Start();
    try {
        alle.back()->Start();
        ADD_FAILURE();
    } catch (const InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "Mehr als 100000 Timer laufen gleichzeitig; ein weiterer startet nicht.");
    }
    EXPECT_FALSE(alle.back()->IsEnabled());
    // Stopping any one of them frees a place for the timer that was refused.
    alle[7]->Stop();
    alle.back()->Start();
    EXPECT_TRUE(alle.back()->IsEnabled());
}

TEST_F(Zeitgeber, full_queue_keeps_due_timers_in_the_heap)
{
    auto t = Neuer("t", 10, P::Eingabe);
    t->Start();
    // Throws so that Abarbeiten later ends after this one item and frees a single place.
    d->Post(P::Hintergrund, [] { throw Fehler("eins"); });
    for (int i = 1; i < Dispatcher::kArbeitsgrenze; ++i)
        d->Post(P::Hintergrund, [] {});
    uhr->jetzt = 1010;
    d->WeckePruefung(); // cannot queue its check
    EXPECT_EQ(d->Abarbeiten(P::Eingabe), 0);
    EXPECT_TRUE(ticks.empty());
    EXPECT_THROW(d->Abarbeiten(), Fehler); // one item taken
    // The due tick was neither lost nor run outside the queue; it is delivered as soon as there is
    // room.
    EXPECT_EQ(d->Abarbeiten(P::Eingabe), 1);
    EXPECT_EQ(ticks.size(), 1u);
}

TEST_F(Zeitgeber, clock_failure_is_reported_on_the_owner_thread)
{
    auto t = Neuer("t", 10);
    uhr->wirft = true;
    t->Start(); // plans from the last good reading
    // The clock has never been read successfully, so the last good reading is 0 and the plan is 0
    // + 10, not 1010.
    EXPECT_EQ(uhr->Zuletzt(), 10);
    // Start does not throw. The failure waits in the queue as an item and is reported when the
    // owner runs it.
    EXPECT_EQ(d->Anzahl(), 1);
    uhr->wirft = false;
    Meldefaenger faenger(true);
    d->Abarbeiten(P::Eingabe);
    ASSERT_EQ(faenger.gemeldet.size(), 1u);
    EXPECT_EQ(Nachricht(faenger.gemeldet[0]), "uhr");
}

TEST_F(Zeitgeber, dispose_ends_every_timer)
{
    // Dispose meets two timers in different states: one still planned, the other with its tick
    // already in the queue.
    auto geplant = Neuer("geplant", 10);
    auto faellig = Neuer("faellig", 5);
    geplant->Start();
    faellig->Start();
    uhr->jetzt = 1005;
    d->WeckePruefung();
    d->Abarbeiten(P::Eingabe); // faellig's tick is queued
    d->Dispose();
    EXPECT_FALSE(geplant->IsEnabled());
    EXPECT_FALSE(faellig->IsEnabled());
    EXPECT_EQ(uhr->geloest, 1);
    // After the end Start has no effect and does not throw, while the interval can still be
    // changed.
    geplant->Start();
    EXPECT_FALSE(geplant->IsEnabled());
    geplant->SetInterval(TimeSpan::FromMilliseconds(3));
    EXPECT_EQ(geplant->Interval(), TimeSpan::FromMilliseconds(3));
    EXPECT_TRUE(ticks.empty());
}

TEST_F(Zeitgeber, destroying_a_timer_whose_tick_is_queued)
{
    auto t = Neuer("t", 10);
    t->Start();
    uhr->jetzt = 1010;
    d->WeckePruefung();
    d->Abarbeiten(P::Eingabe);
    EXPECT_EQ(d->Anzahl(), 1);
    t.reset();
    // The queued item is still taken and counted, but it must not touch the destroyed timer or
    // raise a tick.
    EXPECT_EQ(d->Abarbeiten(), 1);
    EXPECT_TRUE(ticks.empty());
}

// Real clock and system timer: 10 to 50 ms timers on a host-like loop.
TEST(ZeitgeberEcht, ticks_within_tolerance)
{
    auto d = Dispatcher::Erzeuge();
    std::vector<std::unique_ptr<DispatcherTimer>> alle;
    std::vector<int> ticks(5, 0);
    for (int i = 0; i < 5; ++i) {
        alle.push_back(std::make_unique<DispatcherTimer>(d));
        alle.back()->SetInterval(TimeSpan::FromMilliseconds(10 * (i + 1)));
        alle.back()->Tick().Add([&ticks, i](DispatcherTimer&) { ++ticks[static_cast<std::size_t>(i)]; });
        alle.back()->Start();
    }
    const auto start = std::chrono::steady_clock::now();
    const auto dauer = std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() - start < dauer) {
        // Sleeps only when nothing is queued. The timer sets the signal when it is due, so 100 ms
        // is just the longest wait.
        if (d->Anzahl() == 0)
            d->Arbeitssignal().Warte(std::chrono::milliseconds(100));
        d->Abarbeiten();
    }
    for (int i = 0; i < 5; ++i) {
        const int erwartet = 500 / (10 * (i + 1));
        SCOPED_TRACE(i);
        // The next due time counts from the tick that ran, so delays add up and are never made
        // good. For 10 ms that allows at most 50 ticks; half of them is enough on a busy machine.
        EXPECT_LE(ticks[static_cast<std::size_t>(i)], erwartet);
        EXPECT_GE(ticks[static_cast<std::size_t>(i)], erwartet / 2);
    }
    alle.clear();
    d->Dispose();
}

}
}
