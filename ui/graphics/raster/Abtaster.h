#pragma once
// The paint sampler of one fill: premultiplied colour floats in 0..1 at a
// device point, for solid colours, linear, radial and focal gradients, mesh
// gradients and images.

#include "ui/graphics/Brush.h"
#include "ui/graphics/DrawingCommand.h"
#include "ui/graphics/Matrix.h"

#include <cmath>
#include <cstdint>

namespace Zerant::UI::Graphics {
class BitmapSource;
}

namespace Zerant::UI::Raster {

class Gitterindex;
class Verlaufstabelle;
struct Bildstufe;

struct Farbwert {
    float R = 0, G = 0, B = 0, A = 0;
};

struct Abtaster {
    enum Sorte : std::uint8_t { Einfarbig = 0, Linear = 1, Radial = 2, Bild = 3, Fokal = 4, Netz = 5 };

    Sorte Art = Einfarbig;
    const Graphics::GradientBrush* Brush = nullptr;
    const Verlaufstabelle* Tabelle = nullptr;
    const Bildstufe* StufeA = nullptr;
    const Bildstufe* StufeB = nullptr;
    const Gitterindex* Gitter = nullptr;
    double P0 = 0, P1 = 0, P2 = 0, P3 = 0;
    double FokusX = 0, FokusY = 0;
    Farbwert Farbe;
    float Gewicht = 0;
    bool Bilinear = false;
    // Image drawn 1:1 at a whole-pixel offset: every filter reads exactly
    // the source pixel (x + VersatzX, y + VersatzY), borders repeated.
    bool Ganzzahlig = false;
    std::int32_t VersatzX = 0;
    std::int32_t VersatzY = 0;
    Graphics::Matrix Invers;

    // matrix maps brush space to device pixels; false for a brush without sampler.
    static bool Erzeuge(const Graphics::Brush* brush, const Graphics::Matrix& matrix, Abtaster& abtaster);
    // matrix maps level-0 pixel coordinates to device pixels; false when singular.
    static bool ErzeugeBild(const Graphics::BitmapSource& bild, const Graphics::Matrix& matrix,
        Graphics::BitmapScalingMode modus, Abtaster& abtaster);

    Farbwert FarbeBei(double x, double y) const noexcept;
    bool IstVerlauf() const noexcept { return Art == Linear || Art == Radial || Art == Fokal; }
    // Only for IstVerlauf: the gradient position at a device point, NaN where there is none.
    double Position(double x, double y) const noexcept
    {
        if (Art == Linear)
            return P0 * x + P1 * y + P2;
        const Graphics::Point p = Invers.Transform(x, y);
        const double gx = (p.X - P0) / P2, gy = (p.Y - P1) / P3;
        return Art == Radial ? std::sqrt(gx * gx + gy * gy) : KegelPosition(gx, gy, FokusX, FokusY);
    }
    // Only with Ganzzahlig: the source word for device pixel (x, y).
    std::uint32_t Quellwort(std::int32_t x, std::int32_t y) const noexcept;
    static Farbwert AlsFarbe(std::uint32_t wort) noexcept;

    static Farbwert Vormultipliziert(Graphics::Color c) noexcept;
    // Largest t >= 0 with p on the circle of centre (1 - t) f and radius t; NaN when none.
    static double KegelPosition(double px, double py, double fx, double fy) noexcept;
};

}
