/*
 * Turns a path into polylines in device space. Flache walks the verbs, maps their points through
 * the matrix and passes them to a Schreiber, which clamps and stores them in ziel. Quadratisch and
 * Kubisch ask Teile for a chord count and write only the points after the start, since the current
 * point is already stored. The figure in progress lives in offen, segment and start, which beende
 * settles before the next one begins.
 */
#include "ui/graphics/raster/Abflacher.h"

#include "ui/graphics/Bezier.h"

#include <algorithm>
#include <cmath>

namespace Zerant::UI::Raster {

using Graphics::PathVerb;
using Graphics::Point;

namespace {

constexpr double kGrenze = 10'000'000;

// Writes the flattened points. A NaN coordinate passes the clamp; it is
// noted for the figure being written, and one that is kept rejects the
// whole geometry at the end (a lone MoveTo point is dropped with its NaN).
struct Schreiber {
    Konturen& ziel;
    bool nan = false;
    bool nanFigur = false;

    void operator()(Point p, bool glatt = false)
    {
        nanFigur |= std::isnan(p.X) || std::isnan(p.Y);
        ziel.Punkt(static_cast<float>(std::clamp(p.X, -kGrenze, kGrenze)),
            static_cast<float>(std::clamp(p.Y, -kGrenze, kGrenze)), glatt);
    }
};

double Laenge(double x, double y) noexcept
{
    return std::sqrt(x * x + y * y);
}

void Quadratisch(Schreiber& fuege, Point p0, Point p1, Point p2)
{
    // A chord of n equal steps strays by at most this length / (4 n * n), so v is the square of
    // the n that gives 0.1. For (0,0), (10,20), (20,0) the length is 40, v is 100 and 10 chords
    // result.
    const double v = Laenge(p0.X - 2 * p1.X + p2.X, p0.Y - 2 * p1.Y + p2.Y) / 0.4;
    const int n = Abflacher::Teile(v);
    for (int i = 1; i <= n; ++i) {
        fuege(Graphics::QuadratischerPunkt(p0, p1, p2, static_cast<double>(i) / n), i < n);
    }
}

void Kubisch(Schreiber& fuege, Point p0, Point p1, Point p2, Point p3)
{
    const double l1 = Laenge(p0.X - 2 * p1.X + p2.X, p0.Y - 2 * p1.Y + p2.Y);
    const double l2 = Laenge(p1.X - 2 * p2.X + p3.X, p1.Y - 2 * p2.Y + p3.Y);
    // std::max would return l1 when only l2 is NaN; the sum keeps the NaN, so Teile answers 1000.
    const double v = (std::isnan(l1) || std::isnan(l2) ? l1 + l2 : std::max(l1, l2)) * 0.75 / 0.1;
    const int n = Abflacher::Teile(v);
    for (int i = 1; i <= n; ++i) {
        fuege(Graphics::KubischerPunkt(p0, p1, p2, p3, static_cast<double>(i) / n), i < n);
    }
}

}

int Abflacher::Teile(double v) noexcept
{
    if (!std::isfinite(v))
        return 1000;
    const double n = std::ceil(std::sqrt(v));
    // Bounded while still a double, so the cast cannot overflow. A v of 0 still gives one chord,
    // which writes the curve's end point.
    return n < 1 ? 1 : n > 1000 ? 1000 : static_cast<int>(n);
}

bool Abflacher::Flache(const Graphics::PathGeometry& geometrie, const Graphics::Matrix& m, Konturen& ziel)
{
    ziel.Leere();
    Schreiber fuege { ziel };
    const auto punkte = geometrie.Points();
    std::size_t i = 0;
    auto naechster = [&] {
        const Point p = punkte[i++];
        return m.Transform(p.X, p.Y);
    };
    Point aktuell {};
    bool offen = false;
    bool segment = false;
    std::int32_t start = 0;
    auto beende = [&](bool geschlossen) {
        if (!offen)
            return;
        if (segment)
            ziel.BeendeKontur(start, geschlossen);
        else
            ziel.Kuerze(start);
        fuege.nan |= segment && fuege.nanFigur;
        fuege.nanFigur = false;
        offen = false;
    };
    // A segment after Close without MoveTo (only possible for geometries
    // made directly from arrays) starts a figure at the current point.
    auto SichereOffen = [&] {
        if (offen)
            return;
        start = ziel.Punktzahl();
        fuege(aktuell);
        offen = true;
        segment = false;
    };
    for (PathVerb verb : geometrie.Verbs()) {
        switch (verb) {
        case PathVerb::MoveTo:
            // The previous figure ends first, because beende reads start, which the next line
            // overwrites.
            beende(false);
            start = ziel.Punktzahl();
            aktuell = naechster();
            fuege(aktuell);
            offen = true;
            segment = false;
            break;
        case PathVerb::LineTo:
            SichereOffen();
            aktuell = naechster();
            fuege(aktuell);
            segment = true;
            break;
        case PathVerb::QuadraticTo: {
            SichereOffen();
            // Each call advances the point index, so q must be declared before e. Mapping the
            // control points before flattening puts the chord tolerance in device pixels.
            const Point q = naechster(), e = naechster();
            Quadratisch(fuege, aktuell, q, e);
            aktuell = e;
            segment = true;
            break;
        }
        case PathVerb::CubicTo: {
            SichereOffen();
            const Point q1 = naechster(), q2 = naechster(), e = naechster();
            Kubisch(fuege, aktuell, q1, q2, e);
            aktuell = e;
            segment = true;
            break;
        }
        case PathVerb::Close:
            beende(true);
            break;
        }
        // Checked once per verb, so up to 1001 points (1000 chords and a start from SichereOffen)
        // may be written past the limit before it is noticed.
        if (ziel.Punktzahl() > Konturen::kMaxPunkte) {
            ziel.Leere();
            return false;
        }
    }
    beende(false);
    if (ziel.Punktzahl() == 0 || fuege.nan) {
        ziel.Leere();
        return false;
    }
    return true;
}

}
