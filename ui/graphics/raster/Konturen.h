#pragma once
// Device-space polygons in single precision, written by the flattener and the
// stroker and read by the scan converter. One buffer is reused for many
// drawings; it only grows.

#include <cstdint>
#include <vector>

namespace Zerant::UI::Raster {

struct Kontur {
    std::int32_t Start = 0;
    std::int32_t Anzahl = 0;
    bool Geschlossen = false;

    bool operator==(const Kontur&) const = default;
};

class Konturen {
public:
    // More flattened points than this reject a geometry or a stroke.
    static constexpr std::int32_t kMaxPunkte = 1'000'000;

    Konturen();

    // glatt marks a vertex inside one flattened curve: the stroker bends
    // round there instead of joining, because the figure has no corner.
    std::int32_t Punkt(float x, float y, bool glatt = false)
    {
        const auto n = static_cast<std::size_t>(m_punktzahl);
        if (n == m_x.size())
            Wachse(n + 1);
        m_x[n] = x;
        m_y[n] = y;
        m_glatt[n] = glatt;
        return ++m_punktzahl;
    }
    // Finishes the figure that began at start; nothing when it has no point.
    void BeendeKontur(std::int32_t start, bool geschlossen)
    {
        if (start < m_punktzahl)
            m_liste.push_back({ start, m_punktzahl - start, geschlossen });
    }
    // Adds a closed figure of anzahl > 0 points whose coordinates and curve
    // marks the caller writes through the returned arrays: what anzahl calls
    // of Punkt and one of BeendeKontur give, without a check per point.
    struct Figur {
        float* X;
        float* Y;
        std::uint8_t* Glatt;
    };
    Figur GeschlosseneFigur(std::int32_t anzahl)
    {
        const auto start = static_cast<std::size_t>(m_punktzahl);
        if (m_x.size() - start < static_cast<std::size_t>(anzahl))
            Wachse(start + static_cast<std::size_t>(anzahl));
        m_liste.push_back({ m_punktzahl, anzahl, true });
        m_punktzahl += anzahl;
        return { m_x.data() + start, m_y.data() + start, m_glatt.data() + start };
    }
    void Leere() noexcept
    {
        m_punktzahl = 0;
        m_liste.clear();
    }
    // Drops the points from punktzahl on (a lone MoveTo point).
    void Kuerze(std::int32_t punktzahl) noexcept { m_punktzahl = punktzahl; }

    const float* X() const noexcept { return m_x.data(); }
    const float* Y() const noexcept { return m_y.data(); }
    const std::uint8_t* Glatt() const noexcept { return m_glatt.data(); }
    std::int32_t Punktzahl() const noexcept { return m_punktzahl; }
    const std::vector<Kontur>& Liste() const noexcept { return m_liste; }

private:
    // Doubles the arrays until they hold mindestens points.
    void Wachse(std::size_t mindestens);

    std::vector<float> m_x;
    std::vector<float> m_y;
    std::vector<std::uint8_t> m_glatt;
    std::int32_t m_punktzahl = 0;
    std::vector<Kontur> m_liste;
};

}
