/*
 * Exercises a software rasteriser bottom up: edge accumulation, path flattening, stroking, paint
 * sampling, blending, glyph masks, and finally whole drawing lists played back onto a pixel
 * surface. Several tests keep a slow, plain second implementation beside the real one and demand
 * equal words or equal float bits, so a change to the order of arithmetic in either side can fail
 * them. Picture tests go through one helper that records commands, closes the list and plays it at
 * scale 1. Where a rasteriser, accumulator or stroker is shared between rounds, that is the point
 * of the test: state left by earlier work must not show in later results. Random input comes from
 * fixed seeds, so a failure repeats.
 */
#include "ui/graphics/raster/Abflacher.h"
#include "ui/graphics/raster/Abtaster.h"
#include "ui/graphics/raster/Akkumulator.h"
#include "ui/graphics/BitmapSource.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/graphics/GlyphRun.h"
#include "ui/graphics/raster/Glyphencache.h"
#include "ui/graphics/raster/Mischen.h"
#include "ui/graphics/raster/Mischmodi.h"
#include "ui/graphics/PathBuilder.h"
#include "ui/graphics/raster/Rasterisierer.h"
#include "ui/graphics/raster/Strichzieher.h"
#include "ui/graphics/raster/Verlaufstabelle.h"
#include "base/testing/Allokationszaehler.h"

#include "base/Exception.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <tuple>

namespace Zerant::UI::Raster {
namespace {

using namespace Zerant::UI::Graphics;

// Used both as a bad coordinate and as buffer filler. NaN compares unequal to everything, itself
// included, so a filler value that leaks into a result fails an equality check. In float buffers
// and float parameters it converts to a float NaN.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Alpha comes first and the channels are straight, not premultiplied: a call further down passes
// alpha 140 with red 200, which no premultiplied colour could hold.
std::shared_ptr<const Brush> Farbe(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return std::make_shared<SolidColorBrush>(Graphics::Color { a, r, g, b });
}

// Records zeichnung into a new list and plays it over a w by h surface filled with the word grund.
// Pass r to carry a rasteriser's pools and glyph cache over between pictures or to inspect it
// afterwards; with null a new one is used and discarded.
std::unique_ptr<PixelFlaeche> Male(int w, int h, const std::function<void(DrawingContext&)>& zeichnung,
    std::uint32_t grund = 0, Rasterisierer* r = nullptr)
{
    auto f = std::make_unique<PixelFlaeche>(w, h);
    std::fill(f->Pixel().begin(), f->Pixel().end(), grund);
    DrawingContext dc;
    zeichnung(dc);
    // The named local keeps the list alive, since Zeichne gets it as a raw pointer.
    const auto liste = dc.Close();
    Rasterisierer eigener;
    (r ? *r : eigener).Zeichne(liste.get(), f.get(), f->Gesamt(), 1.0);
    return f;
}

// Reads the word at column x of row y. Rows lie one after another without padding, and nothing
// checks the range: x must be below Breite() or the read lands in the next row.
std::uint32_t Pixel(const PixelFlaeche& f, int x, int y)
{
    return f.Pixel()[static_cast<std::size_t>(y * f.Breite() + x)];
}

TEST(Akkumulator, exact_area_coverage)
{
    // One accumulator serves all the blocks below, so Beginne also has to drop the edges of the
    // block before. The coordinates are binary fractions, which is why exact float comparison
    // works here.
    Akkumulator a;
    std::vector<float> zeile(4);
    // Walks the outline down the left side and up the right. The two horizontal edges span no
    // height and add no coverage; they are there because a filler would pass them too.
    auto quadrat = [&](double x0, double y0, double x1, double y1) {
        a.Kante(x0, y0, x0, y1);
        a.Kante(x0, y1, x1, y1);
        a.Kante(x1, y1, x1, y0);
        a.Kante(x1, y0, x0, y0);
    };
    a.Beginne(4, 2);
    quadrat(1, 0, 3, 2);
    // The arguments are row, fill rule and target. Rule 1 caps the absolute winding at 1
    // (nonzero), rule 0 folds it back at 1 (even-odd).
    a.Deckung(0, 1, zeile);
    EXPECT_EQ(zeile, (std::vector<float> { 0, 1, 1, 0 }));

    a.Beginne(4, 1);
    quadrat(0.5, 0, 2.5, 1);
    a.Deckung(0, 1, zeile);
    EXPECT_EQ(zeile, (std::vector<float> { 0.5f, 1, 0.5f, 0 }));
    // The same block is read again under the other rule. Reading a row must not use up its edges.
    a.Deckung(0, 0, zeile);
    EXPECT_EQ(zeile, (std::vector<float> { 0.5f, 1, 0.5f, 0 }));

    // Winding 1.5 and 2 under even-odd; a polygon starting left of the block.
    a.Beginne(4, 1);
    // Column 0 gets winding 1 + 0.5 = 1.5, which even-odd folds to 2 - 1.5 = 0.5. The other
    // columns get 2, which folds to 0. Nonzero caps all four at 1.
    quadrat(0, 0, 4, 1);
    quadrat(0.5, 0, 4, 1);
    a.Deckung(0, 0, zeile);
    EXPECT_EQ(zeile, (std::vector<float> { 0.5f, 0, 0, 0 }));
    a.Deckung(0, 1, zeile);
    EXPECT_EQ(zeile, (std::vector<float> { 1, 1, 1, 1 }));
    a.Beginne(4, 1);
    // Clipped to the one row, this covers column 0 wholly and column 1 up to 1.25, hence 0.25. The
    // part left of the block still has to contribute its winding to column 0.
    quadrat(-10, -3, 1.25, 5);
    // An edge with a NaN end must be dropped whole; a single NaN in the running sum would spoil
    // all columns after it.
    a.Kante(kNaN, 0, 3, 1);
    a.Deckung(0, 1, zeile);
    EXPECT_EQ(zeile, (std::vector<float> { 1, 0.25f, 0, 0 }));
}

// Random polygons, some reaching past the block's sides.
std::vector<std::vector<Point>> Vielecke(unsigned saat, double breite, double hoehe, int anzahl)
{
    // The generator is seeded on entry, so equal arguments give equal polygons and callers can ask
    // for the same set again.
    std::mt19937 zufall(saat);
    // At breite 1000 the abscissae run from -200 to 1200, and the ordinates reach 4 rows past top
    // and bottom, so edges cross all four borders of the block.
    std::uniform_real_distribution<double> x(-0.2 * breite, 1.2 * breite), y(-4, hoehe + 4);
    std::vector<std::vector<Point>> v;
    for (int i = 0; i < anzahl; ++i) {
        std::vector<Point> p;
        // Gives 3 to 8 corners.
        const int n = 3 + static_cast<int>(zufall() % 6);
        // Braced initialisers are evaluated left to right, so x is drawn before y. With plain
        // function arguments the order would be open and the polygons could differ between
        // compilers.
        for (int j = 0; j < n; ++j)
            p.push_back({ x(zufall), y(zufall) });
        v.push_back(std::move(p));
    }
    return v;
}

TEST(Akkumulator, runs_give_the_same_coverage_as_the_whole_row)
{
    // Kept across all sizes and rules, while the accumulator it is compared with is new for every
    // block. Leftovers from a wider or taller block would show as a difference.
    Akkumulator laeufe;
    for (const auto& [breite, hoehe, saat] : { std::tuple { 37, 32, 1u }, { 1030, 20, 2u }, { 3000, 5, 3u }, { 5, 32, 4u } }) {
        for (int regel : { 0, 1 }) {
            Akkumulator ganz;
            const auto vielecke = Vielecke(saat, breite, hoehe, 6);
            ganz.Beginne(breite, hoehe);
            laeufe.Beginne(breite, hoehe);
            for (const auto& p : vielecke) {
                // The modulo adds the closing edge from the last corner back to the first. Without
                // it the windings would not cancel to the right of the shape.
                for (std::size_t j = 0; j < p.size(); ++j) {
                    const Point a = p[j], b = p[(j + 1) % p.size()];
                    ganz.Kante(a.X, a.Y, b.X, b.Y);
                    laeufe.Kante(a.X, a.Y, b.X, b.Y);
                }
            }
            // The NaN filler exposes a run that claims its values are in werte without having
            // written those columns.
            std::vector<float> erwartet(static_cast<std::size_t>(breite)), werte(static_cast<std::size_t>(breite), kNaN);
            for (int r = 0; r < hoehe; ++r) {
                ganz.Deckung(r, regel, erwartet);
                std::int32_t bis = 0;
                // The runs must tile the row: the first starts at 0, none is empty, and each
                // starts where the last one ended. A consumer may then walk them without looking
                // for gaps.
                for (const Lauf& l : laeufe.Laeufe(r, regel, werte)) {
                    ASSERT_EQ(l.Von, bis);
                    ASSERT_LT(l.Von, l.Bis);
                    for (std::int32_t c = l.Von; c < l.Bis; ++c) {
                        // A run marked Fest carries its one value in Wert, and its columns in
                        // werte may be unwritten. Otherwise the values stand in werte, indexed by
                        // the column in the block and not by the offset in the run.
                        const float v = l.Fest ? l.Wert : werte[static_cast<std::size_t>(c)];
                        ASSERT_EQ(v, erwartet[static_cast<std::size_t>(c)]) << breite << " " << r << " " << c;
                    }
                    bis = l.Bis;
                }
                // The last run has to reach the right border, even where the row is empty there.
                ASSERT_EQ(bis, breite);
            }
        }
    }
}

// The accumulation steps written out plainly over a dense cell array, with
// no shortcuts: the accumulator must give the same floats bit for bit.
class Grundakkumulator {
public:
    // Must come before any edge. It sets the size and clears the cells, so an instance can be used
    // again for another block.
    void Beginne(std::int32_t breite, std::int32_t hoehe)
    {
        m_breite = breite;
        m_hoehe = hoehe;
        // Two spare cells per row: an edge lying exactly on the right border writes to column
        // breite and the one after it. At breite 4 those are cells 4 and 5, which Deckung does not
        // read.
        m_zellen.assign(static_cast<std::size_t>(hoehe) * static_cast<std::size_t>(breite + 2), 0.0f);
    }

    void Kante(double x0, double y0, double x1, double y1)
    {
        // Drops edges that cannot contribute: non-finite ends, no height, or wholly above or below
        // the block. The test for equal heights also keeps the slope below from dividing by zero.
        if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) || y0 == y1
            || std::max(y0, y1) <= 0 || std::min(y0, y1) >= m_hoehe)
            return;
        const double g = (x1 - x0) / (y1 - y0), h = m_hoehe;
        // Slides an end that lies above or below the block along the edge to its border. For (0,
        // -1) to (4, 1) the slope g is 2, so the first end becomes (2, 0). Both ends use the slope
        // of the unclipped edge, taken before either moves.
        auto klippe = [&](double& x, double& y) {
            if (y < 0) {
                x -= y * g;
                y = 0;
            } else if (y > h) {
                x += (h - y) * g;
                y = h;
            }
        };
        klippe(x0, y0);
        klippe(x1, y1);
        // A slope from huge coordinates may have overflowed and left an infinite x. The clamp
        // makes both ends finite, so the difference x1 - x0 taken in Waagerecht is finite as well.
        x0 = std::clamp(x0, -1e9, 1e9);
        x1 = std::clamp(x1, -1e9, 1e9);
        Waagerecht(x0, y0, x1, y1);
    }

