/*
 * Builds, rewrites and hit-tests shapes stored as a verb list and a flat point list, where each
 * verb consumes zero to three points in order. The constructor checks once that the points
 * suffice, and the verb loops then index without further checks. The factories take their verbs
 * from a shared table and write the points through the Als methods, which refresh the hull.
 * SetzeRechteck and SetzeRund leave the hull stale, so Fertig has to follow them before the next
 * query. Contains rejects by the hull and StrokeContains by the tight bounds before either walks
 * the verbs.
 */
#include "ui/graphics/PathGeometry.h"

#include "ui/graphics/Bezier.h"
#include "ui/graphics/Pen.h"

#include "base/Exception.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace Zerant::UI::Graphics {

namespace {

constexpr double kK = PathGeometry::kKappa;

std::shared_ptr<const PathVerbs> BaueVerben(int form, int figuren)
{
    using V = PathVerb;
    PathVerbs eine;
    switch (form) {
    case PathGeometry::kRechteck:
        eine = { V::MoveTo, V::LineTo, V::LineTo, V::LineTo, V::Close };
        break;
    case PathGeometry::kRundesRechteck:
        eine = { V::MoveTo, V::LineTo, V::CubicTo, V::LineTo, V::CubicTo, V::LineTo, V::CubicTo, V::LineTo,
            V::CubicTo, V::Close };
        break;
    case PathGeometry::kEllipse:
        eine = { V::MoveTo, V::CubicTo, V::CubicTo, V::CubicTo, V::CubicTo, V::Close };
        break;
    default:
        eine = { V::MoveTo, V::LineTo };
        break;
    }
    PathVerbs alle;
    for (int i = 0; i < figuren; ++i)
        alle.insert(alle.end(), eine.begin(), eine.end());
    return std::make_shared<const PathVerbs>(std::move(alle));
}

// Folds every number outside 0 to 2 to kLinie (3), so the result can index the four-entry table.
int Formindex(int form) noexcept
{
    return form >= PathGeometry::kRechteck && form <= PathGeometry::kEllipse ? form : PathGeometry::kLinie;
}

// The shared verb array of a standard shape with one or two figures.
const std::shared_ptr<const PathVerbs>& GeteilteVerben(int form, int figuren)
{
    // Filled once, on the first call. Later calls hand out the same pointers, which is what lets
    // IstForm compare addresses instead of verbs.
    static const std::array<std::array<std::shared_ptr<const PathVerbs>, 2>, 4> verben = [] {
        std::array<std::array<std::shared_ptr<const PathVerbs>, 2>, 4> v;
        for (int f = 0; f < 4; ++f) {
            v[f][0] = BaueVerben(f, 1);
            v[f][1] = BaueVerben(f, 2);
        }
        return v;
    }();
    // figuren becomes an index unchecked, so it must be 1 or 2; EigenerPuffer tests its count
    // before calling.
    return verben[Formindex(form)][figuren - 1];
}

// Must agree with what the verbs from BaueVerben consume, or the constructor throws. A rounded
// rectangle needs 1 point for MoveTo, 4 for its lines and 4 * 3 for its curves, 17 in all; an
// ellipse needs 1 + 4 * 3 = 13.
std::size_t PunkteJeFigur(int form) noexcept
{
    switch (Formindex(form)) {
    case PathGeometry::kRechteck:
        return 4;
    case PathGeometry::kRundesRechteck:
        return 17;
    case PathGeometry::kEllipse:
        return 13;
    default:
        return 2;
    }
}

std::shared_ptr<PathGeometry> NeueForm(int form, bool veraenderlich)
{
    return std::make_shared<PathGeometry>(GeteilteVerben(form, 1), std::vector<Point>(PunkteJeFigur(form)),
        FillRule::EvenOdd, veraenderlich);
}

// The 17 points of a rounded rectangle whose corners have their own radii
// (top-left, top-right, bottom-right, bottom-left, each x then y). A corner
// without two positive radii is sharp: its curve points sit on the corner.
void SchreibeRund(Point* p, double l, double t, double r, double b, const double* rad) noexcept
{
    // The radii are used as given, without clamping to the sides.
    auto rund = [](double rx, double ry) { return rx > 0 && ry > 0; };
    p[0] = { l + rad[0], t };
    p[1] = { r - rad[2], t };
    if (rund(rad[2], rad[3])) {
        // With r = 100 and a radius of 10 the curve starts at x = 90 and its first control point
        // lies at 90 + 5.52 = 95.52.
        p[2] = { r - rad[2] + kK * rad[2], t };
        p[3] = { r, t + rad[3] - kK * rad[3] };
        p[4] = { r, t + rad[3] };
    } else {
        // The curve verb stays in the shared array, so its three points must still be written.
        // With radii 5 and 0, p[1] lies 5 before the corner and the curve degenerates to a
        // straight run into it.
        p[2] = p[3] = p[4] = { r, t };
    }
    p[5] = { r, b - rad[5] };
    if (rund(rad[4], rad[5])) {
        p[6] = { r, b - rad[5] + kK * rad[5] };
        p[7] = { r - rad[4] + kK * rad[4], b };
        p[8] = { r - rad[4], b };
    } else {
        p[6] = p[7] = p[8] = { r, b };
    }
    p[9] = { l + rad[6], b };
    if (rund(rad[6], rad[7])) {
        p[10] = { l + rad[6] - kK * rad[6], b };
        p[11] = { l, b - rad[7] + kK * rad[7] };
        p[12] = { l, b - rad[7] };
    } else {
        p[10] = p[11] = p[12] = { l, b };
    }
    p[13] = { l, t + rad[1] };
    if (rund(rad[0], rad[1])) {
        p[14] = { l, t + rad[1] - kK * rad[1] };
        p[15] = { l + rad[0] - kK * rad[0], t };
        p[16] = { l + rad[0], t };
    } else {
        p[14] = p[15] = p[16] = { l, t };
    }
}

bool Endlich(Point p) noexcept
{
    return std::isfinite(p.X) && std::isfinite(p.Y);
}

// Crossing-number contribution of the directed edge a -> b for the point p.
int Kante(Point a, Point b, Point p) noexcept
{
    // Counts the edges that a ray from p towards larger X meets: +1 when Y grows along the edge,
    // -1 when it falls. For a = (0, 0), b = (0, 10) and p = (-5, 5) cross is 50, giving 1; p = (5,
    // 5) gives -50 and thus 0.
    const double cross = (b.X - a.X) * (p.Y - a.Y) - (p.X - a.X) * (b.Y - a.Y);
    // One end is tested with <= and the other with >, so a vertex shared by two edges is not
    // counted twice and a horizontal edge contributes nothing.
    if (a.Y <= p.Y)
        return b.Y > p.Y && cross > 0 ? 1 : 0;
    return b.Y <= p.Y && cross < 0 ? -1 : 0;
}

constexpr int kSehnenJeKurve = 16;

// Starts inside out, so the first finite point sets all four sides. Points with a NaN or infinite
// coordinate are skipped, and leer keeps the infinite start values from reaching the result when
// none was taken.
struct Huelle {
    double minX = std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();
    bool leer = true;

