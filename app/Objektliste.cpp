/*
 * Looks items up by checked index and by equality search.
 */
#include "app/Objektliste.h"

#include "base/Exception.h"

#include <algorithm>

namespace Zerant::Mail::Client {

UI::Objekt Objektliste::Element(std::int32_t index) const
{
    // Negatives are refused here, before the cast could wrap -1 into a huge index.
    if (index < 0 || index >= Count())
        throw ArgumentOutOfRangeException("index");
    return m_elemente[static_cast<std::size_t>(index)];
}

std::int32_t Objektliste::IndexOf(const UI::Objekt& element) const
{
    const auto it = std::find(m_elemente.begin(), m_elemente.end(), element);
    // Of several equal items the first counts.
    return it == m_elemente.end() ? -1 : static_cast<std::int32_t>(it - m_elemente.begin());
}

}
