/*
 * Runs the JPEG pixel steps (inverse DCT, YCbCr conversion, gray to words, triangle upsampling) in
 * SSE2 registers and offers them as one function table through Sse2(). The line kernels take
 * pixels in groups and pass what is left to a scalar form: Referenz() for colours and words,
 * Spalten by way of DreieckIn16er for the triangle filter. The inverse DCT works on a fixed 8 x 8
 * block and has no such remainder. Without SSE2 at compile time the kernels drop out and Sse2()
 * returns null. Nothing is kept between calls.
 */
#include "ui/graphics/imaging/JpegKerne_p.h"

#include "ui/graphics/imaging/JpegIdct.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstring>
#endif

namespace Zerant::Global::Imaging::JpegKerne {

#if defined(__SSE2__)

namespace {

// The load is unaligned because callers start at arbitrary columns, such as k - 1.
__m128i Lade(const std::uint8_t* p) noexcept
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Column sums 3 x near + far (or near alone) of 8 columns from x on, as 16-bit lanes.
template <bool Senkrecht>
void Summen(const std::uint8_t* near, const std::uint8_t* far, int x, __m128i& lo, __m128i& hi) noexcept
{
    // lo receives columns x to x + 7 and hi columns x + 8 to x + 15, so 16 bytes are read from
    // near, and from far only when Senkrecht is set.
    const __m128i null = _mm_setzero_si128();
    const __m128i n = Lade(near + x);
    lo = _mm_unpacklo_epi8(n, null);
    hi = _mm_unpackhi_epi8(n, null);
    if constexpr (Senkrecht) {
        const __m128i f = Lade(far + x);
        // 3 x near is formed as v + (v + v) in 16 bits: near 200 and far 100 give 700.
        lo = _mm_add_epi16(_mm_add_epi16(lo, _mm_add_epi16(lo, lo)), _mm_unpacklo_epi8(f, null));
        hi = _mm_add_epi16(_mm_add_epi16(hi, _mm_add_epi16(hi, hi)), _mm_unpackhi_epi8(f, null));
    }
}

// Source columns k..k+15 with both neighbours inside the line: 32 output columns from 2k on.
// The sums never exceed 4 x 1020 + 8, so 16-bit lanes hold them.
template <bool Senkrecht>
void Doppelt16(const std::uint8_t* near, const std::uint8_t* far, int k, std::uint8_t* target) noexcept
{
    __m128i mLo, mHi, lLo, lHi, rLo, rHi;
    // The neighbours are the same sums loaded one column to the left and right. Bytes k - 1 to k +
    // 16 are read, so k must be at least 1 and k + 17 at most the source width; DreieckIn16er
    // keeps to both.
    Summen<Senkrecht>(near, far, k, mLo, mHi);
    Summen<Senkrecht>(near, far, k - 1, lLo, lHi);
    Summen<Senkrecht>(near, far, k + 1, rLo, rHi);
    // These constants and the shift must agree with the roundings and divisors DreieckIn16er tests
    // for, or the vector part of a line would differ from its ends computed by Spalten.
    const __m128i gerade = _mm_set1_epi16(Senkrecht ? 8 : 1);
    const __m128i ungerade = _mm_set1_epi16(Senkrecht ? 7 : 2);
    constexpr int schieben = Senkrecht ? 4 : 2;
    auto drei = [](__m128i v) { return _mm_add_epi16(v, _mm_add_epi16(v, v)); };
    const __m128i m3Lo = drei(mLo), m3Hi = drei(mHi);
    // Even outputs lean on the left neighbour, odd ones on the right. Horizontally, with left 60,
    // middle 100 and right 140, the even column is (300 + 60 + 1) >> 2 = 90 and the odd one (300 +
    // 140 + 2) >> 2 = 110.
    const __m128i gLo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(m3Lo, lLo), gerade), schieben);
    const __m128i gHi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(m3Hi, lHi), gerade), schieben);
    const __m128i uLo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(m3Lo, rLo), ungerade), schieben);
    const __m128i uHi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(m3Hi, rHi), ungerade), schieben);
    // The shifted values are at most 255, so the saturating pack changes none of them.
    const __m128i g = _mm_packus_epi16(gLo, gHi);
    const __m128i u = _mm_packus_epi16(uLo, uHi);
    // Interleaving puts even and odd results side by side: g0 u0 g1 u1 and so on, from column 2k.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 2 * k), _mm_unpacklo_epi8(g, u));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 2 * k + 16), _mm_unpackhi_epi8(g, u));
}

void Dreieck(const std::uint8_t* near, const std::uint8_t* far, int nearWeight, int farWeight, int divisor,
    int evenRounding, int oddRounding, int sourceWidth, std::uint8_t* target, int count) noexcept
{
    // Weights other than the two closed forms never reach Doppelt16; DreieckIn16er computes such a
    // line wholly with Spalten.
    DreieckIn16er(near, far, nearWeight, farWeight, divisor, evenRounding, oddRounding, sourceWidth, target, count,
        Doppelt16<false>, Doppelt16<true>);
}

