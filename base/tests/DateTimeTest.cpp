/*
 * Checks calendar dates, time spans and offsets that are counted in ticks of 100 ns. The plain
 * DateTime tests cover calendar, range and arithmetic and do not depend on a time zone, whereas
 * the fixture's tests need Berlin time for conversions, ISO text and offsets. Expected values are
 * mostly tables of clock times built with Zeit, run through a conversion and often back again.
 * Since equality ignores the kind, tests that care about it compare Kind() separately.
 */
#include "base/DateTime.h"

#include "base/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace Zerant {
namespace {

// ctest sets TZ; setting it here too lets the binary run by hand.
class DateTimeBerlin : public ::testing::Test {
protected:
    // Runs once before the fixture's first test. The variable stays set for the rest of the
    // process, and tzset makes the C library read it.
    static void SetUpTestSuite()
    {
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
};

constexpr auto Utc = DateTimeKind::Utc;
constexpr auto Lokal = DateTimeKind::Local;
constexpr auto Ohne = DateTimeKind::Unspecified;

// The seconds come after the kind because most calls leave them out.
DateTime Zeit(int y, int mo, int d, int h, int mi, DateTimeKind kind, int s = 0)
{
    return DateTime(y, mo, d, h, mi, s, 0, kind);
}

// Counts ticks, weekday and day of the year forward independently of DateTime and compares both
// directions of the conversion for each day.
TEST(DateTime, every_day_of_the_calendar_round_trips_through_ticks)
{
    std::int64_t ticks = 0;
    int wochentag = 1; // 0001-01-01 was a Monday
    for (int jahr = 1; jahr <= 9999; ++jahr) {
        int tagImJahr = 1;
        for (int monat = 1; monat <= 12; ++monat) {
            for (int tag = 1; tag <= DateTime::DaysInMonth(jahr, monat); ++tag, ++tagImJahr) {
                DateTime d(ticks);
                // A plain comparison keeps millions of rounds cheap, and FAIL leaves the test at
                // the first wrong day instead of reporting all that follow.
                if (d.Year() != jahr || d.Month() != monat || d.Day() != tag || d.DayOfYear() != tagImJahr
                    || d.DayOfWeek() != wochentag || DateTime(jahr, monat, tag).Ticks() != ticks)
                    FAIL() << jahr << "-" << monat << "-" << tag << " vs. " << d.ToIsoString();
                ticks += TimeSpan::TicksPerDay;
                // Sunday is 0, so Saturday's 6 wraps back to it.
                wochentag = (wochentag + 1) % 7;
            }
        }
    }
    // The counter now stands at the start of the year 10000, one tick past the last valid one.
    EXPECT_EQ(ticks - 1, DateTime::MaxTicks);
    EXPECT_EQ(DateTime(1601, 1, 1).Ticks(), DateTime::FileTimeEpochTicks);
    EXPECT_EQ(DateTime(1970, 1, 1).Ticks(), DateTime::UnixEpochTicks);
    // The loop above took its month lengths from DaysInMonth itself, so the century rule is pinned
    // here with literal values.
    EXPECT_EQ(DateTime::DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DateTime::DaysInMonth(2000, 2), 29);
}

TEST(DateTime, rejects_dates_and_times_that_do_not_exist)
{
    struct Fall {
        int y, mo, d, h, mi, s, ms;
    };
    // Each row breaks a single field, just below or just above what is valid there.
    for (Fall f : std::initializer_list<Fall> { { 0, 1, 1, 0, 0, 0, 0 }, { 10000, 1, 1, 0, 0, 0, 0 },
             { 2026, 0, 1, 0, 0, 0, 0 }, { 2026, 13, 1, 0, 0, 0, 0 }, { 2026, 2, 29, 0, 0, 0, 0 },
             { 1900, 2, 29, 0, 0, 0, 0 }, { 2026, 4, 31, 0, 0, 0, 0 }, { 2026, 1, 0, 0, 0, 0, 0 },
             { 2026, 1, 1, 24, 0, 0, 0 }, { 2026, 1, 1, 0, 60, 0, 0 }, { 2026, 1, 1, 0, 0, 60, 0 },
             { 2026, 1, 1, 0, 0, 0, 1000 }, { 2026, 1, 1, -1, 0, 0, 0 } }) {
        SCOPED_TRACE(::testing::Message() << f.y << "-" << f.mo << "-" << f.d << " " << f.h << ":" << f.mi << ":"
                                          << f.s << "." << f.ms);
        EXPECT_THROW(DateTime(f.y, f.mo, f.d, f.h, f.mi, f.s, f.ms), ArgumentOutOfRangeException);
    }
    EXPECT_THROW(DateTime(-1), ArgumentOutOfRangeException);
    EXPECT_THROW(DateTime(DateTime::MaxTicks + 1), ArgumentOutOfRangeException);
}

TEST(DateTime, equality_looks_at_ticks_only)
{
    DateTime utc = Zeit(2026, 5, 1, 12, 0, Utc);
    EXPECT_EQ(utc, DateTime::SpecifyKind(utc, Lokal));
    EXPECT_EQ(DateTime::SpecifyKind(utc, Lokal).Kind(), Lokal);
    EXPECT_LT(utc, utc.AddTicks(1));
}

TEST_F(DateTimeBerlin, file_time_converts_to_utc_and_local)
{
    // 2026-07-01 10:00:00 UTC, counted in 100 ns since 1601.
    constexpr std::int64_t kSommer = 134'273'736'000'000'000;
    DateTime utc = DateTime::FromFileTimeUtc(kSommer);
    EXPECT_EQ(utc, Zeit(2026, 7, 1, 10, 0, Utc));
    EXPECT_EQ(utc.Kind(), Utc);
    EXPECT_EQ(utc.ToFileTimeUtc(), kSommer);

    DateTime lokal = DateTime::FromFileTime(kSommer);
    EXPECT_EQ(lokal.Kind(), Lokal);
    EXPECT_EQ(lokal, Zeit(2026, 7, 1, 12, 0, Lokal));
    // The kind tells the conversion to take the two summer hours off again.
    EXPECT_EQ(lokal.ToFileTimeUtc(), kSommer);
    // Unspecified counts as UTC here, as the data files store UTC.
    EXPECT_EQ(DateTime::SpecifyKind(utc, Ohne).ToFileTimeUtc(), kSommer);

    EXPECT_EQ(DateTime::FromFileTimeUtc(0), Zeit(1601, 1, 1, 0, 0, Utc));
    // The largest file time is MaxTicks less the ticks before 1601; one more is refused below.
    EXPECT_EQ(DateTime::FromFileTimeUtc(DateTime::MaxTicks - DateTime::FileTimeEpochTicks).Ticks(), DateTime::MaxTicks);
    EXPECT_THROW(DateTime::FromFileTimeUtc(-1), ArgumentOutOfRangeException);
    EXPECT_THROW(DateTime::FromFileTimeUtc(DateTime::MaxTicks - DateTime::FileTimeEpochTicks + 1),
        ArgumentOutOfRangeException);
    // A minute before the epoch would need a negative file time.
    EXPECT_THROW(Zeit(1600, 12, 31, 23, 59, Utc).ToFileTimeUtc(), ArgumentOutOfRangeException);
}

// Both changes happen at 01:00 UTC. In March the local clock jumps there from 02:00 to 03:00, so
// 00:59:59 UTC shows 01:59:59 and the next second shows 03:00.
TEST_F(DateTimeBerlin, utc_to_local_across_the_daylight_saving_changes)
{
    struct Fall {
        DateTime utc;
        DateTime lokal;
        int versatzMinuten;
    };
    for (const Fall& f : std::initializer_list<Fall> {
             { Zeit(2026, 1, 15, 12, 0, Utc), Zeit(2026, 1, 15, 13, 0, Lokal), 60 },
             { Zeit(2026, 7, 15, 12, 0, Utc), Zeit(2026, 7, 15, 14, 0, Lokal), 120 },
             { Zeit(2026, 3, 29, 0, 59, Utc, 59), Zeit(2026, 3, 29, 1, 59, Lokal, 59), 60 },
             { Zeit(2026, 3, 29, 1, 0, Utc), Zeit(2026, 3, 29, 3, 0, Lokal), 120 },
             // The hour after the change back to standard time is seen twice.
             { Zeit(2026, 10, 25, 0, 30, Utc), Zeit(2026, 10, 25, 2, 30, Lokal), 120 },
             { Zeit(2026, 10, 25, 1, 30, Utc), Zeit(2026, 10, 25, 2, 30, Lokal), 60 },
             // Local mean time (+0:53:28) before the zone existed, cut to minutes.
             { Zeit(1850, 6, 1, 11, 7, Utc), Zeit(1850, 6, 1, 12, 0, Lokal), 53 },
         }) {
        SCOPED_TRACE(f.utc.ToIsoString());
        DateTime lokal = f.utc.ToLocalTime();
        EXPECT_EQ(lokal.Kind(), Lokal);
        EXPECT_EQ(lokal, f.lokal) << lokal.ToString();
        // In October 00:30 and 01:30 UTC both show 02:30 locally; only the offset, 120 or 60
        // minutes, tells them apart.
        EXPECT_EQ(LokalerVersatz(f.utc), TimeSpan::FromMinutes(f.versatzMinuten));
        // Unspecified counts as UTC for ToLocalTime.
        EXPECT_EQ(DateTime::SpecifyKind(f.utc, Ohne).ToLocalTime(), f.lokal);
    }
}

// The reverse direction is not unique: a local clock time may name no moment or two, so the table
// fixes which offset is chosen in each case.
TEST_F(DateTimeBerlin, local_to_utc_in_the_gap_and_the_overlap)
{
    struct Fall {
        DateTime lokal;
        DateTime utc;
    };
    for (const Fall& f : std::initializer_list<Fall> {
             { Zeit(2026, 1, 15, 13, 0, Lokal), Zeit(2026, 1, 15, 12, 0, Utc) },
             { Zeit(2026, 3, 29, 1, 59, Lokal), Zeit(2026, 3, 29, 0, 59, Utc) },
             // 02:30 does not exist on this day: the offset before the skip (+1) applies.
             { Zeit(2026, 3, 29, 2, 30, Lokal), Zeit(2026, 3, 29, 1, 30, Utc) },
             { Zeit(2026, 3, 29, 3, 0, Lokal), Zeit(2026, 3, 29, 1, 0, Utc) },
             { Zeit(2026, 10, 25, 1, 59, Lokal), Zeit(2026, 10, 24, 23, 59, Utc) },
             // 02:30 exists twice on this day: standard time (+1) wins.
             { Zeit(2026, 10, 25, 2, 30, Lokal), Zeit(2026, 10, 25, 1, 30, Utc) },
             { Zeit(2026, 10, 25, 3, 0, Lokal), Zeit(2026, 10, 25, 2, 0, Utc) },
             { Zeit(1850, 6, 1, 12, 0, Lokal), Zeit(1850, 6, 1, 11, 7, Utc) },
         }) {
        SCOPED_TRACE(f.lokal.ToString());
        DateTime utc = f.lokal.ToUniversalTime();
        EXPECT_EQ(utc.Kind(), Utc);
        EXPECT_EQ(utc, f.utc) << utc.ToIsoString();
        // Unspecified counts as local time here, while ToLocalTime takes it as UTC.
        EXPECT_EQ(DateTime::SpecifyKind(f.lokal, Ohne).ToUniversalTime(), f.utc);
        // The difference uses the ticks alone, so it yields the offset although the kinds differ:
        // 13:00 less 12:00 in January is one hour.
        EXPECT_EQ(LokalerVersatz(f.lokal), f.lokal - f.utc);
        // Only the skipped hour does not exist; the repeated one does.
        EXPECT_EQ(LokaleZeitExistiert(f.lokal), f.lokal != Zeit(2026, 3, 29, 2, 30, Lokal));
    }
    // The skipped 02:30 comes back as the 03:30 that follows the skip.
    EXPECT_EQ(Zeit(2026, 3, 29, 2, 30, Lokal).ToUniversalTime().ToLocalTime(), Zeit(2026, 3, 29, 3, 30, Lokal));
    // Conversions at the ends of the range stay in it.
    EXPECT_EQ(DateTime(DateTime::MaxTicks, Utc).ToLocalTime().Ticks(), DateTime::MaxTicks);
    // Taking off the positive offset would fall below zero ticks; the conversion clamps where
    // AddTicks would throw.
    EXPECT_EQ(DateTime(0, Lokal).ToUniversalTime().Ticks(), 0);
}

// The seven decimals are single ticks, and the ending carries the kind: Z for UTC, an offset for
// local, nothing for unspecified. That is why kind and ticks both survive the round trip.
TEST_F(DateTimeBerlin, iso_round_trip_form)
{
    struct Fall {
        DateTime wert;
        const char* text;
    };
    for (const Fall& f : std::initializer_list<Fall> {
             { Zeit(2026, 3, 1, 8, 15, Utc).AddTicks(1'234'567), "2026-03-01T08:15:00.1234567Z" },
             { Zeit(2025, 3, 1, 8, 15, Lokal), "2025-03-01T08:15:00.0000000+01:00" },
             { Zeit(2025, 7, 1, 8, 15, Lokal, 9), "2025-07-01T08:15:09.0000000+02:00" },
             { Zeit(2025, 7, 1, 8, 15, Ohne), "2025-07-01T08:15:00.0000000" },
             { DateTime(0), "0001-01-01T00:00:00.0000000" },
             { DateTime(DateTime::MaxTicks, Utc), "9999-12-31T23:59:59.9999999Z" },
             { Zeit(1850, 6, 1, 12, 0, Lokal), "1850-06-01T12:00:00.0000000+00:53" },
         }) {
        SCOPED_TRACE(f.text);
        EXPECT_EQ(f.wert.ToIsoString(), f.text);
        DateTime gelesen = DateTime::ParseIso(f.text);
        EXPECT_EQ(gelesen.Ticks(), f.wert.Ticks());
        EXPECT_EQ(gelesen.Kind(), f.wert.Kind());
    }
    // A skipped local time prints the offset before the skip and reads back as
    // the moment it names.
    EXPECT_EQ(Zeit(2026, 3, 29, 2, 30, Lokal).ToIsoString(), "2026-03-29T02:30:00.0000000+01:00");
    // 02:30 at +01:00 is 01:30 UTC, when summer time already applies, so it reads back as 03:30.
    EXPECT_EQ(DateTime::ParseIso("2026-03-29T02:30:00.0000000+01:00"), Zeit(2026, 3, 29, 3, 30, Lokal));
}

TEST_F(DateTimeBerlin, iso_reading_accepts_short_fractions_and_foreign_offsets)
{
    // The fraction counts from the left: .5 is half a second, not five ticks.
    EXPECT_EQ(DateTime::ParseIso("2026-03-01T08:15:00.5Z"), Zeit(2026, 3, 1, 8, 15, Utc).AddMilliseconds(500));
    EXPECT_EQ(DateTime::ParseIso("2026-03-01T08:15:00Z"), Zeit(2026, 3, 1, 8, 15, Utc));
    DateTime ny = DateTime::ParseIso("2026-03-01T08:15:00-05:00");
    EXPECT_EQ(ny.Kind(), Lokal);
    // 08:15 at -05:00 is 13:15 UTC and so 14:15 in Berlin's winter. The foreign offset is not
    // kept, only the moment.
    EXPECT_EQ(ny, Zeit(2026, 3, 1, 14, 15, Lokal));
    // Taking off 5:30 crosses midnight and the month: 18:45 UTC on 28 February, 19:45 local.
    EXPECT_EQ(DateTime::ParseIso("2026-03-01T00:15:00+05:30"), Zeit(2026, 2, 28, 19, 45, Lokal));

    // The form is strict about digits, separators and trailing characters, and takes neither eight
    // decimals nor an offset of 15 hours. The row for 9999 looks well formed, but its offset moves
    // the moment into the year 10000, which also counts as a format error.
    for (const char* falsch : { "", "2026-03-01", "2026-03-01 08:15:00", "2026-3-01T08:15:00", "2026-02-29T08:15:00",
             "2026-03-01T24:00:00", "2026-03-01T08:15:00.", "2026-03-01T08:15:00.12345678", "2026-03-01T08:15:00Z ",
             "2026-03-01T08:15:00+15:00", "2026-03-01T08:15:00+01", "2026-03-01T08:15:00+01:00x",
             "0000-12-31T00:00:00", "9999-12-31T23:00:00-02:00", "2026-03-01T08:15:00z" }) {
        SCOPED_TRACE(falsch);
        EXPECT_THROW(DateTime::ParseIso(falsch), FormatException);
    }
}

// Moves the month and keeps time and kind. A day that the target month lacks becomes its last day,
// so 31 January plus one month is 28 or 29 February.
TEST(DateTime, add_months_clamps_the_day)
{
    struct Fall {
        DateTime von;
        int monate;
        DateTime nach;
    };
    for (const Fall& f : std::initializer_list<Fall> {
             { Zeit(2026, 1, 31, 9, 30, Lokal), 1, Zeit(2026, 2, 28, 9, 30, Lokal) },
             { Zeit(2024, 1, 31, 9, 30, Lokal), 1, Zeit(2024, 2, 29, 9, 30, Lokal) },
             { Zeit(2024, 2, 29, 0, 0, Utc), 12, Zeit(2025, 2, 28, 0, 0, Utc) },
             { Zeit(2024, 3, 31, 0, 0, Utc), -1, Zeit(2024, 2, 29, 0, 0, Utc) },
             { Zeit(2026, 12, 15, 0, 0, Utc), 1, Zeit(2027, 1, 15, 0, 0, Utc) },
             { Zeit(2026, 1, 15, 0, 0, Utc), -13, Zeit(2024, 12, 15, 0, 0, Utc) },
             { Zeit(2026, 5, 31, 0, 0, Utc), -12 * 2025, Zeit(1, 5, 31, 0, 0, Utc) },
         }) {
        SCOPED_TRACE(f.von.ToString() + " + " + std::to_string(f.monate));
        DateTime ergebnis = f.von.AddMonths(f.monate);
        EXPECT_EQ(ergebnis, f.nach) << ergebnis.ToString();
        EXPECT_EQ(ergebnis.Kind(), f.von.Kind());
    }
    EXPECT_EQ(Zeit(2024, 2, 29, 0, 0, Utc).AddYears(1), Zeit(2025, 2, 28, 0, 0, Utc));
    EXPECT_THROW(Zeit(9999, 12, 1, 0, 0, Utc).AddMonths(1), ArgumentOutOfRangeException);
    EXPECT_THROW(Zeit(1, 1, 15, 0, 0, Utc).AddMonths(-1), ArgumentOutOfRangeException);
    // More than 10,000 years of months, which no start date could absorb.
    EXPECT_THROW(DateTime().AddMonths(120'001), ArgumentOutOfRangeException);
    EXPECT_THROW(DateTime().AddMonths(std::numeric_limits<int>::min()), ArgumentOutOfRangeException);
    // Twelve times this value does not fit into an int; the call has to throw rather than wrap
    // into a plausible month count.
    EXPECT_THROW(DateTime().AddYears(std::numeric_limits<int>::max()), ArgumentOutOfRangeException);
}

TEST(DateTime, arithmetic_is_checked_against_the_range)
{
    DateTime max(DateTime::MaxTicks);
    EXPECT_THROW(max.AddTicks(1), ArgumentOutOfRangeException);
    EXPECT_THROW(DateTime().AddTicks(-1), ArgumentOutOfRangeException);
    EXPECT_THROW(DateTime().AddTicks(std::numeric_limits<std::int64_t>::min()), ArgumentOutOfRangeException);
    // This sum leaves even the 64-bit range, so it must be caught before a wrapped result could
    // pass for a valid one.
    EXPECT_THROW(max.AddTicks(std::numeric_limits<std::int64_t>::max()), ArgumentOutOfRangeException);
    // The smallest 64-bit value has no positive counterpart, so subtracting it cannot be done by
    // negating and adding.
    EXPECT_THROW(DateTime() - TimeSpan(std::numeric_limits<std::int64_t>::min()), ArgumentOutOfRangeException);
    // The last entry is an ordinary number just beyond the calendar's roughly 3.65 million days;
    // the others are not finite or far too large for ticks.
    for (double falsch : { std::nan(""), std::numeric_limits<double>::infinity(), 1e300, -1e300, 3.66e6 })
        EXPECT_THROW(DateTime().AddDays(falsch), ArgumentOutOfRangeException) << falsch;
    // A tenth of a millisecond is 1,000 ticks, which must not be rounded away to nothing.
    EXPECT_THROW(max.AddMilliseconds(0.1), ArgumentOutOfRangeException);

    DateTime basis = Zeit(2026, 1, 1, 0, 0, Utc);
    EXPECT_EQ((basis.AddDays(1.5) - basis).Ticks(), 36 * TimeSpan::TicksPerHour);
    // Fractions are kept down to the tick: half a millisecond is 5,000 ticks.
    EXPECT_EQ((basis.AddMilliseconds(0.5) - basis).Ticks(), 5'000);
    EXPECT_EQ((basis.AddSeconds(-0.25) - basis).Ticks(), -2'500'000);
    // Day 0 is the first of January of year 1, so 3,652,058 days lead to the last day, and a day
    // less one tick to its end.
    EXPECT_EQ(DateTime().AddDays(3'652'058.0).AddTicks(TimeSpan::TicksPerDay - 1).Ticks(), DateTime::MaxTicks);

    // The smallest whole number of days whose ticks no longer fit into 64 bits.
    EXPECT_THROW(TimeSpan::FromDays(std::numeric_limits<std::int64_t>::max() / TimeSpan::TicksPerDay + 1),
        ArgumentOutOfRangeException);
    EXPECT_THROW(-TimeSpan(std::numeric_limits<std::int64_t>::min()), ArgumentOutOfRangeException);
    EXPECT_THROW(TimeSpan(std::numeric_limits<std::int64_t>::max()) + TimeSpan(1), ArgumentOutOfRangeException);
    // The result fits exactly although negating the right-hand side would not, so this must not
    // throw.
    EXPECT_EQ((TimeSpan(-1) - TimeSpan(std::numeric_limits<std::int64_t>::min())).Ticks(),
        std::numeric_limits<std::int64_t>::max());
    EXPECT_DOUBLE_EQ(TimeSpan::FromMinutes(90).TotalHours(), 1.5);
}

TEST_F(DateTimeBerlin, offsets_name_moments)
{
    DateTimeOffset indien(Zeit(2026, 3, 1, 13, 45, Ohne), TimeSpan::FromMinutes(5 * 60 + 30));
    EXPECT_EQ(indien.ToIsoString(), "2026-03-01T13:45:00.0000000+05:30");
    // The offset is taken off the clock time: 13:45 less 5:30 is 08:15.
    EXPECT_EQ(indien.UtcDateTime(), Zeit(2026, 3, 1, 8, 15, Utc));
    EXPECT_EQ(indien.UtcDateTime().Kind(), Utc);
    EXPECT_EQ(indien.LocalDateTime(), Zeit(2026, 3, 1, 9, 15, Lokal));
    // Equality compares the moment, not the clock time or the offset.
    EXPECT_EQ(indien, DateTimeOffset(Zeit(2026, 3, 1, 8, 15, Utc)));
    // The moment stays and the clock moves: 08:15 UTC less five hours is 03:15.
    EXPECT_EQ(indien.ToOffset(TimeSpan::FromHours(-5)).ToIsoString(), "2026-03-01T03:15:00.0000000-05:00");
    EXPECT_EQ(indien.ToUniversalTime().ToIsoString(), "2026-03-01T08:15:00.0000000+00:00");
    EXPECT_EQ(indien.ToUnixTimeSeconds(), 1'772'352'900);
    // Half a second before 1970 rounds down to -1; cutting off the fraction would give 0.
    EXPECT_EQ(DateTimeOffset(Zeit(1969, 12, 31, 23, 59, Utc, 59).AddMilliseconds(500)).ToUnixTimeSeconds(), -1);

    // A local clock time takes the zone's offset at that time.
    EXPECT_EQ(DateTimeOffset(Zeit(2026, 7, 1, 12, 0, Lokal)).Offset(), TimeSpan::FromHours(2));
    // Unspecified is read as local time here, and the repeated hour takes standard time.
    EXPECT_EQ(DateTimeOffset(Zeit(2026, 10, 25, 2, 30, Ohne)).Offset(), TimeSpan::FromHours(1));
    DateTimeOffset jetzt = DateTimeOffset::Now();
    EXPECT_EQ(jetzt.Offset(), LokalerVersatz(jetzt.UtcDateTime()));

    // An offset must be whole minutes and, as the next line shows, at most 14 hours.
    EXPECT_THROW(DateTimeOffset(DateTime(), TimeSpan::FromSeconds(30)), ArgumentException);
    EXPECT_THROW(DateTimeOffset(DateTime(), TimeSpan::FromMinutes(14 * 60 + 1)), ArgumentException);
    // The offset itself is valid, but its UTC moment would lie an hour before the first tick.
    EXPECT_THROW(DateTimeOffset(DateTime(), TimeSpan::FromHours(1)), ArgumentOutOfRangeException);
    EXPECT_THROW(indien.ToOffset(TimeSpan::FromHours(15)), ArgumentException);
}

}
}
