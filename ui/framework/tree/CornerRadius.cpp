/*
 * Turns four corner radii, a rectangle and a border thickness into the outlines a border is drawn
 * with. Aussen fits the radii to the box, Ellipsen and Innen spread them into separate x and y
 * radii, Berechne fits those to their rectangle, and Setze writes the result as one figure of a
 * path. FuelleRing runs that chain twice, for the outer and the inner edge. Bad numbers are
 * replaced by 0 on the way, so the geometry helpers do not fail on them.
 */
#include "ui/framework/tree/CornerRadius.h"

#include "base/RecordText.h"
#include "ui/graphics/PathGeometry.h"
#include "ui/graphics/Wertgleichheit.h"

#include <algorithm>
#include <cmath>

namespace Zerant::UI {

namespace {

double Sauber(double v) noexcept
{
    return std::isfinite(v) && v > 0 ? v : 0;
}

// The factor that keeps a + b within laenge (1 when it fits).
double Faktor(double a, double b, double laenge) noexcept
{
    // Radii 30 and 50 on a side of 40 give 40 / 80 = 0.5. With laenge at least 0, the division is
    // reached only for a positive sum, so two zero radii never divide by zero.
    const double summe = a + b;
    return summe > laenge ? laenge / summe : 1;
}

}

bool CornerRadius::IstGueltig() const noexcept
{
    for (double v : {TopLeft, TopRight, BottomRight, BottomLeft}) {
        if (!std::isfinite(v) || v < 0)
            return false;
    }
    return true;
}

bool CornerRadius::IstEckig() const noexcept
{
    return TopLeft == 0 && TopRight == 0 && BottomRight == 0 && BottomLeft == 0;
}

bool CornerRadius::operator==(const CornerRadius& other) const noexcept
{
    using Graphics::GleichWert;
    return GleichWert(TopLeft, other.TopLeft) && GleichWert(TopRight, other.TopRight)
        && GleichWert(BottomRight, other.BottomRight) && GleichWert(BottomLeft, other.BottomLeft);
}

std::size_t CornerRadius::Hash() const noexcept
{
    return VierWerteHash(TopLeft, TopRight, BottomRight, BottomLeft);
}

std::string CornerRadius::ToString() const
{
    return RecordText("CornerRadius")
        .Feld("TopLeft", TopLeft)
        .Feld("TopRight", TopRight)
        .Feld("BottomRight", BottomRight)
        .Feld("BottomLeft", BottomLeft)
        .Feld("IstGueltig", IstGueltig())
        .Feld("IstEckig", IstEckig())
        .Str();
}

CornerRadius CornerRadius::Aussen(double width, double height) const noexcept
{
    const double w = Sauber(width), h = Sauber(height);
    const double tl = Sauber(TopLeft), tr = Sauber(TopRight), br = Sauber(BottomRight), bl = Sauber(BottomLeft);
    // One factor serves all four corners, which keeps their proportions. Four radii of 30 on a 100
    // x 40 box fit across (60), but not down, so all shrink by 40 / 60 to 20.
    const double f = std::min({1.0, Faktor(tl, tr, w), Faktor(bl, br, w), Faktor(tl, bl, h), Faktor(tr, br, h)});
    return {tl * f, tr * f, br * f, bl * f};
}

CornerRadius::Radien CornerRadius::Ellipsen(const CornerRadius& r) noexcept
{
    return {r.TopLeft, r.TopLeft, r.TopRight, r.TopRight, r.BottomRight, r.BottomRight, r.BottomLeft, r.BottomLeft};
}

CornerRadius::Radien CornerRadius::Innen(const Graphics::Rect& rect, const Thickness& dicke) const noexcept
{
    // Starts from the fitted outer radii, so the inner curve follows the one really drawn. A
    // radius of 10 with 4 on the left and 12 on top becomes x 6 and y 0, which makes that inner
    // corner square.
    const CornerRadius a = Aussen(rect.Width, rect.Height);
    const double l = Sauber(dicke.Left), t = Sauber(dicke.Top), r = Sauber(dicke.Right), b = Sauber(dicke.Bottom);
    auto ab = [](double v, double d) { return std::max(v - d, 0.0); };
    return {ab(a.TopLeft, l), ab(a.TopLeft, t), ab(a.TopRight, r), ab(a.TopRight, t), ab(a.BottomRight, r),
        ab(a.BottomRight, b), ab(a.BottomLeft, l), ab(a.BottomLeft, b)};
}

Graphics::Rect CornerRadius::Eingerueckt(const Graphics::Rect& rect, const Thickness& dicke) noexcept
{
    const double l = Sauber(dicke.Left), t = Sauber(dicke.Top), r = Sauber(dicke.Right), b = Sauber(dicke.Bottom);
    // Sides thicker than the box leave a size of 0, never a negative one: a width of 100 less 60
    // and 60 gives 0.
    return {rect.X + l, rect.Y + t, std::max(rect.Width - l - r, 0.0), std::max(rect.Height - t - b, 0.0)};
}

CornerRadius::RundesRechteck CornerRadius::Berechne(const Radien& radien, const Graphics::Rect& rect) noexcept
{
    Radien r;
    std::transform(radien.begin(), radien.end(), r.begin(), Sauber);
    const double w = Sauber(rect.Width), h = Sauber(rect.Height);
    // x radii share the top and bottom edges, y radii the left and right ones.
    const double g = std::min({1.0, Faktor(r[0], r[2], w), Faktor(r[6], r[4], w), Faktor(r[1], r[7], h),
        Faktor(r[3], r[5], h)});
    const double x = std::isfinite(rect.X) ? rect.X : 0;
    const double y = std::isfinite(rect.Y) ? rect.Y : 0;
    RundesRechteck ergebnis{x, y, x + w, y + h, {}};
    std::transform(r.begin(), r.end(), ergebnis.R.begin(), [g](double v) { return v * g; });
    return ergebnis;
}

// The caller decides on rund; the radii are not looked at, so with false they are ignored even
// when they are above 0.
void CornerRadius::Setze(Graphics::PathGeometry& geometrie, int figur, const RundesRechteck& r, bool rund)
{
    if (rund)
        geometrie.SetzeRund(figur, r.Left, r.Top, r.Right, r.Bottom, r.R);
    else
        geometrie.SetzeRechteck(figur, r.Left, r.Top, r.Right, r.Bottom);
}

void CornerRadius::FuelleRing(
    Graphics::PathGeometry& geometrie, bool rund, const Graphics::Rect& rect, const Thickness& dicke) const
{
    Setze(geometrie, 0, Berechne(Ellipsen(Aussen(rect.Width, rect.Height)), rect), rund);
    Setze(geometrie, 1, Berechne(Innen(rect, dicke), Eingerueckt(rect, dicke)), rund);
    geometrie.Fertig();
}

}
