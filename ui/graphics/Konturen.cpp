/*
 * Collects points in two parallel arrays and records each contour as start index, point count and
 * closed flag.
 */
#include "ui/graphics/Konturen.h"

namespace Zerant::UI::Raster {

Konturen::Konturen()
    : m_x(256)
    , m_y(256)
{
    m_liste.reserve(16);
}

std::int32_t Konturen::Punkt(float x, float y)
{
    const auto n = static_cast<std::size_t>(m_punktzahl);
    if (n == m_x.size()) {
        m_x.resize(2 * n);
        m_y.resize(2 * n);
    }
    m_x[n] = x;
    m_y[n] = y;
    // Returns the new count, so the first point yields 1.
    return ++m_punktzahl;
}

void Konturen::BeendeKontur(std::int32_t start, bool geschlossen)
{
    // A contour without points is dropped.
    if (start < m_punktzahl)
        m_liste.push_back({ start, m_punktzahl - start, geschlossen });
}

}
