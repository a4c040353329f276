#include "ui/graphics/raster/Strichzieher.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Zerant::UI::Raster {

using Graphics::PenLineCap;
using Graphics::PenLineJoin;

namespace {

using Punkt = Graphics::Point;

double Abstand(Punkt a, Punkt b) noexcept
{
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    return std::sqrt(dx * dx + dy * dy);
}

Punkt Richtung(Punkt a, Punkt b) noexcept
{
    const double l = Abstand(a, b);
    return { (b.X - a.X) / l, (b.Y - a.Y) / l };
}

// Keeps the first point and every point farther than 1e-9 from the last kept one.
void Entdopple(std::vector<Punkt>& p)
{
    if (p.empty())
        return;
    std::size_t n = 1;
    for (std::size_t i = 1; i < p.size(); ++i) {
        if (Abstand(p[n - 1], p[i]) > 1e-9)
            p[n++] = p[i];
    }
    p.resize(n);
}

}

void Strichzieher::Erzeuge(const Konturen& quelle, const Graphics::Pen& pen, Konturen& ziel, double breite)
{
    ziel.Leere();
    m_ziel = &ziel;
    m_pen = &pen;
    m_grenzen = 0;
    m_voll = false;
    m_h = std::min(breite, 10'000'000.0) * 0.5;
    m_breite = breite;
    if (!(m_h > 0))
        return;
    double summe = 0;
    for (double d : pen.DashArray())
        summe += d;
    const bool gestrichelt = !pen.DashArray().empty() && summe * breite >= 0.1;
    const float* x = quelle.X();
    const float* y = quelle.Y();
    for (const Kontur& k : quelle.Liste()) {
        m_punkte.clear();
        for (std::int32_t i = k.Start; i < k.Start + k.Anzahl; ++i)
            m_punkte.push_back({ x[i], y[i] });
        Entdopple(m_punkte);
        if (k.Geschlossen && m_punkte.size() > 1 && Abstand(m_punkte.back(), m_punkte.front()) <= 1e-9)
            m_punkte.pop_back();
        if (gestrichelt)
            Stricheln(k.Geschlossen);
        else
            Polylinie(m_punkte, k.Geschlossen);
        if (m_voll)
            break;
    }
    if (m_voll)
        ziel.Leere();
}

void Strichzieher::Polylinie(const std::vector<Punkt>& p, bool geschlossen)
{
    const std::size_t n = p.size();
    if (n == 0)
        return;
    if (n == 1) {
        if (!geschlossen)
            Punktkappe(p[0]);
        return;
    }
    const std::size_t m = geschlossen ? n : n - 1;
    // Each segment's direction, shared by its quadrilateral and both joins.
    m_richtungen.resize(m);
    for (std::size_t i = 0; i < m; ++i)
        m_richtungen[i] = Richtung(p[i], p[i + 1 == n ? 0 : i + 1]);
    for (std::size_t i = 0; i < m && !m_voll; ++i)
        Viereck(p[i], p[i + 1 == n ? 0 : i + 1], m_richtungen[i]);
    if (geschlossen) {
        for (std::size_t j = 0; j < n && !m_voll; ++j)
            Verbindung(p[j], m_richtungen[j == 0 ? n - 1 : j - 1], m_richtungen[j]);
    } else {
        for (std::size_t j = 1; j + 1 < n && !m_voll; ++j)
            Verbindung(p[j], m_richtungen[j - 1], m_richtungen[j]);
        Kappe(p[0], Richtung(p[1], p[0]));
        Kappe(p[n - 1], Richtung(p[n - 2], p[n - 1]));
    }
}

void Strichzieher::Stricheln(bool geschlossen)
{
    const auto muster = m_pen->DashArray();
    const std::size_t k = muster.size();
    double laenge = 0;
    for (double d : muster)
        laenge += d * m_breite;
    if (k % 2 == 1)
        laenge *= 2;
    auto element = [&](std::size_t i) { return muster[i] * m_breite; };
    double a = std::fmod(m_pen->DashOffset() * m_breite, laenge);
    if (a < 0)
        a += laenge;
    std::size_t e = 0;
    int schritte = 0;
    for (std::size_t versuch = 0; versuch < 2 * k && element(e) <= a; ++versuch) {
        a -= element(e);
        e = (e + 1) % k;
        ++schritte;
    }
    bool strich = schritte % 2 == 0;
    double rest = element(e) - a;

    const std::vector<Punkt>& p = m_punkte;
    const std::size_t n = p.size();
    m_strich.clear();
    if (n == 0)
        return;
    if (strich)
        m_strich.push_back(p[0]);
    const std::size_t m = geschlossen ? n : n - 1;
    for (std::size_t i = 0; i < m; ++i) {
        const Punkt a0 = p[i], a1 = p[(i + 1) % n];
        const double t = Abstand(a0, a1);
        double erledigt = 0;
        while (!m_voll && rest < t - erledigt) {
            if (++m_grenzen > kMaxGrenzen) {
                m_voll = true;
                return;
            }
            erledigt += rest;
            const Punkt grenze { a0.X + (a1.X - a0.X) * erledigt / t, a0.Y + (a1.Y - a0.Y) * erledigt / t };
            if (strich) {
                m_strich.push_back(grenze);
                Entdopple(m_strich);
                Polylinie(m_strich, false);
                m_strich.clear();
            } else {
                m_strich.assign(1, grenze);
            }
            e = (e + 1) % k;
            strich = !strich;
            rest = element(e);
        }
        if (m_voll)
            return;
        rest -= t - erledigt;
        if (strich)
            m_strich.push_back(a1);
    }
    if (strich && !m_strich.empty()) {
        Entdopple(m_strich);
        Polylinie(m_strich, false);
    }
}