    // Cells hold changes, not coverage. The running sum from the left gives the signed winding
    // area at each column, and the rule then turns its absolute value into 0 to 1.
    void Deckung(std::int32_t zeile, std::int32_t regel, std::vector<float>& ziel) const
    {
        float acc = 0;
        for (std::int32_t c = 0; c < m_breite; ++c) {
            acc += m_zellen[static_cast<std::size_t>(zeile * (m_breite + 2) + c)];
            float v = std::abs(acc);
            if (regel == 1) {
                ziel[static_cast<std::size_t>(c)] = std::min(v, 1.0f);
            } else {
                // Takes away whole pairs of windings, then mirrors what lies above 1. A winding of
                // 3.25 gives 3.25 - 2 = 1.25 and then 0.75.
                v = v - std::floor(v * 0.5f) * 2;
                ziel[static_cast<std::size_t>(c)] = v > 1 ? 2 - v : v;
            }
        }
    }

private:
    // Cuts an edge where it crosses the left or right border. The outside part is later clamped to
    // a vertical line on that border and so keeps its winding: at breite 4, (-2, 0) to (2, 2)
    // splits at y 1, and its first half runs down x 0 from 0 to 1.
    void Waagerecht(double x0, double y0, double x1, double y1)
    {
        const double b = m_breite;
        for (const double k : { 0.0, b }) {
            // The comparisons are strict. Both halves of a cut have an end exactly on k and so are
            // not cut there again, which ends the recursion.
            if ((x0 < k && x1 > k) || (x0 > k && x1 < k)) {
                const double ym = (k - x0) / (x1 - x0) * (y1 - y0) + y0;
                Waagerecht(x0, y0, k, ym);
                Waagerecht(k, ym, x1, y1);
                return;
            }
        }
        // Clamping happens in double and narrowing afterwards. Waagerecht has already cut all
        // crossings, so the clamp moves whole pieces onto a border and never bends an edge that
        // runs inside the block.
        Linie(static_cast<float>(std::clamp(x0, 0.0, b)), static_cast<float>(y0), static_cast<float>(std::clamp(x1, 0.0, b)),
            static_cast<float>(y1));
    }

    // Spreads one edge over the cells row by row. In each row it adds a signed total equal to the
    // height crossed there, split so that the running sum gives the exact area to the right of the
    // edge. The order of the float operations is part of the result, since the comparison is made
    // on bits; an algebraically equal rewrite may change the last one.
    void Linie(float x0, float y0, float x1, float y1)
    {
        // Ends that differed as doubles may meet after narrowing to float, and the division below
        // would then be by zero.
        if (y0 == y1)
            return;
        float dir = 1;
        // Edges are walked downwards in any case; dir remembers the direction and gives the
        // winding its sign.
        if (y0 > y1) {
            dir = -1;
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const float dxdy = (x1 - x0) / (y1 - y0);
        float x = x0;
        const std::int32_t s = m_breite + 2;
        auto zelle = [&](std::int32_t y, std::int32_t c) -> float& { return m_zellen[static_cast<std::size_t>(y * s + c)]; };
        // y0 is not negative here, so the conversion rounds down to the row holding the upper end.
        // The bound is the row after the lower end, or the block's height if that comes first.
        for (auto y = static_cast<std::int32_t>(y0); y < std::min(static_cast<float>(m_hoehe), std::ceil(y1)); ++y) {
            const float fy = static_cast<float>(y);
            // The part of this row's height the edge crosses: from y0 0.25 to y1 1.5 it is 0.75 in
            // row 0 and 0.5 in row 1.
            const float dy = std::min(fy + 1, y1) - std::max(fy, y0);
            // Rounding errors add up from row to row and could push x just past a border. Without
            // the clamp the writes below could land in a neighbouring row.
            const float xn = std::clamp(x + dxdy * dy, 0.0f, static_cast<float>(m_breite));
            const float d = dy * dir;
            const float xa = std::min(x, xn), xb = std::max(x, xn);
            const auto ia = static_cast<std::int32_t>(std::floor(xa)), ib = static_cast<std::int32_t>(std::ceil(xb));
            // The edge stays within one column. With m the mean distance from the column's left
            // side, d * (1 - m) is covered there and the rest appears one column on. A full-height
            // vertical edge at 0.5 adds 0.5 and 0.5, so the sum reads 0.5, then 1.
            if (ib <= ia + 1) {
                const float m = (x + xn) * 0.5f - static_cast<float>(ia);
                zelle(y, ia) += d - d * m;
                zelle(y, ia + 1) += d * m;
            } else {
                // The edge crosses several columns, gaining sk of its height per column. From x
                // 0.5 to 2.5 over a full row sk is 0.5, and the cells get 0.0625, 0.4375, 0.4375
                // and 0.0625. The running sum is then 0.0625, 0.5, 0.9375 and 1.
                const float sk = 1 / (xb - xa);
                const float fa = xa - static_cast<float>(ia);
                // The first and last columns are cut as triangles, with a0 and am as their areas.
                const float a0 = 0.5f * sk * (1 - fa) * (1 - fa);
                const float fb = xb - static_cast<float>(ib) + 1;
                const float am = 0.5f * sk * fb * fb;
                zelle(y, ia) += d * a0;
                // With a single column between the two ends, it takes whatever the two triangles
                // leave, so the three shares add up to 1.
                if (ib == ia + 2) {
                    zelle(y, ia + 1) += (1 - a0 - am) * d;
                } else {
                    const float a1 = sk * (1.5f - fa);
                    zelle(y, ia + 1) += (a1 - a0) * d;
                    for (std::int32_t c = ia + 2; c <= ib - 2; ++c)
                        zelle(y, c) += d * sk;
                    // a2 is the running sum reached before the last full column. Taking 1 - a2 -
                    // am there makes the row's shares add up to 1, apart from rounding.
                    const float a2 = static_cast<float>(ib - ia - 3) * sk + a1;
                    zelle(y, ib - 1) += (1 - a2 - am) * d;
                }
                zelle(y, ib) += d * am;
            }
            // The next row continues from the clamped end, so an error is carried on rather than
            // computed afresh from x0.
            x = xn;
        }
    }

    std::int32_t m_breite = 0, m_hoehe = 0;
    // Row after row of breite + 2 signed changes, written by Linie and summed by Deckung.
    std::vector<float> m_zellen;
};

TEST(Akkumulator, matches_the_plain_steps_bit_for_bit)
{
    // Stroke-like pieces (short edges, one to three columns per row, vertical
    // sides on and off pixel borders) and long polygons reaching past the
    // block; the same accumulator is reused across blocks of other sizes.
    Akkumulator akk;
    std::mt19937 zufall(7);
    for (const auto& [breite, hoehe] : { std::pair { 64, 32 }, { 1030, 32 }, { 17, 7 }, { 3, 32 }, { 200, 1 } }) {
        for (int runde = 0; runde < 4; ++runde) {
            // New for every round, so the expected values cannot depend on earlier blocks, while
            // akk keeps whatever its previous blocks left behind.
            Grundakkumulator grund;
            grund.Beginne(breite, hoehe);
            akk.Beginne(breite, hoehe);
            // Odd rounds give the coordinates in single precision, as the filler does.
            auto kante = [&](double x0, double y0, double x1, double y1) {
                if (runde % 2 == 1) {
                    // The float goes back to double without loss when it is passed on, so both
                    // accumulators receive the same single-precision coordinates.
                    const auto f = [](double v) { return static_cast<float>(v); };
                    grund.Kante(f(x0), f(y0), f(x1), f(y1));
                    akk.Kante(f(x0), f(y0), f(x1), f(y1));
                    return;
                }
                grund.Kante(x0, y0, x1, y1);
                akk.Kante(x0, y0, x1, y1);
            };
            std::uniform_real_distribution<double> px(-2, breite + 2), py(-2, hoehe + 2), klein(-1.5, 1.5);
            for (int i = 0; i < 300; ++i) {
                // Both draws are made whatever i is, but the one for x2 is skipped for every fifth
                // edge. The sequence is the same in every run because all of this depends on the
                // seed alone.
                const double x = px(zufall), y = py(zufall);
                const double x2 = i % 5 == 0 ? x : x + klein(zufall);
                const double xr = i % 7 == 0 ? std::round(x) : x;
                kante(xr, y, x2, y + klein(zufall) * 2);
            }
            for (const auto& p : Vielecke(static_cast<unsigned>(runde + 10), breite, hoehe, 3)) {
                for (std::size_t j = 0; j < p.size(); ++j)
                    kante(p[j].X, p[j].Y, p[(j + 1) % p.size()].X, p[(j + 1) % p.size()].Y);
            }
            for (int regel : { 0, 1 }) {
                std::vector<float> erwartet(static_cast<std::size_t>(breite)), werte(static_cast<std::size_t>(breite));
                for (int r = 0; r < hoehe; ++r) {
                    grund.Deckung(r, regel, erwartet);
                    akk.Deckung(r, regel, werte);
                    // Compared as bit patterns, because == would let -0 pass for 0 and would fail
                    // on two equal NaNs.
                    for (int c = 0; c < breite; ++c)
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(werte[static_cast<std::size_t>(c)]),
                            std::bit_cast<std::uint32_t>(erwartet[static_cast<std::size_t>(c)]))
                            << breite << "x" << hoehe << " row " << r << " column " << c;
                }
            }
        }
    }
}

TEST(Abflacher, figures_limits_and_subdivision)
{
    Konturen k;
    // A figure of one point has nothing to draw, so the flattener reports false.
    EXPECT_FALSE(Abflacher::Flache(*PathBuilder().MoveTo(1, 1).Build(FillRule::Nonzero), Matrix::Identity(), k));
    // A line of no length still counts as a figure: two points, open. A stroke may need it for its
    // caps.
    ASSERT_TRUE(Abflacher::Flache(*PathBuilder().MoveTo(1, 1).LineTo(1, 1).Build(FillRule::Nonzero), {}, k));
    EXPECT_EQ(k.Liste(), (std::vector<Kontur> { { 0, 2, false } }));

    // All control points coincide, so the curve takes a single step and the figure has two points.
    // The matrix is applied while flattening, which turns x 2 into 4.
    ASSERT_TRUE(Abflacher::Flache(*PathBuilder().MoveTo(2, 2).QuadraticTo(2, 2, 2, 2).Close().Build(FillRule::Nonzero),
        Matrix::CreateScale(2, 2), k));
    EXPECT_EQ(k.Liste(), (std::vector<Kontur> { { 0, 2, true } }));
    EXPECT_EQ(k.X()[1], 4);

    // A NaN control point: 1000 NaN points, then refused; a huge one is bounded.
    EXPECT_FALSE(Abflacher::Flache(*PathBuilder().MoveTo(0, 0).CubicTo(kNaN, 0, 1, 1, 2, 2).Build(FillRule::Nonzero), {}, k));
    // Refusal must also empty the target, or the caller could go on with half a path.
    EXPECT_EQ(k.Punktzahl(), 0);
    // A NaN only in a lone MoveTo goes with that point; in a later figure it refuses all.
    ASSERT_TRUE(Abflacher::Flache(*PathBuilder().MoveTo(kNaN, 0).MoveTo(0, 0).LineTo(1, 1).Build(FillRule::Nonzero), {}, k));
    EXPECT_EQ(k.Liste(), (std::vector<Kontur> { { 0, 2, false } }));
    EXPECT_FALSE(Abflacher::Flache(*PathBuilder().MoveTo(0, 0).LineTo(1, 1).MoveTo(2, 2).LineTo(kNaN, 3).Build(FillRule::Nonzero), {}, k));
    ASSERT_TRUE(Abflacher::Flache(*PathBuilder().MoveTo(0, 0).CubicTo(1e300, 0, 1, 1, 2, 2).Build(FillRule::Nonzero), {}, k));
    // One starting point and the upper limit of 1000 pieces.
    EXPECT_EQ(k.Punktzahl(), 1001);
    // Coordinates are held at ten million, so later float arithmetic starts from a bounded number.
    EXPECT_EQ(k.X()[1], 10'000'000);
    // Subdivision stays between 1 and 1000 pieces. An error estimate of NaN takes the upper limit
    // instead of reaching an integer conversion.
    EXPECT_EQ(Abflacher::Teile(0), 1);
    EXPECT_EQ(Abflacher::Teile(kNaN), 1000);
}

// Flattens g without a transform and strokes it with a new stroker, so no call sees what another
// left behind. The width goes in twice, in the pen and as Erzeuge's own argument, and the two must
// agree here. Dash lengths are multiples of the width.
Konturen Strich(const std::shared_ptr<PathGeometry>& g, PenLineJoin join, PenLineCap cap, double miter = 10,
    std::vector<double> muster = {}, double breite = 2)
{
    Konturen quelle, ziel;
    Abflacher::Flache(*g, Matrix::Identity(), quelle);
    Strichzieher s;
    const Pen pen(Farbe(255, 0, 0, 0), breite, join, cap, miter, muster, 0);
    s.Erzeuge(quelle, pen, ziel, breite);
    return ziel;
}

