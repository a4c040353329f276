#include "ui/graphics/imaging/JpegKerne_p.h"

#include "ui/graphics/imaging/JpegIdct.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include <cmath>
#endif

namespace Zerant::Global::Imaging::JpegKerne {

#if defined(__x86_64__)

namespace {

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

__attribute__((target("avx2"))) void Idct(
    const std::int32_t* block, std::uint8_t* output, std::size_t stride, int precision) noexcept
{
    TransformAvx2(block, output, stride, precision, JpegIdct::Tabelle()[0].data());
}

__attribute__((target("avx2"))) inline __m256i Lade8(const std::uint8_t* p) noexcept
{
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

__attribute__((target("avx2"))) inline __m256i Byte8(__m256 v) noexcept
{
    return _mm256_min_epi32(_mm256_max_epi32(_mm256_cvtps_epi32(v), _mm256_setzero_si256()), _mm256_set1_epi32(255));
}

// Eight pixels at a time with the operations of YCbCrToRgb in each lane;
// rounding to even is the processor's default. Form 3 and 4: R, G, B bytes
// that far apart (4 keeps the fourth byte); form 0: opaque words
// 0xFF << 24 | R << 16 | G << 8 | B. Returns the pixels done.
template <int Form>
__attribute__((target("avx2"))) int YCbCrAvx2(
    const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* out, int count) noexcept
{
    const __m256 kR = _mm256_set1_ps(1.402f);
    const __m256 kGb = _mm256_set1_ps(0.344136f);
    const __m256 kGr = _mm256_set1_ps(0.714136f);
    const __m256 kB = _mm256_set1_ps(1.772f);
    const __m256i k128 = _mm256_set1_epi32(128);
    // Four pixels of three bytes from the low 12 bytes of each 16.
    const __m256i dicht = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5,
        6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    // The 16-byte stores reach past the 8 pixels: stop where they would leave the line.
    const int ende = Form == 3 ? count - 10 : count - 8;
    int i = 0;
    for (; i <= ende; i += 8) {
        const __m256 fy = _mm256_cvtepi32_ps(Lade8(y + i));
        const __m256 fcb = _mm256_cvtepi32_ps(_mm256_sub_epi32(Lade8(cb + i), k128));
        const __m256 fcr = _mm256_cvtepi32_ps(_mm256_sub_epi32(Lade8(cr + i), k128));
        const __m256i r = Byte8(_mm256_add_ps(fy, _mm256_mul_ps(fcr, kR)));
        const __m256i g = Byte8(_mm256_sub_ps(_mm256_sub_ps(fy, _mm256_mul_ps(fcb, kGb)), _mm256_mul_ps(fcr, kGr)));
        const __m256i b = Byte8(_mm256_add_ps(fy, _mm256_mul_ps(fcb, kB)));
        if constexpr (Form == 0) {
            const __m256i wort = _mm256_or_si256(_mm256_or_si256(b, _mm256_slli_epi32(g, 8)),
                _mm256_or_si256(_mm256_slli_epi32(r, 16), _mm256_set1_epi32(std::int32_t(0xFF00'0000u))));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * std::size_t(i)), wort);
            continue;
        }
        const __m256i rgb = _mm256_or_si256(r, _mm256_or_si256(_mm256_slli_epi32(g, 8), _mm256_slli_epi32(b, 16)));
        std::uint8_t* o = out + std::size_t(i) * std::size_t(Form);
        if constexpr (Form == 3) {
            const __m256i d = _mm256_shuffle_epi8(rgb, dicht);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(d));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 12), _mm256_extracti128_si256(d, 1));
        } else {
            const __m256i alt = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(o));
            const __m256i maske = _mm256_set1_epi32(0x00FF'FFFF);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm256_or_si256(rgb, _mm256_andnot_si256(maske, alt)));
        }
    }
    return i;
}

__attribute__((target("avx2"))) void Farben(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
    std::uint8_t* out, int count, int form) noexcept
{
    const int i = form == 0 ? YCbCrAvx2<0>(y, cb, cr, out, count)
        : form == 3         ? YCbCrAvx2<3>(y, cb, cr, out, count)
                            : YCbCrAvx2<4>(y, cb, cr, out, count);
    const Funktionen& rest = Sse2() ? *Sse2() : Referenz();
    rest.Farben(y + i, cb + i, cr + i, out + std::size_t(i) * std::size_t(form == 0 ? 4 : form), count - i, form);
}

// 16 source columns from p on as 16-bit lanes: 3 x near + far, or near alone.
template <bool Senkrecht>
__attribute__((target("avx2"))) inline __m256i Summen(const std::uint8_t* near, const std::uint8_t* far, int x) noexcept
{
    const __m256i n = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(near + x)));
    if constexpr (!Senkrecht)
        return n;
    const __m256i f = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(far + x)));
    return _mm256_add_epi16(_mm256_add_epi16(n, _mm256_add_epi16(n, n)), f);
}

