#include "ui/graphics/raster/Konturen.h"

namespace Zerant::UI::Raster {

Konturen::Konturen()
    : m_x(256)
    , m_y(256)
    , m_glatt(256)
{
    m_liste.reserve(16);
}

void Konturen::Wachse()
{
    m_x.resize(2 * m_x.size());
    m_y.resize(2 * m_y.size());
    m_glatt.resize(2 * m_glatt.size());
}

void Konturen::BeendeKontur(std::int32_t start, bool geschlossen)
{
    if (start < m_punktzahl)
        m_liste.push_back({ start, m_punktzahl - start, geschlossen });
}

}
