/*
 * Does calendar, clock and zone arithmetic on a single count of 100-nanosecond ticks since
 * 01.01.0001. Date fields are computed from the ticks on demand, and the constructors keep the
 * count within 0 to MaxTicks, which the unchecked accessors rely on. Zone offsets come from
 * localtime_r: a UTC moment is looked up directly, while a local clock time is first interpreted
 * by trying candidate offsets. DateTime carries just a kind, whereas DateTimeOffset keeps a clock
 * time together with its own offset. Zone offsets are cut to whole minutes before they shift a
 * time.
 */
#include "base/DateTime.h"

#include "base/Exception.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <fmt/format.h>

namespace Zerant {

namespace {

// Entry m is the number of days before month m + 1, so a month spans the difference of two
// neighbours and the last entry is the whole year.
constexpr std::array<int, 13> kTageBisMonat365 { 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365 };
constexpr std::array<int, 13> kTageBisMonat366 { 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366 };

// Days in the cycles of the Gregorian calendar.
constexpr std::int64_t kTageJe400Jahre = 146'097;
constexpr std::int64_t kTageJe100Jahre = 36'524;
constexpr std::int64_t kTageJe4Jahre = 1'461;

constexpr std::int64_t kSekundenJeTag = 86'400;

[[noreturn]] void WirfAusserhalb(const char* paramName)
{
    throw ArgumentOutOfRangeException(paramName,
        "Das Ergebnis liegt außerhalb des darstellbaren Zeitraums (01.01.0001 bis 31.12.9999).");
}

const std::array<int, 13>& TageBisMonat(int year) noexcept
{
    return DateTime::IsLeapYear(year) ? kTageBisMonat366 : kTageBisMonat365;
}

// Days since 01.01.0001, counting the leap days of the completed years. For 01.03.2024: 2023 * 365
// + 505 - 20 + 5 = 738885, plus the 60 days before March, gives 738945. Month and day must already
// be valid, since the month indexes the table.
std::int64_t TageAusDatum(int year, int month, int day) noexcept
{
    std::int64_t y = year - 1;
    return y * 365 + y / 4 - y / 100 + y / 400 + TageBisMonat(year)[static_cast<std::size_t>(month - 1)] + day - 1;
}

struct Datum {
    int jahr;
    int monat;
    int tag;
    int tagImJahr; // 0-based
};

// Inverse of TageAusDatum: peels off cycles of 400, 100, 4 and 1 years, then finds the month.
// Needs ticks of at least 0.
Datum DatumAusTicks(std::int64_t ticks) noexcept
{
    std::int64_t n = ticks / TimeSpan::TicksPerDay;
    std::int64_t y400 = n / kTageJe400Jahre;
    n -= y400 * kTageJe400Jahre;
    std::int64_t y100 = n / kTageJe100Jahre;
    // Day 146096 (31.12.0400) divides to 4 centuries because the cycle has one day more than four
    // of them. With 3 the remainder runs on to 24 four-year cycles, then again 4 years capped to
    // 3, and ends at 0-based day 365 of year 400.
    if (y100 == 4) // the last day of a 400-year cycle
        y100 = 3;
    n -= y100 * kTageJe100Jahre;
    std::int64_t y4 = n / kTageJe4Jahre;
    n -= y4 * kTageJe4Jahre;
    std::int64_t y1 = n / 365;
    if (y1 == 4) // the last day of a leap year
        y1 = 3;
    n -= y1 * 365;
    int jahr = static_cast<int>(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
    const auto& tage = TageBisMonat(jahr);
    int monat = 1;
    // Ends at month 12 at the latest, as n is below the length of the year in tage[12].
    while (n >= tage[static_cast<std::size_t>(monat)])
        ++monat;
    return { jahr, monat, static_cast<int>(n - tage[static_cast<std::size_t>(monat - 1)] + 1), static_cast<int>(n) };
}

// Rounds down instead of toward zero: -1 by 12 gives -1, not 0. Moments before 1970 and months
// before January need this.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) noexcept
{
    std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Seconds since 1970 of the second that holds the ticks (as if they were UTC).
std::int64_t UnixSekunden(std::int64_t ticks) noexcept
{
    return FloorDiv(ticks - DateTime::UnixEpochTicks, TimeSpan::TicksPerSecond);
}

struct Zonenzeit {
    long versatz; // seconds east of UTC
    bool sommerzeit;
};

Zonenzeit ZoneAnUtc(std::int64_t unixSekunden) noexcept
{
    std::time_t t = static_cast<std::time_t>(unixSekunden);
    std::tm tm {};
    if (localtime_r(&t, &tm) == nullptr)
        return { 0, false };
    return { tm.tm_gmtoff, tm.tm_isdst > 0 };
}

// Still returns seconds, cut toward zero to a multiple of 60: 3208 becomes 3180 and -3208 becomes
// -3180. PruefeVersatz refuses anything finer than a minute.
std::int64_t GanzeMinuten(long sekunden) noexcept
{
    return static_cast<std::int64_t>(sekunden / 60 * 60);
}

// How a local clock time maps to UTC: its offset (seconds) and whether it
// occurs at all. The zone's offsets a day before and a day after are the
// candidates; a candidate fits when the UTC moment it gives really has that
// offset. Two fit in the repeated hour (standard time wins), none in the
// skipped hour (the earlier offset wins, and the time does not exist).
struct LokaleDeutung {
    long versatz;
    bool existiert;
};

LokaleDeutung DeuteLokal(std::int64_t lokaleTicks) noexcept
{
    // The clock reading is treated as if it were UTC; subtracting a candidate offset then gives
    // the real UTC second to test.
    std::int64_t uhr = UnixSekunden(lokaleTicks);
    Zonenzeit vorher = ZoneAnUtc(uhr - kSekundenJeTag);
    Zonenzeit nachher = ZoneAnUtc(uhr + kSekundenJeTag);
    auto passt = [&](const Zonenzeit& kandidat) {
        Zonenzeit dort = ZoneAnUtc(uhr - kandidat.versatz);
        return dort.versatz == kandidat.versatz;
    };
    // With a change from +1 to +2 hours at 01:00 UTC, 02:30 does not exist: +1 gives 01:30 UTC,
    // where +2 holds, and +2 gives 00:30 UTC, where +1 holds. On the way back both fit 02:30, as
    // 00:30 UTC has +2 and 01:30 UTC has +1.
    bool vorherPasst = passt(vorher);
    bool nachherPasst = vorher.versatz != nachher.versatz && passt(nachher);
    if (vorherPasst && nachherPasst) {
        if (vorher.sommerzeit != nachher.sommerzeit)
            return { vorher.sommerzeit ? nachher.versatz : vorher.versatz, true };
        return { std::min(vorher.versatz, nachher.versatz), true }; // the later moment
    }
    if (nachherPasst)
        return { nachher.versatz, true };
    // Reached when the earlier offset alone fits, or when neither does and the time was skipped.
    return { vorher.versatz, vorherPasst };
}

long VersatzAnLokal(std::int64_t lokaleTicks) noexcept
{
    return DeuteLokal(lokaleTicks).versatz;
}

// Conversions near the ends of the range stop at the limit instead of throwing.
std::int64_t Begrenzt(std::int64_t ticks) noexcept
{
    return std::clamp<std::int64_t>(ticks, 0, DateTime::MaxTicks);
}

std::int64_t ZeitAusTeilen(int hour, int minute, int second) noexcept
{
    return (static_cast<std::int64_t>(hour) * 3600 + minute * 60 + second) * TimeSpan::TicksPerSecond;
}

// value units of ticksJeEinheit each, added to ticks. The whole units and
// the fraction are converted apart so that large values keep their precision;
// the fraction of a tick is cut off.
std::int64_t PlusEinheiten(std::int64_t ticks, double value, std::int64_t ticksJeEinheit)
{
    // Bounding the value first keeps the cast to an integer and the multiplication within 64 bits;
    // NaN and infinity are refused here too.
    double hoechstens = static_cast<double>(DateTime::MaxTicks / ticksJeEinheit);
    if (!std::isfinite(value) || value > hoechstens || value < -hoechstens)
        WirfAusserhalb("value");
    double ganz = std::trunc(value);
    // 1.5 days become one whole day plus 0.5 * 864,000,000,000 ticks.
    std::int64_t delta = static_cast<std::int64_t>(ganz) * ticksJeEinheit
        + static_cast<std::int64_t>((value - ganz) * static_cast<double>(ticksJeEinheit));
    // Both limits are rearranged so that the sum is formed only once it is known to fit.
    if (delta > DateTime::MaxTicks - ticks || delta < -ticks)
        WirfAusserhalb("value");
    return ticks + delta;
}

void HaengeIsoUhrAn(std::string& text, std::int64_t ticks)
{
    Datum d = DatumAusTicks(ticks);
    std::int64_t t = ticks % TimeSpan::TicksPerDay;
    fmt::format_to(std::back_inserter(text), "{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:07}", d.jahr, d.monat, d.tag,
        t / TimeSpan::TicksPerHour, t / TimeSpan::TicksPerMinute % 60, t / TimeSpan::TicksPerSecond % 60,
        t % TimeSpan::TicksPerSecond);
}

void PruefeVersatz(TimeSpan versatz)
{
    constexpr std::int64_t kHoechstens = 14 * TimeSpan::TicksPerHour;
    if (versatz.Ticks() % TimeSpan::TicksPerMinute != 0 || versatz.Ticks() > kHoechstens
        || versatz.Ticks() < -kHoechstens)
        throw ArgumentException("Der Versatz muss aus ganzen Minuten bestehen und darf höchstens 14 Stunden betragen.",
            "offset");
}

void HaengeVersatzAn(std::string& text, TimeSpan versatz)
{
    std::int64_t minuten = versatz.Ticks() / TimeSpan::TicksPerMinute;
    // The sign is taken off first, since -90 would split into -1 and -30; this way it prints as
    // -01:30.
    char vorzeichen = minuten < 0 ? '-' : '+';
    if (minuten < 0)
        minuten = -minuten;
    fmt::format_to(std::back_inserter(text), "{}{:02}:{:02}", vorzeichen, minuten / 60, minuten % 60);
}

}

namespace Detail {
void WirfZeitspanneZuLang()
{
    throw ArgumentOutOfRangeException("value", "Die Zeitspanne ist zu lang.");
}
}

// The totals express the whole span in one unit, fraction included, so 90 minutes give 1.5 hours.
// Beyond 2^53 ticks the conversion to double may round.
double TimeSpan::TotalDays() const noexcept { return static_cast<double>(m_ticks) / TicksPerDay; }
double TimeSpan::TotalHours() const noexcept { return static_cast<double>(m_ticks) / TicksPerHour; }
double TimeSpan::TotalMinutes() const noexcept { return static_cast<double>(m_ticks) / TicksPerMinute; }
double TimeSpan::TotalSeconds() const noexcept { return static_cast<double>(m_ticks) / TicksPerSecond; }
double TimeSpan::TotalMilliseconds() const noexcept { return static_cast<double>(m_ticks) / TicksPerMillisecond; }

DateTime::DateTime(std::int64_t ticks, DateTimeKind kind)
    : m_ticks(ticks)
    , m_kind(kind)
{
    if (ticks < 0 || ticks > MaxTicks)
        throw ArgumentOutOfRangeException("ticks",
            "Die Tickzahl liegt außerhalb des darstellbaren Zeitraums (01.01.0001 bis 31.12.9999).");
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
    DateTimeKind kind)
    : m_kind(kind)
{
    // Year and month are tested before DaysInMonth runs, so a bad one is reported here by its own
    // name and the table index stays valid.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        throw ArgumentOutOfRangeException(year < 1 || year > 9999 ? "year" : month < 1 || month > 12 ? "month" : "day",
            "Jahr, Monat und Tag ergeben kein gültiges Datum.");
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        throw ArgumentOutOfRangeException("hour", "Stunde, Minute und Sekunde ergeben keine gültige Uhrzeit.");
    if (millisecond < 0 || millisecond > 999)
        throw ArgumentOutOfRangeException("millisecond", "Die Millisekunden müssen zwischen 0 und 999 liegen.");
    m_ticks = TageAusDatum(year, month, day) * TimeSpan::TicksPerDay + ZeitAusTeilen(hour, minute, second)
        + millisecond * TimeSpan::TicksPerMillisecond;
}

DateTime DateTime::UtcNow()
{
    std::timespec jetzt {};
    clock_gettime(CLOCK_REALTIME, &jetzt);
    return DateTime(UnixEpochTicks + static_cast<std::int64_t>(jetzt.tv_sec) * TimeSpan::TicksPerSecond
            + jetzt.tv_nsec / 100,
        DateTimeKind::Utc);
}

DateTime DateTime::Now()
{
    return UtcNow().ToLocalTime();
}

DateTime DateTime::FromFileTimeUtc(std::int64_t fileTime)
{
    if (fileTime < 0 || fileTime > MaxTicks - FileTimeEpochTicks)
        throw ArgumentOutOfRangeException("fileTime", "Die FILETIME liegt außerhalb des darstellbaren Zeitraums.");
    return DateTime(fileTime + FileTimeEpochTicks, DateTimeKind::Utc);
}

DateTime DateTime::FromFileTime(std::int64_t fileTime)
{
    return FromFileTimeUtc(fileTime).ToLocalTime();
}

bool DateTime::IsLeapYear(int year) noexcept
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DateTime::DaysInMonth(int year, int month)
{
    if (month < 1 || month > 12)
        throw ArgumentOutOfRangeException("month", "Der Monat muss zwischen 1 und 12 liegen.");
    if (year < 1 || year > 9999)
        throw ArgumentOutOfRangeException("year", "Das Jahr muss zwischen 1 und 9999 liegen.");
    const auto& tage = TageBisMonat(year);
    return tage[static_cast<std::size_t>(month)] - tage[static_cast<std::size_t>(month - 1)];
}

// Year, month, day and day of year each redo the whole split; code that needs several fields calls
// DatumAusTicks once.
int DateTime::Year() const noexcept { return DatumAusTicks(m_ticks).jahr; }
int DateTime::Month() const noexcept { return DatumAusTicks(m_ticks).monat; }
int DateTime::Day() const noexcept { return DatumAusTicks(m_ticks).tag; }
int DateTime::Hour() const noexcept { return static_cast<int>(m_ticks / TimeSpan::TicksPerHour % 24); }
int DateTime::Minute() const noexcept { return static_cast<int>(m_ticks / TimeSpan::TicksPerMinute % 60); }
int DateTime::Second() const noexcept { return static_cast<int>(m_ticks / TimeSpan::TicksPerSecond % 60); }
int DateTime::Millisecond() const noexcept
{
    return static_cast<int>(m_ticks / TimeSpan::TicksPerMillisecond % 1000);
}

// 0 is Sunday and 6 is Saturday: 01.01.1970 is day 719162, and 719163 % 7 gives 4, a Thursday.
int DateTime::DayOfWeek() const noexcept
{
    // 0001-01-01 was a Monday.
    return static_cast<int>((m_ticks / TimeSpan::TicksPerDay + 1) % 7);
}

int DateTime::DayOfYear() const noexcept { return DatumAusTicks(m_ticks).tagImJahr + 1; }

DateTime DateTime::Date() const noexcept
{
    DateTime datum = *this;
    datum.m_ticks -= m_ticks % TimeSpan::TicksPerDay;
    return datum;
}

TimeSpan DateTime::TimeOfDay() const noexcept { return TimeSpan(m_ticks % TimeSpan::TicksPerDay); }

// A value of unspecified kind is read as local time here, whereas ToLocalTime reads it as UTC. In
// the hour repeated at the end of summer time the standard-time reading is used, so a summer-time
// moment from that hour does not survive a round trip through local time.
DateTime DateTime::ToUniversalTime() const
{
    if (m_kind == DateTimeKind::Utc)
        return *this;
    std::int64_t versatz = GanzeMinuten(VersatzAnLokal(m_ticks)) * TimeSpan::TicksPerSecond;
    return DateTime(Begrenzt(m_ticks - versatz), DateTimeKind::Utc);
}

DateTime DateTime::ToLocalTime() const
{
    if (m_kind == DateTimeKind::Local)
        return *this;
    std::int64_t versatz = GanzeMinuten(ZoneAnUtc(UnixSekunden(m_ticks)).versatz) * TimeSpan::TicksPerSecond;
    return DateTime(Begrenzt(m_ticks + versatz), DateTimeKind::Local);
}

std::int64_t DateTime::ToFileTimeUtc() const
{
    // Only a local value is shifted; one of unspecified kind is taken as UTC.
    std::int64_t utc = m_kind == DateTimeKind::Local ? ToUniversalTime().m_ticks : m_ticks;
    if (utc < FileTimeEpochTicks)
        throw ArgumentOutOfRangeException("value", "Ein Datum vor 1601 lässt sich nicht als FILETIME darstellen.");
    return utc - FileTimeEpochTicks;
}

DateTime DateTime::SpecifyKind(DateTime value, DateTimeKind kind) noexcept
{
    // Relabels the value without moving the clock time.
    value.m_kind = kind;
    return value;
}

DateTime DateTime::Add(TimeSpan span) const { return AddTicks(span.Ticks()); }
// The Add methods for days down to milliseconds add fixed tick amounts without consulting the
// zone, so a local value moved by one day keeps its time of day even across a clock change.
DateTime DateTime::AddDays(double days) const { return DateTime(PlusEinheiten(m_ticks, days, TimeSpan::TicksPerDay), m_kind); }
DateTime DateTime::AddHours(double hours) const { return DateTime(PlusEinheiten(m_ticks, hours, TimeSpan::TicksPerHour), m_kind); }
DateTime DateTime::AddMinutes(double minutes) const
{
    return DateTime(PlusEinheiten(m_ticks, minutes, TimeSpan::TicksPerMinute), m_kind);
}
DateTime DateTime::AddSeconds(double seconds) const
{
    return DateTime(PlusEinheiten(m_ticks, seconds, TimeSpan::TicksPerSecond), m_kind);
}
DateTime DateTime::AddMilliseconds(double ms) const
{
    return DateTime(PlusEinheiten(m_ticks, ms, TimeSpan::TicksPerMillisecond), m_kind);
}

DateTime DateTime::AddTicks(std::int64_t ticks) const
{
    if (ticks > MaxTicks - m_ticks || ticks < -m_ticks)
        WirfAusserhalb("value");
    return DateTime(m_ticks + ticks, m_kind);
}

DateTime DateTime::AddMonths(int months) const
{
    constexpr int kHoechstens = 120'000; // 10,000 years either way
    if (months < -kHoechstens || months > kHoechstens)
        throw ArgumentOutOfRangeException("months", "Die Zahl der Monate muss zwischen -120000 und 120000 liegen.");
    Datum d = DatumAusTicks(m_ticks);
    int monate = d.monat - 1 + months; // cannot overflow: |months| is bounded above
    // One month back from January gives monate = -1: rounding down yields the previous year, and
    // -1 + 12 + 1 = 12 is December.
    int jahr = d.jahr + static_cast<int>(FloorDiv(monate, 12));
    int monat = static_cast<int>(monate - FloorDiv(monate, 12) * 12) + 1;
    if (jahr < 1 || jahr > 9999)
        WirfAusserhalb("months");
    // 31.01.2024 plus one month becomes 29.02.2024. The lost days do not come back: one month less
    // then gives 29.01.2024.
    int tag = std::min(d.tag, DaysInMonth(jahr, monat));
    std::int64_t ticks = TageAusDatum(jahr, monat, tag) * TimeSpan::TicksPerDay + m_ticks % TimeSpan::TicksPerDay;
    return DateTime(ticks, m_kind);
}

DateTime DateTime::AddYears(int years) const
{
    if (years < -10'000 || years > 10'000)
        throw ArgumentOutOfRangeException("years", "Die Zahl der Jahre muss zwischen -10000 und 10000 liegen.");
    // The bound above matches the 120000 months AddMonths accepts. 29.02.2024 plus one year gives
    // 28.02.2025.
    return AddMonths(years * 12);
}

std::string DateTime::ToIsoString() const
{
    std::string text;
    HaengeIsoUhrAn(text, m_ticks);
    if (m_kind == DateTimeKind::Utc)
        text += 'Z';
    else if (m_kind == DateTimeKind::Local)
        HaengeVersatzAn(text, LokalerVersatz(*this));
    return text;
}

// Accepts a full date and time to the second, up to seven fraction digits, and then nothing, Z or
// an offset; other input ends in a FormatException. The helpers share pos and leave it behind what
// they consumed.
DateTime DateTime::ParseIso(std::string_view text)
{
    auto falsch = [&]() -> FormatException {
        constexpr std::size_t kZeigeHoechstens = 64;
        std::string gezeigt(text.substr(0, kZeigeHoechstens));
        if (text.size() > kZeigeHoechstens)
            gezeigt += "…";
        return FormatException("„" + gezeigt + "“ ist keine gültige Zeitangabe im ISO-8601-Format.");
    };
    std::size_t pos = 0;
    auto ziffern = [&](std::size_t anzahl) {
        if (text.size() - pos < anzahl)
            throw falsch();
        int wert = 0;
        for (std::size_t i = 0; i < anzahl; ++i, ++pos) {
            char c = text[pos];
            if (c < '0' || c > '9')
                throw falsch();
            wert = wert * 10 + (c - '0');
        }
        return wert;
    };
    auto zeichen = [&](char erwartet) {
        if (pos >= text.size() || text[pos] != erwartet)
            throw falsch();
        ++pos;
    };

    int jahr = ziffern(4);
    zeichen('-');
    int monat = ziffern(2);
    zeichen('-');
    int tag = ziffern(2);
    zeichen('T');
    int stunde = ziffern(2);
    zeichen(':');
    int minute = ziffern(2);
    zeichen(':');
    int sekunde = ziffern(2);
    // The month is tested before DaysInMonth, which would otherwise throw its own exception type.
    if (jahr < 1 || monat < 1 || monat > 12 || tag < 1 || tag > DaysInMonth(jahr, monat) || stunde > 23
        || minute > 59 || sekunde > 59)
        throw falsch();
    std::int64_t ticks = TageAusDatum(jahr, monat, tag) * TimeSpan::TicksPerDay + ZeitAusTeilen(stunde, minute, sekunde);

    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        std::int64_t bruch = 0;
        std::size_t stellen = 0;
        // An eighth digit is left standing and then fails as an invalid zone suffix.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && stellen < 7) {
            bruch = bruch * 10 + (text[pos] - '0');
            ++pos;
            ++stellen;
        }
        if (stellen == 0)
            throw falsch();
        // Pads to ticks: ".5" becomes 5,000,000, half a second.
        for (; stellen < 7; ++stellen)
            bruch *= 10;
        ticks += bruch;
    }

