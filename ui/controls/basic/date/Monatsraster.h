#pragma once
// The three grids a calendar shows: 6 x 7 day cells of a month, the 12
// months of a year and the 12 years around a decade. A cell beyond
// 0001-01-01 or 9999-12-31 holds no date instead of failing.

#include "base/DateTime.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace Zerant::UI {

class Kalenderformat;

class Monatsraster {
public:
    static constexpr std::int32_t kZellen = 42;

    // Any integer is a first day of the week, taken modulo 7 (0 Sunday).
    static Monatsraster Fuer(DateTime datum, std::int32_t ersterTag) noexcept;

    // Cell 0 as a day number since 0001-01-01; negative in January of year 1.
    std::int64_t ErsterTagNummer() const noexcept { return m_ersterTag; }
    // Cells before the 1st, 1 to 7.
    std::int32_t Vorlauf() const noexcept { return m_vorlauf; }
    std::int32_t Tage() const noexcept { return m_tage; }
    DateTimeKind Art() const noexcept { return m_art; }
    std::int32_t ErsterWochentag() const noexcept { return m_ersterWochentag; }

    std::optional<DateTime> Tag(std::int32_t zelle) const noexcept;
    // -1 when the date lies outside the 42 cells.
    std::int32_t Zelle(DateTime datum) const noexcept;
    // The week number beside a row, 0 for none; ArgumentNullException
    // without a format.
    std::int32_t Wochennummer(std::int32_t zeile, const Kalenderformat* format) const;

private:
    std::int64_t m_ersterTag = 0;
    std::int32_t m_vorlauf = 7;
    std::int32_t m_tage = 31;
    DateTimeKind m_art = DateTimeKind::Unspecified;
    std::int32_t m_ersterWochentag = 0;
};

struct Jahresraster {
    std::int32_t Jahr = 1;
    DateTimeKind Art = DateTimeKind::Unspecified;

    static Jahresraster Fuer(DateTime datum) noexcept { return {datum.Year(), datum.Kind()}; }
    // The 1st of month i + 1; none outside 0 to 11.
    std::optional<DateTime> Monat(std::int32_t i) const noexcept;
};

struct Jahrzehntraster {
    std::int32_t Anfang = 0; // a year minus the year modulo 10

    // Anfang - 1 + i; none outside 0 to 11 or years 1 to 9999.
    std::optional<std::int32_t> Jahr(std::int32_t i) const noexcept;
};

}
