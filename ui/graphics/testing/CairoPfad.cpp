#include "ui/graphics/testing/CairoPfad.h"

#include <algorithm>
#include <cstdlib>

namespace Zerant::UI::Graphics {

void SchreibeCairoPfad(cairo_t* cr, const PathGeometry& g)
{
    cairo_new_path(cr);
    cairo_set_fill_rule(cr, g.FillRule() == FillRule::Nonzero ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    std::size_t i = 0;
    const auto p = g.Points();
    Point c {};
    for (PathVerb v : g.Verbs()) {
        switch (v) {
        case PathVerb::MoveTo:
            cairo_move_to(cr, p[i].X, p[i].Y);
            c = p[i++];
            break;
        case PathVerb::LineTo:
            cairo_line_to(cr, p[i].X, p[i].Y);
            c = p[i++];
            break;
        case PathVerb::QuadraticTo: {
            const Point q = p[i], e = p[i + 1];
            cairo_curve_to(cr, c.X + 2.0 / 3 * (q.X - c.X), c.Y + 2.0 / 3 * (q.Y - c.Y), e.X + 2.0 / 3 * (q.X - e.X),
                e.Y + 2.0 / 3 * (q.Y - e.Y), e.X, e.Y);
            c = e;
            i += 2;
            break;
        }
        case PathVerb::CubicTo:
            cairo_curve_to(cr, p[i].X, p[i].Y, p[i + 1].X, p[i + 1].Y, p[i + 2].X, p[i + 2].Y);
            c = p[i + 2];
            i += 3;
            break;
        case PathVerb::Close: {
            cairo_close_path(cr);
            double x, y;
            cairo_get_current_point(cr, &x, &y);
            c = { x, y };
            break;
        }
        }
    }
}

void SetzeCairoStift(cairo_t* cr, const Pen& pen)
{
    cairo_set_line_width(cr, pen.Thickness());
    cairo_set_miter_limit(cr, pen.MiterLimit());
    cairo_set_line_join(cr, pen.LineJoin() == PenLineJoin::Miter ? CAIRO_LINE_JOIN_MITER
            : pen.LineJoin() == PenLineJoin::Bevel                ? CAIRO_LINE_JOIN_BEVEL
                                                                  : CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, pen.LineCap() == PenLineCap::Flat ? CAIRO_LINE_CAP_BUTT
            : pen.LineCap() == PenLineCap::Square            ? CAIRO_LINE_CAP_SQUARE
                                                             : CAIRO_LINE_CAP_ROUND);
}

}

namespace Zerant::UI::Raster {

Vergleich Vergleiche(const PixelFlaeche& unsere, cairo_surface_t* cairo, int toleranz, bool kantenfrei)
{
    cairo_surface_flush(cairo);
    const auto* daten = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(cairo));
    const int schritt = cairo_image_surface_get_stride(cairo) / 4;
    const int kW = unsere.Breite(), kH = unsere.Hoehe();
    Vergleich v;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const std::uint32_t c = daten[y * schritt + x];
            if (kantenfrei) {
                bool kante = false;
                for (int dy = -1; dy <= 1 && !kante; ++dy)
                    for (int dx = -1; dx <= 1 && !kante; ++dx) {
                        const int nx = std::clamp(x + dx, 0, kW - 1), ny = std::clamp(y + dy, 0, kH - 1);
                        kante = daten[ny * schritt + nx] != c;
                    }
                if (kante)
                    continue;
            }
            ++v.geprueft;
            const std::uint32_t u = unsere.Pixel()[static_cast<std::size_t>(y * kW + x)];
            int schlimmste = 0;
            for (int k = 0; k < 32; k += 8)
                schlimmste = std::max(schlimmste, std::abs(static_cast<int>(u >> k & 255) - static_cast<int>(c >> k & 255)));
            v.schlimmste = std::max(v.schlimmste, schlimmste);
            v.abweichend += schlimmste > toleranz;
        }
    }
    return v;
}

}