    void Nimm(Point p) noexcept
    {
        if (!Endlich(p))
            return;
        minX = std::min(minX, p.X);
        minY = std::min(minY, p.Y);
        maxX = std::max(maxX, p.X);
        maxY = std::max(maxY, p.Y);
        leer = false;
    }
    Rect Ergebnis() const noexcept
    {
        return leer ? Rect {} : Rect { minX, minY, maxX - minX, maxY - minY };
    }
};

double Kreuz(Point a, Point b) noexcept
{
    return a.X * b.Y - a.Y * b.X;
}

double Skalar(Point a, Point b) noexcept
{
    return a.X * b.X + a.Y * b.Y;
}

Point Minus(Point a, Point b) noexcept
{
    return { a.X - b.X, a.Y - b.Y };
}

double Laenge(Point v) noexcept
{
    return std::sqrt(v.X * v.X + v.Y * v.Y);
}

// Edges count as inside; a triangle without area contains nothing.
bool InDreieck(Point p, Point a, Point b, Point c) noexcept
{
    // Needed because three equal corners make all products below 0, and every p would then pass.
    if (Kreuz(Minus(b, a), Minus(c, a)) == 0)
        return false;
    const double d1 = Kreuz(Minus(b, a), Minus(p, a));
    const double d2 = Kreuz(Minus(c, b), Minus(p, b));
    const double d3 = Kreuz(Minus(a, c), Minus(p, c));
    // Inside, the three products share one sign, whichever way round the corners run; a zero means
    // p lies on the line of an edge and does not count against it.
    const bool negativ = d1 < 0 || d2 < 0 || d3 < 0;
    const bool positiv = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negativ && positiv);
}

// Walks one outline against a test point with half width h, figure by
// figure, and remembers whether any part of the stroke covers the point.
class StrichTester {
public:
    StrichTester(const Pen& pen, Point p, double h) noexcept
        : m_pen(pen)
        , m_p(p)
        , m_h(h)
    {
    }

