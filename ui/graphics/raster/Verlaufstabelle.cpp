/*
 * Prepares colours and pixels in advance so that painting a point takes little more than a lookup.
 * The three caches are independent but reached alike: a static Fuer gets the object of a brush or
 * bitmap from a SchwacheTabelle. Gradient tables draw their entries from Geteilt, and HatFarben
 * must hold before colours are read. Gitterindex sorts mesh triangles into cells once, then tests
 * a point against one cell's triangles. Bildstufen makes its smaller levels on demand, each from
 * the next larger one, and publishes them through atomic pointers so that finished levels are read
 * without a lock.
 */
#include "ui/graphics/raster/Verlaufstabelle.h"

#include "ui/graphics/raster/Mischen.h"
#include "ui/graphics/raster/SchwacheTabelle.h"

#include "ui/graphics/BitmapSource.h"
#include "ui/graphics/Brush.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>

namespace Zerant::UI::Raster {

using Graphics::Color;

// Needs at least one stop. If the stops span no distance, as with a single stop, no table is made
// and HatFarben stays false.
Verlaufstabelle::Verlaufstabelle(const Graphics::GradientBrush& brush)
    : m_brush(&brush)
{
    const auto stops = brush.Stops();
    m_start = stops.front().Offset;
    const double spanne = stops.back().Offset - m_start;
    if (!(spanne > 0) || !std::isfinite(spanne))
        return;
    // Entry 0 lies on the first stop and entry 1023 on the last. For offsets 0 to 1, t = 0.5 gives
    // 511.5 + 0.5 in Index and so entry 512, the colour at 512 / 1023.
    m_skala = 1023 / spanne;
    m_eintraege = Geteilt(brush, m_start, m_skala);
}

std::shared_ptr<const Verlaufstabelle::Eintraege> Verlaufstabelle::Geteilt(
    const Graphics::GradientBrush& brush, double start, double skala)
{
    using Schluessel = std::vector<std::pair<std::uint64_t, std::uint32_t>>;
    static std::mutex sperre;
    static std::map<Schluessel, std::weak_ptr<const Eintraege>> tabellen;
    static std::size_t aufraeumenAb = 64;
    // Offsets are finite (the brush checks them); their bits tell equal ones.
    Schluessel schluessel;
    // Adding 0.0 turns -0.0 into 0.0, so that these equal offsets also have equal bits. start and
    // skala follow from the stops and need no place in the key.
    for (const Graphics::GradientStop& stop : brush.Stops())
        schluessel.emplace_back(std::bit_cast<std::uint64_t>(stop.Offset + 0.0),
            static_cast<std::uint32_t>(stop.Color.A) << 24 | static_cast<std::uint32_t>(stop.Color.R) << 16
                | static_cast<std::uint32_t>(stop.Color.G) << 8 | stop.Color.B);
    // Held while the table is filled, so that threads asking for the same stops build it once;
    // requests for other stops wait meanwhile.
    std::scoped_lock lock(sperre);
    // Creates an empty weak_ptr for a new key. The lock below then fails just as for an expired
    // table, and both cases lead to a rebuild.
    auto& eintrag = tabellen[schluessel];
    if (auto vorhanden = eintrag.lock())
        return vorhanden;
    auto neu = std::make_shared<Eintraege>();
    for (int i = 0; i < 1024; ++i) {
        const auto index = static_cast<std::size_t>(i);
        neu->Farben[index] = brush.ColorAt(start + i / skala);
        const Farbwert f = Abtaster::Vormultipliziert(neu->Farben[index]);
        neu->Vormultipliziert[index] = f;
        // Source-over of an opaque colour at full coverage keeps nothing of
        // the pixel below: the same word as Mischen::Ueber gives.
        neu->Worte[index] = f.A >= 1 ? Mischen::Ueber(0, f, 1) : 0;
    }
    // Two stops too close for the table's resolution would be blurred by
    // it: the entries that positions between them (or a step beside) reach
    // are exact instead.
    const auto stops = brush.Stops();
    const double schritt = 1 / skala;
    for (std::size_t i = 1; i < stops.size(); ++i) {
        const Color a = stops[i - 1].Color, b = stops[i].Color;
        // The table is fine enough if it has at least one step per level of the channel that
        // changes most. Black to white within 0.1 of a span of 1 fails: 255 / 1023 is 0.249.
        const int m = std::max({ std::abs(a.A - b.A), std::abs(a.R - b.R), std::abs(a.G - b.G), std::abs(a.B - b.B) });
        if (m == 0 || m * schritt <= stops[i].Offset - stops[i - 1].Offset)
            continue;
        // Clamped before the cast, since converting a double outside the range of int is
        // undefined.
        const auto ganz = [](double v) { return static_cast<int>(std::clamp(v, -2.0, 1025.0)); };
        // Widened by one entry on both sides because Index rounds. For stops at 0.4 and 0.5 in a
        // span of 1, positions 409.2 and 511.5 give entries 408 to 513.
        const int von = std::max(0, ganz(std::floor((stops[i - 1].Offset - start) * skala)) - 1);
        const int bis = std::min(1023, ganz(std::ceil((stops[i].Offset - start) * skala)) + 1);
        for (int k = von; k <= bis; ++k) {
            neu->Genau[static_cast<std::size_t>(k)] = 1;
            neu->Worte[static_cast<std::size_t>(k)] = 0;
        }
        neu->HatGenaue = true;
    }
    // Must come before the clean-up: with neu alive the entry is not expired, so erase_if keeps it
    // and the reference eintrag stays valid.
    eintrag = neu;
    if (tabellen.size() >= aufraeumenAb) {
        std::erase_if(tabellen, [](const auto& t) { return t.second.expired(); });
        // Letting the threshold grow with the live tables avoids a sweep on each new one: if 40
        // remain the next sweep is at 80, if 10 remain at 64.
        aufraeumenAb = std::max<std::size_t>(64, 2 * tabellen.size());
    }
    return neu;
}

// Brushes with equal stops still have a Verlaufstabelle each, because exact entries ask their own
// brush; only the entries are shared.
const Verlaufstabelle& Verlaufstabelle::Fuer(const Graphics::GradientBrush& brush)
{
    static SchwacheTabelle<const Verlaufstabelle> tabellen;
    return tabellen.Fuer(brush.weak_from_this(), [&] { return std::make_unique<const Verlaufstabelle>(brush); });
}

Color Verlaufstabelle::Farbe(double t) const noexcept
{
    // An exact entry passes on t itself, not the entry's position, so a steep edge between close
    // stops stays sharp.
    const std::size_t k = Index(t);
    return m_eintraege->Genau[k] ? m_brush->ColorAt(t) : m_eintraege->Farben[k];
}

Farbwert Verlaufstabelle::Vormultipliziert(double t) const noexcept
{
    const std::size_t k = Index(t);
    return m_eintraege->Genau[k] ? Abtaster::Vormultipliziert(m_brush->ColorAt(t)) : m_eintraege->Vormultipliziert[k];
}

namespace {

// Twice the signed area of the triangle, the common divisor of the weights in Gitterindex::Farbe.
// It is zero when the corners lie on one line.
double Nenner(const Graphics::MeshTriangle& d) noexcept
{
    return (d.A.X - d.C.X) * (d.B.Y - d.C.Y) + (d.A.Y - d.C.Y) * (d.C.X - d.B.X);
}

std::uint8_t Mische(double wert) noexcept
{
    // Rounds in the current mode, by default halves to even, so 2.5 becomes 2. The clamp catches
    // sums pushed just past the range by weights slightly below 0.
    const double r = std::nearbyint(wert);
    return static_cast<std::uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r);
}

int Index(double v, int g) noexcept
{
    if (!std::isfinite(v) || v < 0)
        return 0;
    // A value on the far edge, v == g, belongs to the last cell. Comparing before the cast also
    // keeps large values out of the conversion.
    return v >= g - 1 ? g - 1 : static_cast<int>(v);
}

}

