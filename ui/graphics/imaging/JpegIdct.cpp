#include "ui/graphics/imaging/JpegIdct.h"

#include "base/Prozessor.h"

#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace Zerant::Global::Imaging {

namespace {

// Rounds to the nearest integer, ties to even, like nearbyint in the default
// rounding mode: below 2^22 adding and taking away 1.5 x 2^23 leaves exactly
// the rounded value, without the library call.
float Runde(float s) noexcept
{
    constexpr float kMagie = 12582912.0f;
    if (s > -4194304.0f && s < 4194304.0f) {
        const float t = s + kMagie;
        return t - kMagie;
    }
    return std::nearbyint(s);
}

const JpegIdct::Basis& DieBasis() noexcept
{
    static const JpegIdct::Basis basis = JpegIdct::BuildBasis();
    return basis;
}

#if defined(__x86_64__)

// Clamping before the rounding gives the same integer: the bounds are integers.
__attribute__((target("avx2"))) inline __m256i Sample8(
    __m256 s, __m256 min, __m256 max, __m256i plus, __m128i schieben) noexcept
{
    return _mm256_sra_epi32(_mm256_add_epi32(_mm256_cvtps_epi32(_mm256_min_ps(_mm256_max_ps(s, min), max)), plus),
        schieben);
}

// The rows of F, each summed over its first U columns; the first term
// stands alone instead of being added to 0, which changes at most the sign
// of a zero, and no sample.
template <int U>
__attribute__((target("avx2"))) void Zeilen(const float (*ff)[8], int anzahl, const float* basis, float (*t)[8]) noexcept
{
    for (int i = 0; i < anzahl; ++i) {
        __m256 s = _mm256_mul_ps(_mm256_loadu_ps(basis), _mm256_broadcast_ss(&ff[i][0]));
#pragma GCC unroll 8
        for (int u = 1; u < U; ++u)
            s = _mm256_add_ps(s, _mm256_mul_ps(_mm256_loadu_ps(basis + 8 * u), _mm256_broadcast_ss(&ff[i][u])));
        _mm256_store_ps(t[i], s);
    }
}

// The columns over the first N rows, all eight output lines at once, then
// rounding, clamping and the bytes.
template <int N>
__attribute__((target("avx2"))) void Spalten(
    const float (*t)[8], const float* basis, std::uint8_t* output, std::size_t stride, int precision) noexcept
{
    __m256 s[8];
    const __m256 t0 = _mm256_load_ps(t[0]);
    const float* b0 = basis;
#pragma GCC unroll 8
    for (int y = 0; y < 8; ++y)
        s[y] = _mm256_mul_ps(_mm256_broadcast_ss(b0 + y), t0);
#pragma GCC unroll 8
    for (int i = 1; i < N; ++i) {
        const __m256 ti = _mm256_load_ps(t[i]);
        const float* b = basis + 8 * i;
#pragma GCC unroll 8
        for (int y = 0; y < 8; ++y)
            s[y] = _mm256_add_ps(s[y], _mm256_mul_ps(_mm256_broadcast_ss(b + y), ti));
    }
    const int versatz = 1 << (precision - 1);
    const __m256 min = _mm256_set1_ps(static_cast<float>(-versatz));
    const __m256 max = _mm256_set1_ps(static_cast<float>((1 << precision) - 1 - versatz));
    const __m256i plus = _mm256_set1_epi32(versatz);
    const __m128i schieben = _mm_cvtsi32_si128(precision - 8);
#pragma GCC unroll 4
    for (int y = 0; y < 8; y += 2) {
        const __m256i a = Sample8(s[y], min, max, plus, schieben);
        const __m256i b = Sample8(s[y + 1], min, max, plus, schieben);
        // 16-bit lanes a0..3 b0..3 | a4..7 b4..7, then bytes.
        const __m256i w = _mm256_packs_epi32(a, b);
        const __m128i lo = _mm256_castsi256_si128(w);
        const __m128i hi = _mm256_extracti128_si256(w, 1);
        const __m128i bytes = _mm_packus_epi16(_mm_unpacklo_epi64(lo, hi), _mm_unpackhi_epi64(lo, hi));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(output + std::size_t(y) * stride), bytes);
        _mm_storel_epi64(
            reinterpret_cast<__m128i*>(output + std::size_t(y + 1) * stride), _mm_unpackhi_epi64(bytes, bytes));
    }
}

using ZeilenFn = void (*)(const float (*)[8], int, const float*, float (*)[8]) noexcept;
using SpaltenFn = void (*)(const float (*)[8], const float*, std::uint8_t*, std::size_t, int) noexcept;