TEST(Rasterisierer, bounds_pass_over_nan_points_wherever_they_are)
{
    // The bounds are folded several points at a time: a NaN point first, in
    // the middle of a step or in the tail must give what one point at a time
    // gives (a NaN first point leaves its NaN, every later one is passed over).
    const auto einzeln = [](const Konturen& k) {
        // The argument order matters. std::min(a, b) returns a unless b is smaller, so a NaN in
        // second place is passed over, whereas a NaN already in minX stays there. Swapping the
        // arguments would reverse both.
        float minX = k.X()[0], maxX = minX, minY = k.Y()[0], maxY = minY;
        for (std::int32_t i = 1; i < k.Punktzahl(); ++i) {
            minX = std::min(minX, k.X()[i]);
            maxX = std::max(maxX, k.X()[i]);
            minY = std::min(minY, k.Y()[i]);
            maxY = std::max(maxY, k.Y()[i]);
        }
        // Converting NaN to an integer is undefined, so it counts as 0 here, and the tested
        // function must give 0 as well.
        const auto ganz = [](float v) { return std::isnan(v) ? 0 : static_cast<std::int32_t>(v); };
        const std::int32_t x = ganz(std::floor(minX)), y = ganz(std::floor(minY));
        return PixelRechteck { x, y, ganz(std::ceil(maxX)) - x, ganz(std::ceil(maxY)) - y };
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The counts 1 to 14 vary how many points are left over after the last full step. Position -1
    // stands for no NaN at all.
    for (std::int32_t n = 1; n <= 14; ++n) {
        for (std::int32_t stelle = -1; stelle < n; ++stelle) {
            for (bool inX : { true, false }) {
                Konturen k;
                for (std::int32_t i = 0; i < n; ++i) {
                    // Extremes in the middle, in every lane.
                    const float x = static_cast<float>((i * 7 + 3) % 13) * 1.5f - 3.2f;
                    const float y = 10.3f - static_cast<float>((i * 5 + 4) % 13) * 0.7f;
                    k.Punkt(i == stelle && inX ? nan : x, i == stelle && !inX ? nan : y);
                }
                k.BeendeKontur(0, true);
                PixelRechteck g;
                const PixelRechteck erwartet = einzeln(k);
                // g is compared even when the answer is false. For the one-point case with NaN in
                // x both sides of the box become 0, so the width is 0 and the result false, yet g
                // must still hold y 7 and height 1.
                EXPECT_EQ(Rasterisierer::Grenzen(k, g), erwartet.Breite > 0 && erwartet.Hoehe > 0) << n << " " << stelle;
                EXPECT_EQ(g, erwartet) << n << " points, NaN at " << stelle << (inX ? " in x" : " in y");
            }
        }
    }
}

TEST(Strichzieher, pieces_for_joins_caps_and_dashes)
{
    // The two sides come first in the list and the join last, which is why the checks look at
    // back().
    const auto ecke = PathBuilder().MoveTo(0, 0).LineTo(10, 0).LineTo(10, 10).Build(FillRule::Nonzero);
    // Two quadrilaterals and a join: a miter quadrilateral at limit 1.5, a bevel triangle at 1.4.
    EXPECT_EQ(Strich(ecke, PenLineJoin::Miter, PenLineCap::Flat, 1.5).Liste().back().Anzahl, 4);
    // At a right angle the miter is 1 / sin(45°), about 1.414 times the width. Limit 1.5 lets it
    // stand and limit 1.4 turns it into a bevel.
    EXPECT_EQ(Strich(ecke, PenLineJoin::Miter, PenLineCap::Flat, 1.4).Liste().back().Anzahl, 3);
    const auto linie = PathGeometry::Linie(0, 0, 10, 0);
    const Konturen eckig = Strich(linie, PenLineJoin::Miter, PenLineCap::Square);
    PixelRechteck g;
    ASSERT_TRUE(Rasterisierer::Grenzen(eckig, g));
    // Half the width is 1, so square caps carry the line from 0..10 to -1..11, twelve pixels wide,
    // and two pixels high around y 0.
    EXPECT_EQ(g, (PixelRechteck { -1, -1, 12, 2 }));
    const Konturen rund = Strich(linie, PenLineJoin::Miter, PenLineCap::Round, 10, {}, 40);
    // One body and two caps, each its own closed piece.
    EXPECT_EQ(rund.Liste().size(), 3u);
    // Bounds rather than an exact number: a cap 40 wide must look round, but its point count has
    // to stay limited.
    EXPECT_GE(rund.Liste()[1].Anzahl, 8);
    EXPECT_LE(rund.Liste()[1].Anzahl, 256);

    // Pattern 0, 2 with round caps: dots two widths apart.
    const Konturen punkte = Strich(PathGeometry::Linie(0, 0, 20, 0), PenLineJoin::Miter, PenLineCap::Round, 10, { 0, 2 });
    // The zero-length dash at phase 0 is drawn like every later one: dots at 0, 4, 8, 12 and 16.
    ASSERT_EQ(punkte.Liste().size(), 5u);
    // Width 2 makes each dot a disc of radius 1 whose first point is its rightmost, so the dot at
    // 0 starts at 1.
    EXPECT_NEAR(punkte.X()[punkte.Liste()[0].Start], 0 + 1, 1e-5);
    // The period is 2 widths, and 2 * 2 = 4 units. The line ends at 20, where the next dot would
    // fall, and that one is not drawn.
    EXPECT_NEAR(punkte.X()[punkte.Liste()[1].Start] - punkte.X()[punkte.Liste()[0].Start], 4, 1e-5);
    // A pattern too short for the width is drawn solid.
    EXPECT_EQ(Strich(linie, PenLineJoin::Miter, PenLineCap::Flat, 10, { 0.01, 0.01 }).Liste().size(), 1u);
    // A closed square whose last point repeats the first: four sides, four joins.
    const auto quadrat = PathBuilder().MoveTo(0, 0).LineTo(5, 0).LineTo(5, 5).LineTo(0, 5).LineTo(0, 0).Close().Build(FillRule::Nonzero);
    EXPECT_EQ(Strich(quadrat, PenLineJoin::Bevel, PenLineCap::Flat).Liste().size(), 8u);
    // A pen of width 0 gives no outline at all, round caps included.
    EXPECT_TRUE(Strich(linie, PenLineJoin::Miter, PenLineCap::Round, 10, {}, 0).Liste().empty());
}

// Inside a curve the figure has no corner: whatever the pen's join, the
// outline keeps within half the width of the flattened points (no miter
// spike, no disc), and flat caps end the stroke exactly at the curve's ends.
TEST(Strichzieher, curves_bend_round_and_end_flat)
{
    const auto bogen = PathBuilder().MoveTo(10, 10).CubicTo(60, 90, 120, -30, 150, 60).Build(FillRule::Nonzero);
    const auto knick = PathBuilder().MoveTo(10, 10).QuadraticTo(80, 200, 150, 10).Build(FillRule::Nonzero);
    for (const auto& g : { bogen, knick }) {
        Konturen quelle;
        ASSERT_TRUE(Abflacher::Flache(*g, Matrix::Identity(), quelle));
        // n counts the flattened points; the loops below compare outline points against these and
        // not against the true curve.
        const std::int32_t n = quelle.Punktzahl();
        const Point anfang { quelle.X()[0], quelle.Y()[0] }, zweiter { quelle.X()[1], quelle.Y()[1] };
        const Point ende { quelle.X()[n - 1], quelle.Y()[n - 1] }, vorletzter { quelle.X()[n - 2], quelle.Y()[n - 2] };
        for (PenLineJoin join : { PenLineJoin::Miter, PenLineJoin::Bevel, PenLineJoin::Round }) {
            // Width 40 makes half the width 20, large against the flattened pieces, so a wrongly
            // mitred inner bend would stand out clearly. The miter limit of 10 would allow such a
            // spike.
            const Konturen k = Strich(g, join, PenLineCap::Flat, 10, {}, 40);
            for (std::int32_t i = 0; i < k.Punktzahl(); ++i) {
                const Point p { k.X()[i], k.Y()[i] };
                double naechste = 1e300;
                for (std::int32_t j = 0; j < n; ++j)
                    naechste = std::min(naechste, std::hypot(p.X - quelle.X()[j], p.Y - quelle.Y()[j]));
                // The distance is taken to the nearest flattened point. The small allowance covers
                // the float coordinates.
                ASSERT_LE(naechste, 20 + 1e-3) << static_cast<int>(join) << " point " << i;
                // Not beyond the line through either end, across the end chord.
                const double vorn = (p.X - anfang.X) * (anfang.X - zweiter.X) + (p.Y - anfang.Y) * (anfang.Y - zweiter.Y);
                const double hinten = (p.X - ende.X) * (ende.X - vorletzter.X) + (p.Y - ende.Y) * (ende.Y - vorletzter.Y);
                ASSERT_LE(vorn, 1e-3) << static_cast<int>(join) << " point " << i;
                ASSERT_LE(hinten, 1e-3) << static_cast<int>(join) << " point " << i;
            }
        }
    }
}

// The stroker remembers angles and round pieces between strokes: a stroke
// made after others of other widths and joins is the very one a fresh
// stroker makes, point for point.
TEST(Strichzieher, a_used_stroker_makes_what_a_fresh_one_makes)
{
    const auto rund = PathGeometry::RoundedRectangle(10.5, 8.5, 150, 28, 4, 4);
    const auto bogen = PathBuilder().MoveTo(10, 10).CubicTo(60, 90, 120, -30, 150, 60).LineTo(100, 100).Build(FillRule::Nonzero);
    // One stroke to be made by both strokers. Neighbouring cases differ in width, join, cap and
    // dashes, so that whatever is remembered from one would be wrong for the next.
    struct Fall {
        std::shared_ptr<PathGeometry> figur;
        PenLineJoin join;
        PenLineCap cap;
        std::vector<double> muster;
        double breite;
    };
    const Fall faelle[] = {
        { rund, PenLineJoin::Miter, PenLineCap::Flat, {}, 1 },
        { bogen, PenLineJoin::Round, PenLineCap::Round, {}, 40 },
        { rund, PenLineJoin::Bevel, PenLineCap::Square, { 2, 1.5 }, 3.5 },
        { bogen, PenLineJoin::Miter, PenLineCap::Round, { 0, 2 }, 7 },
        { rund, PenLineJoin::Round, PenLineCap::Flat, {}, 12 },
    };
    // Lives through both rounds. In the second round it meets every case again after having made
    // all the others.
    Strichzieher gebraucht;
    for (int runde = 0; runde < 2; ++runde) {
        for (const Fall& f : faelle) {
            Konturen quelle, frisch, wieder;
            // A rotation with an offset: 0.8² + 0.6² = 1, so lengths do not change and the pen's
            // width can be passed on as it is.
            ASSERT_TRUE(Abflacher::Flache(*f.figur, Matrix { 0.8, 0.6, -0.6, 0.8, 300, 50 }, quelle));
            const Pen pen(Farbe(255, 0, 0, 0), f.breite, f.join, f.cap, 10, f.muster, 0.3);
            Strichzieher().Erzeuge(quelle, pen, frisch, f.breite);
            gebraucht.Erzeuge(quelle, pen, wieder, f.breite);
            ASSERT_EQ(wieder.Liste(), frisch.Liste()) << f.breite;
            // Without points the byte comparisons below would pass on nothing.
            ASSERT_GT(frisch.Punktzahl(), 0);
            const auto n = static_cast<std::size_t>(frisch.Punktzahl()) * sizeof(float);
            // memcmp compares the bits, so even a difference in the last place or in the sign of a
            // zero counts.
            EXPECT_EQ(std::memcmp(wieder.X(), frisch.X(), n), 0) << f.breite;
            EXPECT_EQ(std::memcmp(wieder.Y(), frisch.Y(), n), 0) << f.breite;
        }
    }
}

// A dash that runs over the start of a closed square meets the first dash
// there with the join: the outer corner is filled (miter) or rounded, and
// no flat cap cuts it off.
TEST(Strichzieher, a_dash_over_the_start_of_a_closed_figure_is_joined)
{
    // The perimeter is 160 and the dash period 20, so eight periods fit and the phase at the
    // closing corner is the same as at the start.
    const auto quadrat = PathBuilder().MoveTo(10, 10).LineTo(50, 10).LineTo(50, 50).LineTo(10, 50).Close().Build(FillRule::Nonzero);
    struct Fall {
        PenLineJoin join;
        double versatz;
        std::uint32_t ecke;
    };
    // Width 4, dashes 12 and gaps 8: phase 6 puts the start mid-dash, phase
    // 14 mid-gap, where the corner stays empty.
    const Fall faelle[] = {
        { PenLineJoin::Miter, 1.5, 0xff000000u },
        { PenLineJoin::Bevel, 1.5, 0u },
        { PenLineJoin::Miter, 3.5, 0u },
    };
    // In widths of 4, offset 1.5 means phase 6, inside the dash of 12, and 3.5 means phase 14,
    // inside the gap.
    for (const Fall& f : faelle) {
        const auto pen = std::make_shared<Pen>(Farbe(255, 0, 0, 0), 4, f.join, PenLineCap::Flat, 10, std::vector<double> { 3, 2 }, f.versatz);
        const auto bild = Male(60, 60, [&](DrawingContext& dc) { dc.DrawGeometry(nullptr, pen, quadrat); });
        // The stroke covers 2 units to either side, so pixel (8, 8) lies at the outer tip of the
        // corner. A miter covers it fully. A bevel runs from (8, 10) to (10, 8) and touches that
        // pixel in a single point, which leaves it empty.
        EXPECT_EQ(Pixel(*bild, 8, 8), f.ecke) << f.versatz;
        // Along both sides next to the start, the dash is there when the phase puts it there.
        const std::uint32_t seite = f.versatz == 1.5 ? 0xff000000u : 0u;
        // At phase 6 the dash goes on for 6 units along the top and covers the last 6 of the left
        // side. At phase 14 the gap began 2 units before the corner and lasts 6 after it, so both
        // pixels are empty.
        EXPECT_EQ(Pixel(*bild, 8, 11), seite) << f.versatz;
        EXPECT_EQ(Pixel(*bild, 11, 8), seite) << f.versatz;
    }
    // One dash longer than the whole figure: a closed stroke, corners joined.
    const auto lang = std::make_shared<Pen>(Farbe(255, 0, 0, 0), 4, PenLineJoin::Miter, PenLineCap::Flat, 10, std::vector<double> { 50, 1 }, 0);
    // The dash is 50 * 4 = 200 long against a perimeter of 160.
    const auto ganz = Male(60, 60, [&](DrawingContext& dc) { dc.DrawGeometry(nullptr, lang, quadrat); });
    EXPECT_EQ(Pixel(*ganz, 8, 8), 0xff000000u);
}

TEST(Rasterisierer, argument_checks_and_empty_areas)
{
    Rasterisierer r;
    PixelFlaeche f(4, 4);
    const auto liste = DrawingList::CreateReusable();
    EXPECT_THROW(r.Zeichne(nullptr, &f, f.Gesamt(), 1), ArgumentNullException);
    EXPECT_THROW(r.Zeichne(liste.get(), nullptr, f.Gesamt(), 1), ArgumentNullException);
    // The scale is checked on every call, even with an empty list. NaN needs a test of its own
    // kind, as both s <= 0 and s > 0 are false for it.
    for (double s : { 0.0, -1.0, kNaN, std::numeric_limits<double>::infinity() }) {
        try {
            r.Zeichne(liste.get(), &f, f.Gesamt(), s);
            // Reached when nothing was thrown; without it a missing check would pass unnoticed.
            ADD_FAILURE();
        } catch (const ArgumentOutOfRangeException& e) {
            EXPECT_STREQ(e.what(), "Die Skalierung muss endlich und grösser als 0 sein.");
            EXPECT_EQ(e.ParamName(), "skalierung");
        }
    }
    DrawingContext dc;
    dc.DrawRectangle(Farbe(255, 255, 0, 0), nullptr, 0, 0, 4, 4);
    // The area lies wholly outside the 4 by 4 surface. It has to be cut down to nothing before any
    // pixel is addressed. The temporary list lives until the call has returned.
    r.Zeichne(dc.Close().get(), &f, { 10, 10, 5, 5 }, 1);
    EXPECT_EQ(Pixel(f, 0, 0), 0u);
}

TEST(Rasterisierer, opacity_layers_give_the_exact_values)
{
    const std::uint32_t weiss = 0xffffffffu;
    const auto schwarz = Farbe(255, 0, 0, 0);
    const auto halb = Male(4, 4, [&](DrawingContext& dc) {
        dc.PushOpacity(0.5);
        dc.DrawRectangle(schwarz, nullptr, 0, 0, 4, 4);
        dc.Pop();
    }, weiss);
    // Half black over white leaves 127.5, which rounds up to 128 = 0x80. The alpha stays 255,
    // since 127.5 + 127.5 make it whole again.
    EXPECT_EQ(Pixel(*halb, 1, 1), 0xff808080u);
    const auto doppelt = Male(4, 4, [&](DrawingContext& dc) {
        dc.PushOpacity(0.5);
        dc.PushOpacity(0.5);
        dc.DrawRectangle(schwarz, nullptr, 0, 0, 4, 4);
        dc.Pop();
        dc.Pop();
    }, weiss);
    // Two halves leave a quarter of black: 255 * 0.75 = 191.25, so 191 = 0xbf.
    EXPECT_EQ(Pixel(*doppelt, 1, 1), 0xffbfbfbfu);

    // Nothing drawn inside, or pushed under an empty clip: no layer at all.
    Rasterisierer r;
    Male(4, 4, [&](DrawingContext& dc) {
        dc.PushOpacity(0.5);
        dc.Pop();
        dc.PushClip(0, 0, 0, 0);
        dc.PushOpacity(0.5);
        dc.DrawRectangle(schwarz, nullptr, 0, 0, 4, 4);
        dc.Pop();
        dc.Pop();
    }, 0, &r);
    EXPECT_EQ(r.Ebenenvorrat(), 0u);
}

TEST(Rasterisierer, clips_multiply_and_restore)
{
    const auto rot = Farbe(255, 255, 0, 0);
    const auto f = Male(8, 2, [&](DrawingContext& dc) {
        // The clips meet in 0.5..2.5. Pixels 0 and 2 are half covered and pixel 1 fully, so half
        // red comes out as 0x80 in both alpha and red.
        dc.PushClip(0.5, 0, 4, 2);
        dc.PushClip(0, 0, 2.5, 2);
        dc.DrawRectangle(rot, nullptr, 0, 0, 8, 2);
        dc.Pop();
        // The outer clip is in force again and ends at 4.5, so nothing of this rectangle may
        // arrive.
        dc.DrawRectangle(rot, nullptr, 6, 0, 2, 1);
        dc.Pop();
        // A clip path without area shuts everything out; it must not be taken for no clip at all.
        dc.PushClip(PathBuilder().MoveTo(0, 0).Build(FillRule::Nonzero));
        dc.DrawRectangle(rot, nullptr, 0, 0, 8, 2);
        dc.Pop();
        // With all clips popped, drawing reaches the far corner again.
        dc.DrawRectangle(rot, nullptr, 7, 1, 1, 1);
    });
    EXPECT_EQ(Pixel(*f, 0, 0), 0x80800000u);
    EXPECT_EQ(Pixel(*f, 1, 0), 0xffff0000u);
    EXPECT_EQ(Pixel(*f, 2, 0), 0x80800000u);
    EXPECT_EQ(Pixel(*f, 3, 0), 0u);
    EXPECT_EQ(Pixel(*f, 6, 0), 0u);
    EXPECT_EQ(Pixel(*f, 7, 1), 0xffff0000u);
}

// A clip on whole pixels draws no mask of its own: inside a soft clip it
// keeps that clip's mask, before and after its pop, and a later clip that
// takes a mask from the pool does not take the one still in use.
TEST(Rasterisierer, whole_pixel_clip_keeps_the_outer_mask)
{
    const auto rot = Farbe(255, 255, 0, 0);
    const auto gruen = Farbe(255, 0, 255, 0);
    const auto blau = Farbe(255, 0, 0, 255);
    Rasterisierer r;
    const auto male = [&] {
        return Male(8, 2, [&](DrawingContext& dc) {
            // The soft clip spans 0.5..6.5, so it has half coverage in pixels 0 and 6. These
            // halves must survive the clips pushed inside it.
            dc.PushClip(0.5, 0, 6, 2);
            dc.PushClip(0, 0, 3, 2);
            dc.DrawRectangle(rot, nullptr, 0, 0, 8, 1);
            dc.Pop();
            // Starts at 3.5 and so needs a mask of its own. Together with the outer clip it leaves
            // pixel 3 half, 4 and 5 full, 6 half and 7 empty.
            dc.PushClip(3.5, 0, 4.5, 2);
            dc.DrawRectangle(blau, nullptr, 0, 0, 8, 1);
            dc.Pop();
            dc.DrawRectangle(gruen, nullptr, 0, 1, 8, 1);
            dc.Pop();
        }, 0, &r);
    };
    // The first picture fills the rasteriser's pool; the checked second one then works with masks
    // that have already been used.
    male();
    const auto f = male();
    const std::uint32_t oben[] = {0x80800000u, 0xffff0000u, 0xffff0000u, 0x80000080u, 0xff0000ffu, 0xff0000ffu,
        0x80000080u, 0u};
    // Row 1 is drawn after both inner clips are gone and shows the outer mask alone: half, five
    // full, half, nothing.
    const std::uint32_t unten[] = {0x80008000u, 0xff00ff00u, 0xff00ff00u, 0xff00ff00u, 0xff00ff00u, 0xff00ff00u,
        0x80008000u, 0u};
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(Pixel(*f, x, 0), oben[x]) << x;
        EXPECT_EQ(Pixel(*f, x, 1), unten[x]) << x;
    }
}

