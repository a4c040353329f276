/*
 * Expands outlines into the area a pen covers, as separate small polygons that may overlap.
 * Erzeuge sets the state for one stroke (half width m_h, pen, target, side count of round pieces),
 * cleans each figure into m_punkte and passes it to Polylinie, either directly or through
 * Stricheln, which first cuts it into dashes. Polylinie emits a rectangle per segment, then joins
 * and caps. Pieces are written by Schreibe, which gives them one winding, or by Kreis, which
 * produces that winding itself. m_voll is the shared stop flag: once a limit is passed the loops
 * end and Erzeuge empties the target.
 */
#include "ui/graphics/raster/Strichzieher.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace Zerant::UI::Raster {

using Graphics::PenLineCap;
using Graphics::PenLineJoin;

namespace {

using Punkt = Graphics::Point;

double Abstand(const Punkt& a, const Punkt& b) noexcept
{
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    return std::sqrt(dx * dx + dy * dy);
}

// The points must differ, since a zero distance would put NaN into the pieces built from the
// result. Removing repeated points before Polylinie keeps neighbours more than 1e-9 apart.
Punkt Richtung(const Punkt& a, const Punkt& b) noexcept
{
    const double l = Abstand(a, b);
    return { (b.X - a.X) / l, (b.Y - a.Y) / l };
}

}

// Keeps the first point and every point farther than 1e-9 from the last kept
// one. A kept point stays inside a curve only if the points it stands for do.
void Strichzieher::Entdopple(Linie& l)
{
    if (l.p.empty())
        return;
    // Compacts in place: n counts the kept points and never passes i, so no unread point is
    // overwritten. Distance is measured to the last kept point, so a run of tiny steps yields a
    // new point once it has drifted far enough.
    std::size_t n = 1;
    for (std::size_t i = 1; i < l.p.size(); ++i) {
        if (Abstand(l.p[n - 1], l.p[i]) > 1e-9) {
            l.p[n] = l.p[i];
            l.glatt[n++] = l.glatt[i];
        } else {
            l.glatt[n - 1] &= l.glatt[i];
        }
    }
    l.p.resize(n);
    l.glatt.resize(n);
}

void Strichzieher::Erzeuge(const Konturen& quelle, const Graphics::Pen& pen, Konturen& ziel, double breite)
{
    ziel.Leere();
    m_ziel = &ziel;
    m_pen = &pen;
    m_grenzen = 0;
    m_voll = false;
    // std::min returns breite when it is NaN, and the negated test below then rejects it together
    // with zero and negative widths, leaving ziel empty.
    m_h = std::min(breite, 10'000'000.0) * 0.5;
    m_breite = breite;
    if (!(m_h > 0))
        return;
    // Strokes of one width follow each other (every ring of a toolbar).
    if (m_h != m_seitenFuer) {
        m_seiten = Seiten();
        m_seitenFuer = m_h;
    }
    double summe = 0;
    for (double d : pen.DashArray())
        summe += d;
    // A pattern shorter than 0.1 device pixels is stroked solid: dashes {1, 1} at width 0.04 sum
    // to 0.08. The test also keeps the period in Stricheln above zero, which fmod needs.
    const bool gestrichelt = !pen.DashArray().empty() && summe * breite >= 0.1;
    const float* x = quelle.X();
    const float* y = quelle.Y();
    const std::uint8_t* glatt = quelle.Glatt();
    for (const Kontur& k : quelle.Liste()) {
        // Copied without repeated points, as Entdopple leaves them.
        m_punkte.Leere();
        for (std::int32_t i = k.Start; i < k.Start + k.Anzahl; ++i) {
            const Punkt q { x[i], y[i] };
            if (m_punkte.p.empty() || Abstand(m_punkte.p.back(), q) > 1e-9)
                m_punkte.Dazu(q, glatt[i]);
            else
                m_punkte.glatt.back() &= glatt[i];
        }
        // A closed figure that repeats its start as its last point would get a closing segment
        // with no usable direction. A lone point stays, because Polylinie treats it separately.
        if (k.Geschlossen && m_punkte.p.size() > 1 && Abstand(m_punkte.p.back(), m_punkte.p.front()) <= 1e-9) {
            m_punkte.p.pop_back();
            m_punkte.glatt.pop_back();
        }
        // A figure's start is where its first segment begins, never inside a curve.
        if (!m_punkte.p.empty())
            m_punkte.glatt.front() = 0;
        if (gestrichelt)
            Stricheln(k.Geschlossen);
        else
            Polylinie(m_punkte, k.Geschlossen);
        if (m_voll)
            break;
    }
    // Pieces written before the limit was hit would show a stroke that breaks off, so they go too.
    if (m_voll)
        ziel.Leere();
}