// Source columns k..k+15 with both neighbours inside the line: 32 output
// columns from 2k on. An even and an odd output column make one 16-bit lane.
template <bool Senkrecht>
__attribute__((target("avx2"))) void Doppelt16(
    const std::uint8_t* near, const std::uint8_t* far, int k, std::uint8_t* target) noexcept
{
    const __m256i m = Summen<Senkrecht>(near, far, k);
    const __m256i l = Summen<Senkrecht>(near, far, k - 1);
    const __m256i r = Summen<Senkrecht>(near, far, k + 1);
    constexpr int schieben = Senkrecht ? 4 : 2;
    const __m256i m3 = _mm256_add_epi16(m, _mm256_add_epi16(m, m));
    const __m256i g = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(m3, l), _mm256_set1_epi16(Senkrecht ? 8 : 1)), schieben);
    const __m256i u = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(m3, r), _mm256_set1_epi16(Senkrecht ? 7 : 2)), schieben);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + 2 * k), _mm256_or_si256(g, _mm256_slli_epi16(u, 8)));
}

__attribute__((target("avx2"))) void Dreieck(const std::uint8_t* near, const std::uint8_t* far, int nearWeight,
    int farWeight, int divisor, int evenRounding, int oddRounding, int sourceWidth, std::uint8_t* target,
    int count) noexcept
{
    DreieckIn16er(near, far, nearWeight, farWeight, divisor, evenRounding, oddRounding, sourceWidth, target, count,
        Doppelt16<false>, Doppelt16<true>);
}

// Eight pixels of R, G, B bytes to opaque words at a time; returns the pixels done.
__attribute__((target("avx2"))) std::size_t RgbZuWortenAvx2(
    const std::uint8_t* s, std::uint32_t* out, std::size_t anzahl) noexcept
{
    const __m256i ordnen = _mm256_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1, 2, 1, 0, -1, 5,
        4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m256i alpha = _mm256_set1_epi32(std::int32_t(0xFF00'0000u));
    std::size_t i = 0;
    // The second load reaches 4 bytes past the 8 pixels.
    for (; i + 10 <= anzahl; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * i + 12));
        const __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1);
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(out + i), _mm256_or_si256(_mm256_shuffle_epi8(v, ordnen), alpha));
    }
    return i;
}

__attribute__((target("avx2"))) std::size_t GrauZuWortenAvx2(
    const std::uint8_t* s, std::uint32_t* out, std::size_t anzahl) noexcept
{
    const __m256i verteilen = _mm256_set1_epi32(0x0001'0101);
    const __m256i alpha = _mm256_set1_epi32(std::int32_t(0xFF00'0000u));
    std::size_t i = 0;
    for (; i + 8 <= anzahl; i += 8) {
        const __m256i g = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + i)));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(out + i), _mm256_or_si256(_mm256_mullo_epi32(g, verteilen), alpha));
    }
    return i;
}

__attribute__((target("avx2"))) void Worte(
    const std::uint8_t* s, int n, std::uint32_t* out, std::size_t anzahl) noexcept
{
    const std::size_t i = n == 3 ? RgbZuWortenAvx2(s, out, anzahl) : n == 1 ? GrauZuWortenAvx2(s, out, anzahl) : 0;
    Referenz().Worte(s + i * std::size_t(n), n, out + i, anzahl - i);
}

constexpr Funktionen kAvx2 { "AVX2", Idct, Farben, Worte, Dreieck };

}

const Funktionen* Avx2() noexcept
{
    return &kAvx2;
}

#else

const Funktionen* Avx2() noexcept
{
    return nullptr;
}

#endif

}
