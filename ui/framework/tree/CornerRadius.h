#pragma once
// Rounded corners (top-left, top-right, bottom-right, bottom-left) and the
// rounded-rectangle helpers borders build their background and ring with.
// Every radius, size and side that is NaN, infinite or negative counts as 0.

#include "ui/framework/tree/Thickness.h"
#include "ui/graphics/Rect.h"

#include <array>
#include <cstddef>
#include <string>

namespace Zerant::UI::Graphics {
class PathGeometry;
}

namespace Zerant::UI {

struct CornerRadius {
    double TopLeft = 0;
    double TopRight = 0;
    double BottomRight = 0;
    double BottomLeft = 0;

    bool IstGueltig() const noexcept;
    bool IstEckig() const noexcept;

    bool operator==(const CornerRadius& other) const noexcept;
    std::size_t Hash() const noexcept;
    std::string ToString() const;

    // x and y radii of top-left, top-right, bottom-right, bottom-left.
    using Radien = std::array<double, 8>;
    struct RundesRechteck {
        double Left = 0;
        double Top = 0;
        double Right = 0;
        double Bottom = 0;
        Radien R{};
    };

    // The radii scaled down so that no edge of a w x h box is overbooked.
    CornerRadius Aussen(double width, double height) const noexcept;
    static Radien Ellipsen(const CornerRadius& radien) noexcept;
    // The inner radii of a border of this thickness around the rectangle.
    Radien Innen(const Graphics::Rect& rect, const Thickness& dicke) const noexcept;
    static Graphics::Rect Eingerueckt(const Graphics::Rect& rect, const Thickness& dicke) noexcept;
    static RundesRechteck Berechne(const Radien& radien, const Graphics::Rect& rect) noexcept;
    static void Setze(Graphics::PathGeometry& geometrie, int figur, const RundesRechteck& r, bool rund);
    // Figure 0 the outer, figure 1 the inner rounded rectangle: filled, the ring.
    void FuelleRing(Graphics::PathGeometry& geometrie, bool rund, const Graphics::Rect& rect,
        const Thickness& dicke) const;
};

}
