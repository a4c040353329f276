#include "ui/graphics/raster/Akkumulator.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Zerant::UI::Raster {

namespace {

// floor and ceil of a value in 0 .. 2^31 without a library call (SSE2 has
// no rounding instruction).
std::int32_t Abwaerts(float v) noexcept
{
    return static_cast<std::int32_t>(v);
}

std::int32_t Aufwaerts(float v) noexcept
{
    const auto t = static_cast<std::int32_t>(v);
    return static_cast<float>(t) < v ? t + 1 : t;
}

constexpr float kRichtung[2] = { 1, -1 };

// floor of a value >= 0 (or NaN); from 2^23 on every float is whole.
float AbwaertsNichtnegativ(float v) noexcept
{
    return v < 8'388'608.0f ? static_cast<float>(static_cast<std::int32_t>(v)) : std::floor(v);
}

// A pixel's coverage from its running sum under each fill rule.
float NichtNull(float summe) noexcept
{
    return std::min(std::abs(summe), 1.0f);
}

float GeradeUngerade(float summe) noexcept
{
    float v = std::abs(summe);
    // Below 2 the whole part of v / 2 is 0 and v stays as it is; outlines
    // rarely wind deeper.
    if (!(v < 2))
        v -= AbwaertsNichtnegativ(v * 0.5f) * 2;
    return v > 1 ? 2 - v : v;
}

}

Akkumulator::Akkumulator()
    : m_zellen(1024)
    , m_beruehrt(64)
    , m_laeufe(64)
{
}

void Akkumulator::Beginne(std::int32_t breite, std::int32_t hoehe)
{
    // Pieces never added belong to the block now given up.
    m_stuecke = 0;
    // Clear what the previous block touched and the run sweep left, in its
    // own layout (the sweep leaves no word set in the rows it read).
    const auto worte = static_cast<std::size_t>(m_hoehe) * static_cast<std::size_t>(m_worte);
    for (std::size_t i = 0; i < worte; ++i) {
        if (m_beruehrt[i] == 0)
            continue;
        const auto r = static_cast<std::ptrdiff_t>(i / static_cast<std::size_t>(m_worte));
        const auto w = static_cast<std::int32_t>(i % static_cast<std::size_t>(m_worte));
        float* zeile = m_zellen.data() + r * m_schritt;
        for (std::uint64_t bits = std::exchange(m_beruehrt[i], 0); bits != 0; bits &= bits - 1)
            std::fill_n(zeile + (w * 64 + std::countr_zero(bits)) * kBlock, kBlock, 0.0f);
    }
    m_breite = breite;
    m_hoehe = hoehe;
    constexpr std::int32_t kGanzeFloats = 16'777'216;
    m_breiteF = breite <= kGanzeFloats ? static_cast<float>(breite) : -1.0f;
    m_hoeheF = hoehe <= kGanzeFloats ? static_cast<float>(hoehe) : -1.0f;
    // Two cells past the row (see Linie), rounded up to whole blocks.
    m_schritt = (breite + 2 + kBlock - 1) / kBlock * kBlock;
    m_worte = (m_schritt + kBlock * 64 - 1) / (kBlock * 64);
    // One spare cell after the last row (see Linie).
    const auto noetig = static_cast<std::size_t>(hoehe) * static_cast<std::size_t>(m_schritt) + 1;
    if (m_zellen.size() < noetig)
        m_zellen = std::vector<float>(std::max(noetig, 2 * m_zellen.size()));
    // A row has at most one constant and one computed run per block, and
    // one more constant run at its end.
    const auto laeufe = 2 * (static_cast<std::size_t>(breite) / kBlock + 2);
    if (m_laeufe.size() < laeufe)
        m_laeufe = std::vector<Lauf>(std::max(laeufe, 2 * m_laeufe.size()));
    const auto bits = static_cast<std::size_t>(hoehe) * static_cast<std::size_t>(m_worte);
    if (m_beruehrt.size() < bits)
        m_beruehrt = std::vector<std::uint64_t>(std::max(bits, 2 * m_beruehrt.size()));
}