    bool Treffer() const noexcept { return m_treffer; }
    bool Offen() const noexcept { return m_offen; }
    Point Aktuell() const noexcept { return m_c; }

    // Resets everything that belongs to one figure. m_treffer stays, so a hit in an earlier figure
    // is not lost.
    void Beginne(Point s) noexcept
    {
        m_s = m_c = s;
        m_offen = true;
        m_n = 0;
        m_gesehen = false;
        m_ersteGesetzt = false;
    }

    // Starts a new figure at the last start when none is open (after Close).
    void SichereOffen() noexcept
    {
        if (!m_offen)
            Beginne(m_s);
    }

    void Segment(Point a, Point b, bool rundeEcke) noexcept
    {
        // Set before the early return below, so a segment without usable length still moves the
        // current point and marks the figure as drawn.
        m_c = b;
        m_gesehen = true;
        const Point d = Minus(b, a);
        // Dividing by the larger component first keeps the squares in Laenge from overflowing or
        // vanishing. For d = (3, 4), gross is 4, u is (0.75, 1) with length 1.25, the unit vector
        // becomes (0.6, 0.8) and laenge 4 * 1.25 = 5.
        const double gross = std::max(std::abs(d.X), std::abs(d.Y));
        if (!(gross > 0) || !std::isfinite(gross))
            return;
        Point u { d.X / gross, d.Y / gross };
        const double l = Laenge(u);
        u = { u.X / l, u.Y / l };
        const double laenge = gross * l;
        // The join at a needs the previous direction, so it is tested before m_letzte is
        // overwritten. The first segment has no join yet; SchliesseVerb or the caps deal with its
        // start.
        if (m_n > 0)
            Ecke(a, m_letzte, u, rundeEcke);
        ++m_n;
        if (!m_ersteGesetzt) {
            m_erste = u;
            m_ersteGesetzt = true;
        }
        m_letzte = u;
        const Point w = Minus(m_p, a);
        // Tests the plain rectangle around the segment, cut off flat at both ends; joins and caps
        // add the rest.
        const double entlang = Skalar(w, u);
        if (entlang >= 0 && entlang <= laenge && std::abs(Kreuz(w, u)) <= m_h)
            m_treffer = true;
    }

    void SchliesseVerb() noexcept
    {
        if (!m_offen)
            return;
        // A figure whose segments all lack a direction has no joins, and once closed it gets no
        // caps either.
        if (m_n > 0) {
            // The closing edge runs through Segment, which also tests the join at the last point
            // and moves m_letzte on to the closing direction. The join at the start below depends
            // on that. If the outline already ends at its start, the extra edge is skipped.
            if (!(m_c == m_s))
                Segment(m_c, m_s, false);
            Ecke(m_s, m_letzte, m_erste, false);
        }
        m_offen = false;
        m_c = m_s;
    }

    // Ends an open figure with its caps.
    void BeendeOffen() noexcept
    {
        if (!m_offen)
            return;
        m_offen = false;
        if (m_treffer)
            return;
        const double h = m_h;
        if (m_n > 0) {
            switch (m_pen.LineCap()) {
            case PenLineCap::Square: {
                // The cap extends h outwards: against the first direction at the start, along the
                // last direction at the end. For a line from (0, 0) to (10, 0) with h = 2 it
                // covers x from -2 to 0 and from 10 to 12.
                const Point ws = Minus(m_p, m_s);
                const double as = Skalar(ws, m_erste);
                if (as >= -h && as <= 0 && std::abs(Kreuz(ws, m_erste)) <= h)
                    m_treffer = true;
                const Point wc = Minus(m_p, m_c);
                const double ac = Skalar(wc, m_letzte);
                if (ac >= 0 && ac <= h && std::abs(Kreuz(wc, m_letzte)) <= h)
                    m_treffer = true;
                break;
            }
            case PenLineCap::Round:
                if (ImKreis(m_s) || ImKreis(m_c))
                    m_treffer = true;
                break;
            case PenLineCap::Flat:
                break;
            }
        } else if (m_gesehen) {
            // Only segments without a direction were seen, so the figure is a dot in the shape of
            // its cap. The square is aligned to the axes for want of a direction. A lone MoveTo
            // leaves m_gesehen false and covers nothing.
            switch (m_pen.LineCap()) {
            case PenLineCap::Round:
                m_treffer = ImKreis(m_s);
                break;
            case PenLineCap::Square:
                m_treffer = std::abs(m_p.X - m_s.X) <= h && std::abs(m_p.Y - m_s.Y) <= h;
                break;
            case PenLineCap::Flat:
                break;
            }
        }
    }

private:
    bool ImKreis(Point v) const noexcept
    {
        const Point w = Minus(m_p, v);
        return Skalar(w, w) <= m_h * m_h;
    }