    if (pos == text.size())
        return DateTime(ticks, DateTimeKind::Unspecified);
    if (text[pos] == 'Z' && pos + 1 == text.size())
        return DateTime(ticks, DateTimeKind::Utc);
    if (text[pos] != '+' && text[pos] != '-')
        throw falsch();
    bool westlich = text[pos] == '-';
    ++pos;
    int versatzStunden = ziffern(2);
    zeichen(':');
    int versatzMinuten = ziffern(2);
    if (pos != text.size() || versatzStunden > 14 || versatzMinuten > 59
        || versatzStunden * 60 + versatzMinuten > 14 * 60)
        throw falsch();
    std::int64_t versatz = (versatzStunden * 60 + versatzMinuten) * TimeSpan::TicksPerMinute;
    // A clock east of UTC is ahead: 12:00+02:00 is 10:00 UTC, 12:00-05:00 is 17:00 UTC.
    std::int64_t utc = westlich ? ticks + versatz : ticks - versatz;
    if (utc < 0 || utc > MaxTicks)
        throw falsch();
    // The offset from the text is not kept; the result is this machine's local time for the same
    // moment.
    return DateTime(utc, DateTimeKind::Utc).ToLocalTime();
}

std::string DateTime::ToString() const
{
    Datum d = DatumAusTicks(m_ticks);
    return fmt::format("{:02}.{:02}.{:04} {:02}:{:02}:{:02}", d.tag, d.monat, d.jahr, Hour(), Minute(), Second());
}