void Akkumulator::Markiere(std::int32_t zeile, std::int32_t von, std::int32_t bis) noexcept
{
    std::uint64_t* worte = m_beruehrt.data() + static_cast<std::ptrdiff_t>(zeile) * m_worte;
    // Both are columns, never negative.
    const auto erster = static_cast<std::int32_t>(static_cast<std::uint32_t>(von) / kBlock);
    const auto letzter = static_cast<std::int32_t>(static_cast<std::uint32_t>(bis) / kBlock);
    if (erster == letzter) {
        worte[static_cast<std::uint32_t>(erster) / 64] |= std::uint64_t { 1 } << (static_cast<std::uint32_t>(erster) % 64);
        return;
    }
    for (std::int32_t b = erster; b <= letzter;) {
        const std::int32_t w = b / 64;
        const std::int32_t oben = w == letzter / 64 ? letzter % 64 : 63;
        worte[w] |= (~std::uint64_t { 0 } >> (63 - oben)) & (~std::uint64_t { 0 } << (b % 64));
        b = (w + 1) * 64;
    }
}

void Akkumulator::Markiere2(std::int32_t zeile, std::int32_t von, std::int32_t bis) noexcept
{
    // von <= bis <= von + 2: at most two neighbouring blocks, marked without
    // asking whether they are one.
    std::uint64_t* worte = m_beruehrt.data() + static_cast<std::ptrdiff_t>(zeile) * m_worte;
    const auto erster = static_cast<std::uint32_t>(von) / kBlock, letzter = static_cast<std::uint32_t>(bis) / kBlock;
    worte[erster / 64] |= std::uint64_t { 1 } << (erster % 64);
    worte[letzter / 64] |= std::uint64_t { 1 } << (letzter % 64);
}

void Akkumulator::Kante(double x0, double y0, double x1, double y1)
{
    // Inside the block there is nothing to clip or split (NaN fails here too).
    const double b = m_breite, h = m_hoehe;
    if (x0 >= 0 && x0 <= b && x1 >= 0 && x1 <= b && y0 >= 0 && y0 <= h && y1 >= 0 && y1 <= h) {
        if (y0 != y1)
            Linie(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1));
        return;
    }
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) || y0 == y1)
        return;
    if (std::max(y0, y1) <= 0 || std::min(y0, y1) >= h)
        return;
    const double g = (x1 - x0) / (y1 - y0);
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
    constexpr double kWeit = 1'000'000'000;
    if (std::isnan(x0) || std::isnan(x1))
        return;
    x0 = std::clamp(x0, -kWeit, kWeit);
    x1 = std::clamp(x1, -kWeit, kWeit);
    Waagerecht(x0, y0, x1, y1);
}

void Akkumulator::Waagerecht(double x0, double y0, double x1, double y1)
{
    const double b = m_breite;
    for (;;) {
        double kante;
        if ((x0 < 0 && x1 > 0) || (x0 > 0 && x1 < 0))
            kante = 0;
        else if ((x0 < b && x1 > b) || (x0 > b && x1 < b))
            kante = b;
        else
            break;
        const double ym = (kante - x0) / (x1 - x0) * (y1 - y0) + y0;
        Waagerecht(x0, y0, kante, ym);
        x0 = kante;
        y0 = ym;
    }
    x0 = std::clamp(x0, 0.0, b);
    x1 = std::clamp(x1, 0.0, b);
    Linie(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1));
}

void Akkumulator::Senkrecht(float x, float y0, float y1, float dir) noexcept
{
    // The pieces of Linie with x constant stay in one cell pair, and so one
    // pair of bits, in every row: added at once, after the pieces before it.
    const std::int32_t ende = std::min(m_hoehe, Aufwaerts(y1));
    if (static_cast<std::int32_t>(y0) >= ende)
        return;
    if (m_stuecke > 0)
        Verteile();
    const std::int32_t ia = Abwaerts(x);
    const float m = (x + x) * 0.5f - static_cast<float>(ia);
    const auto b0 = static_cast<std::uint32_t>(ia) / kBlock, b1 = static_cast<std::uint32_t>(ia + 1) / kBlock;
    const std::uint64_t m0 = std::uint64_t { 1 } << (b0 % 64), m1 = std::uint64_t { 1 } << (b1 % 64);
    float* zeile = m_zellen.data() + static_cast<std::ptrdiff_t>(static_cast<std::int32_t>(y0)) * m_schritt + ia;
    std::uint64_t* worte = m_beruehrt.data() + static_cast<std::ptrdiff_t>(static_cast<std::int32_t>(y0)) * m_worte;
    for (auto y = static_cast<std::int32_t>(y0); y < ende; ++y, zeile += m_schritt, worte += m_worte) {
        const float fy = static_cast<float>(y);
        const float d = (std::min(fy + 1, y1) - std::max(fy, y0)) * dir;
        worte[b0 / 64] |= m0;
        worte[b1 / 64] |= m1;
        zeile[0] += d - d * m;
        zeile[1] += d * m;
    }
}

