/*
 * Sorts a date into a titled group relative to a second date and formats dates as German text. Von
 * cuts both to whole days and tests the groups from the newest to the oldest, so each test may
 * rely on the earlier ones having failed. Weeks start on Monday, and Wochenanfang supplies that
 * day to Von and Zeitangabe alike. The name tables are indexed straight from the date's weekday
 * and month.
 */
#include "mailmodel/Datumsgruppe.h"

#include "base/RecordText.h"

#include <array>
#include <fmt/format.h>

namespace Zerant::Mail::Modell {

namespace {

// Indexed by DayOfWeek, which counts from Sunday as 0.
constexpr std::array<const char*, 7> kWochentage { "Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag",
    "Freitag", "Samstag" };
constexpr std::array<const char*, 7> kWochentageKurz { "So", "Mo", "Di", "Mi", "Do", "Fr", "Sa" };
constexpr std::array<const char*, 12> kMonate { "Januar", "Februar", "März", "April", "Mai", "Juni", "Juli",
    "August", "September", "Oktober", "November", "Dezember" };

// Both sides are cut to midnight first, so 23:59 to 00:01 counts as one day.
std::int64_t TageBis(DateTime von, DateTime bis)
{
    return (bis.Date().Ticks() - von.Date().Ticks()) / TimeSpan::TicksPerDay;
}

// Days before a day, staying at the first day of the calendar.
DateTime TageVor(DateTime tag, std::int64_t tage)
{
    const std::int64_t ticks = tage * TimeSpan::TicksPerDay;
    return tag.Ticks() < ticks ? DateTime(0, tag.Kind()) : DateTime(tag.Ticks() - ticks, tag.Kind());
}

std::string Uhrzeit(DateTime d)
{
    return fmt::format("{:02}:{:02}", d.Hour(), d.Minute());
}

}

DateTime Datumsgruppe::Wochenanfang(DateTime tag)
{
    // Shifts the count so that Monday is 0 and Sunday 6: Wednesday, 3, gives (3 + 6) % 7 = 2 days
    // back.
    return TageVor(tag.Date(), (tag.DayOfWeek() + 6) % 7);
}

Datumsgruppe Datumsgruppe::Von(DateTime datum, DateTime jetzt)
{
    const DateTime d = datum.Date();
    const DateTime h = jetzt.Date();
    const DateTime w = Wochenanfang(h);
    if (d > h)
        return { "Zukünftig", -1 };
    const std::int64_t n = TageBis(d, h);
    if (n == 0)
        return { "Heute", 0 };
    if (n == 1)
        return { "Gestern", 1 };
    // Here n runs from 2 to 6, so the ranks are 3 to 7 and stay between Gestern and Letzte Woche.
    if (d >= w)
        return { kWochentage[static_cast<std::size_t>(d.DayOfWeek())], static_cast<std::int32_t>(n + 1) };
    if (d >= TageVor(w, 7))
        return { "Letzte Woche", 10 };
    if (d >= TageVor(w, 14))
        return { "Vor zwei Wochen", 11 };
    if (d >= TageVor(w, 21))
        return { "Vor drei Wochen", 12 };
    const DateTime monatsanfang(h.Year(), h.Month(), 1);
    // The first month of the calendar has no month before it, and AddMonths(-1) would leave the
    // range.
    if (h.Year() > 1 || h.Month() > 1) {
        if (d >= monatsanfang.AddMonths(-1))
            return { "Letzten Monat", 13 };
    } else if (d >= monatsanfang) {
        return { "Letzten Monat", 13 };
    }
    return { "Älter", 14 };
}

std::string Datumsgruppe::Zeitangabe(DateTime datum, DateTime jetzt)
{
    const DateTime d = datum.Date();
    const DateTime h = jetzt.Date();
    const char* kurz = kWochentageKurz[static_cast<std::size_t>(datum.DayOfWeek())];
    if (d == h)
        return Uhrzeit(datum);
    // Later days of this week fail d < h and get a date below instead of a weekday with a time.
    if (d >= Wochenanfang(h) && d < h)
        return fmt::format("{} {}", kurz, Uhrzeit(datum));
    if (datum.Year() == jetzt.Year())
        return fmt::format("{} {:02}.{:02}.", kurz, datum.Day(), datum.Month());
    return fmt::format("{:02}.{:02}.{:04}", datum.Day(), datum.Month(), datum.Year());
}

std::string Datumsgruppe::LangeZeitangabe(DateTime datum)
{
    return fmt::format("{} {:02}.{:02}.{:04} {}", kWochentageKurz[static_cast<std::size_t>(datum.DayOfWeek())],
        datum.Day(), datum.Month(), datum.Year(), Uhrzeit(datum));
}

std::string Datumsgruppe::Ausgeschrieben(DateTime datum)
{
    return fmt::format("{}, {}. {} {:04} {}", kWochentage[static_cast<std::size_t>(datum.DayOfWeek())], datum.Day(),
        kMonate[static_cast<std::size_t>(datum.Month() - 1)], datum.Year(), Uhrzeit(datum));
}

std::string Datumsgruppe::ToString() const
{
    return RecordText("Datumsgruppe").Feld("Titel", Titel).Feld("Rang", Rang).Str();
}

std::string Gruppenzeile::ToString() const
{
    return RecordText("Gruppenzeile").Feld("Gruppe", Gruppe).Str();
}

}