// Copies the triangles, so the span need not outlive the constructor. m_nenner runs parallel to
// m_dreiecke, including the triangles that get no cell.
Gitterindex::Gitterindex(std::span<const Graphics::MeshTriangle> dreiecke)
    : m_dreiecke(dreiecke.begin(), dreiecke.end())
{
    double maxX = 0, maxY = 0;
    bool gefunden = false;
    for (const auto& d : m_dreiecke) {
        m_nenner.push_back(Nenner(d));
        for (const Graphics::Point& p : { d.A, d.B, d.C }) {
            if (!std::isfinite(p.X) || !std::isfinite(p.Y))
                continue;
            if (!gefunden) {
                m_minX = maxX = p.X;
                m_minY = maxY = p.Y;
                gefunden = true;
            }
            m_minX = std::min(m_minX, p.X);
            m_minY = std::min(m_minY, p.Y);
            maxX = std::max(maxX, p.X);
            maxY = std::max(maxY, p.Y);
        }
    }
    if (!gefunden)
        return;
    // About one cell per triangle: 100 triangles give a grid of 10 by 10, and from 4096 on it
    // stays at 64 by 64.
    m_g = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(m_dreiecke.size()))), 1, 64);
    // The lower bound keeps the divisions by cell size finite when the vertices share one x or y.
    m_zellB = std::max((maxX - m_minX) / m_g, 1e-9);
    m_zellH = std::max((maxY - m_minY) / m_g, 1e-9);
    m_zellen.resize(static_cast<std::size_t>(m_g * m_g));
    for (std::size_t i = 0; i < m_dreiecke.size(); ++i) {
        // Triangles without area, or with NaN, enter no cell, so Farbe never divides by their
        // denominator.
        if (!(std::abs(m_nenner[i]) >= 1e-12))
            continue;
        const auto& d = m_dreiecke[i];
        // Enters the triangle in the cells under its bounding box, which may include some it does
        // not touch; Farbe tests the point exactly. Indices are added in rising order, which its
        // backward walk relies on.
        const int x0 = Index((std::min({ d.A.X, d.B.X, d.C.X }) - m_minX) / m_zellB, m_g);
        const int x1 = Index((std::max({ d.A.X, d.B.X, d.C.X }) - m_minX) / m_zellB, m_g);
        const int y0 = Index((std::min({ d.A.Y, d.B.Y, d.C.Y }) - m_minY) / m_zellH, m_g);
        const int y1 = Index((std::max({ d.A.Y, d.B.Y, d.C.Y }) - m_minY) / m_zellH, m_g);
        for (int r = y0; r <= y1; ++r)
            for (int c = x0; c <= x1; ++c)
                m_zellen[static_cast<std::size_t>(r * m_g + c)].push_back(static_cast<std::int32_t>(i));
    }
}

