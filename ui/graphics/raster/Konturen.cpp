/*
 * Allocates the parallel point arrays and grows them together.
 */
#include "ui/graphics/raster/Konturen.h"

namespace Zerant::UI::Raster {

Konturen::Konturen()
    : m_x(256)
    , m_y(256)
    , m_glatt(256)
{
    m_liste.reserve(16);
}

void Konturen::Wachse(std::size_t mindestens)
{
    std::size_t n = m_x.size();
    // Starting from 256, 600 points give 1024.
    while (n < mindestens)
        n *= 2;
    m_x.resize(n);
    m_y.resize(n);
    m_glatt.resize(n);
}

}
