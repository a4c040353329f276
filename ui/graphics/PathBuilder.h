#pragma once

#include "ui/graphics/PathGeometry.h"

namespace Zerant::UI::Graphics {

// Assembles geometries figure by figure; every operation but Build chains.
class PathBuilder {
public:
    PathBuilder& MoveTo(double x, double y);
    PathBuilder& LineTo(double x, double y);
    PathBuilder& QuadraticTo(double cx, double cy, double x, double y);
    PathBuilder& CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
    PathBuilder& Close();
    // Copies of the verbs and points; the builder keeps its content.
    std::shared_ptr<PathGeometry> Build(Graphics::FillRule fillRule) const;

private:
    void PruefeOffen() const;

    std::vector<PathVerb> m_verbs;
    std::vector<Point> m_points;
    bool m_offen = false;
};

}