TEST(Mischmodi, edge_cases)
{
    // The target is a premultiplied word; the source follows as r, g, b, a from 0 to 1.
    EXPECT_EQ(Mischmodi::Mische(0xff0000ffu, BlendMode::Multiply, 1, 0, 0, 1), 0xff000000u);
    // 0.2, 0.4 and 0.6 times 255 are 51, 102 and 153, the very channels of the target, so each
    // difference is 0.
    EXPECT_EQ(Mischmodi::Mische(0xff336699u, BlendMode::Difference, 0.2f, 0.4f, 0.6f, 1), 0xff000000u);
    // Over a transparent target the source arrives unchanged: 0.5 * 255 = 127.5 rounds to 0x80,
    // and 0.1, 0.2, 0.3 give 0x1a, 0x33, 0x4d. The colour is not multiplied by alpha again, so it
    // is taken as premultiplied.
    EXPECT_EQ(Mischmodi::Mische(0x00000000u, BlendMode::Screen, 0.1f, 0.2f, 0.3f, 0.5f), 0x801a334du);
    // A source with alpha 0 must leave the target alone, whatever its channels say.
    EXPECT_EQ(Mischmodi::Mische(0xff123456u, BlendMode::Hue, 1, 1, 1, 0), 0xff123456u);
    // A grey has equal channels, so stretching its range to 0.7 would divide 0 by 0. The result
    // has to be zero instead.
    const auto grau = Mischmodi::SetSat({ 0.5f, 0.5f, 0.5f }, 0.7f);
    EXPECT_EQ(grau.R + grau.G + grau.B, 0);
    // The two limits of dodge and burn where their quotient has a zero divisor. The target is
    // passed first: dodge keeps a black target black and burn a white one white, otherwise the
    // extreme source value decides.
    EXPECT_EQ(Mischmodi::Kanal(BlendMode::ColorDodge, 0, 0.5f), 0);
    EXPECT_EQ(Mischmodi::Kanal(BlendMode::ColorDodge, 0.2f, 1), 1);
    EXPECT_EQ(Mischmodi::Kanal(BlendMode::ColorBurn, 1, 0), 1);
    EXPECT_EQ(Mischmodi::Kanal(BlendMode::ColorBurn, 0.5f, 0), 0);
}

