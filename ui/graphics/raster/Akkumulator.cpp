#include "ui/graphics/raster/Akkumulator.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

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
    // The general steps of Linie with x constant: one cell pair, and so one
    // pair of bits, in every row.
    const std::int32_t ia = Abwaerts(x);
    const float m = (x + x) * 0.5f - static_cast<float>(ia);
    const auto b0 = static_cast<std::uint32_t>(ia) / kBlock, b1 = static_cast<std::uint32_t>(ia + 1) / kBlock;
    const std::uint64_t m0 = std::uint64_t { 1 } << (b0 % 64), m1 = std::uint64_t { 1 } << (b1 % 64);
    const std::int32_t ende = std::min(m_hoehe, Aufwaerts(y1));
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
    // Up or down, one or two columns: coin tosses along an outline, so the
    // choices index small tables instead of branching.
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
    float* a = m_zellen.data();
    // All coordinates are inside the block here: 0 <= x <= breite, 0 <= y <= hoehe.
    const std::int32_t ende = std::min(m_hoehe, Aufwaerts(y1));
    const float dxdy = (x1 - x0) / (y1 - y0);
    const float breite = static_cast<float>(m_breite);
    float x = x0;
    for (auto y = static_cast<std::int32_t>(y0); y < ende; ++y) {
        const float fy = static_cast<float>(y);
        const float dy = std::min(fy + 1, y1) - std::max(fy, y0);
        const float xn = std::clamp(x + dxdy * dy, 0.0f, breite);
        const float d = dy * dir;
        const float xa = std::min(x, xn), xb = std::max(x, xn);
        const std::int32_t ia = Abwaerts(xa);
        const std::int32_t ib = Aufwaerts(xb);
        float* zeile = a + static_cast<std::ptrdiff_t>(y) * m_schritt;
        const float s = 1 / (xb - xa);
        const float fa = xa - static_cast<float>(ia);
        const float a0 = 0.5f * s * (1 - fa) * (1 - fa);
        const float fb = xb - static_cast<float>(ib) + 1;
        const float am = 0.5f * s * fb * fb;
        if (ib <= ia + 2) {
            // Most pieces of short edges cross one or two columns; both
            // forms are computed and one is chosen, the choice being hard to
            // predict. The one-column form adds nothing to its third cell
            // (a spare cell follows the last row).
            const bool eins = ib <= ia + 1;
            const float m = (x + xn) * 0.5f - static_cast<float>(ia);
            const float dm = d * m;
            const float v[2][3] = { { d * a0, (1 - a0 - am) * d, d * am }, { d - dm, dm, 0.0f } };
            const float* w = v[static_cast<std::size_t>(eins)];
            zeile[ia] += w[0];
            zeile[ia + 1] += w[1];
            zeile[ia + 2] += w[2];
            Markiere2(y, ia, ia + 2 - static_cast<std::int32_t>(eins));
        } else {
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
        x = xn;
    }
}

void Akkumulator::Deckung(std::int32_t zeile, std::int32_t regel, std::span<float> ziel) const
{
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
