/*
 * Builds and evaluates the colour source of a fill. Erzeuge and ErzeugeBild reset the Abtaster and
 * store what the chosen Art needs, mostly derived from the inverse matrix; FarbeBei then turns a
 * device point into a premultiplied colour. Gradients go through Position to a t, which a table or
 * the brush itself turns into a colour, while images go through Taste on one or two levels. P0 to
 * P3 change meaning with Art. Brush, tables and image levels are held by plain pointer and must
 * outlive the sampler.
 */
#include "ui/graphics/raster/Abtaster.h"

#include "ui/graphics/BitmapSource.h"
#include "ui/graphics/raster/Verlaufstabelle.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zerant::UI::Raster {

using Graphics::Color;
using Graphics::Matrix;

namespace {

constexpr float kEinDurch255 = 0.003921569f;

int Begrenze(int max, float v) noexcept
{
    // The negated test sends NaN to 0 along with negative values, and the comparison below keeps
    // large values away from the cast. With max 3, 2.7 gives 2 and 3.5 gives 3.
    if (!(v >= 0))
        return 0;
    return v < static_cast<float>(max) ? static_cast<int>(v) : max;
}

Farbwert Taste(const Bildstufe& s, double u, double v, double w0, double h0, bool bilinear) noexcept
{
    // u and v count level-0 pixels and w0 by h0 is that level's size: on a level 50 wide of an
    // image 100 wide, u = 30 lands at 15.
    const float sx = static_cast<float>(u * s.Breite / w0);
    const float sy = static_cast<float>(v * s.Hoehe / h0);
    auto pixel = [&](int x, int y) {
        return s.Pixel[static_cast<std::size_t>(y) * static_cast<std::size_t>(s.Breite) + static_cast<std::size_t>(x)];
    };
    if (!bilinear) {
        const std::uint32_t p = pixel(Begrenze(s.Breite - 1, sx), Begrenze(s.Hoehe - 1, sy));
        return { static_cast<float>(p >> 16 & 255) * kEinDurch255, static_cast<float>(p >> 8 & 255) * kEinDurch255,
            static_cast<float>(p & 255) * kEinDurch255, static_cast<float>(p >> 24) * kEinDurch255 };
    }
    // Pixel centres lie at halves, so 2.5 reads column 2 alone and 3.0 mixes columns 2 and 3
    // equally.
    float bx = sx - 0.5f, by = sy - 0.5f;
    if (!std::isfinite(bx) || !std::isfinite(by))
        bx = by = 0;
    const float x0 = std::floor(bx), y0 = std::floor(by);
    const float fx = bx - x0, fy = by - y0;
    // Beyond a border both indices clamp to the same pixel: sx = 0.2 gives x0 = -1, and c0 and c1
    // are both 0, which repeats the edge.
    const int c0 = Begrenze(s.Breite - 1, x0), c1 = Begrenze(s.Breite - 1, x0 + 1);
    const int r0 = Begrenze(s.Hoehe - 1, y0), r1 = Begrenze(s.Hoehe - 1, y0 + 1);
    const std::uint32_t p00 = pixel(c0, r0), p10 = pixel(c1, r0), p01 = pixel(c0, r1), p11 = pixel(c1, r1);
    const float w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
    auto kanal = [&](int s) {
        return (static_cast<float>(p00 >> s & 255) * w00 + static_cast<float>(p10 >> s & 255) * w10
                   + static_cast<float>(p01 >> s & 255) * w01 + static_cast<float>(p11 >> s & 255) * w11)
            * kEinDurch255;
    };
    return { kanal(16), kanal(8), kanal(0), kanal(24) };
}

}

Farbwert Abtaster::Vormultipliziert(Color c) noexcept
{
    const float a = static_cast<float>(c.A) / 255;
    return { static_cast<float>(c.R) / 255 * a, static_cast<float>(c.G) / 255 * a, static_cast<float>(c.B) / 255 * a,
        a };
}