    void Ecke(Point v, Point d0, Point d1, bool rund) noexcept
    {
        // rund is set between the chords of one flattened curve, where the pen's own join would
        // show corners that the curve does not have.
        if (rund || m_pen.LineJoin() == PenLineJoin::Round) {
            if (ImKreis(v))
                m_treffer = true;
            return;
        }
        const double kreuz = Kreuz(d0, d1);
        // Going straight on leaves no wedge between the two segments. A full reversal has the same
        // tiny cross product, so the sign of the dot product must be checked too.
        if (Skalar(d0, d1) > 0 && std::abs(kreuz) < 1e-12)
            return;
        // Picks the outer side of the turn, where the two segment rectangles leave a gap. For d0 =
        // (1, 0) and d1 = (0, 1), kreuz is 1 and sigma -1, which puts p0 at (0, -h) and p1 at (h,
        // 0) relative to v.
        const double sigma = kreuz > 0 ? -1 : 1;
        const Point n0 { -d0.Y, d0.X };
        const Point n1 { -d1.Y, d1.X };
        const double sh = sigma * m_h;
        const Point p0 { v.X + sh * n0.X, v.Y + sh * n0.Y };
        const Point p1 { v.X + sh * n1.X, v.Y + sh * n1.Y };
        // This bevel triangle belongs to the miter join as well, so a miter over its limit falls
        // back to a bevel simply by returning further down.
        if (InDreieck(m_p, v, p0, p1)) {
            m_treffer = true;
            return;
        }
        if (m_pen.LineJoin() != PenLineJoin::Miter)
            return;
        // e is 1 plus the cosine of the turning angle, and sqrt(2 / e) is the miter length divided
        // by the stroke width. A right angle gives e = 1 and a ratio of about 1.414. Near a
        // reversal e approaches 0 and the tip runs off to infinity, hence the lower bound before
        // the division.
        const double e = 1 + Skalar(d0, d1);
        if (e < 1e-9 || std::sqrt(2 / e) > m_pen.MiterLimit())
            return;
        const Point spitze { v.X + sh * (n0.X + n1.X) / e, v.Y + sh * (n0.Y + n1.Y) / e };
        if (InDreieck(m_p, v, p0, spitze) || InDreieck(m_p, v, spitze, p1))
            m_treffer = true;
    }

    // Held by reference, so the pen must outlive the tester.
    const Pen& m_pen;
    Point m_p;
    double m_h;
    bool m_treffer = false;
    Point m_s;
    Point m_c;
    bool m_offen = false;
    // Counts only segments with a direction, while m_gesehen also notes the others. BeendeOffen
    // needs both to tell a line, a dot and an empty figure apart.
    int m_n = 0;
    bool m_gesehen = false;
    bool m_ersteGesetzt = false;
    // Unit directions of the first and the latest counted segment, meaningful only while m_n is
    // above 0.
    Point m_erste;
    Point m_letzte;
};

// Chord count of a curve for a flatness of a quarter unit (Wang's bound).
int Sehnen(double x) noexcept
{
    const double n = std::ceil(std::sqrt(x));
    // Written negated so that NaN also yields one chord. The cap below comes before the cast, so
    // an infinite count is never converted to int.
    if (!(n >= 1))
        return 1;
    return n > 1024 ? 1024 : static_cast<int>(n);
}

}

PathGeometry::PathGeometry(
    std::shared_ptr<const PathVerbs> verbs, std::vector<Point> points, Graphics::FillRule fillRule, bool veraenderlich)
    : m_verbs(std::move(verbs))
    , m_points(std::move(points))
    , m_fillRule(fillRule)
    , m_veraenderlich(veraenderlich)
{
    // Counts what the verbs consume. Surplus points are accepted and kept, and they widen the
    // hull, though no verb reaches them. verbs must not be null, as it is dereferenced here.
    std::size_t noetig = 0;
    for (PathVerb verb : *m_verbs)
        noetig += verb == PathVerb::Close ? 0 : verb == PathVerb::QuadraticTo ? 2 : verb == PathVerb::CubicTo ? 3 : 1;
    // Every walk over the points relies on this.
    if (m_points.size() < noetig)
        throw ArgumentException("Die Punktliste ist kürzer, als die Verben verlangen.", "points");
    Neuberechnen();
}