const Gitterindex& Gitterindex::Fuer(const Graphics::MeshGradientBrush& brush)
{
    static SchwacheTabelle<const Gitterindex> gitter;
    return gitter.Fuer(brush.weak_from_this(), [&] { return std::make_unique<const Gitterindex>(brush.Triangles()); });
}

std::optional<Color> Gitterindex::Farbe(double x, double y) const noexcept
{
    if (m_zellen.empty() || !std::isfinite(x) || !std::isfinite(y))
        return std::nullopt;
    const double gx = (x - m_minX) / m_zellB, gy = (y - m_minY) / m_zellH;
    if (gx < -1e-9 || gy < -1e-9 || gx > m_g + 1e-9 || gy > m_g + 1e-9)
        return std::nullopt;
    const auto& zelle = m_zellen[static_cast<std::size_t>(Index(gy, m_g) * m_g + Index(gx, m_g))];
    // Walks backwards so that the later triangle wins where several overlap.
    for (auto it = zelle.rbegin(); it != zelle.rend(); ++it) {
        const auto& d = m_dreiecke[static_cast<std::size_t>(*it)];
        const double n = m_nenner[static_cast<std::size_t>(*it)];
        // The weights are 1 at their own corner and 0 on the opposite side. For A (0, 0), B (1,
        // 0), C (0, 1) the point (0.25, 0.25) gets la = 0.5, lb = 0.25 and lc = 0.25.
        const double la = ((x - d.C.X) * (d.B.Y - d.C.Y) + (y - d.C.Y) * (d.C.X - d.B.X)) / n;
        const double lb = ((x - d.C.X) * (d.C.Y - d.A.Y) + (y - d.C.Y) * (d.A.X - d.C.X)) / n;
        const double lc = 1 - la - lb;
        // NaN weights (an infinite vertex) do not contain the point either.
        if (!(la >= -1e-6) || !(lb >= -1e-6) || !(lc >= -1e-6))
            continue;
        auto kanal = [&](std::uint8_t a, std::uint8_t b, std::uint8_t c) { return Mische(la * a + lb * b + lc * c); };
        return Color { kanal(d.ColorA.A, d.ColorB.A, d.ColorC.A), kanal(d.ColorA.R, d.ColorB.R, d.ColorC.R),
            kanal(d.ColorA.G, d.ColorB.G, d.ColorC.G), kanal(d.ColorA.B, d.ColorB.B, d.ColorC.B) };
    }
    return std::nullopt;
}

