/*
 * Keeps the built-in icons as a compile-time table of path data and hands out the geometries
 * parsed from it. The enum value, the table row and the parsed geometry share one index, so the
 * rows must stand in the order of Symbol. Name and Pfaddaten read only the table; Hole,
 * HatRichtung and a successful Finde go through Geometrien, whose first call parses every icon at
 * once. Callers share those objects, and HatRichtung recognises an icon by its address.
 */
#include "ui/framework/shell/Symbole.h"

#include "base/Exception.h"

#include <algorithm>
#include <array>

namespace Zerant::UI {

namespace {

// One row of the table. The name is kept for every icon, whether or not it can be searched for.
struct Eintrag {
    std::string_view name;
    // Whether Finde may return the icon. Symbole::Name ignores this flag, so it gives "Uhr" for an
    // icon that Finde("Uhr") does not yield.
    bool benannt;
    // Set for the left and right chevrons and arrows and for the half star, whose shapes change
    // meaning or side when mirrored.
    bool richtung;
    // An "F0" prefix fills even-odd (outlines with holes), otherwise nonzero.
    std::string_view daten;
};

// A new icon needs its enum value and its row at the same position, and a higher kAnzahl. Too many
// rows do not compile, but missing ones would be filled with empty rows at the end. Minus shows
// how to read the data: from (2, 7.25) it goes 12 right, 1.5 down and back to x = 2, a bar centred
// on 8 both ways. Maximieren sets a square from 4 to 12 inside one from 2.5 to 13.5; even-odd
// filling leaves a frame 1.5 thick.
constexpr std::array<Eintrag, Symbole::kAnzahl> kSymbole{{
    {"Haken", true, false, "M2.3 8.6L3.4 7.5L6.2 10.3L12.6 3.9L13.7 5L6.2 12.5Z"},
    {"Schliessen", true, false, "M3.5 2.4L8 6.9L12.5 2.4L13.6 3.5L9.1 8L13.6 12.5L12.5 13.6L8 9.1L3.5 13.6L2.4 12.5L6.9 8L2.4 3.5Z"},
    {"Plus", true, false, "M7.25 2h1.5v5.25H14v1.5H8.75V14h-1.5V8.75H2v-1.5h5.25Z"},
    {"Minus", true, false, "M2 7.25h12v1.5H2Z"},
    {"Maximieren", true, false, "F0M2.5 2.5H13.5V13.5H2.5Z M4 4V12H12V4Z"},
    {"Wiederherstellen", true, false, "F0M2.5 5H11V13.5H2.5Z M4 6.5V12H9.5V6.5Z M5 2.5H13.5V11H12V4H5Z"},
    {"ChevronOben", true, false, "M8 4.4L14.1 10.5L13 11.6L8 6.6L3 11.6L1.9 10.5Z"},
    {"ChevronUnten", true, false, "M8 11.6L1.9 5.5L3 4.4L8 9.4L13 4.4L14.1 5.5Z"},
    {"ChevronLinks", true, true, "M4.4 8L10.5 14.1L11.6 13L6.6 8L11.6 3L10.5 1.9Z"},
    {"ChevronRechts", true, true, "M11.6 8L5.5 14.1L4.4 13L9.4 8L4.4 3L5.5 1.9Z"},
    {"PfeilLinks", true, true, "M2 8L7 3L8.06 4.06L4.87 7.25H14V8.75H4.87L8.06 11.94L7 13Z"},
    {"PfeilRechts", true, true, "M14 8L9 3L7.94 4.06L11.13 7.25H2V8.75H11.13L7.94 11.94L9 13Z"},
    // Ring and handle turn the same way, so nonzero filling joins them.
    {"Suche", true, false,
        "M6.5 2A4.5 4.5 0 1 1 6.5 11A4.5 4.5 0 1 1 6.5 2Z M6.5 3.5A3 3 0 1 0 6.5 9.5A3 3 0 1 0 6.5 3.5Z "
        "M9.33 8.27L14.43 13.37L13.37 14.43L8.27 9.33Z"},
    {"Menue", true, false, "M2 3.25H14V4.75H2Z M2 7.25H14V8.75H2Z M2 11.25H14V12.75H2Z"},
    {"Info", true, false,
        "F0M8 1.5A6.5 6.5 0 1 1 8 14.5A6.5 6.5 0 1 1 8 1.5Z M8 3A5 5 0 1 0 8 13A5 5 0 1 0 8 3Z "
        "M8 4.1A0.9 0.9 0 1 1 8 5.9A0.9 0.9 0 1 1 8 4.1Z M7.25 7H8.75V11.75H7.25Z"},
    {"Warnung", true, false,
        "F0M8 1.5L15 14H1Z M8 4.4L3.5 12.6H12.5Z M7.3 6.2H8.7V10H7.3Z M8 10.5A0.8 0.8 0 1 1 8 12.1A0.8 0.8 0 1 1 8 10.5Z"},
    {"Fehler", true, false,
        "F0M8 1.5A6.5 6.5 0 1 1 8 14.5A6.5 6.5 0 1 1 8 1.5Z M8 3A5 5 0 1 0 8 13A5 5 0 1 0 8 3Z "
        "M5.6 4.5L8 6.9L10.4 4.5L11.5 5.6L9.1 8L11.5 10.4L10.4 11.5L8 9.1L5.6 11.5L4.5 10.4L6.9 8L4.5 5.6Z"},
    {"FrageSymbol", false, false,
        "F0M8 1.5A6.5 6.5 0 1 1 8 14.5A6.5 6.5 0 1 1 8 1.5Z M8 3A5 5 0 1 0 8 13A5 5 0 1 0 8 3Z "
        "M5.4 6.3A2.6 2.6 0 1 1 9.3 8.55L8.75 9V10.4H7.25V8.3L8.55 7.25A1.1 1.1 0 1 0 6.9 6.3Z "
        "M8 11.05A0.85 0.85 0 1 1 8 12.75A0.85 0.85 0 1 1 8 11.05Z"},
    {"SchildSymbol", false, false,
        "F0M8 1L14 3.2V7.5C14 11 11.5 13.6 8 15C4.5 13.6 2 11 2 7.5V3.2Z "
        "M8 2.5L3.4 4.2V7.5C3.4 10.2 5.3 12.3 8 13.5C10.7 12.3 12.6 10.2 12.6 7.5V4.2Z "
        "M7.3 4.8H8.7V8.8H7.3Z M8 9.6A0.8 0.8 0 1 1 8 11.2A0.8 0.8 0 1 1 8 9.6Z"},
    {"Ordner", true, false, "F0M1.5 3H6.2L7.7 4.5H14.5V13H1.5Z M3 6V11.5H13V6Z"},
    {"Datei", true, false, "F0M3 1.5H9.5L13 5V14.5H3Z M4.5 3V13H11.5V6.5H8V3Z"},
    {"Stecknadel", false, false, "M8 2A3.5 3.5 0 1 1 8 9A3.5 3.5 0 1 1 8 2Z M8.75 8L8 15L7.25 8Z"},
    {"Speichern", true, false,
        "F0M2 2H11.5L14 4.5V14H2Z M4.5 8.5H11.5V12.5H4.5Z M5 3.5H10.5V6.5H5Z M8.5 4H9.75V6H8.5Z"},
    {"Loeschen", true, false,
        "F0M2.5 3.5H13.5V5H2.5Z M6 1.5H10V3.5H8.75V2.75H7.25V3.5H6Z M3.5 5.5H12.5L11.7 14.5H4.3Z "
        "M5 7L5.6 13H10.4L11 7Z M7.25 8H8.75V12H7.25Z"},
    {"Bearbeiten", true, false, "M2 14L2.92 11.38L11.45 2.85L13.15 4.55L4.62 13.08Z"},
    {"Kopieren", true, false, "F0M5 4.5H13.5V14.5H5Z M6.5 6V13H12V6Z M2.5 1.5H10.5V3H4V11.5H2.5Z"},
    // The band and the head both run counter-clockwise and join under nonzero.
    {"Aktualisieren", true, false, "M8 3A5.5 5.5 0 1 0 12.76 5.75L11.46 6.5A4 4 0 1 1 8 4.5Z M8 1.3V6.2L10.8 3.75Z"},
    {"Startseite", true, false, "M8 1.5L15 8H13V14.5H9.5V10H6.5V14.5H3V8H1Z"},
    {"Stern", true, false, "M8 1.6L9.7 6.05L14.47 6.3L10.76 9.3L12 13.9L8 11.3L4 13.9L5.24 9.3L1.53 6.3L6.3 6.05Z"},
    {"KalenderSymbol", false, false,
        "M3 2.5H13A1.5 1.5 0 0 1 14.5 4V13A1.5 1.5 0 0 1 13 14.5H3A1.5 1.5 0 0 1 1.5 13V4A1.5 1.5 0 0 1 3 2.5Z "
        "M3 6V13H13V6Z M4.5 1H6V3.5H4.5Z M10 1H11.5V3.5H10Z M4.25 7.5H6.25V9.5H4.25Z M7 7.5H9V9.5H7Z "
        "M9.75 7.5H11.75V9.5H9.75Z M4.25 10.5H6.25V12.5H4.25Z M7 10.5H9V12.5H7Z"},
    // The inner circle turns against the outer one, the hands with the outer:
    // nonzero filling gives a ring and solid hands.
    {"Uhr", false, false,
        "M8 1.5A6.5 6.5 0 1 1 7.99 1.5Z M8 2.75A5.25 5.25 0 1 0 8.01 2.75Z M7.4 4H8.6V7.7L11.1 9.6L10.4 10.6L7.4 8.3Z"},
    // The star of Stern around the same star at half size, whole or its right half.
    {"SternLeer", false, false,
        "F0M8 1.6L9.7 6.05L14.47 6.3L10.76 9.3L12 13.9L8 11.3L4 13.9L5.24 9.3L1.53 6.3L6.3 6.05Z "
        "M8 5L8.85 7.23L11.23 7.35L9.38 8.85L10 11.15L8 9.85L6 11.15L6.62 8.85L4.76 7.35L7.15 7.23Z"},
    {"SternHalb", false, true,
        "F0M8 1.6L9.7 6.05L14.47 6.3L10.76 9.3L12 13.9L8 11.3L4 13.9L5.24 9.3L1.53 6.3L6.3 6.05Z "
        "M8 5L8.85 7.23L11.23 7.35L9.38 8.85L10 11.15L8 9.85Z"},
    {"Abspielen", false, false, "M4 2.5L13 8L4 13.5Z"},
    {"Anhalten", false, false, "M3.5 3.5H12.5V12.5H3.5Z"},
    {"Pause", false, false, "M4 3H7V13H4Z M9 3H12V13H9Z"},
    {"Datenbank", false, false,
        "F0M2.5 4A5.5 2 0 0 1 13.5 4V12A5.5 2 0 0 1 2.5 12Z M4 4A4 1 0 1 1 12 4A4 1 0 1 1 4 4Z "
        "M4 6.9A4.4 1.4 0 0 0 12 6.9V11.4A4.4 1.4 0 0 1 4 11.4Z"},
    {"Tabelle", false, false,
        "F0M1.5 2.5H14.5V13.5H1.5Z M2.5 5H5.5V8H2.5Z M6.5 5H9.5V8H6.5Z M10.5 5H13.5V8H10.5Z "
        "M2.5 9H5.5V12.5H2.5Z M6.5 9H9.5V12.5H6.5Z M10.5 9H13.5V12.5H10.5Z"},
}};

// Counts the searchable rows at compile time, so the check costs nothing when the program runs.
constexpr bool Benannt(std::size_t n) noexcept
{
    std::size_t z = 0;
    for (const Eintrag& e : kSymbole)
        z += e.benannt ? 1 : 0;
    return z == n;
}
// Changing a flag, or adding a searchable row, without adjusting kBenannte stops the build here;
// 26 of the 38 rows are searchable now.
static_assert(Benannt(Symbole::kBenannte));

// The parsed icons, in table order. The local static is initialised once even when several threads
// arrive together, and the array is constant afterwards, so the references that Hole returns stay
// valid and keep pointing to the same geometry.
const std::array<Symbole::Zeiger, Symbole::kAnzahl>& Geometrien()
{
    static const std::array<Symbole::Zeiger, Symbole::kAnzahl> geometrien = [] {
        std::array<Symbole::Zeiger, Symbole::kAnzahl> g;
        for (std::size_t i = 0; i < g.size(); ++i)
            g[i] = Graphics::PathGeometry::Parse(kSymbole[i].daten);
        return g;
    }();
    return geometrien;
}

}

const Symbole::Zeiger& Symbole::Hole(Symbol symbol)
{
    // The enumerators count up from 0 without gaps, so the value is the row number. Tabelle is 37;
    // a cast value of 38 or more is caught below instead of reading past the array.
    const auto i = static_cast<std::size_t>(symbol);
    if (i >= kSymbole.size())
        throw ArgumentOutOfRangeException("symbol", "Dieses Symbol gibt es nicht.");
    return Geometrien()[i];
}

std::string_view Symbole::Name(Symbol symbol) noexcept
{
    // Here a value past the table gives an empty view instead of the exception Hole throws, which
    // fits the noexcept promise.
    const auto i = static_cast<std::size_t>(symbol);
    return i < kSymbole.size() ? kSymbole[i].name : std::string_view{};
}

std::string_view Symbole::Pfaddaten(Symbol symbol) noexcept
{
    const auto i = static_cast<std::size_t>(symbol);
    return i < kSymbole.size() ? kSymbole[i].daten : std::string_view{};
}

// The comparison is exact and case-sensitive: "Haken" is found, "haken" gives null. A name that is
// not found does not trigger parsing.
Symbole::Zeiger Symbole::Finde(std::string_view name)
{
    const auto* e = std::find_if(kSymbole.begin(), kSymbole.end(),
        [name](const Eintrag& eintrag) { return eintrag.benannt && eintrag.name == name; });
    // The distance from the first row is the index of the matching geometry.
    return e == kSymbole.end() ? nullptr : Geometrien()[static_cast<std::size_t>(e - kSymbole.begin())];
}

// Compares pointers, not outlines: a geometry parsed anew from the data of PfeilLinks gives false,
// while the one from Hole gives true. Null and foreign geometries give false, so they count as
// having no direction.
bool Symbole::HatRichtung(const Graphics::PathGeometry* geometrie) noexcept
{
    if (!geometrie)
        return false;
    const auto& g = Geometrien();
    for (std::size_t i = 0; i < g.size(); ++i) {
        if (g[i].get() == geometrie)
            return kSymbole[i].richtung;
    }
    return false;
}

}
