/*
 * Maps grid cells to dates by arithmetic on day numbers. Fuer fixes the number of cell 0; Tag adds
 * a cell index to it, Zelle subtracts it again, and Wochennummer picks one day of a row through
 * Tag and asks the format for its week. Plain numbers let cell 0 lie before the first valid date.
 */
#include "ui/controls/basic/date/Monatsraster.h"

#include "base/Exception.h"
#include "ui/controls/basic/date/Kalenderformat.h"

#include <algorithm>

namespace Zerant::UI {

namespace {

constexpr std::int64_t kLetzterTag = DateTime::MaxTicks / TimeSpan::TicksPerDay;

}

Monatsraster Monatsraster::Fuer(DateTime datum, std::int32_t ersterTag) noexcept
{
    Monatsraster r;
    // The second modulo brings negative input into range: -1 becomes 6.
    const std::int32_t f = (ersterTag % 7 + 7) % 7;
    const DateTime erster = DateTime(datum.Year(), datum.Month(), 1);
    const std::int32_t d = erster.DayOfWeek();
    // May 2024 starts on a Wednesday (3); with Monday (1) first, two cells precede it.
    r.m_vorlauf = (d - f + 7) % 7;
    // A full leading row still fits: 7 + 31 is 38 of 42 cells.
    if (r.m_vorlauf == 0)
        r.m_vorlauf = 7;
    r.m_ersterTag = erster.Ticks() / TimeSpan::TicksPerDay - r.m_vorlauf;
    r.m_tage = DateTime::DaysInMonth(datum.Year(), datum.Month());
    r.m_art = datum.Kind();
    r.m_ersterWochentag = f;
    return r;
}

std::optional<DateTime> Monatsraster::Tag(std::int32_t zelle) const noexcept
{
    if (zelle < 0 || zelle >= kZellen)
        return std::nullopt;
    const std::int64_t tag = m_ersterTag + zelle;
    if (tag < 0 || tag > kLetzterTag)
        return std::nullopt;
    return DateTime(tag * TimeSpan::TicksPerDay, m_art);
}

std::int32_t Monatsraster::Zelle(DateTime datum) const noexcept
{
    const std::int64_t abstand = datum.Ticks() / TimeSpan::TicksPerDay - m_ersterTag;
    return abstand < 0 || abstand >= kZellen ? -1 : static_cast<std::int32_t>(abstand);
}

std::int32_t Monatsraster::Wochennummer(std::int32_t zeile, const Kalenderformat* format) const
{
    if (format == nullptr)
        throw ArgumentNullException("format");
    if (zeile >= 6 || zeile < 0)
        return 0;
    std::int32_t bezug = 0;
    switch (format->Wochenzaehlung()) {
    case Wochenzaehlung::Iso:
        // The column of Thursday, which decides the ISO week: Monday first gives (11 - 1) % 7 = 3.
        bezug = (11 - format->ErsterWochentag()) % 7;
        break;
    case Wochenzaehlung::ErsterTag:
        bezug = 6;
        break;
    case Wochenzaehlung::ViertageWoche:
        bezug = 3;
        break;
    case Wochenzaehlung::VolleWoche:
        bezug = 0;
        break;
    }
    std::int32_t erste = -1;
    std::int32_t letzte = -1;
    for (std::int32_t spalte = 0; spalte < 7; ++spalte) {
        if (Tag(zeile * 7 + spalte)) {
            if (erste < 0)
                erste = spalte;
            letzte = spalte;
        }
    }
    if (erste < 0)
        return 0;
    // Rows at the calendar's ends can be partly empty. In January of year 1 with Sunday first,
    // column 0 has no date, so 0 becomes 1.
    bezug = std::clamp(bezug, erste, letzte);
    return format->Woche(*Tag(zeile * 7 + bezug), m_ersterWochentag);
}

std::optional<DateTime> Jahresraster::Monat(std::int32_t i) const noexcept
{
    if (i < 0 || i > 11 || Jahr < 1 || Jahr > 9999)
        return std::nullopt;
    return DateTime(Jahr, i + 1, 1, 0, 0, 0, 0, Art);
}

std::optional<std::int32_t> Jahrzehntraster::Jahr(std::int32_t i) const noexcept
{
    if (i < 0 || i >= 12)
        return std::nullopt;
    // Widened so that an extreme Anfang cannot overflow; 2020 covers 2019 to 2030.
    const std::int64_t jahr = static_cast<std::int64_t>(Anfang) - 1 + i;
    if (jahr < 1 || jahr > 9999)
        return std::nullopt;
    return static_cast<std::int32_t>(jahr);
}

}
