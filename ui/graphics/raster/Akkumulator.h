#pragma once
// Exact-area coverage by signed-area accumulation: every edge deposits, per
// pixel row, the area it bounds as differences into a row of float cells;
// the running sum along the row is each pixel's winding-weighted coverage.
//
// Cells are grouped in blocks of 4 (a stroked outline touches only a few
// pixels of each row, and every touched block is computed and blended
// whole); a bit per block records which ones an edge touched. Between
// touched blocks the running sum cannot change, so a row is read as runs of
// constant coverage and short computed stretches, and only touched blocks
// are cleared for the next block of rows (by the run sweep as it reads them,
// else by Beginne).

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Zerant::UI::Raster {

// A stretch of one coverage row: columns [Von, Bis); Fest means every
// column has the coverage Wert, otherwise the row buffer holds the values.
struct Lauf {
    std::int32_t Von = 0;
    std::int32_t Bis = 0;
    float Wert = 0;
    bool Fest = false;
};

class Akkumulator {
public:
    Akkumulator();

    // A block of hoehe rows of breite pixels, all cells zero.
    void Beginne(std::int32_t breite, std::int32_t hoehe);
    // One directed edge in block coordinates; downward edges add positive winding.
    void Kante(double x0, double y0, double x1, double y1);
    // The same for single-precision coordinates (the filler's): an edge
    // inside the block, the common case, goes straight to the rows.
    void Kante(float x0, float y0, float x1, float y1)
    {
        if (x0 >= 0 && x0 <= m_breiteF && x1 >= 0 && x1 <= m_breiteF && y0 >= 0 && y0 <= m_hoeheF && y1 >= 0
            && y1 <= m_hoeheF) {
            // Vertical edges (the sides of rectangles and of their strokes)
            // take a path of their own without the general setup.
            if (y0 != y1) {
                if (x0 == x1)
                    Senkrecht(x0, std::min(y0, y1), std::max(y0, y1), y0 > y1 ? -1.0f : 1.0f);
                else
                    Linie(x0, y0, x1, y1);
            }
            return;
        }
        Kante(static_cast<double>(x0), static_cast<double>(y0), static_cast<double>(x1), static_cast<double>(y1));
    }
    // Coverage of one row in 0..1 under the fill rule (1 non-zero, else even-odd).
    void Deckung(std::int32_t zeile, std::int32_t regel, std::span<float> ziel);
    // The same coverage as runs in ascending order covering 0..breite; ziel
    // receives the values of the computed runs only. The span stays valid
    // until the next call. The row is read once: its cells are zero after.
    std::span<const Lauf> Laeufe(std::int32_t zeile, std::int32_t regel, std::span<float> ziel);

    static constexpr std::int32_t kBlock = 4;

private:
    void Waagerecht(double x0, double y0, double x1, double y1);
    void Linie(float x0, float y0, float x1, float y1);
    // A vertical edge at x from y0 down to y1 > y0, dir = +-1.
    void Senkrecht(float x, float y0, float y1, float dir) noexcept;
    // Edges are cut into pieces of one row each, which are added to the
    // cells in batches (before any row is read).
    void Stueck(float x, float xn, float d, std::int32_t y) noexcept;
    void Verteile() noexcept;
    void Breit(float* zeile, std::int32_t y, std::int32_t ia, std::int32_t ib, float d, float s, float fa, float a0,
        float am) noexcept;
    template <typename Wert>
    void LaeufeMit(std::int32_t zeile, std::span<float> ziel, Wert wert);
    inline void Markiere(std::int32_t zeile, std::int32_t von, std::int32_t bis) noexcept;
    inline void Markiere2(std::int32_t zeile, std::int32_t von, std::int32_t bis) noexcept;

    std::vector<float> m_zellen;
    std::vector<std::uint64_t> m_beruehrt;
    std::vector<Lauf> m_laeufe;
    std::size_t m_laufzahl = 0;
    std::int32_t m_breite = 0;
    std::int32_t m_hoehe = 0;
    // Both as floats where that is exact, else -1 (no edge is inside then).
    float m_breiteF = -1;
    float m_hoeheF = -1;
    std::int32_t m_schritt = 2;
    std::int32_t m_worte = 1; // bit words per row
    // Pieces waiting to be added: a row, its x at the top and the bottom and
    // its signed height; room for a last partial group of four.
    static constexpr std::int32_t kStuecke = 128;
    alignas(16) std::array<float, kStuecke + 4> m_stueckX {};
    alignas(16) std::array<float, kStuecke + 4> m_stueckXn {};
    alignas(16) std::array<float, kStuecke + 4> m_stueckD {};
    std::array<std::int32_t, kStuecke> m_stueckY {};
    std::int32_t m_stuecke = 0;
};

}