void PathGeometry::Neuberechnen() noexcept
{
    // The tight bounds are derived from the same points, so each rewrite has to pass through here
    // or EngeGrenzen keeps answering with the old cache.
    m_engeGueltig = false;
    if (m_points.empty()) {
        m_grenzen = {};
        return;
    }
    double minX = m_points[0].X, maxX = minX, minY = m_points[0].Y, maxY = minY;
    bool nan = false;
    for (const Point& p : m_points) {
        // std::min and std::max would drop a NaN in the second argument without a trace, so it is
        // tracked separately.
        nan = nan || std::isnan(p.X) || std::isnan(p.Y);
        minX = std::min(minX, p.X);
        maxX = std::max(maxX, p.X);
        minY = std::min(minY, p.Y);
        maxY = std::max(maxY, p.Y);
    }
    if (nan) {
        const double q = std::numeric_limits<double>::quiet_NaN();
        m_grenzen = { q, q, q, q };
        return;
    }
    m_grenzen = { minX, minY, maxX - minX, maxY - minY };
}

// Separate from the Setze methods so that several figures can be written for a single
// recomputation.
void PathGeometry::Fertig() noexcept
{
    Neuberechnen();
}

std::shared_ptr<PathGeometry> PathGeometry::Rectangle(double x, double y, double width, double height)
{
    auto g = NeueForm(kRechteck, false);
    g->AlsRechteck(x, y, width, height);
    return g;
}

std::shared_ptr<PathGeometry> PathGeometry::RoundedRectangle(
    double x, double y, double width, double height, double radiusX, double radiusY)
{
    const RadienPaar r = Radien(width, height, radiusX, radiusY);
    // Zero, negative or NaN radii give a plain rectangle with its own verb array, so
    // IstForm(kRundesRechteck) is false for the result.
    if (!(r.X > 0) || !(r.Y > 0))
        return Rectangle(x, y, width, height);
    auto g = NeueForm(kRundesRechteck, false);
    g->AlsRundesRechteck(x, y, width, height, r.X, r.Y);
    return g;
}

std::shared_ptr<PathGeometry> PathGeometry::Ellipse(double centerX, double centerY, double radiusX, double radiusY)
{
    auto g = NeueForm(kEllipse, false);
    g->AlsEllipse(centerX, centerY, radiusX, radiusY);
    return g;
}

std::shared_ptr<PathGeometry> PathGeometry::Linie(double x0, double y0, double x1, double y1)
{
    auto g = NeueForm(kLinie, false);
    g->AlsLinie(x0, y0, x1, y1);
    return g;
}

PathGeometry::RadienPaar PathGeometry::Radien(double width, double height, double radiusX, double radiusY) noexcept
{
    // min and max that answer NaN when either side is NaN.
    auto mini = [](double a, double b) { return std::isnan(a) || std::isnan(b) ? a + b : std::min(a, b); };
    auto maxi = [](double a, double b) { return std::isnan(a) || std::isnan(b) ? a + b : std::max(a, b); };
    // With width 10, a radius of 8 becomes 5 and one of -3 becomes 0. A negative width yields a
    // negative radius, which RoundedRectangle then treats as no rounding.
    return { mini(maxi(radiusX, 0), width * 0.5), mini(maxi(radiusY, 0), height * 0.5) };
}

std::shared_ptr<PathGeometry> PathGeometry::Kopie() const
{
    auto g = std::make_shared<PathGeometry>(m_verbs, m_points, m_fillRule, false);
    // The constructor has just cleared the cache. The points are identical, so tight bounds
    // already computed can be carried over.
    g->m_engeGueltig = m_engeGueltig;
    g->m_enge = m_enge;
    return g;
}

std::shared_ptr<PathGeometry> PathGeometry::Eigene(int form)
{
    return NeueForm(form, true);
}

bool PathGeometry::IstForm(int form) const noexcept
{
    // Compares pointers, not contents: an equal verb list from PathBuilder is not recognised, nor
    // is a buffer with two figures. Unknown numbers compare as a line.
    return m_verbs == GeteilteVerben(form, 1);
}

std::shared_ptr<PathGeometry> PathGeometry::EigenerPuffer(bool rund, int teilfiguren, Graphics::FillRule fillRule)
{
    if (teilfiguren != 1 && teilfiguren != 2)
        throw ArgumentOutOfRangeException("teilfiguren");
    const int form = rund ? kRundesRechteck : kRechteck;
    return std::make_shared<PathGeometry>(GeteilteVerben(form, teilfiguren),
        std::vector<Point>(PunkteJeFigur(form) * static_cast<std::size_t>(teilfiguren)), fillRule, true);
}

