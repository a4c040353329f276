#pragma once
// Exact-area coverage by signed-area accumulation: every edge deposits, per
// pixel row, the area it bounds as differences into a row of float cells;
// the running sum along the row is each pixel's winding-weighted coverage.

#include <cstdint>
#include <span>
#include <vector>

namespace Zerant::UI::Raster {

class Akkumulator {
public:
    Akkumulator();

    // A block of hoehe rows of breite pixels, all cells zero.
    void Beginne(std::int32_t breite, std::int32_t hoehe);
    // One directed edge in block coordinates; downward edges add positive winding.
    void Kante(double x0, double y0, double x1, double y1);
    // Coverage of one row in 0..1 under the fill rule (1 non-zero, else even-odd).
    void Deckung(std::int32_t zeile, std::int32_t regel, std::span<float> ziel) const;

private:
    void Waagerecht(double x0, double y0, double x1, double y1);
    void Linie(float x0, float y0, float x1, float y1);

    std::vector<float> m_zellen;
    std::int32_t m_breite = 0;
    std::int32_t m_hoehe = 0;
    std::int32_t m_schritt = 2;
};

}
