#pragma once
// The selected dates of a calendar, sorted, without repeats, on their date
// parts, and the explicit blackout dates. After a change the selection sets
// its calendar's SelectedDate to its first date, refreshes the cells and
// raises SelectedDatesChanged with the dates added and removed.

#include "base/DateTime.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace Zerant::UI {

class Calendar;
enum class CalendarSelectionMode : std::uint8_t;

using Sperrpruefung = std::function<bool(DateTime)>;

class SelectedDatesCollection {
public:
    static constexpr std::int64_t kTagesgrenze = 100000;

    explicit SelectedDatesCollection(Calendar* besitzer = nullptr) noexcept
        : m_besitzer(besitzer)
    {
    }

    CalendarSelectionMode Modus() const noexcept { return m_modus; }
    void SetzeModus(CalendarSelectionMode modus) noexcept { m_modus = modus; }

    std::size_t Count() const noexcept { return m_daten.size(); }
    bool Empty() const noexcept { return m_daten.empty(); }
    // ArgumentOutOfRangeException "index".
    DateTime operator[](std::size_t index) const;
    const std::vector<DateTime>& Daten() const noexcept { return m_daten; }
    std::optional<DateTime> Minimum() const noexcept;
    std::optional<DateTime> Maximum() const noexcept;

    bool Contains(DateTime datum) const noexcept { return IndexOf(datum) >= 0; }
    // Negative when absent.
    std::ptrdiff_t IndexOf(DateTime datum) const noexcept;
    bool ContainsAnyBetween(DateTime erster, DateTime letzter) const noexcept;

    // The days from start to end, either way round, without those the
    // predicate blacks out; replacing the selection when asked. More than
    // `tagesgrenze` days fail with ArgumentOutOfRangeException "ende"; mode
    // None and a second date in SingleDate mode with
    // InvalidOperationException. A failure changes nothing.
    void AddRange(DateTime start, DateTime ende, bool ersetzen, std::int64_t tagesgrenze, const Sperrpruefung& gesperrt);
    // One date as the whole selection: InvalidOperationException in mode
    // None, ArgumentException "datum" for a blacked-out day.
    void ReplaceWith(DateTime datum);
    bool Remove(DateTime datum);
    void Clear();

private:
    void Gewechselt(const std::vector<DateTime>& alt);

    Calendar* m_besitzer;
    CalendarSelectionMode m_modus{};
    std::vector<DateTime> m_daten;
};

class CalendarBlackoutDatesCollection {
public:
    bool Contains(DateTime datum) const noexcept;
    void Add(DateTime datum);
    void Clear() noexcept { m_daten.clear(); }
    std::size_t Count() const noexcept { return m_daten.size(); }

private:
    std::vector<DateTime> m_daten;
};

}
