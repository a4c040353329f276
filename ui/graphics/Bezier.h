#pragma once
// Points of quadratic and cubic Bézier curves in Bernstein form, shared by
// the hit tests and the flattener so that both walk the same points.

#include "ui/graphics/Point.h"

namespace Zerant::UI::Graphics {

inline Point QuadratischerPunkt(Point a, Point q, Point b, double t) noexcept
{
    const double u = 1 - t;
    const double wa = u * u, wq = 2 * u * t, wb = t * t;
    return { wa * a.X + wq * q.X + wb * b.X, wa * a.Y + wq * q.Y + wb * b.Y };
}

inline Point KubischerPunkt(Point a, Point q1, Point q2, Point b, double t) noexcept
{
    const double u = 1 - t;
    const double wa = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, wb = t * t * t;
    return { wa * a.X + w1 * q1.X + w2 * q2.X + wb * b.X, wa * a.Y + w1 * q1.Y + w2 * q2.Y + wb * b.Y };
}

}