void Akkumulator::Linie(float x0, float y0, float x1, float y1)
{
    if (y0 == y1)
        return;
    // Up or down: coin tosses along an outline, so the choice indexes small
    // tables instead of branching.
    const auto auf = static_cast<std::size_t>(y0 > y1);
    const float dir = kRichtung[auf];
    const float xs[2] = { x0, x1 }, ys[2] = { y0, y1 };
    x0 = xs[auf];
    x1 = xs[1 - auf];
    y0 = ys[auf];
    y1 = ys[1 - auf];
    if (x0 == x1) {
        Senkrecht(x0, y0, y1, dir);
        return;
    }
    // All coordinates are inside the block here: 0 <= x <= breite, 0 <= y <= hoehe.
    const std::int32_t ende = std::min(m_hoehe, Aufwaerts(y1));
    const float dxdy = (x1 - x0) / (y1 - y0);
    const float breite = static_cast<float>(m_breite);
    const auto erste = static_cast<std::int32_t>(y0);
    if (ende == erste + 1) {
        // Within one row (most pieces of a stroked curve): the loop's
        // min(fy + 1, y1) - max(fy, y0) is y1 - y0.
        Stueck(x0, std::clamp(x0 + dxdy * (y1 - y0), 0.0f, breite), (y1 - y0) * dir, erste);
        return;
    }
    float x = x0;
    for (auto y = erste; y < ende; ++y) {
        const float fy = static_cast<float>(y);
        const float dy = std::min(fy + 1, y1) - std::max(fy, y0);
        const float xn = std::clamp(x + dxdy * dy, 0.0f, breite);
        Stueck(x, xn, dy * dir, y);
        x = xn;
    }
}

void Akkumulator::Stueck(float x, float xn, float d, std::int32_t y) noexcept
{
    if (m_stuecke == kStuecke)
        Verteile();
    const auto i = static_cast<std::size_t>(m_stuecke++);
    m_stueckX[i] = x;
    m_stueckXn[i] = xn;
    m_stueckD[i] = d;
    m_stueckY[i] = y;
}

void Akkumulator::Breit(float* zeile, std::int32_t y, std::int32_t ia, std::int32_t ib, float d, float s, float fa,
    float a0, float am) noexcept
{
    Markiere(y, ia, ib);
    const float a1 = s * (1.5f - fa);
    zeile[ia] += d * a0;
    zeile[ia + 1] += (a1 - a0) * d;
    for (std::int32_t c = ia + 2; c <= ib - 2; ++c)
        zeile[c] += d * s;
    const float a2 = static_cast<float>(ib - ia - 3) * s + a1;
    zeile[ib - 1] += (1 - a2 - am) * d;
    zeile[ib] += d * am;
}

