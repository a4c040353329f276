/*
 * Holds the paint data and evaluates gradients. A gradient brush validates and sorts its stops
 * once, in the constructor, and ColorAt relies on that order without checking again. Solid brushes
 * carry a flag fixed at construction that decides whether SetColor may replace the colour.
 */
#include "ui/graphics/Brush.h"

#include "base/Exception.h"

#include <algorithm>
#include <cmath>

namespace Zerant::UI::Graphics {

std::string Brush::ToString() const
{
    switch (m_art) {
    case BrushArt::Solid:
        return "SolidColorBrush";
    case BrushArt::LinearGradient:
        return "LinearGradientBrush";
    case BrushArt::RadialGradient:
        return "RadialGradientBrush";
    case BrushArt::MeshGradient:
        return "MeshGradientBrush";
    }
    return "Brush";
}

SolidColorBrush::SolidColorBrush(Graphics::Color color) noexcept
    : Brush(BrushArt::Solid)
    , m_color(color)
    , m_veraenderlich(false)
{
}

SolidColorBrush::SolidColorBrush(VeraenderlichTag) noexcept
    : Brush(BrushArt::Solid)
    , m_color {}
    , m_veraenderlich(true)
{
}

std::shared_ptr<SolidColorBrush> SolidColorBrush::ErzeugeVeraenderlich()
{
    // make_shared cannot reach the private constructor, so the object is created with new here.
    return std::shared_ptr<SolidColorBrush>(new SolidColorBrush(VeraenderlichTag {}));
}

void SolidColorBrush::SetColor(Graphics::Color color)
{
    if (!m_veraenderlich)
        throw InvalidOperationException("Ein unveränderlicher SolidColorBrush kann nicht geändert werden.");
    m_color = color;
}

GradientBrush::GradientBrush(BrushArt art, std::span<const GradientStop> stops)
    : Brush(art)
    , m_stops(stops.begin(), stops.end())
{
    if (m_stops.empty())
        throw ArgumentException("Ein Verlauf braucht mindestens einen Farbstopp.", "stops");
    for (const GradientStop& stop : m_stops) {
        // A NaN offset would break the ordering that the sort needs, and an infinite one the
        // division in ColorAt.
        if (!std::isfinite(stop.Offset))
            throw ArgumentException("Die Position eines Farbstopps muss endlich sein.", "stops");
    }
    // Stability keeps stops of equal offset in the given order, which decides the colours on both
    // sides of a hard edge.
    std::stable_sort(m_stops.begin(), m_stops.end(),
        [](const GradientStop& a, const GradientStop& b) { return a.Offset < b.Offset; });
}

namespace {

std::uint8_t Mische(std::uint8_t from, std::uint8_t to, double u) noexcept
{
    // With the default rounding mode, 0 to 5 at u = 0.5 gives 2.5 and rounds to 2.
    const double c = (static_cast<double>(to) - static_cast<double>(from)) * u + static_cast<double>(from);
    // Between two bytes, so the result is in 0..255 already.
    return static_cast<std::uint8_t>(std::nearbyint(c));
}

}

Graphics::Color GradientBrush::ColorAt(double t) const noexcept
{
    const GradientStop& first = m_stops.front();
    const GradientStop& last = m_stops.back();
    // The negated test also sends NaN to the first stop.
    if (!(t > first.Offset))
        return first.Color;
    if (t >= last.Offset)
        return last.Color;
    std::size_t j = 1;
    // No bound is needed: the last offset is greater than t here, so the search stops there at the
    // latest. With offsets 0, 0.5, 0.5, 1 and t = 0.5 it stops at index 3, and the second of the
    // equal stops gives the colour.
    while (!(m_stops[j].Offset > t))
        ++j;
    const GradientStop& a = m_stops[j - 1];
    const GradientStop& b = m_stops[j];
    // The divisor is positive because a.Offset <= t < b.Offset.
    const double u = (t - a.Offset) / (b.Offset - a.Offset);
    return { Mische(a.Color.A, b.Color.A, u), Mische(a.Color.R, b.Color.R, u), Mische(a.Color.G, b.Color.G, u),
        Mische(a.Color.B, b.Color.B, u) };
}

LinearGradientBrush::LinearGradientBrush(std::span<const GradientStop> stops, Point start, Point end)
    : GradientBrush(BrushArt::LinearGradient, stops)
    , m_start(start)
    , m_end(end)
{
}

RadialGradientBrush::RadialGradientBrush(
    std::span<const GradientStop> stops, Point center, double radiusX, double radiusY, Point origin)
    : GradientBrush(BrushArt::RadialGradient, stops)
    , m_center(center)
    , m_radiusX(radiusX)
    , m_radiusY(radiusY)
    , m_origin(origin)
{
}

MeshGradientBrush::MeshGradientBrush(std::span<const MeshTriangle> triangles)
    : Brush(BrushArt::MeshGradient)
    , m_triangles(triangles.begin(), triangles.end())
{
}

}
