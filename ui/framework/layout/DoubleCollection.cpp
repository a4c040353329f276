/*
 * Implements the list so that each public method takes the lock once and the private helpers rely
 * on it being held. Each method that changes values calls Melde before it releases the lock, so
 * observers hear of changes in the order they happened.
 */
#include "ui/framework/layout/DoubleCollection.h"

#include "base/Exception.h"

#include <algorithm>

namespace Zerant::UI {

DoubleCollection::DoubleCollection(std::initializer_list<double> werte)
    : m_werte(werte)
{
}

std::int32_t DoubleCollection::Count() const
{
    const std::lock_guard lock(m_sperre);
    return static_cast<std::int32_t>(m_werte.size());
}

// Takes no lock itself: the callers hold m_sperre, and a std::mutex must not be locked twice by
// one thread.
void DoubleCollection::PruefeIndex(std::int32_t index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_werte.size())
        throw ArgumentOutOfRangeException("index", "Der Index liegt außerhalb der Liste.");
}

double DoubleCollection::Get(std::int32_t index) const
{
    const std::lock_guard lock(m_sperre);
    PruefeIndex(index);
    return m_werte[static_cast<std::size_t>(index)];
}

// Signals even when the new value equals the old one.
void DoubleCollection::Set(std::int32_t index, double wert)
{
    const std::lock_guard lock(m_sperre);
    PruefeIndex(index);
    m_werte[static_cast<std::size_t>(index)] = wert;
    Melde();
}

void DoubleCollection::Add(double wert)
{
    const std::lock_guard lock(m_sperre);
    m_werte.push_back(wert);
    Melde();
}

void DoubleCollection::Clear()
{
    const std::lock_guard lock(m_sperre);
    m_werte.clear();
    Melde();
}

void DoubleCollection::Ersetze(std::vector<double> werte)
{
    const std::lock_guard lock(m_sperre);
    m_werte = std::move(werte);
    Melde();
}

void DoubleCollection::Kopiere(std::vector<double>& ziel) const
{
    const std::lock_guard lock(m_sperre);
    // Reuses the memory ziel already has, so a caller that keeps its vector avoids repeated
    // allocations.
    ziel.assign(m_werte.begin(), m_werte.end());
}

bool DoubleCollection::Beobachte(Beobachter& beobachter)
{
    const std::lock_guard lock(m_sperre);
    // Checked before the limit, so an element already registered gets true even when the list is
    // full.
    if (std::find(m_beobachter.begin(), m_beobachter.end(), &beobachter) != m_beobachter.end())
        return true;
    if (m_beobachter.size() >= static_cast<std::size_t>(kBeobachtergrenze))
        return false;
    m_beobachter.push_back(&beobachter);
    return true;
}

void DoubleCollection::Vergiss(Beobachter& beobachter)
{
    const std::lock_guard lock(m_sperre);
    // Does nothing if the observer is not registered.
    std::erase(m_beobachter, &beobachter);
}

std::int32_t DoubleCollection::Beobachtende() const
{
    const std::lock_guard lock(m_sperre);
    return static_cast<std::int32_t>(m_beobachter.size());
}

void DoubleCollection::Melde()
{
    for (Beobachter* b : m_beobachter)
        b->ListeGeaendert();
}

}