void Strichzieher::Polylinie(const Linie& l, bool geschlossen)
{
    const std::vector<Punkt>& p = l.p;
    const std::size_t n = p.size();
    if (n == 0)
        return;
    // A lone point has no direction: open, it becomes a dot shaped by the cap; closed, it draws
    // nothing. Zero-length dashes arrive here as well, reduced to one point by Entdopple.
    if (n == 1) {
        if (!geschlossen)
            Punktkappe(p[0]);
        return;
    }
    // A closed figure has one more segment, from the last point back to the first: 4 points give 4
    // segments, an open line through them 3.
    const std::size_t m = geschlossen ? n : n - 1;
    // Each segment's direction, shared by its quadrilateral and both joins.
    m_richtungen.resize(m);
    for (std::size_t i = 0; i < m; ++i)
        m_richtungen[i] = Richtung(p[i], p[i + 1 == n ? 0 : i + 1]);
    for (std::size_t i = 0; i < m && !m_voll; ++i)
        Viereck(p[i], p[i + 1 == n ? 0 : i + 1], m_richtungen[i]);
    if (geschlossen) {
        // Vertex 0 gets a join too; its incoming direction is that of the closing segment n - 1.
        for (std::size_t j = 0; j < n && !m_voll; ++j)
            Verbindung(p[j], m_richtungen[j == 0 ? n - 1 : j - 1], m_richtungen[j], l.glatt[j] != 0);
    } else {
        for (std::size_t j = 1; j + 1 < n && !m_voll; ++j)
            Verbindung(p[j], m_richtungen[j - 1], m_richtungen[j], l.glatt[j] != 0);
        // Caps need directions that lead out of the line, so the first runs backwards, from the
        // second point to the start.
        Kappe(p[0], Richtung(p[1], p[0]));
        Kappe(p[n - 1], Richtung(p[n - 2], p[n - 1]));
    }
}

void Strichzieher::EndeStrich()
{
    Entdopple(m_strich);
    // The swap hands the first dash to m_erster without copying; what m_erster held before is
    // cleared below and its buffer collects the next dash.
    if (m_ersterOffen) {
        std::swap(m_erster, m_strich);
        m_ersterOffen = false;
        m_ersterWartet = true;
    } else {
        Polylinie(m_strich, false);
    }
    m_strich.Leere();
}

void Strichzieher::Stricheln(bool geschlossen)
{
    const auto muster = m_pen->DashArray();
    const std::size_t k = muster.size();
    double laenge = 0;
    for (double d : muster)
        laenge += d * m_breite;
    // With an odd count, dashes and gaps swap roles on the second pass, so the period is two
    // passes: {3} at width 1 gives 3 on, 3 off, period 6.
    if (k % 2 == 1)
        laenge *= 2;
    auto element = [&](std::size_t i) { return muster[i] * m_breite; };
    // fmod keeps the sign of the offset, hence the correction. Offset -1 with {2, 2} at width 1
    // gives -1, then 3; skipping the first dash leaves a = 1, so the figure starts in the gap with
    // rest = 1.
    double a = std::fmod(m_pen->DashOffset() * m_breite, laenge);
    if (a < 0)
        a += laenge;
    std::size_t e = 0;
    int schritte = 0;
    // At phase 0 nothing is skipped, so a leading zero-length dash is a dot.
    for (std::size_t versuch = 0; versuch < 2 * k && a > 0 && element(e) <= a; ++versuch) {
        a -= element(e);
        e = (e + 1) % k;
        ++schritte;
    }
    // The parity of the steps decides, not that of e, because in an odd pattern the same element
    // is a dash on one pass and a gap on the next.
    bool strich = schritte % 2 == 0;
    double rest = element(e) - a;

    const std::vector<Punkt>& p = m_punkte.p;
    const std::size_t n = p.size();
    m_strich.Leere();
    m_ersterOffen = geschlossen && strich;
    m_ersterWartet = false;
    if (n == 0)
        return;
    if (strich)
        m_strich.Dazu(p[0], 0);
    const std::size_t m = geschlossen ? n : n - 1;
    for (std::size_t i = 0; i < m; ++i) {
        const std::size_t j = (i + 1) % n;
        const Punkt a0 = p[i], a1 = p[j];
        const double t = Abstand(a0, a1);
        double erledigt = 0;
        // The comparison is strict: a boundary exactly at the segment's end is carried over with
        // rest 0 and placed at the start of the next segment. At the end of the figure it is not
        // placed, so no dot appears there.
        while (!m_voll && rest < t - erledigt) {
            // Counts over all figures of the stroke, and also bounds the loop when rest is too
            // small to change erledigt.
            if (++m_grenzen > kMaxGrenzen) {
                m_voll = true;
                return;
            }
            erledigt += rest;
            const Punkt grenze { a0.X + (a1.X - a0.X) * erledigt / t, a0.Y + (a1.Y - a0.Y) * erledigt / t };
            m_ersterOffen &= strich;
            if (strich) {
                m_strich.Dazu(grenze, 0);
                EndeStrich();
            } else {
                m_strich.Leere();
                m_strich.Dazu(grenze, 0);
            }
            e = (e + 1) % k;
            strich = !strich;
            rest = element(e);
        }
        if (m_voll)
            return;
        rest -= t - erledigt;
        // The flag travels with the point so that a curve still bends round inside a dash.
        if (strich)
            m_strich.Dazu(a1, m_punkte.glatt[j]);
    }
    if (m_ersterOffen) {
        // One dash all the way round: the figure is drawn whole.
        Polylinie(m_punkte, true);
        return;
    }
    if (strich && !m_strich.p.empty()) {
        // The last dash runs into the first across the start point.
        if (m_ersterWartet) {
            // Starts at 1 because the last dash already ends at the figure's start point, which is
            // also point 0 of m_erster. The start point thus gets a join instead of two caps.
            for (std::size_t i = 1; i < m_erster.p.size(); ++i)
                m_strich.Dazu(m_erster.p[i], m_erster.glatt[i]);
            m_ersterWartet = false;
        }
        Entdopple(m_strich);
        Polylinie(m_strich, false);
    }
    // The figure ended in a gap, so the first dash has nothing to continue and gets caps at both
    // ends.
    if (m_ersterWartet)
        Polylinie(m_erster, false);
}