Bildstufen::Bildstufen(const Graphics::BitmapSource& bild)
{
    std::int32_t w = bild.PixelWidth(), h = bild.PixelHeight();
    int anzahl = 1;
    // Sizes halve rounding up until both are 1: 5x3, 3x2, 2x1, 1x1 make 4 levels.
    while (w > 1 || h > 1) {
        w = (w + 1) / 2;
        h = (h + 1) / 2;
        ++anzahl;
    }
    // Given its final size at once because atomics can be neither copied nor moved; the empty
    // pointers mean "not built yet".
    m_stufen = std::vector<std::atomic<const Bildstufe*>>(static_cast<std::size_t>(anzahl));
    auto null = std::make_unique<Bildstufe>();
    null->Pixel = bild.Pixels();
    null->Breite = bild.PixelWidth();
    null->Hoehe = bild.PixelHeight();
    null->Deckend = std::all_of(null->Pixel.begin(), null->Pixel.end(), [](std::uint32_t p) { return p >> 24 == 255; });
    // The raw pointer stays valid after the move below, since the level itself keeps its address
    // on the heap, also when m_speicher grows.
    m_stufen[0].store(null.get());
    m_speicher.push_back(std::move(null));
}

Bildstufen& Bildstufen::Fuer(const Graphics::BitmapSource& bild)
{
    static SchwacheTabelle<Bildstufen> stufen;
    return stufen.Fuer(bild.weak_from_this(), [&] { return std::make_unique<Bildstufen>(bild); });
}

// Out-of-range levels are clamped to the nearest one. The returned reference lasts as long as this
// object, as levels are never removed.
const Bildstufe& Bildstufen::Hole(int stufe)
{
    stufe = std::clamp(stufe, 0, Anzahl() - 1);
    if (const Bildstufe* fertig = m_stufen[static_cast<std::size_t>(stufe)].load(std::memory_order_acquire))
        return *fertig;
    // Another thread may have built levels in the meantime, so the loop checks again under the
    // lock. Relaxed loads suffice here because levels from 1 up are stored under the same mutex.
    std::scoped_lock lock(m_sperre);
    for (int l = 1; l <= stufe; ++l) {
        if (m_stufen[static_cast<std::size_t>(l)].load(std::memory_order_relaxed))
            continue;
        const Bildstufe& q = *m_stufen[static_cast<std::size_t>(l - 1)].load(std::memory_order_relaxed);
        auto neu = std::make_unique<Bildstufe>();
        neu->Breite = (q.Breite + 1) / 2;
        neu->Hoehe = (q.Hoehe + 1) / 2;
        neu->Eigene.resize(static_cast<std::size_t>(neu->Breite) * static_cast<std::size_t>(neu->Hoehe));
        for (std::int32_t i = 0; i < neu->Hoehe; ++i) {
            // At an odd size the last row or column is read twice: with 5 columns, j = 2 reads x0
            // = 4 and x1 = 4.
            const std::int32_t y0 = 2 * i, y1 = std::min(2 * i + 1, q.Hoehe - 1);
            for (std::int32_t j = 0; j < neu->Breite; ++j) {
                const std::int32_t x0 = 2 * j, x1 = std::min(2 * j + 1, q.Breite - 1);
                auto px = [&](std::int32_t x, std::int32_t y) {
                    return q.Pixel[static_cast<std::size_t>(y) * static_cast<std::size_t>(q.Breite)
                        + static_cast<std::size_t>(x)];
                };
                const std::uint32_t p1 = px(x0, y0), p2 = px(x1, y0), p3 = px(x0, y1), p4 = px(x1, y1);
                std::uint32_t ergebnis = 0;
                for (int s = 0; s < 32; s += 8) {
                    // The added 2 rounds to nearest: 10, 10, 11, 11 give 44 >> 2 = 11. A channel
                    // reaches at most 1022 >> 2 = 255 and cannot spill into its neighbour.
                    const std::uint32_t summe
                        = (p1 >> s & 255) + (p2 >> s & 255) + (p3 >> s & 255) + (p4 >> s & 255) + 2;
                    ergebnis |= (summe >> 2) << s;
                }
                neu->Eigene[static_cast<std::size_t>(i) * static_cast<std::size_t>(neu->Breite)
                    + static_cast<std::size_t>(j)]
                    = ergebnis;
            }
        }
        neu->Pixel = neu->Eigene;
        neu->Deckend = q.Deckend; // four alphas of 255 average to 255
        // Stored only once the level is complete; the release pairs with the acquire load above,
        // so a reader that sees the pointer also sees the pixels.
        m_stufen[static_cast<std::size_t>(l)].store(neu.get(), std::memory_order_release);
        m_speicher.push_back(std::move(neu));
    }
    return *m_stufen[static_cast<std::size_t>(stufe)].load(std::memory_order_acquire);
}

}