// The same operation through pixman, as cairo's image backend composites.
std::uint32_t CairoMischung(std::uint32_t ziel, std::uint32_t quelle, cairo_operator_t op)
{
    cairo_surface_t* z = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_surface_t* q = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    // A whole word is copied, so the bytes fall in the machine's own order, which is what this
    // cairo format uses.
    std::memcpy(cairo_image_surface_get_data(z), &ziel, 4);
    std::memcpy(cairo_image_surface_get_data(q), &quelle, 4);
    // Pixels written behind cairo's back have to be announced, or it may go on with older
    // contents.
    cairo_surface_mark_dirty(z);
    cairo_surface_mark_dirty(q);
    cairo_t* cr = cairo_create(z);
    cairo_set_operator(cr, op);
    cairo_set_source_surface(cr, q, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // The counterpart for reading: cairo may still hold back drawing until the flush.
    cairo_surface_flush(z);
    std::uint32_t ergebnis;
    std::memcpy(&ergebnis, cairo_image_surface_get_data(z), 4);
    cairo_surface_destroy(z);
    cairo_surface_destroy(q);
    return ergebnis;
}

TEST(Mischmodi, agree_with_pixman_within_two)
{
    // All of these are valid premultiplied words, with no channel above its alpha; pixman expects
    // that.
    const std::uint32_t farben[] = { 0xff000000u, 0xffffffffu, 0xff336699u, 0x80402010u, 0xc0c08040u, 0x40204010u,
        0x00000000u, 0xffff0000u, 0xff00ff80u, 0x20202020u };
    for (int modus = 1; modus <= 15; ++modus) {
        // Modes 1 to 15 are matched to cairo's operators by position. Both enumerations must
        // therefore keep the same order from Multiply to Luminosity.
        const auto op = static_cast<cairo_operator_t>(CAIRO_OPERATOR_MULTIPLY + modus - 1);
        for (std::uint32_t d : farben) {
            for (std::uint32_t s : farben) {
                const float f = 0.003921569f;
                const std::uint32_t unsere = Mischmodi::Mische(d, static_cast<BlendMode>(modus),
                    static_cast<float>(s >> 16 & 255) * f, static_cast<float>(s >> 8 & 255) * f,
                    static_cast<float>(s & 255) * f, static_cast<float>(s >> 24) * f);
                // For a transparent source the expected word is the target itself, without asking
                // pixman.
                const std::uint32_t pixman = s >> 24 == 0 ? d : CairoMischung(d, s, op);
                // The four channels are compared separately. A difference taken on whole words
                // would let one channel's deviation borrow from the next.
                for (int k = 0; k < 32; k += 8) {
                    const int a = static_cast<int>(unsere >> k & 255), b = static_cast<int>(pixman >> k & 255);
                    EXPECT_LE(std::abs(a - b), 2) << "Modus " << modus << std::hex << " d " << d << " s " << s
                                                  << " unsere " << unsere << " pixman " << pixman;
                }
            }
        }
    }
}

TEST(Rasterisierer, steady_frame_allocates_nothing)
{
    const auto brush = Farbe(255, 30, 60, 200);
    const std::vector<GradientStop> stops { { 0, { 255, 255, 0, 0 } }, { 1, { 255, 0, 0, 255 } } };
    const auto verlauf = std::make_shared<LinearGradientBrush>(stops, Point { 0, 0 }, Point { 100, 0 });
    const auto pen = std::make_shared<Pen>(brush, 2, PenLineJoin::Round, PenLineCap::Round, 10, std::vector<double> { 2, 1 }, 0);
    const auto bild = BitmapSource::Create(4, 4, std::vector<std::uint32_t>(16, 0xff808080u), 96, 96);
    // The same list is opened again in each frame and keeps its storage, which a list made anew
    // per frame could not do.
    auto liste = DrawingList::CreateReusable();
    DrawingContext dc;
    PixelFlaeche f(120, 80);
    Rasterisierer r;
    // One frame touches a clip, a gradient fill, a dashed round stroke, an opacity layer and a
    // scaled image, at a scale other than 1, so that each of these has to reuse its buffers.
    auto frame = [&] {
        dc.Open(liste);
        dc.PushClip(2, 2, 110, 70);
        dc.DrawRoundedRectangle(verlauf, pen, 5.5, 5.5, 100, 40, 6, 6);
        dc.PushOpacity(0.5);
        dc.DrawLine(pen, 0, 50, 110, 60);
        dc.DrawImage(bild, BitmapScalingMode::HighQuality, 10, 50, 13, 13);
        dc.Pop();
        dc.Pop();
        r.Zeichne(dc.Close().get(), &f, f.Gesamt(), 1.25);
    };
    // Two frames let buffers, pools and caches grow to their full size before counting starts.
    frame();
    frame();
    // The counter runs on from earlier work, so the difference is what counts.
    const long vorher = Zerant::Test::Allokationen();
    for (int i = 0; i < 20; ++i)
        frame();
    EXPECT_EQ(Zerant::Test::Allokationen() - vorher, 0);
}

// Source-over of one pixel, as the playback defines it.
std::uint32_t Ueber(std::uint32_t p, float r, float g, float b, float a)
{
    // Adds a half and cuts off, which rounds to the nearest value. The first test is written as
    // !(w >= 1) so that NaN gives 0 instead of reaching the conversion, and values from 255 up
    // saturate.
    auto kanal = [](float v) {
        const float w = v + 0.5f;
        return !(w >= 1) ? 0u : w >= 255 ? 255u : static_cast<std::uint32_t>(w);
    };
    // The source is premultiplied and runs from 0 to 1, while the channels of p run from 0 to 255,
    // hence the factor on one side only.
    const float k = 1 - a;
    return kanal(static_cast<float>(p >> 24) * k + a * 255) << 24 | kanal(static_cast<float>(p >> 16 & 255) * k + r * 255) << 16
        | kanal(static_cast<float>(p >> 8 & 255) * k + g * 255) << 8 | kanal(static_cast<float>(p & 255) * k + b * 255);
}

TEST(Rasterisierer, runs_and_fast_paths_composite_like_single_pixels)
{
    // 45 rows are more than one strip of 32, so shapes also cross a strip border.
    constexpr int kW = 70, kH = 45;
    std::vector<std::uint32_t> grund(kW * kH);
    std::mt19937 zufall(7);
    for (auto& p : grund) {
        // Red gets w and green a - w, with blue at half of a. No channel exceeds the alpha, so the
        // background is valid premultiplied data.
        const std::uint32_t a = zufall() % 256, w = std::min<std::uint32_t>(a, zufall() % 256);
        p = a << 24 | w << 16 | (a - w) << 8 | a / 2;
    }
    std::vector<std::uint32_t> bildpixel(41 * 23);
    // The shift binds tighter than the |, so the scrambled value loses its top byte and the alpha
    // stays 255. Empty, translucent and opaque pixels alternate at short distances and break up
    // any run of equal kinds.
    for (std::size_t i = 0; i < bildpixel.size(); ++i)
        bildpixel[i] = i % 5 == 0 ? 0u : i % 7 == 0 ? 0x80402010u : 0xff000000u | static_cast<std::uint32_t>(i * 2654435761u) >> 8;
    const auto bild = BitmapSource::Create(41, 23, bildpixel, 96, 96);
    const std::vector<GradientStop> stops { { 0, { 255, 250, 10, 0 } }, { 1, { 120, 0, 90, 255 } } };
    const std::vector<GradientStop> drei { { 0, { 255, 250, 10, 0 } }, { 0.4, { 255, 20, 200, 90 } }, { 1, { 90, 0, 90, 255 } } };
    const std::vector<GradientStop> hart { { 0, { 255, 250, 10, 0 } }, { 0.5, { 200, 20, 200, 90 } }, { 0.5, { 255, 0, 0, 255 } },
        { 1, { 90, 0, 90, 255 } } };
    const std::vector<std::shared_ptr<const Brush>> pinsel { Farbe(255, 30, 60, 200), Farbe(140, 200, 10, 70),
        std::make_shared<LinearGradientBrush>(stops, Point { 0, 3 }, Point { 0, 40 }),
        std::make_shared<LinearGradientBrush>(stops, Point { 5, 0 }, Point { 60, 0 }),
        // Opaque and translucent entries along a slant, rings, and a focus
        // outside the ellipse that leaves a cone unpainted.
        std::make_shared<LinearGradientBrush>(drei, Point { 2, 5 }, Point { 65, 37 }),
        std::make_shared<RadialGradientBrush>(drei, Point { 35, 22 }, 30, 18, Point { 35, 22 }),
        std::make_shared<RadialGradientBrush>(drei, Point { 35, 22 }, 20, 15, Point { 62, 30 }),
        // A hard stop: the entries around it are exact.
        std::make_shared<LinearGradientBrush>(hart, Point { 2, 5 }, Point { 65, 37 }) };
    const auto vielecke = Vielecke(11, kW, kH, 3);
    // Runs one past the brushes on purpose: the last pass draws the two images instead.
    for (std::size_t art = 0; art <= pinsel.size(); ++art) {
        // What the playback draws, then the same pixel by pixel from the
        // accumulator's whole rows, the sampler and the formula above.
        PixelFlaeche f(kW, kH);
        std::copy(grund.begin(), grund.end(), f.Pixel().begin());
        std::vector<std::uint32_t> erwartet = grund;
        std::vector<std::shared_ptr<PathGeometry>> formen;
        for (const auto& p : vielecke) {
            PathBuilder b;
            b.MoveTo(p[0].X, p[0].Y);
            for (std::size_t j = 1; j < p.size(); ++j)
                b.LineTo(p[j].X, p[j].Y);
            formen.push_back(b.Close().Build(FillRule::EvenOdd));
        }
        // Top and bottom fall on half pixels, so whole rows have coverage 0.5. The next rectangle
        // lies on whole pixels and reaches past both sides of the surface.
        formen.push_back(PathGeometry::Rectangle(3, 2.5, 60, 30));
        formen.push_back(PathGeometry::Rectangle(-5, 4, 100, 30));
        DrawingContext dc;
        // The shapes overlap and each blends with what is already there. The expected picture
        // below has to be painted in the same order.
        for (const auto& g : formen) {
            if (art < pinsel.size())
                dc.DrawGeometry(pinsel[art], nullptr, g);
        }
        if (art == pinsel.size()) {
            dc.DrawImage(bild, BitmapScalingMode::Linear, 5, 3, 41, 23);
            dc.DrawImage(bild, BitmapScalingMode::NearestNeighbor, 30, 20, 41, 23);
        }
        Rasterisierer r;
        r.Zeichne(dc.Close().get(), &f, f.Gesamt(), 1);

        // Paints one flattened shape into erwartet. With bildweg, fully covered opaque pixels are
        // taken over as words. An ASSERT in here leaves just the lambda, not the test.
        auto male = [&](const Konturen& k, std::int32_t regel, const Abtaster& a, bool bildweg) {
            PixelRechteck g;
            ASSERT_TRUE(Rasterisierer::Grenzen(k, g));
            g = g.Schnitt({ 0, 0, kW, kH });
            // Coverage is computed from float coordinates relative to the strip's corner. Another
            // strip height could round them differently and change the last bits of the coverage.
            for (std::int32_t oben = g.Y; oben < g.Unten(); oben += 32) {
                const std::int32_t zeilen = std::min(32, g.Unten() - oben);
                Akkumulator akk;
                akk.Beginne(g.Breite, zeilen);
                for (const Kontur& kontur : k.Liste())
                    for (std::int32_t j = 0; j < kontur.Anzahl; ++j) {
                        const std::int32_t p = kontur.Start + j, q = kontur.Start + (j + 1) % kontur.Anzahl;
                        const auto l = static_cast<float>(g.X), o = static_cast<float>(oben);
                        // Subtraction happens in float before the edge is widened to double, so
                        // its rounding is part of the result.
                        akk.Kante(k.X()[p] - l, k.Y()[p] - o, k.X()[q] - l, k.Y()[q] - o);
                    }
                std::vector<float> zeile(static_cast<std::size_t>(g.Breite));
                for (std::int32_t y = 0; y < zeilen; ++y) {
                    akk.Deckung(y, regel, zeile);
                    for (std::int32_t x = 0; x < g.Breite; ++x) {
                        const float c = zeile[static_cast<std::size_t>(x)];
                        // That is 1/512. An opaque source at less coverage adds under 255 / 512,
                        // not even half a step, so the pixel is left out.
                        if (c < 0.001953125f)
                            continue;
                        const int px = g.X + x, py = oben + y;
                        std::uint32_t& d = erwartet[static_cast<std::size_t>(py * kW + px)];
                        // Copying the word avoids the way through floats. Partly covered or
                        // translucent pixels still go through the formula.
                        if (bildweg && c == 1 && a.Quellwort(px, py) >> 24 == 255) {
                            d = a.Quellwort(px, py);
                            continue;
                        }
                        // Paints are sampled at the centre of the pixel, hence the half added to
                        // both coordinates.
                        const Farbwert s = a.FarbeBei(px + 0.5, py + 0.5);
                        d = Ueber(d, s.R * c, s.G * c, s.B * c, s.A * c);
                    }
                }
            }
        };
        Konturen k;
        if (art < pinsel.size()) {
            for (const auto& g : formen) {
                ASSERT_TRUE(Abflacher::Flache(*g, Matrix::Identity(), k));
                Abtaster a;
                ASSERT_TRUE(Abtaster::Erzeuge(pinsel[art].get(), Matrix::Identity(), a));
                // The enumerator's value is handed on as the rule number, so EvenOdd has to be 0
                // and Nonzero 1, as Deckung takes them.
                male(k, static_cast<std::int32_t>(g->FillRule()), a, false);
            }
        } else {
            // Position and mode must repeat the two DrawImage calls above, in the same order,
            // since the images overlap.
            for (const auto& [x, y, modus] : { std::tuple { 5, 3, BitmapScalingMode::Linear }, { 30, 20, BitmapScalingMode::NearestNeighbor } }) {
                ASSERT_TRUE(Abflacher::Flache(*PathGeometry::Rectangle(x, y, 41, 23), Matrix::Identity(), k));
                Abtaster a;
                ASSERT_TRUE(Abtaster::ErzeugeBild(*bild, Matrix::CreateTranslation(x, y), modus, a));
                ASSERT_TRUE(a.Ganzzahlig);
                male(k, 1, a, true);
            }
        }
        // The whole surface is compared, so stray writes next to the shapes are found as well.
        for (int i = 0; i < kW * kH; ++i)
            ASSERT_EQ(f.Pixel()[static_cast<std::size_t>(i)], erwartet[static_cast<std::size_t>(i)])
                << "Art " << art << ", Pixel " << i % kW << ", " << i / kW;
    }
}

TEST(Mischen, every_variant_gives_the_words_of_the_reference)
{
    // Each variant blends, fills, copies, merges layers and finds gradient entries over rows
    // of every width 0..67 at every word offset 0..7 of its buffers; the
    // words around the row must stay as they were.
    constexpr std::size_t kMaxBreite = 67, kVersatz = 8, kWache = 4;
    // Fills the target outside the row, so a write past either end shows.
    constexpr std::uint32_t kWachwort = 0xdeadbeefu;
    // Gives the implementations this machine can run. The one at index 0 serves as the yardstick,
    // which the next line makes sure of.
    const auto varianten = Mischen::Lauffaehig();
    ASSERT_STREQ(varianten[0]->Name, "Referenz");
    std::mt19937 zufall(11);
    const auto byte = [&] { return static_cast<std::uint8_t>(zufall()); };
    // Values at which a shortcut may turn the wrong way: nothing, full, the threshold itself and
    // the float just below it, a vanishing amount, and NaN.
    const float besondere[] = { 0, 1, Mischen::kSchwelle, std::nextafter(Mischen::kSchwelle, 0.0f), 0.5f, 1e-30f,
        std::numeric_limits<float>::quiet_NaN() };
    // 4 + 8 + 67 + 4 = 83 words. The longest row at the greatest offset covers 11 to 77, which
    // leaves 5 guard words behind it.
    const std::size_t laenge = kWache + kVersatz + kMaxBreite + kWache;
    std::vector<std::uint32_t> grund(laenge);
    std::vector<float> deckung(laenge);
    std::vector<std::uint8_t> bytes(laenge), maske(laenge);
    std::vector<Farbwert> farben(laenge);
    for (int runde = 0; runde < 6; ++runde) {
        // Even rounds use an opaque colour, odd ones a random alpha.
        const Farbwert farbe = Abtaster::Vormultipliziert({ runde % 2 == 0 ? std::uint8_t { 255 } : byte(), byte(), byte(), byte() });
        for (std::size_t i = 0; i < laenge; ++i) {
            // Entirely random words, mostly not valid premultiplied ones, so sums can pass 255 and
            // the variants must also agree on how they saturate.
            grund[i] = static_cast<std::uint32_t>(zufall());
            deckung[i] = zufall() % 3 == 0 ? besondere[zufall() % std::size(besondere)]
                                           : std::uniform_real_distribution<float>(0, 1)(zufall);
            // In rounds 0 and 3 the first eight of every sixteen bytes are 0, which gives empty
            // groups to code that handles several at once.
            bytes[i] = runde % 3 == 0 && i % 16 < 8 ? 0 : zufall() % 4 == 0 ? std::uint8_t { 255 } : byte();
            maske[i] = zufall() % 4 == 0 ? std::uint8_t { 0 } : byte();
            // A gradient's pixels: opaque, translucent, or none (transparent).
            const int art = static_cast<int>(zufall() % 3);
            farben[i] = art == 2 ? Farbwert {} : Abtaster::Vormultipliziert({ art == 0 ? std::uint8_t { 255 } : byte(), byte(), byte(), byte() });
        }
        // Constant coverage is 1 in rounds 0 and 3. In the others it is a random value that may
        // also be one of the special ones, NaN included.
        const float c = runde % 3 == 0 ? 1.0f : deckung[runde];
        // Image words in runs of eight: opaque, empty or mixed.
        std::vector<std::uint32_t> quelle(laenge);
        for (std::size_t i = 0; i < laenge; ++i) {
            // The round shifts the pattern, so each group of eight is opaque, empty and mixed in
            // turn.
            const std::size_t lauf = (i / 8 + static_cast<std::size_t>(runde)) % 3;
            const auto w = static_cast<std::uint32_t>(zufall());
            quelle[i] = lauf == 0 ? w | 0xff000000u : lauf == 1 ? 0 : zufall() % 3 == 0 ? 0 : w;
        }
        // A gradient row that runs past both ends of its table (round 5: a
        // radial one whose positions are NaN at one pixel and infinite elsewhere).
        Mischen::Zeilenverlauf linear { false, std::uniform_real_distribution<double>(-0.05, 0.05)(zufall), 0.25, -0.5 };
        linear.Start = 0.1 * runde;
        linear.Skala = 1023 / 0.7;
        Mischen::Zeilenverlauf radial;
        radial.Radial = true;
        radial.M11 = 0.8;
        radial.M12 = -0.3;
        radial.Uy = 3.25;
        radial.Vy = -1.5;
        radial.Ox = 1;
        radial.Oy = 2;
        radial.Cx = 30 + runde;
        radial.Cy = -4;
        radial.Rx = 25;
        radial.Ry = 9.5;
        radial.Skala = 1023;
        if (runde == 5) {
            radial = Mischen::Zeilenverlauf { true };
            radial.M11 = 1;
            // Cx lies on a pixel centre: the row starts at 0.5 - versatz, so column versatz + 3 of
            // it has position 3.5. There the distance is 0 and the radius too, which makes NaN.
            radial.Cx = 3.5;
            radial.Rx = 0;
            radial.Skala = 1023;
        }
        // Every function of a variant over the row at ziel[kWache + versatz].
        const auto mische = [&](const Mischen::Funktionen& f, std::size_t versatz, std::size_t n) {
            std::vector<std::vector<std::uint32_t>> ergebnisse;
            const std::size_t von = kWache + versatz;
            // fall / 2 picks the function and fall % 2 mostly the mask, off or on. Functions that
            // take no mask use the odd case for a second form, such as copying instead of filling.
            for (int fall = 0; fall < 16; ++fall) {
                auto ziel = grund;
                // Guards are laid right up to the row on both sides, not just in the spare words
                // at the ends of the buffer.
                std::fill_n(ziel.begin(), von, kWachwort);
                std::fill(ziel.begin() + static_cast<std::ptrdiff_t>(von + n), ziel.end(), kWachwort);
                const std::uint8_t* m = fall % 2 == 1 ? maske.data() + von : nullptr;
                std::uint32_t* z = ziel.data() + von;
                switch (fall / 2) {
                case 0:
                    // Werte and Farben take coverage either as an array or, with a null pointer,
                    // as the one value after it; here is the array form.
                    f.Werte(z, n, farbe, deckung.data() + von, 0, m);
                    break;
                case 1:
                    f.Werte(z, n, farbe, nullptr, c, m);
                    break;
                case 2:
                    f.Bytes(z, n, farbe, bytes.data() + von, m);
                    break;
                case 3:
                    f.Farben(z, n, farben.data() + von, deckung.data() + von, 0, m);
                    break;
                case 4:
                    f.Farben(z, n, farben.data() + von, nullptr, c, m);
                    break;
                case 5:
                    if (fall % 2 == 0)
                        f.Fuelle(z, n, quelle[von]);
                    else
                        f.Kopiere(z, quelle.data() + von, n);
                    break;
                case 6:
                    f.Eintraege(z, n, fall % 2 == 0 ? linear : radial, 0.5 - static_cast<double>(versatz));
                    break;
                default:
                    // The factor turns bytes into 0..1 and carries the layer's opacity. Zero and
                    // NaN are replaced by 1, as the comparison with > is false for both.
                    f.Ebene(z, quelle.data() + von, n, Mischen::kEinDurch255 * (fall % 2 == 0 || !(c > 0) ? 1.0f : c));
                    break;
                }
                ergebnisse.push_back(std::move(ziel));
            }
            auto ziel = grund;
            std::fill_n(ziel.begin(), von, kWachwort);
            std::fill(ziel.begin() + static_cast<std::ptrdiff_t>(von + n), ziel.end(), kWachwort);
            // The seventeenth result: one colour at one coverage, without mask.
            f.Fest(ziel.data() + von, n, farbe, c);
            ergebnisse.push_back(std::move(ziel));
            return ergebnisse;
        };
        for (std::size_t versatz = 0; versatz < kVersatz; ++versatz) {
            for (std::size_t n = 0; n <= kMaxBreite; ++n) {
                // The yardstick is worked out once per width and offset. Its guard words are
                // checked here; the other variants are compared with it over the whole buffer, so
                // their guards are covered by that comparison.
                const auto soll = mische(*varianten[0], versatz, n);
                for (const auto& ist : soll) {
                    for (std::size_t i = 0; i < laenge; ++i) {
                        if (i < kWache + versatz || i >= kWache + versatz + n) {
                            ASSERT_EQ(ist[i], kWachwort) << "reference wrote outside, width " << n << " offset " << versatz;
                        }
                    }
                }
                // Empty when the machine offers nothing beyond the reference; the loop then does
                // nothing.
                for (const auto* variante : varianten.subspan(1)) {
                    ASSERT_EQ(mische(*variante, versatz, n), soll)
                        << variante->Name << " round " << runde << " width " << n << " offset " << versatz;
                }
            }
        }
    }
}

TEST(Rasterisierer, whole_pixel_rectangles_are_recognised_exactly)
{
    // Grenzen has to run first, since it fills g, which the second function reads. The && keeps
    // that order and stops when there is no area.
    auto pruefe = [](std::initializer_list<Point> punkte) {
        Konturen k;
        for (const Point& p : punkte)
            k.Punkt(static_cast<float>(p.X), static_cast<float>(p.Y));
        k.BeendeKontur(0, true);
        PixelRechteck g;
        return Rasterisierer::Grenzen(k, g) && Rasterisierer::GanzzahligesRechteck(k, g);
    };
    EXPECT_TRUE(pruefe({ { 2, 3 }, { 9, 3 }, { 9, 7 }, { 2, 7 } }));
    // The same rectangle the other way round: direction plays no part.
    EXPECT_TRUE(pruefe({ { 2, 3 }, { 2, 7 }, { 9, 7 }, { 9, 3 } }));
    EXPECT_FALSE(pruefe({ { 2, 3 }, { 9, 3 }, { 9, 7 }, { 9, 3 } })); // no area
    EXPECT_FALSE(pruefe({ { 2, 3 }, { 9, 7 }, { 9, 3 }, { 2, 7 } })); // crossed
    EXPECT_FALSE(pruefe({ { 2, 3 }, { 9.5, 3 }, { 9.5, 7 }, { 2, 7 } }));
    // Five points are refused even though the fifth lies on the left side and changes nothing in
    // the shape.
    EXPECT_FALSE(pruefe({ { 2, 3 }, { 9, 3 }, { 9, 7 }, { 2, 7 }, { 2, 5 } }));
}

TEST(Abtaster, gradient_table_and_fallbacks)
{
    const std::vector<GradientStop> sw { { 0, { 255, 0, 0, 0 } }, { 1, { 255, 255, 255, 255 } } };
    const auto linear = std::make_shared<const LinearGradientBrush>(sw, Point { 0, 0 }, Point { 100, 0 });
    Abtaster a;
    ASSERT_TRUE(Abtaster::Erzeuge(linear.get(), Matrix::Identity(), a));
    ASSERT_NE(a.Tabelle, nullptr);
    const Farbwert mitte = a.FarbeBei(50.5, 0.5);
    // 50.5 / 100 * 1023 = 516.6, and the nearest entry is 517. The expected colour is therefore
    // taken at that entry and not at 0.505.
    EXPECT_EQ(mitte.R, Abtaster::Vormultipliziert(linear->ColorAt(517.0 / 1023)).R);
    // Before the first and after the last stop the end colours go on.
    EXPECT_EQ(a.FarbeBei(-5, 0).R, 0);
    EXPECT_EQ(a.FarbeBei(105, 0).R, 1);

    const std::vector<GradientStop> eng { { 0, { 255, 0, 0, 0 } }, { 0.5, { 255, 0, 0, 0 } }, { 0.5001, { 255, 255, 0, 0 } },
        { 1, { 255, 255, 0, 0 } } };
    // Stops closer than the table's resolution, and a hard stop: the
    // entries around them give ColorAt exactly, the others the table's colour.
    const std::vector<GradientStop> hart { { 0, { 255, 0, 0, 0 } }, { 0.3, { 255, 255, 255, 255 } },
        { 0.3, { 255, 0, 0, 255 } }, { 1, { 255, 255, 0, 0 } } };
    for (const auto* s : { &eng, &hart }) {
        const auto brush = std::make_shared<LinearGradientBrush>(*s, Point { 0, 0 }, Point { 1, 0 });
        const Verlaufstabelle& tabelle = Verlaufstabelle::Fuer(*brush);
        ASSERT_TRUE(tabelle.HatFarben());
        EXPECT_TRUE(tabelle.HatGenaue());
        // The third stop is where both lists have their jump: 0.5001 in one and 0.3 in the other.
        const double naht = (*s)[2].Offset;
        // Entries lie 1/1023, about 0.00098, apart. The scan stays just inside that distance on
        // both sides, in steps fine enough to hit the space between 0.5 and 0.5001.
        for (double t = naht - 0.0009; t < naht + 0.0009; t += 0.000005)
            ASSERT_EQ(tabelle.Farbe(t), brush->ColorAt(t)) << t;
        // Far from the jump the nearest entry is enough: 0.9 * 1023 = 920.7, so entry 921.
        EXPECT_EQ(tabelle.Farbe(0.9), brush->ColorAt(tabelle.Index(0.9) / 1023.0));
        EXPECT_EQ(tabelle.Vormultipliziert(0.5001).B, Abtaster::Vormultipliziert(brush->ColorAt(0.5001)).B);
    }
    // Two stops at the ends are far apart, so no entry needs the exact colour.
    EXPECT_FALSE(Verlaufstabelle::Fuer(*linear).HatGenaue());

    // Singular transform and degenerate geometry paint the last stop.
    ASSERT_TRUE(Abtaster::Erzeuge(linear.get(), Matrix::CreateScale(0, 1), a));
    EXPECT_EQ(a.Art, Abtaster::Einfarbig);
    // The last stop is white. Black, the first one, would give 0.
    EXPECT_EQ(a.Farbe.R, 1);
    const auto flach = std::make_shared<const RadialGradientBrush>(sw, Point { 0, 0 }, 0, 5, Point { 0, 0 });
    ASSERT_TRUE(Abtaster::Erzeuge(flach.get(), Matrix::Identity(), a));
    EXPECT_EQ(a.Art, Abtaster::Einfarbig);
    EXPECT_FALSE(Abtaster::Erzeuge(nullptr, Matrix::Identity(), a));

    // A focus outside the ellipse leaves a cone unpainted.
    const auto aussen = std::make_shared<const RadialGradientBrush>(sw, Point { 0, 0 }, 10, 10, Point { 20, 0 });
    ASSERT_TRUE(Abtaster::Erzeuge(aussen.get(), Matrix::Identity(), a));
    EXPECT_EQ(a.Art, Abtaster::Fokal);
    // Seen from the focus at (20, 0) the ellipse lies to the left, so (40, 0) is on no ray through
    // it and stays transparent. (-5, 0) lies inside the ellipse and is painted.
    EXPECT_EQ(a.FarbeBei(40, 0).A, 0);
    EXPECT_GT(a.FarbeBei(-5, 0).A, 0);
}

TEST(Abtaster, paint_caches_live_as_long_as_their_brush)
{
    const std::vector<GradientStop> sw { { 0, { 255, 0, 0, 0 } }, { 1, { 255, 255, 255, 255 } } };
    const std::vector<GradientStop> eng { { 0, { 255, 0, 0, 0 } }, { 0.5, { 255, 0, 0, 0 } }, { 0.5001, { 255, 255, 0, 0 } },
        { 1, { 255, 255, 0, 0 } } };
    auto breit = std::make_shared<const LinearGradientBrush>(sw, Point { 0, 0 }, Point { 1, 0 });
    const Verlaufstabelle& tabelle = Verlaufstabelle::Fuer(*breit);
    // The same address means the second request found the table and did not build another.
    EXPECT_EQ(&Verlaufstabelle::Fuer(*breit), &tabelle);
    EXPECT_TRUE(tabelle.HatFarben());
    // A brush made after the first died, likely at its address, must not
    // find the old table.
    breit.reset();
    // The reference taken above must not be used from here on, because the table goes with its
    // brush. Several new brushes raise the chance that one gets the old address.
    for (int i = 0; i < 4; ++i) {
        const auto neu = std::make_shared<const LinearGradientBrush>(eng, Point { 0, 0 }, Point { 1, 0 });
        // The last stop is red here and was white before, so an old table would give itself away.
        EXPECT_EQ(Verlaufstabelle::Fuer(*neu).Farbe(1), neu->ColorAt(1));
    }
    // Without an owning shared_ptr nothing tells when the entry may go.
    const LinearGradientBrush ungeteilt(sw, { 0, 0 }, { 1, 0 });
    // A brush on the stack has no shared owner, so there is no lifetime to tie a table to; asking
    // for one throws.
    EXPECT_THROW(Verlaufstabelle::Fuer(ungeteilt), InvalidOperationException);
}

TEST(Abtaster, mesh_and_image_levels)
{
    const MeshTriangle dreiecke[] = {
        { { 0, 0 }, { 255, 255, 0, 0 }, { 10, 0 }, { 255, 255, 0, 0 }, { 0, 10 }, { 255, 255, 0, 0 } },
        { { 10, 0 }, { 255, 0, 0, 255 }, { 10, 10 }, { 255, 0, 0, 255 }, { 0, 10 }, { 255, 0, 0, 255 } },
        { { 0, 0 }, { 255, 0, 255, 0 }, { 5, 5 }, { 255, 0, 255, 0 }, { 10, 10 }, { 255, 0, 255, 0 } },
    };
    // The third triangle's corners lie on one line through (5, 5). It has no area and must not win
    // there, although it comes last in the list.
    const auto netz = std::make_shared<const MeshGradientBrush>(dreiecke);
    Abtaster a;
    ASSERT_TRUE(Abtaster::Erzeuge(netz.get(), Matrix::Identity(), a));
    EXPECT_EQ(a.FarbeBei(2, 3).R, 1);
    EXPECT_EQ(a.FarbeBei(5, 5).B, 1); // on the shared edge: the later triangle
    EXPECT_EQ(a.FarbeBei(20, 20).A, 0);
    // Weights that overflow to NaN: the point is in no triangle.
    const MeshTriangle riesig[] = { { { 1e200, -10 }, { 255, 255, 0, 0 }, { 1, -1e200 }, { 255, 255, 0, 0 }, { 0, 1e200 },
        { 255, 255, 0, 0 } } };
    const auto ueberlauf = std::make_shared<const MeshGradientBrush>(riesig);
    ASSERT_TRUE(Abtaster::Erzeuge(ueberlauf.get(), Matrix::Identity(), a));
    // The test for being inside must fail on NaN weights. Written the other way round, as a test
    // for being outside, it would let them through.
    EXPECT_EQ(a.FarbeBei(1, 5).A, 0);

    std::vector<std::uint32_t> pixel(640 * 480, 0xff000000u);
    const auto bild = BitmapSource::Create(640, 480, pixel, 96, 96);
    // 640 is halved, rounding up, to 320, 160, 80, 40, 20, 10, 5, 3, 2 and 1: eleven levels with
    // the full size. Rounding down would give ten.
    EXPECT_EQ(Bildstufen::Fuer(*bild).Anzahl(), 11);
    ASSERT_TRUE(Abtaster::ErzeugeBild(*bild, Matrix::CreateScale(0.5, 0.5), BitmapScalingMode::HighQuality, a));
    // At exactly half size level 1 fits and no second level is mixed in. Comparing addresses also
    // shows that the levels are kept and not built again.
    EXPECT_EQ(a.StufeA, &Bildstufen::Fuer(*bild).Hole(1));
    EXPECT_EQ(a.StufeB, nullptr);
    ASSERT_TRUE(Abtaster::ErzeugeBild(*bild, Matrix::CreateScale(1.0 / 3, 1.0 / 3), BitmapScalingMode::HighQuality, a));
    EXPECT_NE(a.StufeB, nullptr);
    // At a third of the size log2(3) = 1.585, so levels 1 and 2 are mixed with weight 0.585.
    EXPECT_NEAR(a.Gewicht, 0.585, 1e-3);
    EXPECT_FALSE(Abtaster::ErzeugeBild(*bild, Matrix::CreateScale(0, 1), BitmapScalingMode::Linear, a));

    const std::uint32_t vier[] = { 0xff000000u, 0xffffffffu, 0xff0000ffu, 0xffff0000u };
    const auto klein = BitmapSource::Create(2, 2, vier, 96, 96);
    ASSERT_TRUE(Abtaster::ErzeugeBild(*klein, Matrix::CreateScale(4, 4), BitmapScalingMode::NearestNeighbor, a));
    // Each image pixel is 4 wide: 3.5 / 4 still falls in the black first one, 4.5 / 4 in the white
    // second.
    EXPECT_EQ(a.FarbeBei(3.5, 3.5).R, 0);
    EXPECT_EQ(a.FarbeBei(4.5, 0.5).R, 1);
    // The four pixels are averaged by channel: red and blue 510 / 4 = 127.5, rounded to 0x80,
    // green 255 / 4 = 63.75, rounded to 0x40.
    EXPECT_EQ(Bildstufen::Fuer(*klein).Hole(1).Pixel[0], 0xff804080u);
}

TEST(Rasterisierer, huge_numbers_are_clamped_not_overflowed)
{
    const auto pen = std::make_shared<Pen>(Farbe(255, 0, 0, 0), 40, PenLineJoin::Miter, PenLineCap::Square, 1e300);
    // The path turns back on itself with half an angle of about 0.0001 / 30. With the limit at
    // 1e300 a miter on half the width of 20 would reach some six million units out.
    const auto spitz = PathBuilder().MoveTo(0, 10).LineTo(30, 10.0001).LineTo(0, 10.0002).Build(FillRule::Nonzero);
    const auto riesig = PathBuilder().MoveTo(-1e300, 5).LineTo(1e300, 6).LineTo(kNaN, 1e300).LineTo(3, 1e308).Build(FillRule::Nonzero);
    const auto f = Male(16, 16, [&](DrawingContext& dc) {
        dc.DrawGeometry(nullptr, pen, spitz);
        dc.DrawGeometry(Farbe(255, 0, 0, 0), pen, PathBuilder().MoveTo(-1e300, 5).LineTo(1e300, 6).LineTo(3, 1e308).Build(FillRule::Nonzero));
        dc.DrawGeometry(Farbe(255, 0, 0, 0), nullptr, riesig);
        // The transform multiplies up to 1e200, far beyond what a float or an int32 can hold,
        // before anything is clamped.
        dc.PushTransform({ 1e200, 0, 0, 1e200, 0, 0 });
        dc.DrawRectangle(Farbe(255, 0, 0, 0), pen, 0, 0, 1, 1);
        dc.Pop();
    });
    // Asks merely that something was painted in the middle; how such figures come out exactly is
    // left open.
    EXPECT_NE(Pixel(*f, 8, 8), 0u);
}
TEST(Rasterisierer, edge_table_shrinks_only_to_what_the_fill_needs)
{
    auto vieleck = [](int n) {
        PathBuilder b;
        b.MoveTo(8, 0);
        for (int i = 1; i < n; ++i)
            b.LineTo(8 + 7 * std::cos(i * 2 * std::numbers::pi / n), 8 + 7 * std::sin(i * 2 * std::numbers::pi / n));
        return b.Close().Build(FillRule::Nonzero);
    };
    Rasterisierer r;
    // The large polygon is filled first, so the smaller fill comes upon a table sized for 70,000
    // edges.
    const auto gross = vieleck(70'000), mittel = vieleck(10'000);
    const auto f = Male(16, 16, [&](DrawingContext& dc) {
        dc.DrawGeometry(Farbe(255, 0, 0, 0), nullptr, gross);
        dc.DrawGeometry(Farbe(255, 0, 0, 0), nullptr, mittel);
    }, 0, &r);
    EXPECT_EQ(Pixel(*f, 8, 8), 0xff000000u);
}
// A typeface whose glyph g is a square of g x 100 font units (1000 per em).
class Quadrate final : public IGlyphTypeface {
public:
    // Glyph 0 reports that it has no outline, though it sets an empty one. Callers have to go by
    // the return value.
    bool TryGetGlyphOutline(std::int32_t g, std::shared_ptr<const PathGeometry>& outline) const override
    {
        outline = PathGeometry::Rectangle(0, 0, 100.0 * g, 100.0 * g);
        return g > 0;
    }
};

TEST(Glyphencache, budget_eviction_and_limits)
{
    const auto schrift = std::make_shared<Quadrate>();
    Glyphencache cache(900);
    // 1 device pixel per 10 units: glyph 1 is 10 x 10 pixels, 100 bytes + 128.
    const GlyphMaske* m = cache.Hole(schrift, 1, 0, 0.1, -0.1);
    // The scales turn 100 font units into 10 pixels. The vertical one is negative because font
    // units count upwards and rows downwards.
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Breite, 10);
    EXPECT_EQ(m->Maske[0], 255);
    EXPECT_EQ(cache.Belegt(), 228);
    cache.Hole(schrift, 1, 1, 0.1, -0.1); // a quarter pixel to the right: 11 columns
    // 11 columns by 10 rows and 128 on top make 238.
    EXPECT_EQ(cache.Belegt(), 228 + 238);
    cache.Hole(schrift, 2, 0, 0.1, -0.1); // 400 + 128: evicts the least recently used
    EXPECT_EQ(cache.Anzahl(), 2u);
    // 228 + 238 + 528 = 994 is above the budget of 900. Dropping the oldest entry, 228, leaves
    // 766.
    EXPECT_EQ(cache.Belegt(), 238 + 528);
    // Larger than the whole budget: used once, the cache stays as it was.
    EXPECT_NE(cache.Hole(schrift, 3, 0, 0.1, -0.1), nullptr);
    // Glyph 3 needs 30 * 30 + 128 = 1028, more than 900. Making room for it would empty the cache
    // and still not suffice.
    EXPECT_EQ(cache.Belegt(), 238 + 528);

    // An em of exactly 256 pixels is cached, 256.001 is not.
    Glyphencache gross(1 << 22);
    EXPECT_NE(gross.Hole(schrift, 1, 0, 0.256, -0.256), nullptr);
    EXPECT_EQ(gross.Hole(schrift, 1, 0, 0.256001, -0.256), nullptr);
    // A mask above 512 pixels is drawn as a path; the size test is remembered.
    EXPECT_EQ(gross.Hole(schrift, 21, 0, 0.25, -0.25), nullptr);
    // One entry is the mask at 256 pixels. The other records that glyph 21, at 2100 * 0.25 = 525
    // pixels, is too large, so that it is not measured again.
    EXPECT_EQ(gross.Anzahl(), 2u);
    // A glyph without an outline gives an empty mask rather than null, since null sends the caller
    // to draw a path.
    EXPECT_EQ(gross.Hole(schrift, 0, 0, 0.1, -0.1)->Breite, 0);

    Glyphencache leer(0);
    leer.Hole(schrift, 1, 0, 0.1, -0.1);
    // With a budget of 0 nothing can be kept, yet the call itself must still work.
    EXPECT_EQ(leer.Anzahl(), 0u);
    cache.Leere();
    EXPECT_EQ(cache.Belegt(), 0);
}

