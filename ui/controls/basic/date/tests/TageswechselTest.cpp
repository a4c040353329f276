/*
 * Checks when the day-change notifier wakes and whom it asks. The first tests swap in a fixed time
 * source and compare the computed wait with hand-worked values or with reference output. The later
 * ones register counting calendars on a dispatcher whose clock moves by hand, then tick it and
 * read the counters and the number of entries. The time source and the entry count are shared by
 * the whole process, so tests put the source back and compare counts with a value taken at the
 * start.
 */
#include "KalenderTestHilfe.h"

#include "base/Exception.h"
#include "ui/controls/basic/date/Kalenderdienst.h"
#include "ui/controls/basic/date/Tageswechsel.h"
#include "ui/core/Anwendung.h"
#include "ui/core/Dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace Zerant::UI::Test {
namespace {


// Installs a fixed time source for the length of a scope and puts the previous one back at its
// end. quelle must stay declared before alt, because alt's initializer passes quelle on.
struct ErsetzteZeit {
    std::shared_ptr<FesteZeit> quelle;
    std::shared_ptr<Zeitquelle> alt;
    explicit ErsetzteZeit(DateTime utc)
        : quelle(std::make_shared<FesteZeit>(utc))
        , alt(Kalenderdienst::ErsetzeZeitquelle(quelle))
    {
    }
    ~ErsetzteZeit() { Kalenderdienst::ErsetzeZeitquelle(alt); }
};

// Whole seconds; the division drops any fraction, so 1.5 s gives 1.
std::int64_t Sekunden(TimeSpan t) { return t.Ticks() / TimeSpan::TicksPerSecond; }

TEST(Tageswechsel, waits_just_past_the_next_local_midnight)
{
    // Berlin: UTC+1 in winter, +2 in summer.
    struct Fall {
        // The wait is the time to local midnight plus one second: 22:59:59.5 UTC is 23:59:59.5 in
        // Berlin, so 500 + 1000 ms. The 25-hour day expects no extra second because the wait is
        // capped at 25 hours. In the last case it is exactly midnight, and the wait runs to the
        // following one instead of being zero.
        DateTime utc;
        std::int64_t millisekunden;
    };
    for (const Fall& f : std::initializer_list<Fall>{
             {DateTime(2026, 12, 15, 22, 59, 59, 500, DateTimeKind::Utc), 1500},
             {DateTime(2026, 12, 15, 11, 0, 0, 0, DateTimeKind::Utc), 12 * 3600'000 + 1000},
             // The day the clocks go forward has 23 hours, the day they go back 25.
             {DateTime(2026, 3, 28, 23, 0, 0, 0, DateTimeKind::Utc), 23 * 3600'000 + 1000},
             {DateTime(2026, 10, 24, 22, 0, 0, 0, DateTimeKind::Utc), 25 * 3600'000},
             {DateTime(2026, 12, 15, 23, 0, 0, 0, DateTimeKind::Utc), 24 * 3600'000 + 1000},
         }) {
        const ErsetzteZeit zeit(f.utc);
        EXPECT_EQ(Tageswechsel::BisNaechsteMitternacht(), TimeSpan::FromMilliseconds(f.millisekunden))
            << f.utc.ToString();
    }
}

// Bends the conversion from local time to UTC, which moves the computed midnight while the current
// time stays as set.
struct VerbogeneZone : FesteZeit {
    using FesteZeit::FesteZeit;
    TimeSpan verschiebung;
    bool wirft = false;
    DateTime ZuUtc(DateTime lokal) override
    {
        if (wirft)
            throw InvalidOperationException("Zone weg");
        return FesteZeit::ZuUtc(lokal) + verschiebung;
    }
};

TEST(Tageswechsel, the_wait_is_bounded_and_an_hour_when_the_zone_fails)
{
    auto zone = std::make_shared<VerbogeneZone>(DateTime(2026, 12, 15, 11, 0, 0, 0, DateTimeKind::Utc));
    // Swapped by hand and put back on the last line. The checks between are EXPECT, since a
    // failing ASSERT would return early and leave this source installed for later tests.
    const auto alt = Kalenderdienst::ErsetzeZeitquelle(zone);
    // It is noon in Berlin, so midnight is 12 h away. Shifted by 20 h it would be 32 h, which the
    // upper bound cuts to 25.
    zone->verschiebung = TimeSpan::FromHours(20);
    EXPECT_EQ(Tageswechsel::BisNaechsteMitternacht(), TimeSpan::FromHours(25));
    // 12 - 13 puts midnight an hour in the past; the lower bound of one second keeps the wait
    // positive.
    zone->verschiebung = TimeSpan::FromHours(-13);
    EXPECT_EQ(Tageswechsel::BisNaechsteMitternacht(), TimeSpan::FromSeconds(1));
    zone->wirft = true;
    EXPECT_EQ(Tageswechsel::BisNaechsteMitternacht(), TimeSpan::FromHours(1));
    // The last day has no next midnight.
    zone->wirft = false;
    zone->verschiebung = {};
    // The midnight after this day would fall in the year 10000, outside what DateTime can hold, so
    // the one-hour fallback applies again.
    zone->ticks = DateTime(9999, 12, 31, 12, 0, 0).Ticks();
    EXPECT_EQ(Tageswechsel::BisNaechsteMitternacht(), TimeSpan::FromHours(1));
    Kalenderdienst::ErsetzeZeitquelle(alt);
}

// Run once per zone (TZ set by ctest): every day from noon, against the
// reference's zoneinfo midnight.
TEST(Zone, every_day_of_2011_to_2026_waits_for_the_zones_midnight)
{
    const auto zeilen = Orakel("mitternacht 2011 2026");
    // Sixteen years with four leap days make 5844 days. Without this check an empty reference
    // output would skip the loop and pass.
    ASSERT_GT(zeilen.size(), 5800u);
    const ErsetzteZeit zeit(DateTime(2026, 1, 1));
    int falsch = 0;
    for (const std::string& z : zeilen) {
        std::istringstream ein(z);
        std::int64_t unix, warte;
        ein >> unix >> warte;
        // Each line holds a moment in Unix seconds and the expected wait in seconds. The one guard
        // stays in place and just its ticks are moved.
        zeit.quelle->ticks = DateTime::UnixEpochTicks + unix * TimeSpan::TicksPerSecond;
        const std::int64_t unser = Sekunden(Tageswechsel::BisNaechsteMitternacht());
        // Counts every mismatch but prints the first nine, so a wrong zone does not flood the log.
        if (unser != warte && ++falsch < 10)
            ADD_FAILURE() << (std::getenv("TZ") ? std::getenv("TZ") : "") << " " << zeit.quelle->UtcJetzt().ToString() << " UTC: " << unser
                          << " s statt " << warte;
    }
    EXPECT_EQ(falsch, 0);
}

// Run by its own ctest entry with TZ=XXX3YYY,M9.1.0/0,M4.1.0/0: UTC-3, and
// UTC-2 from the first Sunday of September 00:00 to the first of April.
TEST(Zone, DISABLED_a_rule_zone_with_a_gap_over_midnight)
{
    // The DISABLED_ prefix makes gtest skip this test unless disabled tests are asked for, as the
    // expected values hold in the one zone named above. In the April case 14:00 UTC is noon at
    // UTC-2, and midnight at UTC-3 is 03:00 UTC, 13 hours later.
    struct Fall {
        DateTime utc;
        std::int64_t sekunden;
    };
    for (const Fall& f : std::initializer_list<Fall>{
             // Saturday noon; midnight is skipped, 01:00 (UTC-2) is 03:00 UTC.
             {DateTime(2026, 9, 5, 15, 0, 0, 0, DateTimeKind::Utc), 12 * 3600 + 1},
             {DateTime(2026, 9, 6, 2, 59, 0, 0, DateTimeKind::Utc), 61},
             // 23:59:59.5 on the Saturday.
             {DateTime(2026, 9, 6, 2, 59, 59, 500, DateTimeKind::Utc), 1},
             // Back to UTC-3 at 00:00 on 5 April: 23:00 to 00:00 comes twice.
             {DateTime(2026, 4, 4, 14, 0, 0, 0, DateTimeKind::Utc), 13 * 3600 + 1},
             {DateTime(2026, 7, 1, 15, 0, 0, 0, DateTimeKind::Utc), 12 * 3600 + 1},
         }) {
        const ErsetzteZeit zeit(f.utc);
        const TimeSpan warte = Tageswechsel::BisNaechsteMitternacht();
        // The table holds whole seconds; the entry with 1 stands for the half-second case, whose
        // full wait is 1.5 s.
        EXPECT_EQ(warte.Ticks(), f.sekunden * TimeSpan::TicksPerSecond
                                     + (f.sekunden == 1 ? 500 * TimeSpan::TicksPerMillisecond : 0))
            << f.utc.ToString();
    }
    EXPECT_FALSE(LokaleZeitExistiert(DateTime(2026, 9, 6)));
    EXPECT_TRUE(LokaleZeitExistiert(DateTime(2026, 9, 6, 1, 0, 0)));
}

// --- The notifier on real dispatchers ---

struct TestUhr : Uhr {
    // In milliseconds: a wait of 1.5 s is armed as jetzt + 1500.
    std::atomic<std::int64_t> jetzt{1000};
    std::atomic<std::int64_t> gestellt{-1};
    std::int64_t Jetzt() override { return jetzt; }
    // Records the requested time without waking anything; a test decides when that time comes.
    void WeckeUm(std::int64_t zeit, Dispatcher&) override { gestellt = zeit; }
    void Loese(Dispatcher&) override {}
};

struct TestKalender : IHeuteAnzeige {
    std::atomic<int> pruefungen{0};
    bool wirft = false;
    void PruefeHeute() override
    {
        // Counted before the throw, so a failing calendar still shows that it was asked.
        ++pruefungen;
        if (wirft)
            throw InvalidOperationException("Kalender scheitert");
    }
};

// A dispatcher of the calling thread with a test clock, in Berlin at
// 23:59:59.5 local time.
struct Faden {
    // Declared before d, whose initializer takes it.
    std::shared_ptr<TestUhr> uhr = std::make_shared<TestUhr>();
    std::shared_ptr<Dispatcher> d = Dispatcher::Erzeuge(uhr);
    ~Faden()
    {
        // A test may have disposed the dispatcher itself.
        if (!d->Beendet())
            d->Dispose();
    }
    // Moves the clock to the armed time and runs what became due.
    void Ticke()
    {
        // Needs an armed time, since gestellt is -1 until the first WeckeUm. The fixed time source
        // does not move along, so it still reads 23:59:59.5 after the tick.
        uhr->jetzt = uhr->gestellt.load();
        d->Abarbeiten();
        d->Abarbeiten(); // the entry's release, posted low
    }
};

// The returned vector holds the owning pointers, so a test ends a calendar's life by resetting or
// clearing them.
std::vector<std::shared_ptr<TestKalender>> Kalender(int anzahl)
{
    std::vector<std::shared_ptr<TestKalender>> k;
    for (int i = 0; i < anzahl; ++i)
        k.push_back(std::make_shared<TestKalender>());
    return k;
}

TEST(Tageswechsel, a_tick_past_midnight_asks_each_live_calendar_once)
{
    const ErsetzteZeit zeit(DateTime(2026, 12, 15, 22, 59, 59, 500, DateTimeKind::Utc));
    Faden f;
    const std::int32_t vorher = Tageswechsel::Eintraege();
    auto k = Kalender(3);
    for (const auto& x : k)
        Tageswechsel::Melde(x);
    // Registering the same calendar again must not add a second place, or it would be asked twice
    // per tick.
    Tageswechsel::Melde(k[1]);
    EXPECT_EQ(Tageswechsel::Gemeldet(*f.d), 3);
    EXPECT_EQ(Tageswechsel::Eintraege(), vorher + 1);
    EXPECT_EQ(f.uhr->gestellt, f.uhr->jetzt + 1500);

    // The dead calendar is dropped at the tick: three were registered, two remain after it.
    k[2].reset();
    f.Ticke();
    EXPECT_EQ(k[0]->pruefungen, 1);
    EXPECT_EQ(k[1]->pruefungen, 1);
    EXPECT_EQ(Tageswechsel::Gemeldet(*f.d), 2);

    // The last calendars go: the next tick retires the entry.
    k.clear();
    f.Ticke();
    // -1 means that the dispatcher has no entry at all.
    EXPECT_EQ(Tageswechsel::Gemeldet(*f.d), -1);
    EXPECT_EQ(Tageswechsel::Eintraege(), vorher);
    // A later registration makes a new one.
    auto neu = std::make_shared<TestKalender>();
    Tageswechsel::Melde(neu);
    EXPECT_EQ(Tageswechsel::Gemeldet(*f.d), 1);
    // Disposing the dispatcher retires its entry even though neu is still alive.
    f.d->Dispose();
    EXPECT_EQ(Tageswechsel::Gemeldet(*f.d), -1);
    EXPECT_EQ(Tageswechsel::Eintraege(), vorher);
}

TEST(Tageswechsel, a_failing_calendar_is_reported_and_the_others_still_asked)
{
    const ErsetzteZeit zeit(DateTime(2026, 12, 15, 22, 59, 59, 500, DateTimeKind::Utc));
    Faden f;
    auto k = Kalender(3);
    // The middle one fails, so the count of k[2] shows that the round goes on after the exception.
    k[1]->wirft = true;
    for (const auto& x : k)
        Tageswechsel::Melde(x);
    int gemeldet = 0;
    const auto token = Anwendung::UnhandledException().Add([&](UnbehandelteAusnahmeEventArgs& e) {
        ++gemeldet;
        e.SetHandled(true);
    });
    f.Ticke();
    // The handler refers to a local counter and must be removed before the test returns.
    Anwendung::UnhandledException().Remove(token);
    EXPECT_EQ(gemeldet, 1);
    for (const auto& x : k)
        EXPECT_EQ(x->pruefungen, 1);
    EXPECT_THROW(Tageswechsel::Melde(nullptr), ArgumentNullException);
}

TEST(Tageswechsel, no_dispatcher_no_entry)
{
    const std::int32_t vorher = Tageswechsel::Eintraege();
    // This thread has no dispatcher. Melde must return quietly, because an exception leaving the
    // thread function would end the process.
    std::thread([] { Tageswechsel::Melde(std::make_shared<TestKalender>()); }).join();
    EXPECT_EQ(Tageswechsel::Eintraege(), vorher);
}

// Two dispatcher threads with 5,000 calendars each (4,096 kept); the first
// thread's calendars die, and the second thread's next registration retires
// the first thread's entry, which is destroyed on its own thread.
TEST(Tageswechsel, two_threads_keep_4096_each_and_retire_each_other)
{
    const ErsetzteZeit zeit(DateTime(2026, 12, 15, 22, 59, 59, 500, DateTimeKind::Utc));
    const std::int32_t vorher = Tageswechsel::Eintraege();
    // Orders the two threads: 1 means A's calendars are gone, 2 that B has registered and checked,
    // 3 that A has run the release posted to it.
    std::atomic<int> schritt{0};
    std::atomic<int> pruefungenA{0};
    const Dispatcher* da = nullptr;
    std::thread a([&] {
        Faden f;
        // A plain pointer is enough: it is written before schritt becomes 1 and read by B after
        // that. A keeps its dispatcher alive until schritt is 2.
        da = f.d.get();
        auto k = Kalender(5000);
        for (const auto& x : k)
            Tageswechsel::Melde(x);
        EXPECT_EQ(Tageswechsel::Gemeldet(*f.d), 4096);
        f.Ticke();
        for (const auto& x : k)
            pruefungenA += x->pruefungen;
        k.clear();
        schritt = 1;
        while (schritt.load() < 2)
            std::this_thread::yield();
        // Runs the release the other thread posted here.
        f.d->Abarbeiten();
        schritt = 3;
    });
    std::thread b([&] {
        while (schritt.load() < 1)
            std::this_thread::yield();
        Faden f;
        auto k = Kalender(5000);
        for (const auto& x : k)
            Tageswechsel::Melde(x);
        EXPECT_EQ(Tageswechsel::Gemeldet(*f.d), 4096);
        EXPECT_EQ(Tageswechsel::Gemeldet(*da), -1);
        // Back to one entry although A has not yet run its release: the count falls when an entry
        // is retired, not when it is destroyed.
        EXPECT_EQ(Tageswechsel::Eintraege(), vorher + 1);
        schritt = 2;
        while (schritt.load() < 3)
            std::this_thread::yield();
        f.Ticke();
        int summe = 0;
        for (const auto& x : k)
            summe += x->pruefungen;
        // The 904 calendars beyond the limit were not taken in, so they are not asked.
        EXPECT_EQ(summe, 4096);
    });
    a.join();
    b.join();
    EXPECT_EQ(pruefungenA, 4096);
    EXPECT_EQ(Tageswechsel::Eintraege(), vorher);
}

}
}