void Strichzieher::Viereck(Punkt a, Punkt b)
{
    Viereck(a, b, Richtung(a, b));
}

void Strichzieher::Viereck(Punkt a, Punkt b, Punkt u)
{
    const Punkt d { -u.Y * m_h, u.X * m_h };
    const Punkt q[4] = { { a.X + d.X, a.Y + d.Y }, { b.X + d.X, b.Y + d.Y }, { b.X - d.X, b.Y - d.Y },
        { a.X - d.X, a.Y - d.Y } };
    Polygon(q, 4);
}

void Strichzieher::Verbindung(Punkt p1, Punkt e, Punkt g)
{
    const double c = e.X * g.Y - e.Y * g.X;
    const double s = e.X * g.X + e.Y * g.Y;
    if (std::abs(c) < 1e-9 && s > 0)
        return;
    if (m_pen->LineJoin() == PenLineJoin::Round) {
        Kreis(p1);
        return;
    }
    const double o = c > 0 ? -m_h : m_h;
    const Punkt r { p1.X - e.Y * o, p1.Y + e.X * o };
    const Punkt q { p1.X - g.Y * o, p1.Y + g.X * o };
    if (m_pen->LineJoin() == PenLineJoin::Miter) {
        const Punkt w { r.X + q.X - 2 * p1.X, r.Y + q.Y - 2 * p1.Y };
        const double b = std::sqrt(w.X * w.X + w.Y * w.Y);
        if (b > 1e-12) {
            const double cosinus = ((r.X - p1.X) * w.X + (r.Y - p1.Y) * w.Y) / (b * m_h);
            if (cosinus > 1e-12 && m_pen->MiterLimit() >= 1 / cosinus) {
                const double l = m_h / cosinus;
                const Punkt stueck[4] = { p1, r, { p1.X + w.X / b * l, p1.Y + w.Y / b * l }, q };
                Polygon(stueck, 4);
                return;
            }
        }
    }
    const Punkt dreieck[3] = { p1, r, q };
    Polygon(dreieck, 3);
}

void Strichzieher::Kappe(Punkt p, Punkt richtung)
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

void Strichzieher::Punktkappe(Punkt p)
{
    switch (m_pen->LineCap()) {
    case PenLineCap::Square: {
        const double h = m_h;
        const Punkt q[4] = { { p.X - h, p.Y - h }, { p.X + h, p.Y - h }, { p.X + h, p.Y + h }, { p.X - h, p.Y + h } };
        Polygon(q, 4);
        break;
    }
    case PenLineCap::Round:
        Kreis(p);
        break;
    case PenLineCap::Flat:
        break;
    }
}

void Strichzieher::Kreis(Punkt mitte)
{
    int seiten = 8;
    if (m_h > 0.1) {
        const double n = std::ceil(std::numbers::pi / std::acos(1 - 0.1 / m_h));
        seiten = n < 8 ? 8 : n > 256 ? 256 : static_cast<int>(n);
    }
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
    const std::int32_t start = m_ziel->Punktzahl();
    for (const Punkt& w : m_kreis)
        m_ziel->Punkt(static_cast<float>(mitte.X + m_h * w.X), static_cast<float>(mitte.Y + m_h * w.Y));
    m_ziel->BeendeKontur(start, true);
}

void Strichzieher::Polygon(const Punkt* punkte, int anzahl)
{
    double s = 0;
    for (int i = 0; i < anzahl; ++i) {
        const Punkt a = punkte[i], b = punkte[i + 1 == anzahl ? 0 : i + 1];
        s += a.X * b.Y - b.X * a.Y;
    }
    if (Voll())
        return;
    const std::int32_t start = m_ziel->Punktzahl();
    // The order by index arithmetic: which way a piece winds is a coin toss.
    const int rueckwaerts = static_cast<int>(!(s >= 0));
    for (int i = 0; i < anzahl; ++i) {
        const Punkt p = punkte[i + rueckwaerts * (anzahl - 1 - 2 * i)];
        m_ziel->Punkt(static_cast<float>(p.X), static_cast<float>(p.Y));
    }
    m_ziel->BeendeKontur(start, true);
}

bool Strichzieher::Voll()
{
    if (!m_voll && m_ziel->Punktzahl() > Konturen::kMaxPunkte)
        m_voll = true;
    return m_voll;
}

}
