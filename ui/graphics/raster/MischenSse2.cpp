#include "ui/graphics/raster/Mischen_p.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstring>
#endif

namespace Zerant::UI::Raster::Mischen {

#if defined(__SSE2__)

namespace {

// The colour in the order of a pixel's bytes (B, G, R, A).
inline __m128 Farbe(const Farbwert& f) noexcept
{
    return _mm_set_ps(f.A, f.R, f.G, f.B);
}

// d * k + q, then as Kanal: + 0.5, at most 255, toward zero (NaN and
// negatives give 0 once packed).
inline __m128i Kanaele(__m128i d, __m128 k, __m128 q) noexcept
{
    const __m128 v = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(d), k), q);
    return _mm_cvttps_epi32(_mm_min_ps(_mm_set1_ps(255), _mm_add_ps(v, _mm_set1_ps(0.5f))));
}

// One unpacked pixel at the coverage in every lane of c.
inline __m128i Bei(__m128 f, __m128i d, __m128 c) noexcept
{
    const __m128 s = _mm_mul_ps(f, c);
    const __m128 k = _mm_sub_ps(_mm_set1_ps(1), _mm_shuffle_ps(s, s, 0xff));
    return Kanaele(d, k, _mm_mul_ps(s, _mm_set1_ps(255)));
}

// c times the four mask bytes over 255, in the reference's order.
inline __m128 MitMaske(__m128 c, const std::uint8_t* maske) noexcept
{
    std::int32_t bytes;
    std::memcpy(&bytes, maske, sizeof bytes);
    const __m128i null = _mm_setzero_si128();
    const __m128i m = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), null), null);
    return _mm_mul_ps(_mm_mul_ps(_mm_cvtepi32_ps(m), _mm_set1_ps(kEinDurch255)), c);
}

// Four pixels at the coverages c (lane i for pixel i), pixel i in colour
// fi; pixels below the threshold stay as they are.
inline void Vier(std::uint32_t* ziel, __m128 f0, __m128 f1, __m128 f2, __m128 f3, __m128 c) noexcept
{
    const __m128 gueltig = _mm_cmpnlt_ps(c, _mm_set1_ps(kSchwelle));
    if (_mm_movemask_ps(gueltig) == 0)
        return;
    const __m128i null = _mm_setzero_si128();
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ziel));
    const __m128i lo = _mm_unpacklo_epi8(v, null), hi = _mm_unpackhi_epi8(v, null);
    const __m128i p0 = Bei(f0, _mm_unpacklo_epi16(lo, null), _mm_shuffle_ps(c, c, 0x00));
    const __m128i p1 = Bei(f1, _mm_unpackhi_epi16(lo, null), _mm_shuffle_ps(c, c, 0x55));
    const __m128i p2 = Bei(f2, _mm_unpacklo_epi16(hi, null), _mm_shuffle_ps(c, c, 0xaa));
    const __m128i p3 = Bei(f3, _mm_unpackhi_epi16(hi, null), _mm_shuffle_ps(c, c, 0xff));
    const __m128i neu = _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3));
    const __m128i wahl = _mm_castps_si128(gueltig);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(ziel), _mm_or_si128(_mm_and_si128(wahl, neu), _mm_andnot_si128(wahl, v)));
}

inline void Vier(std::uint32_t* ziel, __m128 f, __m128 c) noexcept
{
    Vier(ziel, f, f, f, f, c);
}

// The coverage of pixel j: deckung[j] or c, times the mask byte over 255.
inline float Deckung(const float* deckung, float c, const std::uint8_t* maske, std::size_t j) noexcept
{
    const float w = deckung ? deckung[j] : c;
    return maske ? static_cast<float>(maske[j]) * kEinDurch255 * w : w;
}

// One pixel at coverage c, for the last pixels of a row: short runs at the
// edges of shapes are common, and this is faster than the scalar form.
inline void Eins(std::uint32_t& pixel, __m128 f, float c) noexcept
{
    const __m128i null = _mm_setzero_si128();
    const __m128i d = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(pixel)), null), null);
    const __m128i w = _mm_packs_epi32(Bei(f, d, _mm_set1_ps(c)), null);
    pixel = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(w, null)));
}