PathGeometry& PathGeometry::AlsRechteck(double x, double y, double width, double height) noexcept
{
    // The verbs are left alone and the size is not checked, so the geometry must already have this
    // shape. The same holds for the other Als methods, which write 17, 13 and 2 points.
    Point* p = m_points.data();
    p[0] = { x, y };
    p[1] = { x + width, y };
    p[2] = { x + width, y + height };
    p[3] = { x, y + height };
    Neuberechnen();
    return *this;
}

PathGeometry& PathGeometry::AlsRundesRechteck(
    double x, double y, double width, double height, double rx, double ry) noexcept
{
    // rx and ry are taken unclamped; RoundedRectangle passes them through Radien first.
    const double r = x + width;
    const double b = y + height;
    Point* p = m_points.data();
    p[0] = { x + rx, y };
    p[1] = { r - rx, y };
    p[2] = { r - rx + kK * rx, y };
    p[3] = { r, y + ry - kK * ry };
    p[4] = { r, y + ry };
    p[5] = { r, b - ry };
    p[6] = { r, b - ry + kK * ry };
    p[7] = { r - rx + kK * rx, b };
    p[8] = { r - rx, b };
    p[9] = { x + rx, b };
    p[10] = { x + rx - kK * rx, b };
    p[11] = { x, b - ry + kK * ry };
    p[12] = { x, b - ry };
    p[13] = { x, y + ry };
    p[14] = { x, y + ry - kK * ry };
    p[15] = { x + rx - kK * rx, y };
    p[16] = { x + rx, y };
    Neuberechnen();
    return *this;
}

PathGeometry& PathGeometry::AlsEllipse(double cx, double cy, double rx, double ry) noexcept
{
    // Four quarter curves start at the right end and go through (cx, cy + ry) first. Around (0, 0)
    // with radii of 10 the first has control points (10, 5.52) and (5.52, 10) and ends at (0, 10).
    // p[12] repeats p[0] so that the last curve ends where the first began.
    Point* p = m_points.data();
    p[0] = { cx + rx, cy };
    p[1] = { cx + rx, cy + kK * ry };
    p[2] = { cx + kK * rx, cy + ry };
    p[3] = { cx, cy + ry };
    p[4] = { cx - kK * rx, cy + ry };
    p[5] = { cx - rx, cy + kK * ry };
    p[6] = { cx - rx, cy };
    p[7] = { cx - rx, cy - kK * ry };
    p[8] = { cx - kK * rx, cy - ry };
    p[9] = { cx, cy - ry };
    p[10] = { cx + kK * rx, cy - ry };
    p[11] = { cx + rx, cy - kK * ry };
    p[12] = { cx + rx, cy };
    Neuberechnen();
    return *this;
}

PathGeometry& PathGeometry::AlsLinie(double x0, double y0, double x1, double y1) noexcept
{
    m_points[0] = { x0, y0 };
    m_points[1] = { x1, y1 };
    Neuberechnen();
    return *this;
}

std::span<Point> PathGeometry::Figur(int figure, std::size_t punkte)
{
    // Figures lie one after another with the same number of points. With 8 points and 4 per
    // figure, figure 1 needs 2 * 4 = 8 and passes, while figure 2 needs 12 and throws.
    if (figure < 0 || (static_cast<std::size_t>(figure) + 1) * punkte > m_points.size())
        throw ArgumentOutOfRangeException("figure");
    return std::span<Point>(m_points).subspan(static_cast<std::size_t>(figure) * punkte, punkte);
}

void PathGeometry::SetzeRechteck(int figure, double left, double top, double right, double bottom)
{
    std::span<Point> p = Figur(figure, 4);
    p[0] = { left, top };
    p[1] = { right, top };
    p[2] = { right, bottom };
    p[3] = { left, bottom };
}

void PathGeometry::SetzeRund(
    int figure, double left, double top, double right, double bottom, std::span<const double, 8> r)
{
    SchreibeRund(Figur(figure, 17).data(), left, top, right, bottom, r.data());
}

