/*
 * Keeps a calendar's display range wide enough for the selected dates and the shown date inside
 * that range. The coercions hold no state: they take the limits as arguments, skip absent ones and
 * return the result. MeldeUeberlauf turns a message into an exception object for the application.
 */
#include "ui/controls/basic/date/Kalenderregeln.h"

#include "base/Exception.h"
#include "ui/core/Anwendung.h"

namespace Zerant::UI {

std::optional<DateTime> Kalenderregeln::KoerziereStart(std::optional<DateTime> start, std::optional<DateTime> kleinste)
{
    if (!start)
        return std::nullopt;
    if (kleinste && kleinste->Date() < start->Date())
        return kleinste->Date();
    return start->Date();
}

std::optional<DateTime> Kalenderregeln::KoerziereEnde(
    std::optional<DateTime> ende, std::optional<DateTime> start, std::optional<DateTime> groesste)
{
    if (!ende)
        return std::nullopt;
    DateTime ergebnis = ende->Date();
    // Both tests compare the passed end, not ergebnis: end 5th, start 8th and largest 10th set the
    // 8th, then the 10th.
    if (start && ende->Date() < start->Date())
        ergebnis = start->Date();
    if (groesste && ende->Date() < groesste->Date())
        ergebnis = groesste->Date();
    return ergebnis;
}

DateTime Kalenderregeln::KoerziereAnzeige(DateTime anzeige, std::optional<DateTime> start, std::optional<DateTime> ende)
{
    const DateTime datum = anzeige.Date();
    if (start && datum < start->Date())
        return start->Date();
    if (ende && datum > ende->Date())
        return ende->Date();
    return datum;
}

void Kalenderregeln::MeldeUeberlauf(std::string_view meldung) noexcept
{
    // Building the text can throw too, and an exception leaving a noexcept function ends the
    // program.
    try {
        const std::string text
            = meldung.empty() ? std::string("Der Vorgang ist im aktuellen Zustand nicht zulässig.") : std::string(meldung);
        Anwendung::MeldeAusnahme(std::make_exception_ptr(InvalidOperationException(text)));
    } catch (const std::exception&) {
        // The callers go on after the report; a failing report changes nothing.
    }
}

}