TimeSpan LokalerVersatz(DateTime moment)
{
    // A UTC moment has exactly one offset; other kinds are read as a clock time and need
    // DeuteLokal.
    long sekunden = moment.Kind() == DateTimeKind::Utc ? ZoneAnUtc(UnixSekunden(moment.Ticks())).versatz
                                                       : VersatzAnLokal(moment.Ticks());
    return TimeSpan::FromSeconds(GanzeMinuten(sekunden));
}

// False for clock times that a forward change skips. The kind is ignored.
bool LokaleZeitExistiert(DateTime lokal) noexcept
{
    return DeuteLokal(lokal.Ticks()).existiert;
}

// The clock time is stored without a kind, as the offset alone ties it to a moment. Checking the
// UTC time here means UtcDateTime later finds it within the range.
DateTimeOffset::DateTimeOffset(DateTime dateTime, TimeSpan offset)
    : m_clock(DateTime::SpecifyKind(dateTime, DateTimeKind::Unspecified))
    , m_offset(offset)
{
    PruefeVersatz(offset);
    std::int64_t utc = UtcTicks();
    if (utc < 0 || utc > DateTime::MaxTicks)
        throw ArgumentOutOfRangeException("offset",
            "Die UTC-Zeit liegt mit diesem Versatz außerhalb des darstellbaren Zeitraums.");
}