bool PathGeometry::Contains(double x, double y) const noexcept
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    // A Bézier curve stays within the hull of its control points, which m_grenzen includes, so
    // this quick rejection suits curves too.
    const Rect& g = m_grenzen;
    // Written so that a NaN hull rejects every point.
    if (!(x >= g.X && x <= g.X + g.Width && y >= g.Y && y <= g.Y + g.Height))
        return false;
    const Point p { x, y };
    int w = 0;
    Point c {}, s {};
    std::size_t i = 0;
    const std::vector<Point>& pt = m_points;
    for (PathVerb verb : *m_verbs) {
        switch (verb) {
        case PathVerb::MoveTo:
            // Closes the previous figure if it was left open. After Close, and at the very start,
            // c equals s and the edge counts 0.
            w += Kante(c, s, p);
            s = c = pt[i++];
            break;
        case PathVerb::LineTo:
            w += Kante(c, pt[i], p);
            c = pt[i++];
            break;
        case PathVerb::QuadraticTo: {
            const Point q = pt[i], e = pt[i + 1];
            Point a = c;
            for (int k = 1; k <= kSehnenJeKurve; ++k) {
                // The last chord ends exactly on e, not on a computed point, so that the next edge
                // starts at the same vertex and rounding leaves no gap in the outline.
                const Point b = k == kSehnenJeKurve ? e : QuadratischerPunkt(c, q, e, static_cast<double>(k) / kSehnenJeKurve);
                w += Kante(a, b, p);
                a = b;
            }
            c = e;
            i += 2;
            break;
        }
        case PathVerb::CubicTo: {
            const Point q1 = pt[i], q2 = pt[i + 1], e = pt[i + 2];
            Point a = c;
            for (int k = 1; k <= kSehnenJeKurve; ++k) {
                const Point b
                    = k == kSehnenJeKurve ? e : KubischerPunkt(c, q1, q2, e, static_cast<double>(k) / kSehnenJeKurve);
                w += Kante(a, b, p);
                a = b;
            }
            c = e;
            i += 3;
            break;
        }
        case PathVerb::Close:
            w += Kante(c, s, p);
            c = s;
            break;
        }
    }
    // Closes the last figure, which no MoveTo follows.
    w += Kante(c, s, p);
    // Inside two nested figures of the same direction w is 2 or -2: covered under Nonzero, a hole
    // under EvenOdd.
    if (m_fillRule == Graphics::FillRule::Nonzero)
        return w != 0;
    return (w & 1) != 0;
}

Rect PathGeometry::EngeGrenzen() const noexcept
{
    if (m_engeGueltig)
        return m_enge;
    Huelle h;
    Point c {}, s {};
    std::size_t i = 0;
    const std::vector<Point>& pt = m_points;
    for (PathVerb verb : *m_verbs) {
        switch (verb) {
        case PathVerb::MoveTo:
            h.Nimm(pt[i]);
            s = c = pt[i++];
            break;
        case PathVerb::LineTo:
            h.Nimm(pt[i]);
            c = pt[i++];
            break;
        case PathVerb::QuadraticTo: {
            const Point q = pt[i], e = pt[i + 1];
            h.Nimm(e);
            // With a non-finite control point the extremes cannot be computed, so only the end
            // point is offered to the hull.
            if (Endlich(c) && Endlich(q) && Endlich(e)) {
                h.Nimm(c);
                for (int achse = 0; achse < 2; ++achse) {
                    const double c0 = achse == 0 ? c.X : c.Y;
                    const double q0 = achse == 0 ? q.X : q.Y;
                    const double e0 = achse == 0 ? e.X : e.Y;
                    const double d = c0 - 2 * q0 + e0;
                    if (d != 0) {
                        // The curve turns on this axis where its derivative is 0. For 0, 10, 0 d
                        // is -20 and t = -10 / -20 = 0.5, where the curve reaches 5; the control
                        // point at 10 does not count. When d is 0 the derivative is constant and
                        // there is no turning point.
                        const double t = (c0 - q0) / d;
                        if (t > 0 && t < 1)
                            h.Nimm(QuadratischerPunkt(c, q, e, t));
                    }
                }
            }
            c = e;
            i += 2;
            break;
        }
        case PathVerb::CubicTo: {
            const Point q1 = pt[i], q2 = pt[i + 1], e = pt[i + 2];
            h.Nimm(e);
            if (Endlich(c) && Endlich(q1) && Endlich(q2) && Endlich(e)) {
                h.Nimm(c);
                for (int achse = 0; achse < 2; ++achse) {
                    auto koord = [achse](Point v) { return achse == 0 ? v.X : v.Y; };
                    const double cc = koord(q1) - koord(c);
                    const double dd = koord(q2) - koord(q1);
                    const double ee = koord(e) - koord(q2);
                    // A third of the derivative is a * t² + b2 * t + cc, built from the
                    // differences between neighbouring points.
                    const double a = cc - 2 * dd + ee;
                    const double b2 = 2 * (dd - cc);
                    auto nimm = [&](double t) {
                        if (t > 0 && t < 1)
                            h.Nimm(KubischerPunkt(c, q1, q2, e, t));
                    };
                    // When a is negligible beside the other terms, the quadratic formula would
                    // divide by almost nothing, so the linear equation is solved instead. For 0,
                    // 10, 10, 0 a is 0, b2 is -20 and cc is 10, so t = 0.5 and the extreme is 7.5.
                    // The 1e-300 brings the case where all terms are 0 into this branch.
                    if ((std::abs(b2) + std::abs(cc) + 1e-300) * 1e-12 > std::abs(a)) {
                        if (b2 != 0)
                            nimm(-cc / b2);
                    } else {
                        const double disc = b2 * b2 - 4 * a * cc;
                        // Without a real root the axis has no turning point, and the end points
                        // suffice.
                        if (disc >= 0) {
                            const double wurzel = std::sqrt(disc);
                            nimm((wurzel - b2) / (2 * a));
                            nimm((-b2 - wurzel) / (2 * a));
                        }
                    }
                }
            }
            c = e;
            i += 3;
            break;
        }
        case PathVerb::Close:
            c = s;
            break;
        }
    }
    m_enge = h.Ergebnis();
    m_engeGueltig = true;
    return m_enge;
}

