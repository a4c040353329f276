#pragma once
// Dates as 100-ns ticks since 0001-01-01 with a kind, as the data formats and
// the empty date (tick count 0) need; offsets for mail dates; spans.
// Local time comes from the C library (localtime_r, timegm, mktime).

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace Zerant {

namespace Detail {
[[noreturn]] void WirfZeitspanneZuLang();

// Signed overflow is undefined behaviour, so every tick computation of a span
// is checked; a span too long for 64 bits fails with ArgumentOutOfRangeException.
constexpr std::int64_t MalGeprueft(std::int64_t wert, std::int64_t faktor) // faktor > 0
{
    if (wert > INT64_MAX / faktor || wert < INT64_MIN / faktor)
        WirfZeitspanneZuLang();
    return wert * faktor;
}

constexpr std::int64_t NegiertGeprueft(std::int64_t wert)
{
    if (wert == INT64_MIN)
        WirfZeitspanneZuLang();
    return -wert;
}

constexpr std::int64_t PlusGeprueft(std::int64_t a, std::int64_t b)
{
    if ((b > 0 && a > INT64_MAX - b) || (b < 0 && a < INT64_MIN - b))
        WirfZeitspanneZuLang();
    return a + b;
}

constexpr std::int64_t MinusGeprueft(std::int64_t a, std::int64_t b)
{
    if ((b < 0 && a > INT64_MAX + b) || (b > 0 && a < INT64_MIN + b))
        WirfZeitspanneZuLang();
    return a - b;
}
}

class TimeSpan {
public:
    static constexpr std::int64_t TicksPerMillisecond = 10'000;
    static constexpr std::int64_t TicksPerSecond = 10'000'000;
    static constexpr std::int64_t TicksPerMinute = 60 * TicksPerSecond;
    static constexpr std::int64_t TicksPerHour = 60 * TicksPerMinute;
    static constexpr std::int64_t TicksPerDay = 24 * TicksPerHour;

    constexpr TimeSpan() noexcept = default;
    constexpr explicit TimeSpan(std::int64_t ticks) noexcept : m_ticks(ticks) {}
    // These fail with ArgumentOutOfRangeException when the span does not fit.
    static constexpr TimeSpan FromDays(std::int64_t d) { return TimeSpan(Detail::MalGeprueft(d, TicksPerDay)); }
    static constexpr TimeSpan FromHours(std::int64_t h) { return TimeSpan(Detail::MalGeprueft(h, TicksPerHour)); }
    static constexpr TimeSpan FromMinutes(std::int64_t m) { return TimeSpan(Detail::MalGeprueft(m, TicksPerMinute)); }
    static constexpr TimeSpan FromSeconds(std::int64_t s) { return TimeSpan(Detail::MalGeprueft(s, TicksPerSecond)); }
    static constexpr TimeSpan FromMilliseconds(std::int64_t ms)
    {
        return TimeSpan(Detail::MalGeprueft(ms, TicksPerMillisecond));
    }

    constexpr std::int64_t Ticks() const noexcept { return m_ticks; }
    double TotalDays() const noexcept;
    double TotalHours() const noexcept;
    double TotalMinutes() const noexcept;
    double TotalSeconds() const noexcept;
    double TotalMilliseconds() const noexcept;

    constexpr TimeSpan operator-() const { return TimeSpan(Detail::NegiertGeprueft(m_ticks)); }
    constexpr TimeSpan operator+(TimeSpan o) const { return TimeSpan(Detail::PlusGeprueft(m_ticks, o.m_ticks)); }
    constexpr TimeSpan operator-(TimeSpan o) const
    {
        return TimeSpan(Detail::MinusGeprueft(m_ticks, o.m_ticks));
    }
    constexpr auto operator<=>(const TimeSpan&) const noexcept = default;

private:
    std::int64_t m_ticks = 0;
};

enum class DateTimeKind { Unspecified = 0, Utc = 1, Local = 2 };

class DateTime {
public:
    static constexpr std::int64_t MaxTicks = 3'155'378'975'999'999'999; // 9999-12-31 23:59:59.9999999
    // Ticks of 1601-01-01, the FILETIME epoch, and of 1970-01-01.
    static constexpr std::int64_t FileTimeEpochTicks = 504'911'232'000'000'000;
    static constexpr std::int64_t UnixEpochTicks = 621'355'968'000'000'000;

    constexpr DateTime() noexcept = default;
    // ArgumentOutOfRangeException outside [0, MaxTicks].
    explicit DateTime(std::int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
    // ArgumentOutOfRangeException for an invalid calendar date or time.
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0,
        DateTimeKind kind = DateTimeKind::Unspecified);

    static DateTime UtcNow();
    static DateTime Now();
    static DateTime FromFileTimeUtc(std::int64_t fileTime); // ArgumentOutOfRangeException when negative or too large
    static DateTime FromFileTime(std::int64_t fileTime);    // local kind
    static bool IsLeapYear(int year) noexcept;
    static int DaysInMonth(int year, int month);

    constexpr std::int64_t Ticks() const noexcept { return m_ticks; }
    constexpr DateTimeKind Kind() const noexcept { return m_kind; }
    int Year() const noexcept;
    int Month() const noexcept;
    int Day() const noexcept;
    int Hour() const noexcept;
    int Minute() const noexcept;
    int Second() const noexcept;
    int Millisecond() const noexcept;
    int DayOfWeek() const noexcept; // 0 Sunday .. 6 Saturday
    int DayOfYear() const noexcept;
    DateTime Date() const noexcept;
    TimeSpan TimeOfDay() const noexcept;

    // Unspecified counts as local for ToUniversalTime and as UTC for ToLocalTime.
    DateTime ToUniversalTime() const;
    DateTime ToLocalTime() const;
    std::int64_t ToFileTimeUtc() const; // treats Local as local, others as UTC
    static DateTime SpecifyKind(DateTime value, DateTimeKind kind) noexcept;

    DateTime Add(TimeSpan span) const;
    DateTime AddDays(double days) const;
    DateTime AddHours(double hours) const;
    DateTime AddMinutes(double minutes) const;
    DateTime AddSeconds(double seconds) const;
    DateTime AddMilliseconds(double ms) const;
    DateTime AddTicks(std::int64_t ticks) const;
    DateTime AddMonths(int months) const; // clamps the day to the month's length
    DateTime AddYears(int years) const;

    // "O": yyyy-MM-ddTHH:mm:ss.fffffff, then "Z" for UTC, the local offset
    // (+hh:mm) for Local, nothing for Unspecified. Independent of the locale.
    std::string ToIsoString() const;
    // Parses the "O" form (and the same with fewer fraction digits or none);
    // FormatException otherwise. "Z" gives UTC, an offset gives the local time
    // of that moment (kind Local), neither gives Unspecified.
    static DateTime ParseIso(std::string_view text);

    // Equality and order look at the ticks only.
    friend constexpr bool operator==(const DateTime& a, const DateTime& b) noexcept { return a.m_ticks == b.m_ticks; }
    friend constexpr auto operator<=>(const DateTime& a, const DateTime& b) noexcept { return a.m_ticks <=> b.m_ticks; }
    TimeSpan operator-(const DateTime& o) const noexcept { return TimeSpan(m_ticks - o.m_ticks); }
    DateTime operator+(TimeSpan s) const { return Add(s); }
    DateTime operator-(TimeSpan s) const { return AddTicks(Detail::NegiertGeprueft(s.Ticks())); }

    std::string ToString() const; // "dd.MM.yyyy HH:mm:ss"

private:
    std::int64_t m_ticks = 0;
    DateTimeKind m_kind = DateTimeKind::Unspecified;
};

// The offset of the local time zone at a UTC moment, or at a local (or
// unspecified) clock time. A clock time that occurs twice (the hour when
// daylight saving ends) counts as standard time; one that does not occur (the
// hour skipped when it begins) takes the offset in force before the skip. Cut
// to whole minutes, like every offset of a DateTimeOffset (only the local mean
// time of the 19th century has seconds).
TimeSpan LokalerVersatz(DateTime moment);
// Whether a clock time (its kind is ignored) occurs in the local time zone:
// false in the hour, or the day, that a change of offset skips.
bool LokaleZeitExistiert(DateTime lokal) noexcept;

class DateTimeOffset {
public:
    constexpr DateTimeOffset() noexcept = default;
    // The offset must be whole minutes within ±14 h; ArgumentException otherwise.
    DateTimeOffset(DateTime dateTime, TimeSpan offset);
    explicit DateTimeOffset(DateTime dateTime); // local or unspecified: local offset; UTC: zero

    static DateTimeOffset Now();
    static DateTimeOffset UtcNow();

    DateTime LocalDateTimeOfClock() const noexcept { return m_clock; } // the clock time at the offset
    DateTime DateTimeValue() const noexcept { return m_clock; }
    DateTime UtcDateTime() const;
    DateTime LocalDateTime() const;
    TimeSpan Offset() const noexcept { return m_offset; }
    std::int64_t UtcTicks() const noexcept { return m_clock.Ticks() - m_offset.Ticks(); }
    DateTimeOffset ToUniversalTime() const;
    DateTimeOffset ToOffset(TimeSpan offset) const;
    std::int64_t ToUnixTimeSeconds() const noexcept;
    std::string ToIsoString() const;

    // Equal when they name the same moment.
    friend bool operator==(const DateTimeOffset& a, const DateTimeOffset& b) noexcept { return a.UtcTicks() == b.UtcTicks(); }
    friend auto operator<=>(const DateTimeOffset& a, const DateTimeOffset& b) noexcept { return a.UtcTicks() <=> b.UtcTicks(); }

private:
    DateTime m_clock;
    TimeSpan m_offset;
};

}
