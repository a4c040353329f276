#pragma once
// The coercion of a calendar's display range and display date, on the date
// part only, and the report of a breached limit.

#include "base/DateTime.h"

#include <optional>
#include <string_view>

namespace Zerant::UI {

class Kalenderregeln {
public:
    Kalenderregeln() = delete;

    // The start never lies after the smallest selected date.
    static std::optional<DateTime> KoerziereStart(std::optional<DateTime> start, std::optional<DateTime> kleinste);
    // Not before the start; not before the largest selected date, which wins.
    static std::optional<DateTime> KoerziereEnde(
        std::optional<DateTime> ende, std::optional<DateTime> start, std::optional<DateTime> groesste);
    static DateTime KoerziereAnzeige(DateTime anzeige, std::optional<DateTime> start, std::optional<DateTime> ende);
    // An InvalidOperationException offered to Anwendung::MeldeAusnahme;
    // never throws.
    static void MeldeUeberlauf(std::string_view meldung) noexcept;
};

}
