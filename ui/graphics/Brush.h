#pragma once
// Paint descriptions. Brushes are immutable reference objects compared by
// identity, except the mutable solid brush that brush animations rewrite in
// place between frames.

#include "ui/graphics/GradientStop.h"
#include "ui/graphics/MeshTriangle.h"
#include "ui/graphics/Point.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Zerant::UI::Graphics {

// Which concrete brush an object is; the rasterizer switches on it.
enum class BrushArt : std::uint8_t { Solid, LinearGradient, RadialGradient, MeshGradient };

// Shared ownership also lets caches elsewhere key on a brush weakly.
class Brush : public std::enable_shared_from_this<Brush> {
public:
    virtual ~Brush() = default;
    Brush(const Brush&) = delete;
    Brush& operator=(const Brush&) = delete;

    BrushArt Art() const noexcept { return m_art; }
    // The type name, which is what a record prints for a brush member.
    std::string ToString() const;

protected:
    explicit Brush(BrushArt art) noexcept
        : m_art(art)
    {
    }

private:
    BrushArt m_art;
};

class SolidColorBrush final : public Brush {
public:
    // An immutable brush of that colour.
    explicit SolidColorBrush(Graphics::Color color) noexcept;
    // A mutable brush, transparent black until an animation sets its colour.
    static std::shared_ptr<SolidColorBrush> ErzeugeVeraenderlich();

    Graphics::Color Color() const noexcept { return m_color; }
    bool Veraenderlich() const noexcept { return m_veraenderlich; }
    // Only a mutable brush changes; on any other this is an invalid operation.
    void SetColor(Graphics::Color color);

private:
    struct VeraenderlichTag { };
    explicit SolidColorBrush(VeraenderlichTag) noexcept;

    Graphics::Color m_color;
    bool m_veraenderlich;
};

class GradientBrush : public Brush {
public:
    // The stops sorted stably by offset.
    std::span<const GradientStop> Stops() const noexcept { return m_stops; }

    // The colour at position t, padding with the end stops; straight alpha,
    // each channel interpolated and rounded half to even.
    Graphics::Color ColorAt(double t) const noexcept;

protected:
    GradientBrush(BrushArt art, std::span<const GradientStop> stops);

private:
    std::vector<GradientStop> m_stops;
};

class LinearGradientBrush final : public GradientBrush {
public:
    LinearGradientBrush(std::span<const GradientStop> stops, Point start, Point end);

    Point Start() const noexcept { return m_start; }
    Point End() const noexcept { return m_end; }

private:
    Point m_start;
    Point m_end;
};

// Position 0 lies at Origin, position 1 on the ellipse around Center.
class RadialGradientBrush final : public GradientBrush {
public:
    RadialGradientBrush(std::span<const GradientStop> stops, Point center, double radiusX, double radiusY, Point origin);

    Point Center() const noexcept { return m_center; }
    double RadiusX() const noexcept { return m_radiusX; }
    double RadiusY() const noexcept { return m_radiusY; }
    Point Origin() const noexcept { return m_origin; }

private:
    Point m_center;
    double m_radiusX;
    double m_radiusY;
    Point m_origin;
};

class MeshGradientBrush final : public Brush {
public:
    explicit MeshGradientBrush(std::span<const MeshTriangle> triangles);

    std::span<const MeshTriangle> Triangles() const noexcept { return m_triangles; }

private:
    std::vector<MeshTriangle> m_triangles;
};

}