DateTimeOffset::DateTimeOffset(DateTime dateTime)
    : DateTimeOffset(dateTime, dateTime.Kind() == DateTimeKind::Utc ? TimeSpan() : LokalerVersatz(dateTime))
{
}

DateTimeOffset DateTimeOffset::Now()
{
    // From the UTC moment, so the repeated hour gets its true offset.
    DateTime utc = DateTime::UtcNow();
    TimeSpan versatz = LokalerVersatz(utc);
    return DateTimeOffset(DateTime(Begrenzt(utc.Ticks() + versatz.Ticks())), versatz);
}

DateTimeOffset DateTimeOffset::UtcNow()
{
    return DateTimeOffset(DateTime::UtcNow(), TimeSpan());
}

DateTime DateTimeOffset::UtcDateTime() const
{
    return DateTime(UtcTicks(), DateTimeKind::Utc);
}

DateTime DateTimeOffset::LocalDateTime() const
{
    return UtcDateTime().ToLocalTime();
}

DateTimeOffset DateTimeOffset::ToUniversalTime() const
{
    return DateTimeOffset(UtcDateTime(), TimeSpan());
}

DateTimeOffset DateTimeOffset::ToOffset(TimeSpan offset) const
{
    // Checked before use, so the sum of ticks and offset stays far from overflow.
    PruefeVersatz(offset);
    std::int64_t uhr = UtcTicks() + offset.Ticks();
    if (uhr < 0 || uhr > DateTime::MaxTicks)
        throw ArgumentOutOfRangeException("offset",
            "Die Zeit liegt mit diesem Versatz außerhalb des darstellbaren Zeitraums.");
    return DateTimeOffset(DateTime(uhr), offset);
}

std::int64_t DateTimeOffset::ToUnixTimeSeconds() const noexcept
{
    // Rounds down, so half a second before 1970 gives -1.
    return UnixSekunden(UtcTicks());
}

// Writes a zero offset as +00:00, where DateTime writes Z for UTC.
std::string DateTimeOffset::ToIsoString() const
{
    std::string text;
    HaengeIsoUhrAn(text, m_clock.Ticks());
    HaengeVersatzAn(text, m_offset);
    return text;
}

}
