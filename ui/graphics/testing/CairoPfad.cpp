/*
 * Replays a path's verbs as cairo calls and copies a pen's width, miter limit, join and cap into a
 * cairo context. The path walk advances one index through the points and tracks the current point
 * itself, because a quadratic can only become a cubic when its start is known. Neither function
 * fills or strokes.
 */
#include "ui/graphics/testing/CairoPfad.h"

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
            // Raises the quadratic to a cubic: the control points lie two thirds of the way from
            // each end to q. With c.X = 0, q.X = 3 and e.X = 6 they land at 2 and 4.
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
            // Closing moves cairo back to the start of the figure, so a quadratic that follows
            // without a MoveTo has to start from there.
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
