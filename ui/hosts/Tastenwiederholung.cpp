/*
 * Keeps the time of the next key repeat, which the host loop polls through Nimm.
 */
#include "ui/hosts/Tastenwiederholung.h"

#include <algorithm>

namespace Zerant::UI {

void Tastenwiederholung::Setze(std::int32_t rate, std::int32_t verzoegerung) noexcept
{
    // A rate of 30 gives 33 ms; the cap keeps the interval at 10 ms or more.
    m_abstand = rate > 0 ? 1000 / std::min(rate, 100) : 0;
    m_verzoegerung = std::clamp(verzoegerung, 0, 5000);
    if (m_abstand == 0)
        m_faellig = kNie;
}

void Tastenwiederholung::Beginne(std::int32_t taste, std::int64_t jetzt) noexcept
{
    m_taste = taste;
    m_faellig = m_abstand != 0 ? jetzt + m_verzoegerung : kNie;
}

bool Tastenwiederholung::Nimm(std::int64_t jetzt, std::int32_t& taste) noexcept
{
    taste = m_taste;
    if (jetzt < m_faellig)
        return false;
    // With interval 40 and due time 1000, a call at 1010 sets 1040, one at 1100 sets 1140.
    m_faellig = jetzt - m_faellig < m_abstand ? m_faellig + m_abstand : jetzt + m_abstand;
    return true;
}

}