bool Abtaster::Erzeuge(const Graphics::Brush* brush, const Matrix& m, Abtaster& a)
{
    // Drops the pointers of a former brush. The defaults are a transparent Einfarbig, which is
    // what a mesh with a singular matrix is left with below.
    a = Abtaster {};
    if (brush == nullptr)
        return false;
    if (brush->Art() == Graphics::BrushArt::Solid) {
        a.Farbe = Vormultipliziert(static_cast<const Graphics::SolidColorBrush&>(*brush).Color());
        return true;
    }
    // Only gradients need the inverse.
    Matrix n;
    const bool invertierbar = m.TryInvert(n);
    switch (brush->Art()) {
    case Graphics::BrushArt::Solid: // above
        return true;
    case Graphics::BrushArt::LinearGradient: {
        const auto& g = static_cast<const Graphics::LinearGradientBrush&>(*brush);
        const double dx = g.End().X - g.Start().X, dy = g.End().Y - g.Start().Y;
        const double l = dx * dx + dy * dy;
        // Catches NaN as well as a zero length. Art is still Einfarbig, so the fill becomes solid
        // in the last stop's colour.
        if (!(l > 0) || !invertierbar) {
            a.Farbe = Vormultipliziert(g.Stops().back().Color);
            return true;
        }
        a.Art = Linear;
        // Folds the inverse and the projection onto the gradient line into t = P0 * x + P1 * y +
        // P2. For a line from (0,0) to (100,0) drawn at scale 2, P0 is 0.5 * 100 / 10000 = 0.005,
        // so device x = 100 gives 0.5.
        a.P0 = (n.M11 * dx + n.M12 * dy) / l;
        a.P1 = (n.M21 * dx + n.M22 * dy) / l;
        a.P2 = ((n.OffsetX - g.Start().X) * dx + (n.OffsetY - g.Start().Y) * dy) / l;
        break;
    }
    case Graphics::BrushArt::RadialGradient: {
        const auto& g = static_cast<const Graphics::RadialGradientBrush&>(*brush);
        if (!(g.RadiusX() > 0) || !(g.RadiusY() > 0) || !invertierbar) {
            a.Farbe = Vormultipliziert(g.Stops().back().Color);
            return true;
        }
        a.P0 = g.Center().X;
        a.P1 = g.Center().Y;
        a.P2 = g.RadiusX();
        a.P3 = g.RadiusY();
        a.Invers = n;
        if (g.Origin() == g.Center()) {
            a.Art = Radial;
        } else {
            a.Art = Fokal;
            // The focus in units where the ellipse is the unit circle, as KegelPosition expects.
            a.FokusX = (g.Origin().X - g.Center().X) / g.RadiusX();
            a.FokusY = (g.Origin().Y - g.Center().Y) / g.RadiusY();
        }
        break;
    }
    case Graphics::BrushArt::MeshGradient:
        if (!invertierbar)
            return true;
        a.Art = Netz;
        a.Gitter = &Gitterindex::Fuer(static_cast<const Graphics::MeshGradientBrush&>(*brush));
        a.Invers = n;
        return true;
    }
    const auto& g = static_cast<const Graphics::GradientBrush&>(*brush);
    a.Brush = &g;
    const Verlaufstabelle& tabelle = Verlaufstabelle::Fuer(g);
    // Without a table FarbeBei asks the brush at each point, so Brush is set in both cases.
    if (tabelle.HatFarben())
        a.Tabelle = &tabelle;
    return true;
}

bool Abtaster::ErzeugeBild(const Graphics::BitmapSource& bild, const Matrix& m, Graphics::BitmapScalingMode modus,
    Abtaster& a)
{
    a = Abtaster {};
    Matrix n;
    if (!m.TryInvert(n))
        return false;
    Bildstufen& stufen = Bildstufen::Fuer(bild);
    a.Art = Bild;
    a.Invers = n;
    a.P0 = bild.PixelWidth();
    a.P1 = bild.PixelHeight();
    const auto ganzzahlig = [&] {
        const bool eins = n.M11 == 1 && n.M22 == 1 && n.M12 == 0 && n.M21 == 0;
        // The 1e9 bound keeps the offsets within int32 for the casts below; NaN fails it too.
        const bool ganz = std::abs(n.OffsetX) < 1e9 && std::abs(n.OffsetY) < 1e9 && n.OffsetX == std::floor(n.OffsetX)
            && n.OffsetY == std::floor(n.OffsetY);
        if (!eins || !ganz)
            return;
        a.Ganzzahlig = true;
        a.VersatzX = static_cast<std::int32_t>(n.OffsetX);
        a.VersatzY = static_cast<std::int32_t>(n.OffsetY);
    };
    switch (modus) {
    case Graphics::BitmapScalingMode::NearestNeighbor:
        a.StufeA = &stufen.Hole(0);
        ganzzahlig();
        return true;
    case Graphics::BitmapScalingMode::Linear:
        a.StufeA = &stufen.Hole(0);
        a.Bilinear = true;
        ganzzahlig();
        return true;
    default:
        break;
    }
    // The row lengths of the inverse are the source pixels passed per device pixel along x and y.
    // Drawn at a third of its size, s is 3 and lod about 1.585, so level 2 gets weight 0.585 and
    // level 1 the rest.
    const double s = std::max(std::sqrt(n.M11 * n.M11 + n.M12 * n.M12), std::sqrt(n.M21 * n.M21 + n.M22 * n.M22));
    const double lod = s > 1 ? std::log2(s) : 0;
    const int oben = stufen.Anzahl() - 1;
    a.Bilinear = true;
    // An infinite lod ends here, before the cast to int; past this point l + 1 is a valid level.
    if (lod >= oben) {
        a.StufeA = &stufen.Hole(oben);
        return true;
    }
    const int l = static_cast<int>(std::floor(lod));
    const float w = static_cast<float>(lod - l);
    a.StufeA = &stufen.Hole(l);
    if (w > 0) {
        a.StufeB = &stufen.Hole(l + 1);
        a.Gewicht = w;
    } else if (l == 0) {
        ganzzahlig();
    }
    return true;
}