TEST(Glyphencache, runs_snap_to_quarter_pixels_and_fall_back_to_outlines)
{
    const auto schrift = std::make_shared<Quadrate>();
    const std::int32_t glyphen[] = { 1, 1 };
    // The fractions lie on either side of 0.125, the middle between step 0 and step 1: 0.12 goes
    // down to 0 and 0.13 up to a quarter. One glyph therefore takes two masks.
    const Point positionen[] = { { 10.12, 20.5 }, { 30.13, 20.5 } };
    const auto run = std::make_shared<GlyphRun>(schrift, glyphen, positionen, 100, 0, 0);
    Rasterisierer r;
    const auto f = Male(48, 32, [&](DrawingContext& dc) { dc.DrawGlyphRun(Farbe(255, 0, 0, 0), run); }, 0, &r);
    EXPECT_EQ(r.Cache()->Anzahl(), 2u); // steps 0 and 1
    // The square sits on the baseline, which snaps from 20.5 to row 21.
    EXPECT_EQ(Pixel(*f, 14, 20), 0xff000000u);
    // The square is 10 high and stands on row border 21, so it fills rows 11 to 20; the rows on
    // both sides are empty.
    EXPECT_EQ(Pixel(*f, 14, 21), 0u);
    EXPECT_EQ(Pixel(*f, 14, 11), 0xff000000u);
    EXPECT_EQ(Pixel(*f, 14, 10), 0u);

    // Under a rotation every glyph is filled as a path, never cached.
    Rasterisierer gedreht;
    Male(48, 32, [&](DrawingContext& dc) {
        // Masks hold upright glyphs only, so even this slight turn must lead to the path.
        dc.PushTransform({ 0.99, 0.01, -0.01, 0.99, 0, 0 });
        dc.DrawGlyphRun(Farbe(255, 0, 0, 0), run);
        dc.Pop();
    }, 0, &gedreht);
    EXPECT_EQ(gedreht.Cache()->Anzahl(), 0u);
}
TEST(Glyphencache, origins_left_of_the_surface_snap_as_the_others_do)
{
    // A run 8 pixels further right and down must show the same pixels
    // moved by 8: rounding to quarter pixels and rows goes down, also
    // for origins left of or above the surface.
    const auto schrift = std::make_shared<Quadrate>();
    const std::int32_t glyphen[] = { 1 };
    for (const Point ort : { Point { -3.3, 5.4 }, Point { -2.625, 4.5 }, Point { -0.125, 3.5 }, Point { -4.0, 9.49 },
             Point { -7.874, 2.51 } }) {
        // The shift is a whole number of pixels and so does not change the quarter step. For x
        // -3.3, four times that plus a half is -12.7; rounded down it gives -13, or -3.25, which
        // matches 4.75 for 4.7. Cutting off towards zero would give -3.
        const auto male = [&](double dx) {
            const Point positionen[] = { { ort.X + dx, ort.Y + dx } };
            const auto run = std::make_shared<GlyphRun>(schrift, glyphen, positionen, 100, 0, 0);
            return Male(32, 32, [&](DrawingContext& dc) { dc.DrawGlyphRun(Farbe(255, 0, 0, 0), run); });
        };
        const auto a = male(0), b = male(8);
        // Two empty pictures would also be equal, so the test notes whether anything was drawn.
        bool gezeichnet = false;
        // 24 and not 32, because b is read 8 pixels further on and the index has to stay within
        // its surface.
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                ASSERT_EQ(Pixel(*a, x, y), Pixel(*b, x + 8, y + 8)) << ort.X << " " << ort.Y << " @" << x << "," << y;
                gezeichnet |= Pixel(*a, x, y) != 0;
            }
        EXPECT_TRUE(gezeichnet) << ort.X;
    }
}

