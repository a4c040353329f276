#pragma once
// The one shape type of the toolkit: a verb list and a point list with a fill
// rule, in the caller's units. Geometries from the builder, the factories and
// Kopie never change; mutable buffers (Veraenderlich) are rewritten in place
// every frame by the recorder and the borders so that a frame allocates no
// geometry. The four standard shapes share one verb array per shape and
// figure count, and a geometry's shape is recognised by that array.

#include "ui/graphics/Point.h"
#include "ui/graphics/Rect.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::UI::Graphics {

class Pen;

enum class PathVerb : std::uint8_t { MoveTo = 0, LineTo = 1, QuadraticTo = 2, CubicTo = 3, Close = 4 };

// Any value other than Nonzero behaves as EvenOdd.
enum class FillRule : std::int32_t { EvenOdd = 0, Nonzero = 1 };

using PathVerbs = std::vector<PathVerb>;

class PathGeometry {
public:
    // Shape numbers of the standard shapes; any other number is a line.
    static constexpr int kRechteck = 0;
    static constexpr int kRundesRechteck = 1;
    static constexpr int kEllipse = 2;
    static constexpr int kLinie = 3;

    // Control-point distance of a quarter ellipse as a fraction of the radius.
    static constexpr double kKappa = 0.5522847498307936;

    // Keeps both arrays as they are; ArgumentException ("points") when the
    // points are fewer than the verbs consume.
    PathGeometry(std::shared_ptr<const PathVerbs> verbs, std::vector<Point> points,
        Graphics::FillRule fillRule = Graphics::FillRule::EvenOdd, bool veraenderlich = false);
    PathGeometry(const PathGeometry&) = delete;
    PathGeometry& operator=(const PathGeometry&) = delete;

    static std::shared_ptr<PathGeometry> Rectangle(double x, double y, double width, double height);
    static std::shared_ptr<PathGeometry> RoundedRectangle(
        double x, double y, double width, double height, double radiusX, double radiusY);
    static std::shared_ptr<PathGeometry> Ellipse(double centerX, double centerY, double radiusX, double radiusY);
    static std::shared_ptr<PathGeometry> Linie(double x0, double y0, double x1, double y1);

    struct RadienPaar {
        double X;
        double Y;
    };
    // Clamps corner radii to 0 .. half the side; NaN stays NaN.
    static RadienPaar Radien(double width, double height, double radiusX, double radiusY) noexcept;

    // Reads the path mini-language; FormatException with the first error and
    // its position in UTF-16 code units.
    static std::shared_ptr<PathGeometry> Parse(std::u16string_view daten);
    static std::shared_ptr<PathGeometry> Parse(std::string_view datenUtf8);

    // An immutable copy sharing the verb array.
    std::shared_ptr<PathGeometry> Kopie() const;

    // A new mutable buffer of that shape with one figure, all points (0, 0).
    static std::shared_ptr<PathGeometry> Eigene(int form);
    bool IstForm(int form) const noexcept;
    // A mutable buffer of one or two rectangle (rund false) or rounded
    // rectangle figures; another figure count is ArgumentOutOfRangeException.
    static std::shared_ptr<PathGeometry> EigenerPuffer(bool rund, int teilfiguren, Graphics::FillRule fillRule);

    // Overwrite the first points with the shape, recompute the bounds and
    // return the geometry itself.
    PathGeometry& AlsRechteck(double x, double y, double width, double height) noexcept;
    PathGeometry& AlsRundesRechteck(double x, double y, double width, double height, double rx, double ry) noexcept;
    PathGeometry& AlsEllipse(double centerX, double centerY, double radiusX, double radiusY) noexcept;
    PathGeometry& AlsLinie(double x0, double y0, double x1, double y1) noexcept;

    // Rewrite one figure of a buffer from EigenerPuffer; Fertig recomputes
    // the bounds afterwards. r holds the x and y radii of the top-left,
    // top-right, bottom-right and bottom-left corners.
    void SetzeRechteck(int figure, double left, double top, double right, double bottom);
    void SetzeRund(int figure, double left, double top, double right, double bottom, std::span<const double, 8> r);
    void Fertig() noexcept;

    std::span<const PathVerb> Verbs() const noexcept { return *m_verbs; }
    const std::shared_ptr<const PathVerbs>& VerbArray() const noexcept { return m_verbs; }
    std::span<const Point> Points() const noexcept { return m_points; }
    Graphics::FillRule FillRule() const noexcept { return m_fillRule; }
    bool Veraenderlich() const noexcept { return m_veraenderlich; }
    // The hull of all points, control points included; NaN if any point is.
    const Rect& Grenzen() const noexcept { return m_grenzen; }
    // Bounds through the curves' extremes, computed once and cached.
    Rect EngeGrenzen() const noexcept;

    // Fill hit test: every figure counts as closed, curves as 16 chords.
    bool Contains(double x, double y) const noexcept;
    // Stroke hit test; dashes are ignored. A missing pen is ArgumentNullException.
    bool StrokeContains(const Pen* pen, double x, double y) const;

    std::string ToString() const { return "PathGeometry"; }

private:
    void Neuberechnen() noexcept;
    std::span<Point> Figur(int figure, std::size_t punkte);

    std::shared_ptr<const PathVerbs> m_verbs;
    std::vector<Point> m_points;
    Graphics::FillRule m_fillRule;
    bool m_veraenderlich;
    Rect m_grenzen;
    mutable bool m_engeGueltig = false;
    mutable Rect m_enge;
};

}