void Akkumulator::Verteile() noexcept
{
    // Each piece covers the row y from x to xn with height d. Its areas are
    // formed four pieces at a time with the same single-precision steps as
    // one at a time (so the same floats), and added in the order the pieces
    // came, which keeps every cell's sum as it was.
    float* a = m_zellen.data();
    const std::int32_t n = m_stuecke;
    m_stuecke = 0;
    for (std::int32_t i = 0; i < n; i += 4) {
        alignas(16) float w0[4], w1[4], w2[4], ss[4], fas[4], a0s[4], ams[4];
        alignas(16) std::int32_t ias[4], ibs[4];
#if defined(__SSE2__)
        const __m128 x = _mm_load_ps(m_stueckX.data() + i), xn = _mm_load_ps(m_stueckXn.data() + i);
        const __m128 d = _mm_load_ps(m_stueckD.data() + i);
        const __m128 eins = _mm_set1_ps(1), halb = _mm_set1_ps(0.5f);
        // std::min(x, xn) and std::max(x, xn), operand for operand.
        const __m128 xa = _mm_min_ps(xn, x), xb = _mm_max_ps(xn, x);
        const __m128i ia = _mm_cvttps_epi32(xa);
        const __m128i tb = _mm_cvttps_epi32(xb);
        const __m128i ib = _mm_sub_epi32(tb, _mm_castps_si128(_mm_cmplt_ps(_mm_cvtepi32_ps(tb), xb)));
        const __m128 s = _mm_div_ps(eins, _mm_sub_ps(xb, xa));
        const __m128 fa = _mm_sub_ps(xa, _mm_cvtepi32_ps(ia));
        const __m128 a0 = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(halb, s), _mm_sub_ps(eins, fa)), _mm_sub_ps(eins, fa));
        const __m128 fb = _mm_add_ps(_mm_sub_ps(xb, _mm_cvtepi32_ps(ib)), eins);
        const __m128 am = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(halb, s), fb), fb);
        const __m128 m = _mm_sub_ps(_mm_mul_ps(_mm_add_ps(x, xn), halb), _mm_cvtepi32_ps(ia));
        const __m128 dm = _mm_mul_ps(d, m);
        // One column (ib <= ia + 1) or two.
        const __m128 einzeln = _mm_castsi128_ps(_mm_cmplt_epi32(ib, _mm_add_epi32(ia, _mm_set1_epi32(2))));
        const auto wahl = [einzeln](__m128 ja, __m128 nein) {
            return _mm_or_ps(_mm_and_ps(einzeln, ja), _mm_andnot_ps(einzeln, nein));
        };
        _mm_store_ps(w0, wahl(_mm_sub_ps(d, dm), _mm_mul_ps(d, a0)));
        _mm_store_ps(w1, wahl(dm, _mm_mul_ps(_mm_sub_ps(_mm_sub_ps(eins, a0), am), d)));
        _mm_store_ps(w2, _mm_andnot_ps(einzeln, _mm_mul_ps(d, am)));
        _mm_store_si128(reinterpret_cast<__m128i*>(ias), ia);
        _mm_store_si128(reinterpret_cast<__m128i*>(ibs), ib);
        _mm_store_ps(ss, s);
        _mm_store_ps(fas, fa);
        _mm_store_ps(a0s, a0);
        _mm_store_ps(ams, am);
#else
        for (std::int32_t j = 0; j < 4; ++j) {
            const auto k = static_cast<std::size_t>(i + j);
            const float x = m_stueckX[k], xn = m_stueckXn[k], d = m_stueckD[k];
            const float xa = std::min(x, xn), xb = std::max(x, xn);
            const std::int32_t ia = Abwaerts(xa), ib = Aufwaerts(xb);
            const float s = 1 / (xb - xa);
            const float fa = xa - static_cast<float>(ia);
            const float a0 = 0.5f * s * (1 - fa) * (1 - fa);
            const float fb = xb - static_cast<float>(ib) + 1;
            const float am = 0.5f * s * fb * fb;
            const float m = (x + xn) * 0.5f - static_cast<float>(ia);
            const float dm = d * m;
            const bool einzeln = ib <= ia + 1;
            w0[j] = einzeln ? d - dm : d * a0;
            w1[j] = einzeln ? dm : (1 - a0 - am) * d;
            w2[j] = einzeln ? 0.0f : d * am;
            ias[j] = ia;
            ibs[j] = ib;
            ss[j] = s;
            fas[j] = fa;
            a0s[j] = a0;
            ams[j] = am;
        }
#endif
        const std::int32_t gruppe = std::min(4, n - i);
#pragma GCC unroll 4
        for (std::int32_t j = 0; j < gruppe; ++j) {
            const std::int32_t y = m_stueckY[static_cast<std::size_t>(i + j)];
            const std::int32_t ia = ias[j], ib = ibs[j];
            float* zeile = a + static_cast<std::ptrdiff_t>(y) * m_schritt;
            if (ib <= ia + 2) {
                // One or two columns, nearly every piece of a short edge; the
                // one-column form adds nothing to its third cell (a spare cell
                // follows the last row).
                zeile[ia] += w0[j];
                zeile[ia + 1] += w1[j];
                zeile[ia + 2] += w2[j];
                Markiere2(y, ia, std::max(ib, ia + 1));
            } else {
                Breit(zeile, y, ia, ib, m_stueckD[static_cast<std::size_t>(i + j)], ss[j], fas[j], a0s[j], ams[j]);
            }
        }
    }
}