bool PathGeometry::StrokeContains(const Pen* pen, double x, double y) const
{
    if (pen == nullptr)
        throw ArgumentNullException("pen");
    const double h = pen->Thickness() * 0.5;
    // The negated test also turns away a NaN thickness.
    if (!(h > 0) || !std::isfinite(x) || !std::isfinite(y) || m_verbs->empty())
        return false;
    const Rect t = EngeGrenzen();
    // The farthest the stroke can reach from the path: a miter tip lies up to h * MiterLimit away,
    // a square cap's corner about 1.414 * h, which 1.5 covers. Thickness 4 with a miter limit of
    // 10 gives h = 2 and a margin of 20.
    const double m = h * (pen->LineJoin() == PenLineJoin::Miter ? std::max(pen->MiterLimit(), 1.5) : 1.5);
    if (x < t.X - m || x > t.X + t.Width + m || y < t.Y - m || y > t.Y + t.Height + m)
        return false;

    StrichTester tester(*pen, { x, y }, h);
    std::size_t i = 0;
    const std::vector<Point>& pt = m_points;
    for (PathVerb verb : *m_verbs) {
        if (tester.Treffer())
            break;
        switch (verb) {
        case PathVerb::MoveTo:
            // The caps need the start point and directions of the old figure, which Beginne
            // overwrites.
            tester.BeendeOffen();
            tester.Beginne(pt[i++]);
            break;
        case PathVerb::LineTo:
            tester.SichereOffen();
            tester.Segment(tester.Aktuell(), pt[i++], false);
            break;
        case PathVerb::QuadraticTo: {
            tester.SichereOffen();
            const Point c = tester.Aktuell(), q = pt[i], e = pt[i + 1];
            // At a flatness of 0.25 the bound's factor is 1 for a quadratic and 3 for a cubic. A
            // second difference of length 100 therefore gives 10 chords here.
            const int n = Sehnen(Laenge({ c.X - 2 * q.X + e.X, c.Y - 2 * q.Y + e.Y }));
            Point a = c;
            for (int k = 1; k <= n && !tester.Treffer(); ++k) {
                const Point b = k == n ? e : QuadratischerPunkt(c, q, e, static_cast<double>(k) / n);
                // Only joins inside the curve are rounded. The first chord meets the preceding
                // segment with the pen's own join.
                tester.Segment(a, b, k > 1);
                a = b;
            }
            i += 2;
            break;
        }
        case PathVerb::CubicTo: {
            tester.SichereOffen();
            const Point c = tester.Aktuell(), q1 = pt[i], q2 = pt[i + 1], e = pt[i + 2];
            const double d1 = Laenge({ c.X - 2 * q1.X + q2.X, c.Y - 2 * q1.Y + q2.Y });
            const double d2 = Laenge({ q1.X - 2 * q2.X + e.X, q1.Y - 2 * q2.Y + e.Y });
            // The sum carries a NaN on where std::max might drop it, and Sehnen then answers with
            // a single chord.
            const int n = Sehnen(3 * (std::isnan(d1) || std::isnan(d2) ? d1 + d2 : std::max(d1, d2)));
            Point a = c;
            for (int k = 1; k <= n && !tester.Treffer(); ++k) {
                const Point b = k == n ? e : KubischerPunkt(c, q1, q2, e, static_cast<double>(k) / n);
                tester.Segment(a, b, k > 1);
                a = b;
            }
            i += 3;
            break;
        }
        case PathVerb::Close:
            tester.SchliesseVerb();
            break;
        }
    }
    // The last figure has no MoveTo after it, so its caps are tested here.
    tester.BeendeOffen();
    return tester.Treffer();
}

}