TEST(Abtaster, whole_pixel_image_path_reads_what_every_filter_reads)
{
    std::vector<std::uint32_t> pixel(7 * 5);
    for (std::size_t i = 0; i < pixel.size(); ++i)
        pixel[i] = i % 3 ? 0xff000000u | static_cast<std::uint32_t>(i * 2654435761u) >> 8 : 0x40102030u;
    const auto bild = BitmapSource::Create(7, 5, pixel, 96, 96);
    for (auto modus : { BitmapScalingMode::NearestNeighbor, BitmapScalingMode::Linear, BitmapScalingMode::HighQuality }) {
        Abtaster a;
        // The image then covers columns 3 to 9 and rows -2 to 2. The loops go past it on all
        // sides, so the two ways of reading must also agree outside the image.
        ASSERT_TRUE(Abtaster::ErzeugeBild(*bild, Matrix::CreateTranslation(3, -2), modus, a));
        ASSERT_TRUE(a.Ganzzahlig);
        for (int y = -3; y < 8; ++y) {
            for (int x = -2; x < 12; ++x) {
                // The filters are asked at the pixel centre, where on whole offsets a single image
                // pixel has all the weight. That is what allows the direct read by column and row.
                const Farbwert f = a.FarbeBei(x + 0.5, y + 0.5), g = Abtaster::AlsFarbe(a.Quellwort(x, y));
                ASSERT_TRUE(f.R == g.R && f.G == g.G && f.B == g.B && f.A == g.A) << x << ", " << y;
            }
        }
    }
    Abtaster a;
    // Half a pixel of offset mixes neighbours under a linear filter, so the direct path must not
    // be offered.
    ASSERT_TRUE(Abtaster::ErzeugeBild(*bild, Matrix::CreateTranslation(3.5, 0), BitmapScalingMode::Linear, a));
    EXPECT_FALSE(a.Ganzzahlig);

    // Drawn 1:1, opaque pixels arrive unchanged and the others blend.
    const auto f = Male(12, 8, [&](DrawingContext& dc) { dc.DrawImage(bild, BitmapScalingMode::Linear, 3, 2, 7, 5); }, 0xff808080u);
    EXPECT_EQ(Pixel(*f, 4, 2), pixel[1]);
    // Alpha 0x40 leaves 1 - 64 / 255 of the grey, 128 * 0.749 = 95.87. Adding 16, 32 and 48 and
    // rounding gives 112, 128 and 144, that is 0x70, 0x80 and 0x90.
    EXPECT_EQ(Pixel(*f, 3, 2), 0xff708090u);
    EXPECT_EQ(Pixel(*f, 0, 0), 0xff808080u);
}
}
}