void Akkumulator::Deckung(std::int32_t zeile, std::int32_t regel, std::span<float> ziel)
{
    if (m_stuecke > 0)
        Verteile();
    const float* a = m_zellen.data() + static_cast<std::ptrdiff_t>(zeile) * m_schritt;
    float summe = 0;
    if (regel == 1) {
        for (std::int32_t c = 0; c < m_breite; ++c) {
            summe += a[c];
            ziel[static_cast<std::size_t>(c)] = NichtNull(summe);
        }
        return;
    }
    for (std::int32_t c = 0; c < m_breite; ++c) {
        summe += a[c];
        ziel[static_cast<std::size_t>(c)] = GeradeUngerade(summe);
    }
}

}

namespace Zerant::UI::Raster {

std::span<const Lauf> Akkumulator::Laeufe(std::int32_t zeile, std::int32_t regel, std::span<float> ziel)
{
    if (m_stuecke > 0)
        Verteile();
    // Lambdas, not function pointers: one instantiation per rule, inlined.
    if (regel == 1)
        LaeufeMit(zeile, ziel, [](float summe) { return NichtNull(summe); });
    else
        LaeufeMit(zeile, ziel, [](float summe) { return GeradeUngerade(summe); });
    return { m_laeufe.data(), m_laufzahl };
}

template <typename Wert>
void Akkumulator::LaeufeMit(std::int32_t zeile, std::span<float> ziel, Wert wert)
{
    float* a = m_zellen.data() + static_cast<std::ptrdiff_t>(zeile) * m_schritt;
    std::uint64_t* worte = m_beruehrt.data() + static_cast<std::ptrdiff_t>(zeile) * m_worte;
    float* z = ziel.data();
    // Appends a run, joining it to the last one when both are constant with
    // the same value or both computed. Beginne made room for every run.
    Lauf* laeufe = m_laeufe.data();
    std::size_t n = 0;
    const auto haenge = [&](std::int32_t von, std::int32_t bis, float v, bool fest) {
        if (n > 0 && laeufe[n - 1].Fest == fest && (!fest || laeufe[n - 1].Wert == v))
            laeufe[n - 1].Bis = bis;
        else
            laeufe[n++] = { von, bis, fest ? v : 0, fest };
    };
    float summe = 0;
    std::int32_t spalte = 0;
    // Every touched block is read once and cleared behind: the next block of
    // rows starts from zero cells without Beginne visiting them again.
    for (std::int32_t w = 0; w < m_worte; ++w) {
        for (std::uint64_t bits = std::exchange(worte[w], 0); bits != 0; bits &= bits - 1) {
            const std::int32_t von = (w * 64 + std::countr_zero(bits)) * kBlock;
            static_assert(kBlock == 4);
            float* b = a + von;
            if (von >= m_breite) {
                // Cells past the row hold no coverage of it.
                std::fill_n(b, kBlock, 0.0f);
                continue;
            }
            // Untouched cells are zero: the sum, and so the coverage, holds.
            if (von > spalte)
                haenge(spalte, von, wert(summe), true);
            // Whole blocks fit in a row; of the last one only the columns
            // before breite are stored, and the sum is not needed after it.
            summe += b[0];
            const float erster = wert(summe);
            summe += b[1];
            const float v1 = wert(summe);
            summe += b[2];
            const float v2 = wert(summe);
            summe += b[3];
            const float v3 = wert(summe);
            std::fill_n(b, kBlock, 0.0f);
            const std::int32_t n = std::min(kBlock, m_breite - von);
            if (n == kBlock) {
                // One store for the four: the blend reads them as one vector,
                // which four single stores would stall.
                const float v[kBlock] = { erster, v1, v2, v3 };
                std::memcpy(z + von, v, sizeof v);
            } else {
                z[von] = erster;
                if (n > 1)
                    z[von + 1] = v1;
                if (n > 2)
                    z[von + 2] = v2;
            }
            const std::int32_t bis = von + n;
            const bool gleich
                = erster == erster && (n < 2 || v1 == erster) && (n < 3 || v2 == erster) && (n < 4 || v3 == erster);
            // A block of one value (an edge on a pixel border) joins the runs
            // of constant coverage.
            haenge(von, bis, erster, gleich);
            spalte = bis;
        }
    }
    if (spalte < m_breite)
        haenge(spalte, m_breite, wert(summe), true);
    m_laufzahl = n;
}

}