// Four bytes from p as 32-bit lanes.
inline __m128i Lade4(const std::uint8_t* p) noexcept
{
    // Copying through an integer reads exactly four bytes at any alignment, so the last group of a
    // line does not reach past its end.
    std::int32_t vier;
    std::memcpy(&vier, p, sizeof vier);
    const __m128i null = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(vier), null), null);
}

// Four pixels at a time with the operations of YCbCrToRgb in each lane;
// rounding to even is the processor's default, and the saturating packs
// clamp to 0..255 as Clamp does.
void Farben(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* out, int count,
    int form) noexcept
{
    const __m128 kR = _mm_set1_ps(1.402f);
    const __m128 kGb = _mm_set1_ps(0.344136f);
    const __m128 kGr = _mm_set1_ps(0.714136f);
    const __m128 kB = _mm_set1_ps(1.772f);
    const __m128i k128 = _mm_set1_epi32(128);
    const __m128i null = _mm_setzero_si128();
    const __m128i hoechst = _mm_set1_epi16(255);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128 fy = _mm_cvtepi32_ps(Lade4(y + i));
        const __m128 fcb = _mm_cvtepi32_ps(_mm_sub_epi32(Lade4(cb + i), k128));
        const __m128 fcr = _mm_cvtepi32_ps(_mm_sub_epi32(Lade4(cr + i), k128));
        const __m128i r = _mm_cvtps_epi32(_mm_add_ps(fy, _mm_mul_ps(fcr, kR)));
        const __m128i g = _mm_cvtps_epi32(_mm_sub_ps(_mm_sub_ps(fy, _mm_mul_ps(fcb, kGb)), _mm_mul_ps(fcr, kGr)));
        const __m128i b = _mm_cvtps_epi32(_mm_add_ps(fy, _mm_mul_ps(fcb, kB)));
        // r fills the lower four 16-bit lanes and g the upper four. With y 100, cb 128 and cr 228
        // they are 240 and 29, and b is 100.
        const __m128i rg = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(r, g), null), hoechst);
        const __m128i b0 = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(b, null), null), hoechst);
        const __m128i r32 = _mm_unpacklo_epi16(rg, null), g32 = _mm_unpackhi_epi16(rg, null);
        const __m128i b32 = _mm_unpacklo_epi16(b0, null);
        // form 0 writes 32-bit words, otherwise form is the number of bytes per pixel.
        std::uint8_t* o = out + std::size_t(i) * std::size_t(form == 0 ? 4 : form);
        if (form == 0) {
            // The word holds alpha 255, red, green, blue from the highest byte down; the pixel
            // above becomes 0xFFF01D64.
            const __m128i wort = _mm_or_si128(_mm_or_si128(b32, _mm_slli_epi32(g32, 8)),
                _mm_or_si128(_mm_slli_epi32(r32, 16), _mm_set1_epi32(std::int32_t(0xFF00'0000u))));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), wort);
            continue;
        }
        // For byte output red takes the lowest byte, so that little-endian memory reads R, G, B.
        const __m128i rgb = _mm_or_si128(r32, _mm_or_si128(_mm_slli_epi32(g32, 8), _mm_slli_epi32(b32, 16)));
        if (form == 4) {
            // The fourth byte of each pixel keeps what the output already held, so the old
            // contents are loaded and merged in.
            const __m128i alt = _mm_loadu_si128(reinterpret_cast<const __m128i*>(o));
            const __m128i maske = _mm_set1_epi32(0x00FF'FFFF);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_or_si128(rgb, _mm_andnot_si128(maske, alt)));
            continue;
        }
        // Three-byte pixels are copied one by one, which writes exactly 12 bytes and leaves what
        // follows untouched.
        alignas(16) std::uint32_t vier[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(vier), rgb);
        for (int k = 0; k < 4; ++k)
            std::memcpy(o + 3 * k, &vier[k], 3);
    }
    // The last zero to three pixels, or the whole line when count is below four, go through the
    // scalar form.
    Referenz().Farben(y + i, cb + i, cr + i, out + std::size_t(i) * std::size_t(form == 0 ? 4 : form), count - i,
        form);
}

// Two halves of eight lanes, one per column: every lane adds its terms in
// the order of the scalar form, as the AVX2 form does.
struct Acht {
    __m128 Lo, Hi;
};

// Scales one basis row by a coefficient; each lane stands for one output column.
inline Acht Mal(const float* basis, float f) noexcept
{
    const __m128 v = _mm_set1_ps(f);
    return { _mm_mul_ps(_mm_loadu_ps(basis), v), _mm_mul_ps(_mm_loadu_ps(basis + 4), v) };
}

inline Acht Plus(Acht a, Acht b) noexcept
{
    return { _mm_add_ps(a.Lo, b.Lo), _mm_add_ps(a.Hi, b.Hi) };
}

// Clamping before the rounding gives the same integer: the bounds are integers.
inline __m128i Sample4(__m128 s, __m128 min, __m128 max, __m128i plus, __m128i schieben) noexcept
{
    return _mm_sra_epi32(_mm_add_epi32(_mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(s, min), max)), plus), schieben);
}

void Idct(const std::int32_t* block, std::uint8_t* output, std::size_t stride, int precision) noexcept
{
    // The table is read as basis[8 x frequency + position], for rows and columns alike.
    const float* basis = JpegIdct::Tabelle()[0].data();
    // Rows up to the last nonzero one, columns up to the last one any row
    // uses; the zero rows and terms among them leave the sums as they are.
    const __m128i null = _mm_setzero_si128();
    // ORing all rows leaves a lane zero only if that column is zero throughout the block.
    __m128i alleLo = null, alleHi = null;
    int anzahl = 0;
    for (int r = 0; r < 8; ++r) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * r));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * r + 4));
        const __m128i oder = _mm_or_si128(lo, hi);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(oder, null)) != 0xFFFF)
            anzahl = r + 1;
        alleLo = _mm_or_si128(alleLo, lo);
        alleHi = _mm_or_si128(alleHi, hi);
    }
    // Bit u is set when column u holds a nonzero coefficient in some row.
    const unsigned besetzt = ~unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(alleLo, null)))
                                 | _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(alleHi, null))) << 4)
        & 0xFFu;
    if (anzahl == 0) {
        // All zero: every sample is the middle value.
        const int wert = (1 << (precision - 1)) >> (precision - 8);
        for (int y = 0; y < 8; ++y)
            std::memset(output + std::size_t(y) * stride, wert, 8);
        return;
    }
    // Highest set bit plus one: columns 0 and 2 in use give 0b101 and thus 3. The early return
    // above guarantees a nonzero argument, which __builtin_clz requires.
    const int spalten = 32 - __builtin_clz(besetzt);
    Acht t[8];
    // First pass: t[i] holds coefficient row i turned into eight horizontal samples. The second
    // pass combines these rows vertically for each output line.
    for (int i = 0; i < anzahl; ++i) {
        const std::int32_t* f = block + 8 * i;
        Acht s = Mal(basis, static_cast<float>(f[0]));
        for (int u = 1; u < spalten; ++u)
            s = Plus(s, Mal(basis + 8 * u, static_cast<float>(f[u])));
        t[i] = s;
    }
    // Samples are centred on zero until here. At precision 12 they are clamped to -2048..2047,
    // shifted up to 0..4095 and cut to 0..255 by a right shift of 4.
    const int versatz = 1 << (precision - 1);
    const __m128 min = _mm_set1_ps(static_cast<float>(-versatz));
    const __m128 max = _mm_set1_ps(static_cast<float>((1 << precision) - 1 - versatz));
    const __m128i plus = _mm_set1_epi32(versatz);
    const __m128i schieben = _mm_cvtsi32_si128(precision - 8);
    for (int y = 0; y < 8; ++y) {
        const __m128 b0 = _mm_set1_ps(basis[y]);
        Acht s { _mm_mul_ps(b0, t[0].Lo), _mm_mul_ps(b0, t[0].Hi) };
        for (int i = 1; i < anzahl; ++i) {
            const __m128 b = _mm_set1_ps(basis[8 * i + y]);
            s = Plus(s, { _mm_mul_ps(b, t[i].Lo), _mm_mul_ps(b, t[i].Hi) });
        }
        const __m128i w = _mm_packs_epi32(Sample4(s.Lo, min, max, plus, schieben), Sample4(s.Hi, min, max, plus, schieben));
        // Only eight bytes are stored per line, so neighbouring blocks in the output stay intact.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(output + std::size_t(y) * stride), _mm_packus_epi16(w, w));
    }
}

// Gray samples four at a time; without a byte shuffle three- and
// four-sample pixels gain nothing over the reference.
void Worte(const std::uint8_t* s, int n, std::uint32_t* out, std::size_t anzahl) noexcept
{
    std::size_t i = 0;
    if (n == 1) {
        const __m128i alpha = _mm_set1_epi32(std::int32_t(0xFF00'0000u));
        for (; i + 4 <= anzahl; i += 4) {
            const __m128i g = Lade4(s + i);
            const __m128i rgb = _mm_or_si128(g, _mm_or_si128(_mm_slli_epi32(g, 8), _mm_slli_epi32(g, 16)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(rgb, alpha));
        }
    }
    // Takes the remaining gray pixels, or the entire line for other n, since i is then still 0.
    Referenz().Worte(s + i * std::size_t(n), n, out + i, anzahl - i);
}

// The entries are positional and must follow the member order of Funktionen.
constexpr Funktionen kSse2 { "SSE2", Idct, Farben, Worte, Dreieck };

}

const Funktionen* Sse2() noexcept
{
    return &kSse2;
}

#else

const Funktionen* Sse2() noexcept
{
    return nullptr;
}

#endif

}