// Eight lanes, one per column: every lane adds its terms in the order of the
// scalar form. Zero terms the scalar form leaves out are added here, which
// leaves a sum unchanged, or changes the sign of a zero sum and no sample.
__attribute__((target("avx2"))) void TransformAvx2(const std::int32_t* block, std::uint8_t* output,
    std::size_t stride, int precision, const float* basis) noexcept
{
    // Which rows and columns hold anything, without a branch per row: such
    // branches go either way from block to block.
    __m256i f[8];
    __m256i alle = _mm256_setzero_si256();
    unsigned zeilen = 0;
#pragma GCC unroll 8
    for (int r = 0; r < 8; ++r) {
        f[r] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 8 * r));
        zeilen |= unsigned(!_mm256_testz_si256(f[r], f[r])) << r;
        alle = _mm256_or_si256(alle, f[r]);
    }
    const __m256i acAnteile = _mm256_setr_epi32(0, -1, -1, -1, -1, -1, -1, -1);
    if (zeilen <= 1 && _mm256_testz_si256(f[0], acAnteile)) {
        const int versatz = 1 << (precision - 1);
        const float t = basis[0] * static_cast<float>(block[0]);
        float s = basis[0] * t;
        s = std::fmin(std::fmax(s, static_cast<float>(-versatz)), static_cast<float>((1 << precision) - 1 - versatz));
        const int n = (_mm_cvtss_si32(_mm_set_ss(s)) + versatz) >> (precision - 8);
        const __m128i wert = _mm_set1_epi8(static_cast<char>(n));
        for (int y = 0; y < 8; ++y)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(output + std::size_t(y) * stride), wert);
        return;
    }
    // Rows up to the last nonzero one, columns up to the last one any row uses;
    // the zero rows and terms among them leave the sums as they are.
    const int anzahl = 32 - __builtin_clz(zeilen);
    const unsigned besetzt = ~unsigned(_mm256_movemask_ps(
                                 _mm256_castsi256_ps(_mm256_cmpeq_epi32(alle, _mm256_setzero_si256()))))
        & 0xFFu;
    const int spalten = 32 - __builtin_clz(besetzt);
    alignas(32) float ff[8][8];
#pragma GCC unroll 8
    for (int r = 0; r < 8; ++r)
        _mm256_store_ps(ff[r], _mm256_cvtepi32_ps(f[r]));
    static constexpr ZeilenFn kZeilen[8] = {Zeilen<1>, Zeilen<2>, Zeilen<3>, Zeilen<4>, Zeilen<5>, Zeilen<6>,
        Zeilen<7>, Zeilen<8>};
    static constexpr SpaltenFn kSpalten[8] = {Spalten<1>, Spalten<2>, Spalten<3>, Spalten<4>, Spalten<5>,
        Spalten<6>, Spalten<7>, Spalten<8>};
    alignas(32) float t[8][8];
    kZeilen[spalten - 1](ff, anzahl, basis, t);
    kSpalten[anzahl - 1](t, basis, output, stride, precision);
}

#endif

}

JpegIdct::Basis JpegIdct::BuildBasis() noexcept
{
    Basis b{};
    for (int u = 0; u < 8; ++u) {
        const float cu = u == 0 ? 0.70710677f : 1.0f;
        for (int x = 0; x < 8; ++x) {
            const float f = static_cast<float>(u * (2 * x + 1)) * 3.1415927f * 0.0625f;
            b[std::size_t(u)][std::size_t(x)] = std::cos(f) * cu * 0.5f;
        }
    }
    return b;
}

void JpegIdct::Transform(const std::int32_t* block, std::uint8_t* output, int precision) noexcept
{
    TransformInto(block, output, 8, precision);
}

void JpegIdct::TransformInto(
    const std::int32_t* block, std::uint8_t* output, std::size_t stride, int precision) noexcept
{
#if defined(__x86_64__)
    if (HatAvx2()) {
        TransformAvx2(block, output, stride, precision, DieBasis()[0].data());
        return;
    }
#endif
    TransformPortabel(block, output, stride, precision);
}

void JpegIdct::TransformPortabel(
    const std::int32_t* block, std::uint8_t* output, std::size_t stride, int precision) noexcept
{
    const Basis& basis = DieBasis();
    // Zero terms are left out: adding a zero product leaves a sum unchanged, so
    // the result is that of the full sum in the same order.
    float t[8][8];
    bool zeileLeer[8];
    for (int r = 0; r < 8; ++r) {
        const std::int32_t* f = block + 8 * r;
        bool leer = true;
        for (int u = 0; u < 8; ++u)
            leer = leer && f[u] == 0;
        zeileLeer[r] = leer;
        if (leer)
            continue;
        for (int x = 0; x < 8; ++x) {
            float s = 0.0f;
            for (int u = 0; u < 8; ++u)
                if (f[u] != 0)
                    s = s + basis[std::size_t(u)][std::size_t(x)] * static_cast<float>(f[u]);
            t[r][x] = s;
        }
    }
    const float versatz = static_cast<float>(1 << (precision - 1));
    const float hoechst = static_cast<float>((1 << precision) - 1);
    const int shift = precision - 8;
    for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) {
            float s = 0.0f;
            for (int v = 0; v < 8; ++v)
                if (!zeileLeer[v])
                    s = s + basis[std::size_t(v)][std::size_t(y)] * t[v][x];
            float n = Runde(s) + versatz;
            if (!(n >= 0.0f))
                n = 0.0f;
            else if (n > hoechst)
                n = hoechst;
            output[std::size_t(y) * stride + std::size_t(x)] = static_cast<std::uint8_t>(static_cast<int>(n) >> shift);
        }
    }
}

}