// The pixels from i on, one at a time, at the coverage wert(i).
template <class Wert>
inline void Rest(std::uint32_t* ziel, std::size_t i, std::size_t n, __m128 f, Wert wert) noexcept
{
    for (; i < n; ++i) {
        const float w = wert(i);
        if (!(w < kSchwelle))
            Eins(ziel[i], f, w);
    }
}

void Fest(std::uint32_t* ziel, std::size_t n, const Farbwert& farbe, float c) noexcept
{
    const __m128 s = _mm_mul_ps(Farbe(farbe), _mm_set1_ps(c));
    const __m128 k = _mm_sub_ps(_mm_set1_ps(1), _mm_shuffle_ps(s, s, 0xff));
    const __m128 q = _mm_mul_ps(s, _mm_set1_ps(255));
    const __m128i null = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ziel + i));
        const __m128i lo = _mm_unpacklo_epi8(v, null), hi = _mm_unpackhi_epi8(v, null);
        const __m128i p0 = Kanaele(_mm_unpacklo_epi16(lo, null), k, q);
        const __m128i p1 = Kanaele(_mm_unpackhi_epi16(lo, null), k, q);
        const __m128i p2 = Kanaele(_mm_unpacklo_epi16(hi, null), k, q);
        const __m128i p3 = Kanaele(_mm_unpackhi_epi16(hi, null), k, q);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ziel + i),
            _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3)));
    }
    for (; i < n; ++i)
        Eins(ziel[i], Farbe(farbe), c);
}

void Werte(std::uint32_t* ziel, std::size_t n, const Farbwert& farbe, const float* deckung, float c,
    const std::uint8_t* maske) noexcept
{
    const __m128 f = Farbe(farbe);
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128 w = deckung ? _mm_loadu_ps(deckung + i) : _mm_set1_ps(c);
        if (maske)
            w = MitMaske(w, maske + i);
        Vier(ziel + i, f, w);
    }
    Rest(ziel, i, n, f, [&](std::size_t j) { return Deckung(deckung, c, maske, j); });
}

void Farben(std::uint32_t* ziel, std::size_t n, const Farbwert* farben, const float* deckung, float c,
    const std::uint8_t* maske) noexcept
{
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128 w = deckung ? _mm_loadu_ps(deckung + i) : _mm_set1_ps(c);
        if (maske)
            w = MitMaske(w, maske + i);
        Vier(ziel + i, Farbe(farben[i]), Farbe(farben[i + 1]), Farbe(farben[i + 2]), Farbe(farben[i + 3]), w);
    }
    for (; i < n; ++i) {
        const float w = Deckung(deckung, c, maske, i);
        if (!(w < kSchwelle))
            Eins(ziel[i], Farbe(farben[i]), w);
    }
}

void Bytes(std::uint32_t* ziel, std::size_t n, const Farbwert& farbe, const std::uint8_t* bytes,
    const std::uint8_t* maske) noexcept
{
    const __m128 f = Farbe(farbe);
    const __m128i null = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        std::int32_t vier;
        std::memcpy(&vier, bytes + i, sizeof vier);
        if (vier == 0)
            continue;
        const __m128i b = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(vier), null), null);
        __m128 w = _mm_mul_ps(_mm_cvtepi32_ps(b), _mm_set1_ps(kEinDurch255));
        if (maske)
            w = MitMaske(w, maske + i);
        Vier(ziel + i, f, w);
    }
    Rest(ziel, i, n, f, [&](std::size_t j) {
        const float w = static_cast<float>(bytes[j]) * kEinDurch255;
        return maske ? static_cast<float>(maske[j]) * kEinDurch255 * w : w;
    });
}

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
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_or_si128(v, farbe), eins)) == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(ziel + i), v);
            continue;
        }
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
    w = _mm_min_pd(_mm_max_pd(w, _mm_setzero_pd()), _mm_set1_pd(1023.0));
    return _mm_cvttpd_epi32(w);
}

void Eintraege(std::uint32_t* k, std::size_t n, const Zeilenverlauf& v, double px) noexcept
{
    std::size_t i = 0;
    __m128d x = _mm_set_pd(px + 1, px);
    const __m128d zwei = _mm_set1_pd(2);
    for (; i + 2 <= n; i += 2, x = _mm_add_pd(x, zwei)) {
        __m128d t;
        if (v.Radial) {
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

constexpr Funktionen kSse2 { "SSE2", Fest, Werte, Bytes, Farben, Fuelle, Kopiere, Ebene, Eintraege };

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
