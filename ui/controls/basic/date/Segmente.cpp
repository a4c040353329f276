/*
 * Splits a date-time pattern into segments and reads or changes one segment of a DateTime value.
 * Zerlege turns the pieces from Musterzerleger into kinds through ArtVon; after that the kind
 * alone steers Lies, Bereich and Setze. Dreh builds on those three: it reads the number, adds the
 * step, compares the sum with the range and lets Setze produce the new value. No state is kept
 * between calls and values travel by copy, so a caller has to store the result.
 */
#include "ui/controls/basic/date/Segmente.h"

#include "ui/controls/basic/date/Musterzerleger.h"

#include <algorithm>

namespace Zerant::UI {

namespace {

// The run length picks between number and name: "dd" is the day, "ddd" the weekday, "MM" a number,
// "MMM" a month name. A letter without a case of its own ends up as Tageszeit.
Segmentart ArtVon(const Musterstueck& stueck) noexcept
{
    switch (stueck.Zeichen) {
    case 'd':
        return stueck.Laenge >= 3 ? Segmentart::Wochentag : Segmentart::Tag;
    case 'M':
        return stueck.Laenge >= 3 ? Segmentart::Monatsname : Segmentart::Monat;
    case 'y':
        return stueck.Laenge > 2 ? Segmentart::Jahr : Segmentart::JahrKurz;
    case 'H':
        return Segmentart::Stunde;
    case 'h':
        return Segmentart::Stunde12;
    case 'm':
        return Segmentart::Minute;
    case 's':
        return Segmentart::Sekunde;
    default:
        return Segmentart::Tageszeit;
    }
}

DateTime Verschoben(DateTime wert, std::int64_t anzahl, std::int64_t ticksJeEinheit)
{
    return wert.AddTicks(anzahl * ticksJeEinheit);
}

}

bool Segmente::IstBearbeitbar(Segmentart art) noexcept
{
    // The upper bound rejects numbers cast to Segmentart that have no enumerator; the kinds left
    // are 1 to 10.
    return art != Segmentart::Literal && art != Segmentart::Wochentag && static_cast<std::uint8_t>(art) <= 11;
}

bool Segmente::IstZahl(Segmentart art) noexcept
{
    switch (art) {
    case Segmentart::Tag:
    case Segmentart::Monat:
    case Segmentart::JahrKurz:
    case Segmentart::Jahr:
    case Segmentart::Stunde:
    case Segmentart::Stunde12:
    case Segmentart::Minute:
    case Segmentart::Sekunde:
        return true;
    default:
        return false;
    }
}

std::int32_t Segmente::Zerlege(std::string_view muster, Segmentteil* teile, std::int32_t kapazitaet, bool& ueberlauf) noexcept
{
    ueberlauf = false;
    std::int32_t anzahl = 0;
    std::size_t position = 0;
    Musterstueck stueck;
    while (Musterzerleger::Naechster(muster, position, true, stueck)) {
        // Adjacent literal pieces merge into one segment. This runs before the capacity test, so a
        // literal that extends the last entry of a full array is no overflow.
        if (!stueck.IstFeld && anzahl > 0 && teile[anzahl - 1].Art == Segmentart::Literal) {
            teile[anzahl - 1].Ende = stueck.Ende;
            continue;
        }
        if (anzahl >= kapazitaet) {
            ueberlauf = true;
            break;
        }
        Segmentteil& teil = teile[anzahl++];
        teil.Start = stueck.Start;
        teil.Ende = stueck.Ende;
        teil.Art = stueck.IstFeld ? ArtVon(stueck) : Segmentart::Literal;
        teil.Laenge = stueck.IstFeld ? stueck.Laenge : 0;
    }
    return anzahl;
}

std::int32_t Segmente::Lies(Segmentart art, DateTime wert) noexcept
{
    switch (art) {
    case Segmentart::Tag:
        return wert.Day();
    case Segmentart::Monat:
    case Segmentart::Monatsname:
        return wert.Month();
    case Segmentart::JahrKurz:
    case Segmentart::Jahr:
        return wert.Year();
    case Segmentart::Stunde:
        return wert.Hour();
    case Segmentart::Stunde12:
        // Hours 0 and 12 both read as 12, and 15 reads as 3.
        return wert.Hour() % 12 == 0 ? 12 : wert.Hour() % 12;
    case Segmentart::Minute:
        return wert.Minute();
    case Segmentart::Sekunde:
        return wert.Second();
    case Segmentart::Tageszeit:
        return wert.Hour() >= 12 ? 1 : 0;
    default:
        return 0;
    }
}

void Segmente::Bereich(Segmentart art, DateTime wert, std::int32_t& minimum, std::int32_t& maximum) noexcept
{
    minimum = 0;
    maximum = 0;
    switch (art) {
    case Segmentart::Tag:
        minimum = 1;
        // The range of the day depends on the value: 29 in February 2024, 28 in February 2023.
        maximum = DateTime::DaysInMonth(wert.Year(), wert.Month());
        break;
    case Segmentart::Monat:
    case Segmentart::Monatsname:
    case Segmentart::Stunde12:
        minimum = 1;
        maximum = 12;
        break;
    case Segmentart::JahrKurz:
    case Segmentart::Jahr:
        minimum = 1;
        maximum = 9999;
        break;
    case Segmentart::Stunde:
        maximum = 23;
        break;
    case Segmentart::Minute:
    case Segmentart::Sekunde:
        maximum = 59;
        break;
    case Segmentart::Tageszeit:
        maximum = 1;
        break;
    default:
        break;
    }
}

// Setting February on 31 January 2023 gives 28 February. The time is added back as ticks, which
// keeps fractions of a second.
DateTime Segmente::Datum(std::int32_t jahr, std::int32_t monat, std::int32_t tag, DateTime wert)
{
    const std::int32_t tage = DateTime::DaysInMonth(jahr, monat);
    const DateTime tagesbeginn(jahr, monat, std::min(tag, tage), 0, 0, 0, 0, wert.Kind());
    return tagesbeginn.AddTicks(wert.TimeOfDay().Ticks());
}

DateTime Segmente::Setze(Segmentart art, DateTime wert, std::int64_t zahl)
{
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    Bereich(art, wert, minimum, maximum);
    // Clamped while still 64 bits wide, so the narrowing cannot wrap a huge number into the range.
    const auto n = static_cast<std::int32_t>(std::clamp<std::int64_t>(zahl, minimum, maximum));
    const std::int32_t stunde = wert.Hour();
    switch (art) {
    case Segmentart::Tag:
        // Number and day lie in the same month, so shifting by their difference cannot leave it.
        // Month and year go through Datum instead, because the old day may not exist there.
        return Verschoben(wert, n - wert.Day(), TimeSpan::TicksPerDay);
    case Segmentart::Monat:
    case Segmentart::Monatsname:
        return Datum(wert.Year(), n, wert.Day(), wert);
    case Segmentart::JahrKurz:
    case Segmentart::Jahr:
        return Datum(n, wert.Month(), wert.Day(), wert);
    case Segmentart::Stunde:
        return Verschoben(wert, n - stunde, TimeSpan::TicksPerHour);
    // At 15:20, setting 12 gives 0 + 12 - 15 = -3 hours, which is 12:20.
    case Segmentart::Stunde12:
        // The value keeps its half of the day: 12 is 0:xx before noon.
        return Verschoben(wert, n % 12 + (stunde >= 12 ? 12 : 0) - stunde, TimeSpan::TicksPerHour);
    case Segmentart::Minute:
        return Verschoben(wert, n - wert.Minute(), TimeSpan::TicksPerMinute);
    case Segmentart::Sekunde:
        return Verschoben(wert, n - wert.Second(), TimeSpan::TicksPerSecond);
    case Segmentart::Tageszeit:
        if (n == 1 && stunde < 12)
            return Verschoben(wert, 12, TimeSpan::TicksPerHour);
        if (n == 0 && stunde >= 12)
            return Verschoben(wert, -12, TimeSpan::TicksPerHour);
        return wert;
    default:
        return wert;
    }
}

DateTime Segmente::Dreh(Segmentart art, DateTime wert, std::int64_t schritt)
{
    if (!IstBearbeitbar(art))
        return wert;
    // There are two halves of the day, so a step of whatever size or sign switches to the other
    // one.
    if (art == Segmentart::Tageszeit)
        return Setze(art, wert, 1 - Lies(art, wert));
    // A step beyond 32 bits cannot land in any range; keep the sum exact.
    schritt = std::clamp<std::int64_t>(schritt, -100'000, 100'000);
    const std::int64_t zahl = Lies(art, wert) + schritt;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    Bereich(art, wert, minimum, maximum);
    // A year stops at its limits instead of wrapping: a step past 9999 leaves the value as it was.
    if (IstJahr(art)) {
        if (zahl < minimum || zahl > maximum)
            return wert;
        return Setze(art, wert, zahl);
    }
    // Wrapping lands on the opposite limit and drops the remainder: minute 58 with a step of 5
    // gives 63, which becomes 0 and not 3.
    if (zahl > maximum)
        return Setze(art, wert, minimum);
    if (zahl < minimum)
        return Setze(art, wert, maximum);
    return Setze(art, wert, zahl);
}

}
