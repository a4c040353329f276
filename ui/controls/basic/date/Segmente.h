#pragma once
// A date or time pattern as a row of segments (the fields a user edits one
// by one and the literal text between them) and the arithmetic on one
// segment of a date-time value: read, range, set and spin. Spinning never
// carries into the next larger unit.

#include "base/DateTime.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Zerant::UI {

enum class Segmentart : std::uint8_t {
    Literal = 0,
    Tag = 1,
    Monat = 2,
    Monatsname = 3,
    JahrKurz = 4,
    Jahr = 5,
    Stunde = 6,
    Stunde12 = 7,
    Minute = 8,
    Sekunde = 9,
    Tageszeit = 10,
    Wochentag = 11,
};

struct Segmentteil {
    Segmentart Art = Segmentart::Literal;
    // Pattern bytes covered, end exclusive; a literal's include its quotes
    // and backslashes.
    std::size_t Start = 0;
    std::size_t Ende = 0;
    // Run of the field letters; 0 for a literal.
    std::int32_t Laenge = 0;

    bool operator==(const Segmentteil&) const = default;
};

class Segmente {
public:
    Segmente() = delete;

    static bool IstBearbeitbar(Segmentart art) noexcept;
    static bool IstZahl(Segmentart art) noexcept;
    static bool IstJahr(Segmentart art) noexcept { return art == Segmentart::JahrKurz || art == Segmentart::Jahr; }

    // The number of segments; when one more was due and the array was
    // full, ueberlauf is set and the segments found so far stay.
    static std::int32_t Zerlege(std::string_view muster, Segmentteil* teile, std::int32_t kapazitaet, bool& ueberlauf) noexcept;

    static std::int32_t Lies(Segmentart art, DateTime wert) noexcept;
    // (0, 0) for the kinds that have no range.
    static void Bereich(Segmentart art, DateTime wert, std::int32_t& minimum, std::int32_t& maximum) noexcept;
    // The number is clamped into the kind's range first.
    static DateTime Setze(Segmentart art, DateTime wert, std::int64_t zahl);
    static DateTime Dreh(Segmentart art, DateTime wert, std::int64_t schritt);
    // The day cut to the month's length; kind and time of day from the value.
    static DateTime Datum(std::int32_t jahr, std::int32_t monat, std::int32_t tag, DateTime wert);
};

}
