/*
 * Puts a typed two-digit year into the century of a lower bound 80 years before the reference, or
 * into the next one if the date would fall before it.
 */
#include "ui/controls/basic/date/Datumsleser.h"

namespace Zerant::UI {

std::int32_t Datumsleser::ZweistelligesJahr(std::int32_t yy, std::int32_t tag, std::int32_t monat, DateTime referenz)
{
    const DateTime untergrenze = referenz.Year() <= 80 ? DateTime(1, 1, 1) : referenz.AddYears(-80);
    const std::int32_t jahr = untergrenze.Year();
    std::int32_t kandidat = jahr - jahr % 100 + yy;
    const bool davor = monat < untergrenze.Month() || (monat == untergrenze.Month() && tag < untergrenze.Day());
    // With a bound of 15 June 1944, yy 44 gives 2044 for 14 June but 1944 for 15 June.
    if (kandidat < jahr || (kandidat == jahr && davor))
        kandidat += 100;
    return kandidat;
}

}
