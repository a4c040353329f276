/*
 * Stores the items in a vector and raises one change record per operation, after the vector
 * already shows the new state. Indexes are checked before anything is touched, so a refused call
 * changes and announces nothing.
 */
#include "ui/core/ObservableCollection.h"

namespace Zerant::UI {

// The limit is exclusive, so an empty list refuses index 0.
std::size_t ObservableCollection::Pruefe(std::int32_t index, std::int32_t grenze)
{
    if (index < 0 || index >= grenze)
        throw ArgumentOutOfRangeException("index");
    return static_cast<std::size_t>(index);
}

std::int32_t ObservableCollection::IndexOf(const Objekt& element) const
{
    for (std::size_t i = 0; i < m_elemente.size(); ++i) {
        if (m_elemente[i] == element)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

void ObservableCollection::Insert(std::int32_t index, Objekt element)
{
    // One past the last item is allowed here, which is how Add appends.
    const auto i = Pruefe(index, Count() + 1);
    // Inserts a copy because the record below takes the original.
    m_elemente.insert(m_elemente.begin() + static_cast<std::ptrdiff_t>(i), element);
    m_geaendert.Raise(Sammlungsaenderung::Hinzu(std::move(element), index));
}

void ObservableCollection::RemoveAt(std::int32_t index)
{
    const auto i = Pruefe(index, Count());
    Objekt alt = std::move(m_elemente[i]);
    m_elemente.erase(m_elemente.begin() + static_cast<std::ptrdiff_t>(i));
    m_geaendert.Raise(Sammlungsaenderung::Weg(std::move(alt), index));
}

void ObservableCollection::Set(std::int32_t index, Objekt element)
{
    const auto i = Pruefe(index, Count());
    Objekt alt = std::exchange(m_elemente[i], element);
    m_geaendert.Raise(Sammlungsaenderung::Ersetzt(std::move(element), std::move(alt), index));
}

// The new index counts after the removal: moving 0 to 2 in A, B, C gives B, C, A.
void ObservableCollection::Move(std::int32_t alt, std::int32_t neu)
{
    const auto a = Pruefe(alt, Count());
    const auto n = Pruefe(neu, Count());
    Objekt element = std::move(m_elemente[a]);
    m_elemente.erase(m_elemente.begin() + static_cast<std::ptrdiff_t>(a));
    m_elemente.insert(m_elemente.begin() + static_cast<std::ptrdiff_t>(n), element);
    m_geaendert.Raise(Sammlungsaenderung::Verschoben(std::move(element), neu, alt));
}

void ObservableCollection::Clear()
{
    m_elemente.clear();
    m_geaendert.Raise(Sammlungsaenderung::Zurueckgesetzt());
}

}