void Strichzieher::Viereck(const Punkt& a, const Punkt& b)
{
    Viereck(a, b, Richtung(a, b));
}

void Strichzieher::Viereck(const Punkt& a, const Punkt& b, const Punkt& u)
{
    // d is the direction turned by a quarter and scaled to the half width. From (0, 0) to (10, 0)
    // with m_h = 2 it is (0, 2), and the corners are (0, 2), (10, 2), (10, -2), (0, -2).
    const Punkt d { -u.Y * m_h, u.X * m_h };
    const Punkt q[4] = { { a.X + d.X, a.Y + d.Y }, { b.X + d.X, b.Y + d.Y }, { b.X - d.X, b.Y - d.Y },
        { a.X - d.X, a.Y - d.Y } };
    Polygon<4>(q);
}

void Strichzieher::Verbindung(const Punkt& p1, const Punkt& e, const Punkt& g, bool glatt)
{
    const double c = e.X * g.Y - e.Y * g.X;
    const double s = e.X * g.X + e.Y * g.Y;
    // Segments that run straight on leave no wedge open. A reversal also has c near 0 but a
    // negative s, and goes on to its join.
    if (std::abs(c) < 1e-9 && s > 0)
        return;
    // The sign of o puts r and q on the outer side of the bend, where the two rectangles leave a
    // gap; on the inner side they overlap.
    const double o = c > 0 ? -m_h : m_h;
    const Punkt r { p1.X - e.Y * o, p1.Y + e.X * o };
    if (glatt || m_pen->LineJoin() == PenLineJoin::Round) {
        // The outer corner turns with the segments, toward the side of o
        // (also through a reversal, where c has no sign to tell).
        const double betrag = Winkel(std::abs(c), s);
        Sektor(p1, r, o < 0 ? betrag : -betrag);
        return;
    }
    const Punkt q { p1.X - g.Y * o, p1.Y + g.X * o };
    if (m_pen->LineJoin() == PenLineJoin::Miter) {
        // w runs along the bisector of the outer corners. For e = (1, 0), g = (0, 1) and m_h = 1,
        // r and q lie at (0, -1) and (1, 0) from p1, so b = 1.414, cosinus = 0.707 and the tip is
        // at (1, -1), which needs a miter limit of at least 1.414.
        const Punkt w { r.X + q.X - 2 * p1.X, r.Y + q.Y - 2 * p1.Y };
        const double b = std::sqrt(w.X * w.X + w.Y * w.Y);
        if (b > 1e-12) {
            const double cosinus = ((r.X - p1.X) * w.X + (r.Y - p1.Y) * w.Y) / (b * m_h);
            if (cosinus > 1e-12 && m_pen->MiterLimit() >= 1 / cosinus) {
                const double l = m_h / cosinus;
                const Punkt stueck[4] = { p1, r, { p1.X + w.X / b * l, p1.Y + w.Y / b * l }, q };
                Polygon<4>(stueck);
                return;
            }
        }
    }
    // A miter over its limit ends here too, as does one at a reversal, where r and q cancel out
    // and leave no bisector.
    const Punkt dreieck[3] = { p1, r, q };
    Polygon<3>(dreieck);
}

