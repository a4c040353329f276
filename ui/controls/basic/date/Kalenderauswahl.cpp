/*
 * Keeps selected and blocked days as sorted lists of dates without duplicates, which is what the
 * binary searches and set operations rely on. Changes to the selection make their checks first,
 * then replace the list and hand the old one to Gewechselt. That works out which days came and
 * went and tells the owning calendar, which therefore already sees the new list. Calls that change
 * nothing report nothing.
 */
#include "ui/controls/basic/date/Kalenderauswahl.h"

#include "ui/controls/basic/date/Calendar.h"

#include "base/Exception.h"

#include <algorithm>

namespace Zerant::UI {

namespace {

constexpr std::int64_t kTicksProTag = TimeSpan::TicksPerDay;

void Unterschied(const std::vector<DateTime>& a, const std::vector<DateTime>& b, std::vector<DateTime>& nurA)
{
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(nurA));
}

}

DateTime SelectedDatesCollection::operator[](std::size_t index) const
{
    if (index >= m_daten.size())
        throw ArgumentOutOfRangeException("index");
    return m_daten[index];
}

std::optional<DateTime> SelectedDatesCollection::Minimum() const noexcept
{
    if (m_daten.empty())
        return std::nullopt;
    return m_daten.front();
}

std::optional<DateTime> SelectedDatesCollection::Maximum() const noexcept
{
    if (m_daten.empty())
        return std::nullopt;
    return m_daten.back();
}

std::ptrdiff_t SelectedDatesCollection::IndexOf(DateTime datum) const noexcept
{
    // The time of day is dropped before the search, so any moment of a selected day finds it.
    const DateTime d = datum.Date();
    const auto it = std::lower_bound(m_daten.begin(), m_daten.end(), d);
    if (it == m_daten.end() || *it != d)
        return -1;
    return it - m_daten.begin();
}

bool SelectedDatesCollection::ContainsAnyBetween(DateTime erster, DateTime letzter) const noexcept
{
    // The first selected day not before erster decides: if it lies after letzter, no other can be
    // in the range.
    const auto it = std::lower_bound(m_daten.begin(), m_daten.end(), erster.Date());
    return it != m_daten.end() && *it <= letzter.Date();
}

void SelectedDatesCollection::AddRange(
    DateTime start, DateTime ende, bool ersetzen, std::int64_t tagesgrenze, const Sperrpruefung& gesperrt)
{
    if (m_modus == CalendarSelectionMode::None)
        throw InvalidOperationException("Der Kalender erlaubt keine Auswahl (SelectionMode = None).");
    DateTime lo = std::min(start.Date(), ende.Date());
    const DateTime hi = std::max(start.Date(), ende.Date());
    // Both ends count, so the 3rd to the 5th is 3 days. Checked before the loop, which keeps a
    // huge range from being built.
    if ((hi.Ticks() - lo.Ticks()) / kTicksProTag + 1 > tagesgrenze)
        throw ArgumentOutOfRangeException("ende", "Die Auswahl umfasst mehr als " + std::to_string(tagesgrenze) + " Tage.");
    std::vector<DateTime> neu;
    if (!ersetzen)
        neu = m_daten;
    std::vector<DateTime> bereich;
    // The loop ends on hi before another day is added, so a range up to the last supported date
    // does not step past it.
    for (DateTime d = lo;; d = DateTime(d.Ticks() + kTicksProTag, d.Kind())) {
        if (!gesperrt || !gesperrt(d))
            bereich.push_back(d);
        if (d == hi)
            break;
    }
    std::vector<DateTime> vereint;
    std::set_union(neu.begin(), neu.end(), bereich.begin(), bereich.end(), std::back_inserter(vereint));
    // Thrown before m_daten is touched, so the old selection survives. Blocked days are already
    // left out and do not count.
    if (m_modus == CalendarSelectionMode::SingleDate && vereint.size() > 1)
        throw InvalidOperationException("Der Kalender erlaubt nur eine Auswahl.");
    if (vereint == m_daten)
        return;
    std::vector<DateTime> alt = std::move(m_daten);
    m_daten = std::move(vereint);
    Gewechselt(alt);
}

void SelectedDatesCollection::ReplaceWith(DateTime datum)
{
    if (m_modus == CalendarSelectionMode::None)
        throw InvalidOperationException("Der Kalender erlaubt keine Auswahl (SelectionMode = None).");
    const DateTime d = datum.Date();
    if (m_besitzer != nullptr && m_besitzer->WahlGesperrt(d))
        throw ArgumentException("Der Tag ist gesperrt und kann nicht gewählt werden.", "datum");
    if (m_daten.size() == 1 && m_daten.front() == d)
        return;
    std::vector<DateTime> alt = std::move(m_daten);
    m_daten = {d};
    Gewechselt(alt);
}

bool SelectedDatesCollection::Remove(DateTime datum)
{
    const std::ptrdiff_t i = IndexOf(datum);
    if (i < 0)
        return false;
    // A copy, not a move, because the erase below still needs the list.
    std::vector<DateTime> alt = m_daten;
    m_daten.erase(m_daten.begin() + i);
    Gewechselt(alt);
    return true;
}

void SelectedDatesCollection::Clear()
{
    if (m_daten.empty())
        return;
    std::vector<DateTime> alt = std::move(m_daten);
    m_daten.clear();
    Gewechselt(alt);
}

void SelectedDatesCollection::Gewechselt(const std::vector<DateTime>& alt)
{
    // Without an owner the list works on its own and nobody is told.
    if (m_besitzer == nullptr)
        return;
    std::vector<DateTime> hinzu, weg;
    Unterschied(m_daten, alt, hinzu);
    Unterschied(alt, m_daten, weg);
    m_besitzer->AuswahlGewechselt(hinzu, weg);
}

bool CalendarBlackoutDatesCollection::Contains(DateTime datum) const noexcept
{
    return std::binary_search(m_daten.begin(), m_daten.end(), datum.Date());
}

void CalendarBlackoutDatesCollection::Add(DateTime datum)
{
    const DateTime d = datum.Date();
    // Inserting at the found place keeps the order that Contains needs; a day already present is
    // not added again.
    const auto it = std::lower_bound(m_daten.begin(), m_daten.end(), d);
    if (it == m_daten.end() || *it != d)
        m_daten.insert(it, d);
}

}
