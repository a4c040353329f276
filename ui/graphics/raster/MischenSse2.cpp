/*
 * Supplies the SSE2 row functions for filling, copying, layer blending and gradient lookup, and
 * gathers them in one table with the inline blending steps. Sse2() hands out that table, or null
 * in a build without SSE2. The vector loops take two, four or eight pixels per pass, and scalar
 * code finishes the row, so no length has to be a multiple of the step. Loads and stores are
 * unaligned, so rows may start at any word.
 */
#include "ui/graphics/raster/MischenSse2_p.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstring>
#endif

namespace Zerant::UI::Raster::Mischen {

#if defined(__SSE2__)

namespace {

using Schmal::Vier;

// With n = 11, one pass writes eight words and the tail writes three.
void Fuelle(std::uint32_t* ziel, std::size_t n, std::uint32_t wort) noexcept
{
    const __m128i v = _mm_set1_epi32(static_cast<int>(wort));
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ziel + i), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ziel + i + 4), v);
    }
    for (; i < n; ++i)
        ziel[i] = wort;
}

void Kopiere(std::uint32_t* ziel, const std::uint32_t* quelle, std::size_t n) noexcept
{
    // Runs of opaque and of empty words are common in images; four at a time
    // they are stored or skipped whole.
    const __m128i eins = _mm_set1_epi32(-1), farbe = _mm_set1_epi32(0x00ffffff);
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(quelle + i));
        // Setting the colour bits leaves a word at all ones only if its alpha is 255, so this
        // tests four alphas at once.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_or_si128(v, farbe), eins)) == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(ziel + i), v);
            continue;
        }
        // The whole word must be zero here; alpha 0 with colour bits left over still goes through
        // KopiereWort.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(v, _mm_setzero_si128())) == 0xffff)
            continue;
        for (std::size_t k = i; k < i + 4; ++k)
            KopiereWort(quelle[k], ziel[k]);
    }
    for (; i < n; ++i)
        KopiereWort(quelle[i], ziel[i]);
}

void Ebene(std::uint32_t* ziel, const std::uint32_t* quelle, std::size_t n, float f) noexcept
{
    const __m128i null = _mm_setzero_si128();
    const __m128 faktor = _mm_set1_ps(f);
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(quelle + i));
        // Full coverage for the words that hold anything, none for the others.
        const __m128 c = _mm_andnot_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(q, null)), _mm_set1_ps(1));
        const __m128i lo = _mm_unpacklo_epi8(q, null), hi = _mm_unpackhi_epi8(q, null);
        // Vier multiplies by 255 itself and uses the alpha lane as a 0 to 1 factor, so f must
        // carry the 1/255 as well as any opacity.
        auto farbe = [&](__m128i p) { return _mm_mul_ps(_mm_cvtepi32_ps(p), faktor); };
        Vier(ziel + i, farbe(_mm_unpacklo_epi16(lo, null)), farbe(_mm_unpackhi_epi16(lo, null)),
            farbe(_mm_unpacklo_epi16(hi, null)), farbe(_mm_unpackhi_epi16(hi, null)), c);
    }
    Referenz().Ebene(ziel + i, quelle + i, n - i, f);
}

// Verlaufstabelle::Index of two positions; NaN gives 0 as there.
inline __m128i Indizes(__m128d t, const Zeilenverlauf& v) noexcept
{
    __m128d w = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(t, _mm_set1_pd(v.Start)), _mm_set1_pd(v.Skala)), _mm_set1_pd(0.5));
    // _mm_max_pd returns its second operand when one is NaN, so zero must stand second. The clamp
    // comes before the conversion: -3 gives 0 and 1500.5 gives 1023.
    w = _mm_min_pd(_mm_max_pd(w, _mm_setzero_pd()), _mm_set1_pd(1023.0));
    return _mm_cvttpd_epi32(w);
}

void Eintraege(std::uint32_t* k, std::size_t n, const Zeilenverlauf& v, double px) noexcept
{
    std::size_t i = 0;
    // _mm_set_pd takes the high lane first, so lane 0 is pixel i and lane 1 is pixel i + 1.
    __m128d x = _mm_set_pd(px + 1, px);
    const __m128d zwei = _mm_set1_pd(2);
    for (; i + 2 <= n; i += 2, x = _mm_add_pd(x, zwei)) {
        __m128d t;
        if (v.Radial) {
            // The terms are added in the same order as in Eintrag. Regrouping them could change
            // the rounding and move an index away from the scalar result.
            const __m128d u = _mm_sub_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(x, _mm_set1_pd(v.M11)), _mm_set1_pd(v.Uy)),
                                             _mm_set1_pd(v.Ox)),
                _mm_set1_pd(v.Cx));
            const __m128d w = _mm_sub_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(x, _mm_set1_pd(v.M12)), _mm_set1_pd(v.Vy)),
                                             _mm_set1_pd(v.Oy)),
                _mm_set1_pd(v.Cy));
            const __m128d gx = _mm_div_pd(u, _mm_set1_pd(v.Rx)), gy = _mm_div_pd(w, _mm_set1_pd(v.Ry));
            t = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(gx, gx), _mm_mul_pd(gy, gy)));
        } else {
            t = _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_set1_pd(v.Ax), x), _mm_set1_pd(v.Zeile)), _mm_set1_pd(v.C));
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(k + i), Indizes(t, v));
        // Indizes has already turned NaN into 0, which is a real entry, so the marker is written
        // after the store and the test looks at t.
        if (const int keiner = _mm_movemask_pd(_mm_cmpunord_pd(t, t))) {
            if (keiner & 1)
                k[i] = kKeinEintrag;
            if (keiner & 2)
                k[i + 1] = kKeinEintrag;
        }
    }
    for (; i < n; ++i)
        k[i] = Eintrag(v, px + static_cast<double>(i));
}

void Bytefeld(std::uint32_t* ziel, std::ptrdiff_t zielSchritt, std::size_t breite, std::size_t hoehe,
    const Farbwert& farbe, const std::uint8_t* bytes, std::ptrdiff_t bytesSchritt, const std::uint8_t* maske,
    std::ptrdiff_t maskenSchritt) noexcept
{
    // A null mask stays null for each row, and the steps are signed counts of elements: words for
    // ziel, bytes for the other two.
    JeZeile([&](std::uint32_t* z, std::size_t n, const std::uint8_t* b,
                const std::uint8_t* m) { Schmal::Bytes(z, n, farbe, b, m); },
        ziel, zielSchritt, breite, hoehe, bytes, bytesSchritt, maske, maskenSchritt);
}

// The entries are positional, so their order must follow the members of Funktionen.
constexpr Funktionen kSse2 { "SSE2", Schmal::Fest, Schmal::Werte, Schmal::Bytes, Schmal::Farben, Fuelle, Kopiere, Ebene, Eintraege, Bytefeld };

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