Farbwert Abtaster::AlsFarbe(std::uint32_t p) noexcept
{
    return { static_cast<float>(p >> 16 & 255) * kEinDurch255, static_cast<float>(p >> 8 & 255) * kEinDurch255,
        static_cast<float>(p & 255) * kEinDurch255, static_cast<float>(p >> 24) * kEinDurch255 };
}

std::uint32_t Abtaster::Quellwort(std::int32_t x, std::int32_t y) const noexcept
{
    const Bildstufe& s = *StufeA;
    // Summed in 64 bits because x plus the offset can leave the int32 range before it is clamped.
    // Offset -10 and x = 4 give -6, read as column 0.
    const auto spalte = static_cast<std::int64_t>(x) + VersatzX, zeile = static_cast<std::int64_t>(y) + VersatzY;
    const std::int64_t c = spalte < 0 ? 0 : spalte >= s.Breite ? s.Breite - 1 : spalte;
    const std::int64_t r = zeile < 0 ? 0 : zeile >= s.Hoehe ? s.Hoehe - 1 : zeile;
    return s.Pixel[static_cast<std::size_t>(r) * static_cast<std::size_t>(s.Breite) + static_cast<std::size_t>(c)];
}

double Abtaster::KegelPosition(double px, double py, double fx, double fy) noexcept
{
    constexpr double kKeine = std::numeric_limits<double>::quiet_NaN();
    const double qx = px - fx, qy = py - fy;
    // With q = p - f the circle condition reads a * t * t + 2 * b * t + c = 0. For f = (0.5, 0)
    // and p = (1, 0), a is -0.75, b and c are 0.25 and d is 0.25; the roots are -1/3 and 1, so the
    // result is 1.
    const double a = fx * fx + fy * fy - 1;
    const double b = qx * fx + qy * fy;
    const double c = qx * qx + qy * qy;
    // A focus on the rim makes a vanish, leaving a linear equation that the division by a could
    // not solve.
    if (std::abs(a) < 1e-12) {
        if (b == 0)
            return kKeine;
        const double t = -c / (2 * b);
        return t >= 0 ? t : kKeine;
    }
    const double d = b * b - a * c;
    if (d < 0)
        return kKeine;
    const double w = std::sqrt(d);
    const double r1 = (w - b) / a, r2 = (-b - w) / a;
    // Which root is larger depends on the sign of a.
    const double gross = std::max(r1, r2), klein = std::min(r1, r2);
    if (gross >= 0)
        return gross;
    return klein >= 0 ? klein : kKeine;
}

Farbwert Abtaster::FarbeBei(double x, double y) const noexcept
{
    double t;
    switch (Art) {
    case Einfarbig:
        return Farbe;
    case Linear:
    case Radial:
    case Fokal:
        t = Position(x, y);
        break;
    case Netz: {
        const Graphics::Point p = Invers.Transform(x, y);
        const auto farbe = Gitter->Farbe(p.X, p.Y);
        return farbe ? Vormultipliziert(*farbe) : Farbwert {};
    }
    case Bild: {
        const Graphics::Point p = Invers.Transform(x, y);
        Farbwert f = Taste(*StufeA, p.X, p.Y, P0, P1, Bilinear);
        if (StufeB) {
            const Farbwert g = Taste(*StufeB, p.X, p.Y, P0, P1, Bilinear);
            const float w = Gewicht;
            f = { f.R * (1 - w) + g.R * w, f.G * (1 - w) + g.G * w, f.B * (1 - w) + g.B * w, f.A * (1 - w) + g.A * w };
        }
        return f;
    }
    default:
        return {};
    }
    // Where no circle of a focal gradient reaches the point, the result is transparent.
    if (std::isnan(t))
        return {};
    return Tabelle ? Tabelle->Vormultipliziert(t) : Vormultipliziert(Brush->ColorAt(t));
}

}