void Strichzieher::Sektor(const Punkt& p1, const Punkt& r, double winkel)
{
    // As many sides as the same arc of a round piece has.
    constexpr double kVoll = 2 * std::numbers::pi;
    const double anteil = m_seiten * std::abs(winkel);
    const double dx = r.X - p1.X, dy = r.Y - p1.Y;
    if (anteil < kVoll) {
        // One side (the quotient is below 1): the turn of a chord vertex
        // inside a curve, and no division waited for. winkel * 0 / 1 and
        // winkel * 1 / 1 are what the loop below forms.
        const double w0 = winkel * 0;
        const Punkt d = Drehung(winkel);
        const Punkt stueck[3] = { p1, { p1.X + dx * 1 - dy * w0, p1.Y + dx * w0 + dy * 1 },
            { p1.X + dx * d.X - dy * d.Y, p1.Y + dx * d.Y + dy * d.X } };
        Polygon<3>(stueck);
        return;
    }
    // With m_seiten = 16 a quarter turn gets 4 sides, that is 6 points: the centre p1 and 5 on the
    // arc.
    const int seiten = std::max(1, static_cast<int>(std::ceil(anteil / kVoll)));
    const auto anzahl = static_cast<std::size_t>(seiten) + 2;
    // The buffer only grows; entries beyond anzahl are left over from larger sectors and are not
    // passed on.
    if (m_sektor.size() < anzahl)
        m_sektor.resize(anzahl);
    m_sektor[0] = p1;
    for (int i = 0; i <= seiten; ++i) {
        const double w = winkel * i / seiten;
        // cos(+-0) is 1 and sin(+-0) is +-0, exactly.
        const Punkt d = w == 0 ? Punkt { 1, w } : Drehung(w);
        const double cw = d.X, sw = d.Y;
        m_sektor[static_cast<std::size_t>(i) + 1] = { p1.X + dx * cw - dy * sw, p1.Y + dx * sw + dy * cw };
    }
    Polygon(m_sektor.data(), seiten + 2);
}

namespace {

std::size_t Fach(std::uint64_t a, std::uint64_t b, std::size_t faecher) noexcept
{
    // The mask reaches every slot only if faecher is a power of two. The index comes from high
    // bits of the product, which low bits of the arguments influence too.
    return static_cast<std::size_t>(((a ^ b * 0x9e3779b97f4a7c15u) * 0xff51afd7ed558ccdu) >> 40) & (faecher - 1);
}

}

// A key has exactly one slot, and a different key found there is overwritten. A clash therefore
// costs a recomputation but never gives a wrong value. Drehung works the same way.
double Strichzieher::Winkel(double y, double x) noexcept
{
    const auto a = std::bit_cast<std::uint64_t>(y), b = std::bit_cast<std::uint64_t>(x);
    GemerkterWinkel& g = m_winkel[Fach(a, b, kGemerkt)];
    if (g.Y != a || g.X != b)
        g = { a, b, std::atan2(y, x) };
    return g.Wert;
}

Strichzieher::Punkt Strichzieher::Drehung(double w) noexcept
{
    const auto a = std::bit_cast<std::uint64_t>(w);
    GemerkteDrehung& g = m_drehungen[Fach(a, 0, kGemerkt)];
    if (g.W != a)
        g = { a, { std::cos(w), std::sin(w) } };
    return g.Wert;
}

// richtung must have length 1 and lead out of the line. The round cap is a whole circle whose
// inner half overlaps the last rectangle.
void Strichzieher::Kappe(const Punkt& p, const Punkt& richtung)
{
    switch (m_pen->LineCap()) {
    case PenLineCap::Square:
        Viereck(p, { p.X + richtung.X * m_h, p.Y + richtung.Y * m_h });
        break;
    case PenLineCap::Round:
        Kreis(p);
        break;
    case PenLineCap::Flat:
        break;
    }
}

