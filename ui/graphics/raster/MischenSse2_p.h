#pragma once
// The four-pixel blending steps of the SSE2 variant, inline so that the
// AVX2 variant finishes its rows with them instead of calling across.

#include "ui/graphics/raster/Mischen_p.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstring>

namespace Zerant::UI::Raster::Mischen::Schmal {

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

inline void Fest(std::uint32_t* ziel, std::size_t n, const Farbwert& farbe, float c) noexcept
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

inline void Werte(std::uint32_t* ziel, std::size_t n, const Farbwert& farbe, const float* deckung, float c,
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

inline void Farben(std::uint32_t* ziel, std::size_t n, const Farbwert* farben, const float* deckung, float c,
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

inline void Bytes(std::uint32_t* ziel, std::size_t n, const Farbwert& farbe, const std::uint8_t* bytes,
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

}

#endif
