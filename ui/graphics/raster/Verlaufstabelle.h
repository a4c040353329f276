#pragma once
// Per-brush paint caches of the sampler: the 1024-colour table of a gradient,
// the triangle grid of a mesh and the halved levels of a bitmap. Each is
// built on first use and lives as long as its brush or bitmap, which a
// shared_ptr must own.

#include "ui/graphics/raster/Abtaster.h"
#include "ui/graphics/Color.h"
#include "ui/graphics/MeshTriangle.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace Zerant::UI::Graphics {
class BitmapSource;
class GradientBrush;
class MeshGradientBrush;
}

namespace Zerant::UI::Raster {

class Verlaufstabelle {
public:
    explicit Verlaufstabelle(const Graphics::GradientBrush& brush);
    static const Verlaufstabelle& Fuer(const Graphics::GradientBrush& brush);

    bool HatFarben() const noexcept { return m_eintraege != nullptr; }
    // Straight-alpha colour at t; only with HatFarben. Entries next to stops
    // too close for the table's resolution are exact: the brush's ColorAt.
    Graphics::Color Farbe(double t) const noexcept;
    // The same colour premultiplied as the sampler does it; only with HatFarben.
    Farbwert Vormultipliziert(double t) const noexcept;

    // The entry of t, and per entry the premultiplied colour and the surface
    // word it leaves at full coverage when opaque (0 when not opaque, which
    // no opaque colour gives, and for exact entries); only with HatFarben.
    std::size_t Index(double t) const noexcept
    {
        const double v = (t - m_start) * m_skala + 0.5;
        return !(v > 0) ? 0 : static_cast<std::size_t>(v < 1023.0 ? v : 1023.0);
    }
    double Start() const noexcept { return m_start; }
    double Skala() const noexcept { return m_skala; }
    const Farbwert* Farbwerte() const noexcept { return m_eintraege->Vormultipliziert.data(); }
    const std::uint32_t* DeckendeWorte() const noexcept { return m_eintraege->Worte.data(); }
    // Whether any entry is exact, and per entry whether it is.
    bool HatGenaue() const noexcept { return m_eintraege->HatGenaue; }
    const std::uint8_t* Genau() const noexcept { return m_eintraege->Genau.data(); }

private:
    // The entries depend on the stops alone; brushes with equal stops share
    // them (many elements draw the same gradient at different places).
    struct Eintraege {
        std::array<Graphics::Color, 1024> Farben;
        std::array<Farbwert, 1024> Vormultipliziert;
        std::array<std::uint32_t, 1024> Worte;
        std::array<std::uint8_t, 1024> Genau {};
        bool HatGenaue = false;
    };
    static std::shared_ptr<const Eintraege> Geteilt(const Graphics::GradientBrush& brush, double start, double skala);

    // Only for the exact entries; the table lives no longer than its brush.
    const Graphics::GradientBrush* m_brush = nullptr;
    double m_start = 0;
    double m_skala = 0;
    std::shared_ptr<const Eintraege> m_eintraege;
};

class Gitterindex {
public:
    explicit Gitterindex(std::span<const Graphics::MeshTriangle> dreiecke);
    static const Gitterindex& Fuer(const Graphics::MeshGradientBrush& brush);

    // The colour at a brush-space point; none outside every triangle.
    std::optional<Graphics::Color> Farbe(double x, double y) const noexcept;

private:
    std::vector<Graphics::MeshTriangle> m_dreiecke;
    std::vector<double> m_nenner;
    double m_minX = 0, m_minY = 0, m_zellB = 1, m_zellH = 1;
    int m_g = 0;
    std::vector<std::vector<std::int32_t>> m_zellen;
};

struct Bildstufe {
    std::span<const std::uint32_t> Pixel;
    std::int32_t Breite = 0;
    std::int32_t Hoehe = 0;
    std::vector<std::uint32_t> Eigene; // empty for level 0, which is the bitmap's own array
    bool Deckend = false; // every pixel has alpha 255
};

class Bildstufen {
public:
    explicit Bildstufen(const Graphics::BitmapSource& bild);
    static Bildstufen& Fuer(const Graphics::BitmapSource& bild);

    int Anzahl() const noexcept { return static_cast<int>(m_stufen.size()); }
    const Bildstufe& Hole(int stufe);

private:
    std::vector<std::unique_ptr<Bildstufe>> m_speicher;
    std::vector<std::atomic<const Bildstufe*>> m_stufen;
    std::mutex m_sperre;
};

}