void Strichzieher::Punktkappe(const Punkt& p)
{
    switch (m_pen->LineCap()) {
    // Without a direction the square lies along the axes.
    case PenLineCap::Square: {
        const double h = m_h;
        const Punkt q[4] = { { p.X - h, p.Y - h }, { p.X + h, p.Y - h }, { p.X + h, p.Y + h }, { p.X - h, p.Y + h } };
        Polygon<4>(q);
        break;
    }
    case PenLineCap::Round:
        Kreis(p);
        break;
    case PenLineCap::Flat:
        break;
    }
}

int Strichzieher::Seiten() const
{
    if (m_h <= 0.1)
        return 8;
    // A chord of an n-sided circle strays from the arc by m_h * (1 - cos(pi / n)); solving for 0.1
    // gives n. For m_h = 5, acos(0.98) is 0.2003 and n = 16. Very small half widths return earlier
    // because acos would leave its domain.
    const double n = std::ceil(std::numbers::pi / std::acos(1 - 0.1 / m_h));
    return n < 8 ? 8 : n > 256 ? 256 : static_cast<int>(n);
}

void Strichzieher::Kreis(const Punkt& mitte)
{
    const int seiten = m_seiten;
    if (Voll())
        return;
    if (seiten != m_kreisSeiten) {
        m_kreis.resize(static_cast<std::size_t>(seiten));
        for (int i = 0; i < seiten; ++i) {
            const double w = i * 2 * std::numbers::pi / seiten;
            m_kreis[static_cast<std::size_t>(i)] = { std::cos(w), std::sin(w) };
        }
        m_kreisSeiten = seiten;
    }
    // Written without Schreibe: rising angles already give the positive sum that Schreibe arranges
    // for the other pieces.
    const Konturen::Figur f = m_ziel->GeschlosseneFigur(seiten);
    for (int i = 0; i < seiten; ++i) {
        const Punkt w = m_kreis[static_cast<std::size_t>(i)];
        f.X[i] = static_cast<float>(mitte.X + m_h * w.X);
        f.Y[i] = static_cast<float>(mitte.Y + m_h * w.Y);
        f.Glatt[i] = 0;
    }
}

namespace {

// The piece's points in the order that winds it the common way.
template <int N>
void Schreibe(const Punkt* punkte, int n, Konturen::Figur f) noexcept
{
    if constexpr (N > 0)
        n = N;
    // Twice the signed area. The rectangle from (0, 0) to (10, 0) with m_h = 2 sums to -80 and is
    // stored reversed. Overlapping pieces of opposite winding would cancel under the non-zero rule
    // and leave holes.
    double s = 0;
#pragma GCC unroll 4
    for (int i = 0; i < n; ++i) {
        const Punkt a = punkte[i], b = punkte[i + 1 == n ? 0 : i + 1];
        s += a.X * b.Y - b.X * a.Y;
    }
    const auto punkt = [&](int i, const Punkt& p) {
        f.X[i] = static_cast<float>(p.X);
        f.Y[i] = static_cast<float>(p.Y);
        f.Glatt[i] = 0;
    };
    if constexpr (N > 0) {
        // The pieces of one figure mostly wind alike (the quadrilaterals
        // always): a branch lets the stores go ahead of the sum.
        if (s >= 0) {
#pragma GCC unroll 4
            for (int i = 0; i < N; ++i)
                punkt(i, punkte[i]);
        } else {
#pragma GCC unroll 4
            for (int i = 0; i < N; ++i)
                punkt(i, punkte[N - 1 - i]);
        }
        return;
    }
    // The order by index arithmetic: which way a larger piece winds is a coin toss.
    const int rueckwaerts = static_cast<int>(!(s >= 0));
    for (int i = 0; i < n; ++i)
        punkt(i, punkte[i + rueckwaerts * (n - 1 - 2 * i)]);
}

}

template <int N>
void Strichzieher::Polygon(const Punkt* punkte)
{
    if (!Voll())
        Schreibe<N>(punkte, N, m_ziel->GeschlosseneFigur(N));
}

void Strichzieher::Polygon(const Punkt* punkte, int anzahl)
{
    // Most round pieces have one side or two.
    if (anzahl == 3)
        Polygon<3>(punkte);
    else if (anzahl == 4)
        Polygon<4>(punkte);
    else if (!Voll())
        Schreibe<0>(punkte, anzahl, m_ziel->GeschlosseneFigur(anzahl));
}

// Asked before a piece is added, so the target may pass the limit by the one piece that crosses
// it. Once set, the flag stays until the next Erzeuge.
bool Strichzieher::Voll()
{
    if (!m_voll && m_ziel->Punktzahl() > Konturen::kMaxPunkte)
        m_voll = true;
    return m_voll;
}

}
