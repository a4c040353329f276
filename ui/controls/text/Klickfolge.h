#pragma once
// Counts presses into single, double and triple clicks: a press within
// 500 ms and 4 units (both axes) of the previous one counts one more, up to
// three; any other press starts again at one.

#include "ui/graphics/Point.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Zerant::UI {

class Klickfolge {
public:
    static constexpr std::int64_t kZeit = 500;
    static constexpr double kAbstand = 4;

    // Records the press (time in ms, position in window units); its count.
    std::int32_t Druck(std::int64_t zeit, Graphics::Point ort) noexcept
    {
        const bool folgt = m_gedrueckt && zeit - m_zeit <= kZeit && zeit >= m_zeit
            && std::abs(ort.X - m_ort.X) <= kAbstand && std::abs(ort.Y - m_ort.Y) <= kAbstand;
        m_klicks = folgt ? std::min(m_klicks + 1, 3) : 1;
        m_gedrueckt = true;
        m_zeit = zeit;
        m_ort = ort;
        return m_klicks;
    }
    std::int32_t Klicks() const noexcept { return m_klicks; }

private:
    std::int64_t m_zeit = 0;
    Graphics::Point m_ort{};
    bool m_gedrueckt = false;
    std::int32_t m_klicks = 0;
};

}
