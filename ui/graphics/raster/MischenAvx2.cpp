#include "ui/graphics/raster/MischenSse2_p.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#endif

namespace Zerant::UI::Raster::Mischen {

#if defined(__x86_64__)

namespace {

// The last pixels of a row, fewer than eight (the blending functions finish
// with the inline four-pixel steps instead).
const Funktionen& Rest() noexcept
{
    return Sse2() ? *Sse2() : Referenz();
}

// Two colours in the order of a pixel's bytes (B, G, R, A), one per half.
__attribute__((target("avx2"))) inline __m256 Farbe(const Farbwert& f, const Farbwert& g) noexcept
{
    return _mm256_setr_ps(f.B, f.G, f.R, f.A, g.B, g.G, g.R, g.A);
}

__attribute__((target("avx2"))) inline __m256 Farbe(const Farbwert& f) noexcept
{
    return Farbe(f, f);
}

// d * k + q, + 0.5, at most 255, toward zero (NaN and negatives give 0 once packed).
__attribute__((target("avx2"))) inline __m256i Kanaele(__m256i d, __m256 k, __m256 q) noexcept
{
    const __m256 v = _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(d), k), q);
    return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_set1_ps(255), _mm256_add_ps(v, _mm256_set1_ps(0.5f))));
}

// Two unpacked pixels, each at the coverage in every lane of its half of c.
__attribute__((target("avx2"))) inline __m256i Bei(__m256 f, __m256i d, __m256 c) noexcept
{
    const __m256 s = _mm256_mul_ps(f, c);
    const __m256 k = _mm256_sub_ps(_mm256_set1_ps(1), _mm256_shuffle_ps(s, s, 0xff));
    return Kanaele(d, k, _mm256_mul_ps(s, _mm256_set1_ps(255)));
}

// Eight pixels at the coverages c (lane i for pixel i). Unpacking works
// within each 128-bit half, so the four unpacked vectors hold the pixel
// pairs (0, 4), (1, 5), (2, 6), (3, 7), and packing them back restores the
// order. fj holds the colours of pixels j and j + 4.
__attribute__((target("avx2"))) inline __m256i Acht(
    __m256i v, __m256 f0, __m256 f1, __m256 f2, __m256 f3, __m256 c, __m256 gueltig) noexcept
{
    const __m256i null = _mm256_setzero_si256();
    const __m256i lo = _mm256_unpacklo_epi8(v, null), hi = _mm256_unpackhi_epi8(v, null);
    const __m256i p0 = Bei(f0, _mm256_unpacklo_epi16(lo, null), _mm256_shuffle_ps(c, c, 0x00));
    const __m256i p1 = Bei(f1, _mm256_unpackhi_epi16(lo, null), _mm256_shuffle_ps(c, c, 0x55));
    const __m256i p2 = Bei(f2, _mm256_unpacklo_epi16(hi, null), _mm256_shuffle_ps(c, c, 0xaa));
    const __m256i p3 = Bei(f3, _mm256_unpackhi_epi16(hi, null), _mm256_shuffle_ps(c, c, 0xff));
    const __m256i neu = _mm256_packus_epi16(_mm256_packs_epi32(p0, p1), _mm256_packs_epi32(p2, p3));
    return _mm256_blendv_epi8(v, neu, _mm256_castps_si256(gueltig));
}

__attribute__((target("avx2"))) inline __m256 Gueltig(__m256 c) noexcept
{
    return _mm256_cmp_ps(c, _mm256_set1_ps(kSchwelle), _CMP_NLT_UQ);
}

__attribute__((target("avx2"))) inline void Acht(
    std::uint32_t* ziel, __m256 f0, __m256 f1, __m256 f2, __m256 f3, __m256 c) noexcept
{
    const __m256 gueltig = Gueltig(c);
    if (_mm256_movemask_ps(gueltig) == 0)
        return;
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ziel));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(ziel), Acht(v, f0, f1, f2, f3, c, gueltig));
}

__attribute__((target("avx2"))) inline void Acht(std::uint32_t* ziel, __m256 f, __m256 c) noexcept
{
    Acht(ziel, f, f, f, f, c);
}

// c times the mask bytes over 255, in the reference's order.
__attribute__((target("avx2"))) inline __m256 MitMaske(__m256 c, const std::uint8_t* maske) noexcept
{
    const __m256i m = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(maske)));
    return _mm256_mul_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(m), _mm256_set1_ps(kEinDurch255)), c);
}

__attribute__((target("avx2"))) void Fest(
    std::uint32_t* ziel, std::size_t n, const Farbwert& farbe, float c) noexcept
{
    const __m256 s = _mm256_mul_ps(Farbe(farbe), _mm256_set1_ps(c));
    const __m256 k = _mm256_sub_ps(_mm256_set1_ps(1), _mm256_shuffle_ps(s, s, 0xff));
    const __m256 q = _mm256_mul_ps(s, _mm256_set1_ps(255));
    const __m256i null = _mm256_setzero_si256();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ziel + i));
        const __m256i lo = _mm256_unpacklo_epi8(v, null), hi = _mm256_unpackhi_epi8(v, null);
        const __m256i p0 = Kanaele(_mm256_unpacklo_epi16(lo, null), k, q);
        const __m256i p1 = Kanaele(_mm256_unpackhi_epi16(lo, null), k, q);
        const __m256i p2 = Kanaele(_mm256_unpacklo_epi16(hi, null), k, q);
        const __m256i p3 = Kanaele(_mm256_unpackhi_epi16(hi, null), k, q);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(ziel + i),
            _mm256_packus_epi16(_mm256_packs_epi32(p0, p1), _mm256_packs_epi32(p2, p3)));
    }
    Schmal::Fest(ziel + i, n - i, farbe, c);
}

__attribute__((target("avx2"))) void Werte(std::uint32_t* ziel, std::size_t n, const Farbwert& farbe,
    const float* deckung, float c, const std::uint8_t* maske) noexcept
{
    const __m256 f = Farbe(farbe);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256 w = deckung ? _mm256_loadu_ps(deckung + i) : _mm256_set1_ps(c);
        if (maske)
            w = MitMaske(w, maske + i);
        Acht(ziel + i, f, w);
    }
    Schmal::Werte(ziel + i, n - i, farbe, deckung ? deckung + i : nullptr, c, maske ? maske + i : nullptr);
}

// The n < 8 bytes from p, zero above. Glyph mask rows end anywhere, so
// eight bytes are read at once only where `ende` (past the last byte the
// caller owns) leaves room.
inline std::uint64_t Bis8(const std::uint8_t* p, std::size_t n, const std::uint8_t* ende) noexcept
{
    std::uint64_t acht = 0;
    if (ende - p >= 8) {
        std::memcpy(&acht, p, sizeof acht);
        return acht & ((std::uint64_t { 1 } << (8 * n)) - 1);
    }
    for (std::size_t j = 0; j < n; ++j)
        acht |= std::uint64_t { p[j] } << (8 * j);
    return acht;
}

// Bytes, the last fewer than eight pixels as one masked step instead of a
// pixel at a time: glyph rows are mostly shorter than eight.
__attribute__((target("avx2"))) inline void BytesZeile(std::uint32_t* ziel, std::size_t n, __m256 f,
    const std::uint8_t* bytes, const std::uint8_t* maske, const std::uint8_t* bytesEnde,
    const std::uint8_t* maskenEnde) noexcept
{
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t acht;
        std::memcpy(&acht, bytes + i, sizeof acht);
        if (acht == 0)
            continue;
        const __m256i b = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(acht)));
        __m256 w = _mm256_mul_ps(_mm256_cvtepi32_ps(b), _mm256_set1_ps(kEinDurch255));
        if (maske)
            w = MitMaske(w, maske + i);
        Acht(ziel + i, f, w);
    }
    if (i == n)
        return;
    const std::size_t rest = n - i;
    const std::uint64_t acht = Bis8(bytes + i, rest, bytesEnde);
    if (acht == 0)
        return;
    const __m256i b = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(acht)));
    __m256 w = _mm256_mul_ps(_mm256_cvtepi32_ps(b), _mm256_set1_ps(kEinDurch255));
    if (maske) {
        const auto m = static_cast<long long>(Bis8(maske + i, rest, maskenEnde));
        w = _mm256_mul_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(m))),
                              _mm256_set1_ps(kEinDurch255)),
            w);
    }
    // Lanes past the row have coverage 0, so they keep the (unloaded) word
    // and are not stored.
    const __m256 gueltig = Gueltig(w);
    if (_mm256_movemask_ps(gueltig) == 0)
        return;
    const __m256i lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(rest)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    int* z = reinterpret_cast<int*>(ziel + i);
    _mm256_maskstore_epi32(z, lanes, Acht(_mm256_maskload_epi32(z, lanes), f, f, f, f, w, gueltig));
}

// Text mostly lands on a plain background, or on one that is plain along
// each row (a vertical gradient), and there a pixel's blend depends on its
// coverage byte alone. Per thread and colour: tables of the blends over one
// background word at each of the 256 bytes, made by the same steps, four
// ways in each of 16 sets by that word. A table is made at a word's second
// sighting in its set, so rows over varied pixels do not make one each.
struct Grundtafeln {
    static constexpr std::size_t kSaetze = 16, kWege = 4;
    alignas(32) std::uint32_t Wort[kSaetze][kWege][256];
    std::uint32_t Grund[kSaetze][kWege] = {};
    std::uint32_t Gesehen[kSaetze] = {};
    std::uint8_t Belegt[kSaetze] = {};
    std::uint8_t Naechster[kSaetze] = {};
    bool GesehenGilt[kSaetze] = {};
    Farbwert Farbe;
    // The table last handed out, asked for again by most glyphs of a text.
    std::uint32_t LetzterGrund = 0;
    const std::uint32_t* Letzte = nullptr;
};

thread_local std::unique_ptr<Grundtafeln> t_tafeln;

// The tables of this thread for the colour; a new colour empties them.
Grundtafeln& TafelnFuer(const Farbwert& farbe)
{
    if (!t_tafeln)
        t_tafeln = std::make_unique<Grundtafeln>();
    Grundtafeln& t = *t_tafeln;
    if (std::memcmp(&t.Farbe, &farbe, sizeof farbe) != 0) {
        t.Farbe = farbe;
        std::fill(std::begin(t.Belegt), std::end(t.Belegt), std::uint8_t { 0 });
        std::fill(std::begin(t.GesehenGilt), std::end(t.GesehenGilt), false);
        t.Letzte = nullptr;
    }
    return t;
}

// TafelFuer past the table last handed out.
__attribute__((target("avx2"))) const std::uint32_t* SucheTafel(Grundtafeln& t, __m256 f, std::uint32_t grund) noexcept
{
    const std::size_t satz = (grund * 0x9e37'79b1u) >> 28;
    for (std::size_t weg = 0; weg < Grundtafeln::kWege; ++weg)
        if ((t.Belegt[satz] >> weg & 1) && t.Grund[satz][weg] == grund) {
            t.LetzterGrund = grund;
            t.Letzte = t.Wort[satz][weg];
            return t.Letzte;
        }
    if (!t.GesehenGilt[satz] || t.Gesehen[satz] != grund) {
        t.Gesehen[satz] = grund;
        t.GesehenGilt[satz] = true;
        return nullptr;
    }
    t.GesehenGilt[satz] = false;
    const std::size_t weg = t.Naechster[satz]++ % Grundtafeln::kWege;
    std::uint32_t* worte = t.Wort[satz][weg];
    const __m256i v = _mm256_set1_epi32(static_cast<int>(grund));
    for (int b = 0; b < 256; b += 8) {
        const __m256i bytes = _mm256_add_epi32(_mm256_set1_epi32(b), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        const __m256 w = _mm256_mul_ps(_mm256_cvtepi32_ps(bytes), _mm256_set1_ps(kEinDurch255));
        _mm256_store_si256(reinterpret_cast<__m256i*>(worte + b), Acht(v, f, f, f, f, w, Gueltig(w)));
    }
    t.Grund[satz][weg] = grund;
    t.Belegt[satz] = static_cast<std::uint8_t>(t.Belegt[satz] | 1u << weg);
    // The way may have held the table last handed out.
    t.LetzterGrund = grund;
    t.Letzte = worte;
    return worte;
}

// The blends over the word grund, or null while it has no table.
__attribute__((target("avx2"))) inline const std::uint32_t* TafelFuer(Grundtafeln& t, __m256 f, std::uint32_t grund) noexcept
{
    if (t.Letzte && t.LetzterGrund == grund)
        return t.Letzte;
    return SucheTafel(t, f, grund);
}

// BytesZeile without a clip mask, eight pixels that all hold the word
// grund taken from its table.
__attribute__((target("avx2"))) inline void TafelZeile(std::uint32_t* ziel, std::size_t n, __m256 f,
    const std::uint8_t* bytes, const std::uint8_t* bytesEnde, std::uint32_t grundwort, const std::uint32_t* tafel) noexcept
{
    const __m256i grund = _mm256_set1_epi32(static_cast<int>(grundwort));
    const auto* worte = reinterpret_cast<const int*>(tafel);
    for (std::size_t i = 0; i < n; i += 8) {
        const std::size_t rest = std::min<std::size_t>(8, n - i);
        std::uint64_t acht;
        if (rest == 8)
            std::memcpy(&acht, bytes + i, sizeof acht);
        else
            acht = Bis8(bytes + i, rest, bytesEnde);
        if (acht == 0)
            continue;
        const __m256i b = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(acht)));
        // Lanes past the row count as background and are not stored.
        const __m256i lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(rest)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        int* z = reinterpret_cast<int*>(ziel + i);
        const __m256i v = rest == 8 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(z)) : _mm256_maskload_epi32(z, lanes);
        __m256i neu;
        if (_mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi32(v, grund), _mm256_xor_si256(lanes, _mm256_set1_epi32(-1)))) == -1) {
            neu = _mm256_i32gather_epi32(worte, b, 4);
        } else {
            const __m256 w = _mm256_mul_ps(_mm256_cvtepi32_ps(b), _mm256_set1_ps(kEinDurch255));
            const __m256 gueltig = Gueltig(w);
            if (_mm256_movemask_ps(gueltig) == 0)
                continue;
            neu = Acht(v, f, f, f, f, w, gueltig);
        }
        if (rest == 8)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(z), neu);
        else
            _mm256_maskstore_epi32(z, lanes, neu);
    }
}

// The new words of up to eight pixels v of a glyph mask without a clip
// mask at the coverage bytes b: the table's words where every pixel holds
// grund, else the blend. lanes marks the pixels of the mask; the others
// have coverage 0 and keep their word.
__attribute__((target("avx2"))) inline __m256i GlyphWorte(
    __m256i v, __m256i b, __m256i lanes, __m256 f, __m256i grund, const int* worte) noexcept
{
    if (worte && _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi32(v, grund), _mm256_xor_si256(lanes, _mm256_set1_epi32(-1)))) == -1)
        return _mm256_i32gather_epi32(worte, b, 4);
    const __m256 w = _mm256_mul_ps(_mm256_cvtepi32_ps(b), _mm256_set1_ps(kEinDurch255));
    return Acht(v, f, f, f, f, w, Gueltig(w));
}

__attribute__((target("avx2"))) inline __m256i AlsLanes(std::uint64_t acht) noexcept
{
    return _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(acht)));
}

// Up to eight pixels of one glyph row, their coverage bytes in acht; voll:
// all eight belong to the row.
__attribute__((target("avx2"))) inline void GlyphSchritt(std::uint32_t* z, std::uint64_t acht, __m256i lanes,
    bool voll, __m256 f, __m256i grund, const int* worte) noexcept
{
    if (acht == 0)
        return;
    int* p = reinterpret_cast<int*>(z);
    const __m256i v = voll ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)) : _mm256_maskload_epi32(p, lanes);
    const __m256i neu = GlyphWorte(v, AlsLanes(acht), lanes, f, grund, worte);
    if (voll)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), neu);
    else
        _mm256_maskstore_epi32(p, lanes, neu);
}

// Two rows of at most four pixels in one step, the upper one in the low
// half; acht holds their bytes, the upper row's in the low four.
__attribute__((target("avx2"))) inline void Zeilenpaar(std::uint32_t* oben, std::uint32_t* unten, std::uint64_t acht,
    __m128i lanes, __m256 f, __m256i grund, const int* worte) noexcept
{
    if (acht == 0)
        return;
    int* p0 = reinterpret_cast<int*>(oben);
    int* p1 = reinterpret_cast<int*>(unten);
    const __m256i v = _mm256_set_m128i(_mm_maskload_epi32(p1, lanes), _mm_maskload_epi32(p0, lanes));
    const __m256i neu = GlyphWorte(v, AlsLanes(acht), _mm256_set_m128i(lanes, lanes), f, grund, worte);
    _mm_maskstore_epi32(p0, lanes, _mm256_castsi256_si128(neu));
    _mm_maskstore_epi32(p1, lanes, _mm256_extracti128_si256(neu, 1));
}

// A glyph mask of at most 16 columns without a clip mask, text's usual
// case: one or two steps per row, or one per two rows of at most four
// pixels, their lanes and the choice of table made once for the mask
// rather than per row.
__attribute__((target("avx2"))) void SchmalesFeld(std::uint32_t* ziel, std::ptrdiff_t zielSchritt, std::size_t breite,
    std::size_t hoehe, __m256 f, Grundtafeln& t, const std::uint8_t* bytes, std::ptrdiff_t bytesSchritt,
    const std::uint8_t* bytesEnde) noexcept
{
    const std::size_t n0 = std::min<std::size_t>(breite, 8), n1 = breite - n0;
    const __m256i iota = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const auto bits = [](std::size_t n) { return n == 8 ? ~std::uint64_t { 0 } : (std::uint64_t { 1 } << (8 * n)) - 1; };
    const std::uint64_t bits0 = bits(n0), bits1 = bits(n1);
    // A read that would pass the mask's end takes the mask's last eight
    // bytes, shifted, where the mask holds that many.
    const bool langeMaske = bytesEnde - bytes >= 8;
    const auto lies = [bytesEnde, langeMaske](const std::uint8_t* p, std::size_t n, std::uint64_t maske) noexcept {
        std::uint64_t acht;
        const std::ptrdiff_t ueber = p + 8 - bytesEnde;
        if (ueber <= 0) {
            std::memcpy(&acht, p, sizeof acht);
            return acht & maske;
        }
        if (!langeMaske)
            return Bis8(p, n, bytesEnde);
        std::memcpy(&acht, bytesEnde - 8, sizeof acht);
        return acht >> (8 * ueber) & maske;
    };
    // As Bytefeld: a mask that begins and ends on one word is taken as lying
    // on a plain background, otherwise each row goes by its first pixel.
    const std::uint32_t erstes = *ziel;
    const std::uint32_t* fest = erstes == ziel[static_cast<std::ptrdiff_t>(hoehe - 1) * zielSchritt] ? TafelFuer(t, f, erstes) : nullptr;
    const auto tafel = [&](const std::uint32_t* z, std::uint32_t& grund) __attribute__((target("avx2"))) {
        if (fest) {
            grund = erstes;
            return reinterpret_cast<const int*>(fest);
        }
        grund = *z;
        return reinterpret_cast<const int*>(TafelFuer(t, f, grund));
    };
    std::size_t r = 0;
    if (breite <= 4) {
        const __m128i lanes = _mm_cmplt_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(static_cast<int>(breite)));
        for (; r + 2 <= hoehe; r += 2, ziel += 2 * zielSchritt, bytes += 2 * bytesSchritt) {
            std::uint32_t grund;
            const int* worte = tafel(ziel, grund);
            const std::uint64_t acht = lies(bytes, n0, bits0) | lies(bytes + bytesSchritt, n0, bits0) << 32;
            Zeilenpaar(ziel, ziel + zielSchritt, acht, lanes, f, _mm256_set1_epi32(static_cast<int>(grund)), worte);
        }
    }
    const __m256i lanes0 = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(n0)), iota);
    // The common case, one table for the whole mask and one step per row,
    // in loops of their own without the choices per row.
    if (fest && n1 == 0) {
        const __m256i g = _mm256_set1_epi32(static_cast<int>(erstes));
        const auto* worte = reinterpret_cast<const int*>(fest);
        if (n0 == 8) {
            for (; r < hoehe; ++r, ziel += zielSchritt, bytes += bytesSchritt)
                GlyphSchritt(ziel, lies(bytes, 8, bits0), lanes0, true, f, g, worte);
        } else {
            for (; r < hoehe; ++r, ziel += zielSchritt, bytes += bytesSchritt)
                GlyphSchritt(ziel, lies(bytes, n0, bits0), lanes0, false, f, g, worte);
        }
        return;
    }
    const __m256i lanes1 = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(n1)), iota);
    for (; r < hoehe; ++r, ziel += zielSchritt, bytes += bytesSchritt) {
        std::uint32_t grund;
        const int* worte = tafel(ziel, grund);
        const __m256i g = _mm256_set1_epi32(static_cast<int>(grund));
        GlyphSchritt(ziel, lies(bytes, n0, bits0), lanes0, n0 == 8, f, g, worte);
        if (n1 > 0)
            GlyphSchritt(ziel + 8, lies(bytes + 8, n1, bits1), lanes1, n1 == 8, f, g, worte);
    }
}

__attribute__((target("avx2"))) void Bytes(std::uint32_t* ziel, std::size_t n, const Farbwert& farbe,
    const std::uint8_t* bytes, const std::uint8_t* maske) noexcept
{
    BytesZeile(ziel, n, Farbe(farbe), bytes, maske, bytes + n, maske ? maske + n : nullptr);
}

__attribute__((target("avx2"))) void Bytefeld(std::uint32_t* ziel, std::ptrdiff_t zielSchritt, std::size_t breite,
    std::size_t hoehe, const Farbwert& farbe, const std::uint8_t* bytes, std::ptrdiff_t bytesSchritt,
    const std::uint8_t* maske, std::ptrdiff_t maskenSchritt) noexcept
{
    if (breite == 0 || hoehe == 0)
        return;
    const __m256 f = Farbe(farbe);
    const auto letzte = static_cast<std::ptrdiff_t>(hoehe - 1);
    const std::uint8_t* bytesEnde = bytes + letzte * bytesSchritt + breite;
    const std::uint8_t* maskenEnde = maske ? maske + letzte * maskenSchritt + breite : nullptr;
    if (!maske) {
        Grundtafeln& t = TafelnFuer(farbe);
        if (breite <= 16) {
            SchmalesFeld(ziel, zielSchritt, breite, hoehe, f, t, bytes, bytesSchritt, bytesEnde);
            return;
        }
        const std::uint32_t oben = *ziel, unten = ziel[letzte * zielSchritt];
        // A mask that begins and ends on one word is taken as lying on a
        // plain background: one table for all its rows.
        if (oben == unten) {
            if (const std::uint32_t* tafel = TafelFuer(t, f, oben)) {
                JeZeile([=](std::uint32_t* z, std::size_t n, const std::uint8_t* b, const std::uint8_t*)
                            __attribute__((target("avx2"))) { TafelZeile(z, n, f, b, bytesEnde, oben, tafel); },
                    ziel, zielSchritt, breite, hoehe, bytes, bytesSchritt, nullptr, 0);
                return;
            }
        }
        // Otherwise each row by the word at its first pixel.
        JeZeile([=, &t](std::uint32_t* z, std::size_t n, const std::uint8_t* b, const std::uint8_t*)
                    __attribute__((target("avx2"))) {
                        const std::uint32_t grund = *z;
                        if (const std::uint32_t* tafel = TafelFuer(t, f, grund))
                            TafelZeile(z, n, f, b, bytesEnde, grund, tafel);
                        else
                            BytesZeile(z, n, f, b, nullptr, bytesEnde, nullptr);
                    },
            ziel, zielSchritt, breite, hoehe, bytes, bytesSchritt, nullptr, 0);
        return;
    }
    JeZeile([=](std::uint32_t* z, std::size_t n, const std::uint8_t* b, const std::uint8_t* m)
                __attribute__((target("avx2"))) { BytesZeile(z, n, f, b, m, bytesEnde, maskenEnde); },
        ziel, zielSchritt, breite, hoehe, bytes, bytesSchritt, maske, maskenSchritt);
}

__attribute__((target("avx2"))) void Farben(std::uint32_t* ziel, std::size_t n, const Farbwert* farben,
    const float* deckung, float c, const std::uint8_t* maske) noexcept
{
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256 w = deckung ? _mm256_loadu_ps(deckung + i) : _mm256_set1_ps(c);
        if (maske)
            w = MitMaske(w, maske + i);
        const Farbwert* f = farben + i;
        Acht(ziel + i, Farbe(f[0], f[4]), Farbe(f[1], f[5]), Farbe(f[2], f[6]), Farbe(f[3], f[7]), w);
    }
    Schmal::Farben(ziel + i, n - i, farben + i, deckung ? deckung + i : nullptr, c, maske ? maske + i : nullptr);
}

__attribute__((target("avx2"))) void Fuelle(std::uint32_t* ziel, std::size_t n, std::uint32_t wort) noexcept
{
    const __m256i v = _mm256_set1_epi32(static_cast<int>(wort));
    if (n < 8) {
        Rest().Fuelle(ziel, n, wort);
        return;
    }
    // Stores that straddle cache lines cost twice: one unaligned store for
    // the head, aligned ones from there, one more for the tail (the same
    // word written twice is harmless).
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(ziel), v);
    std::size_t i = (32 - (reinterpret_cast<std::uintptr_t>(ziel) & 31)) / 4 % 8;
    for (; i + 16 <= n; i += 16) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(ziel + i), v);
        _mm256_store_si256(reinterpret_cast<__m256i*>(ziel + i + 8), v);
    }
    if (i + 8 <= n)
        _mm256_store_si256(reinterpret_cast<__m256i*>(ziel + i), v);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(ziel + n - 8), v);
}

__attribute__((target("avx2"))) void Kopiere(std::uint32_t* ziel, const std::uint32_t* quelle, std::size_t n) noexcept
{
    const __m256i farbe = _mm256_set1_epi32(0x00ffffff);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(quelle + i));
        // All alphas 255: the words with their colour bits set are all ones.
        if (_mm256_testc_si256(_mm256_or_si256(v, farbe), _mm256_set1_epi32(-1))) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(ziel + i), v);
            continue;
        }
        if (_mm256_testz_si256(v, v))
            continue;
        for (std::size_t k = i; k < i + 8; ++k)
            KopiereWort(quelle[k], ziel[k]);
    }
    Rest().Kopiere(ziel + i, quelle + i, n - i);
}

// Unpacked pixels (lanes B, G, R, A) times f.
__attribute__((target("avx2"))) inline __m256 Mal(__m256i p, __m256 f) noexcept
{
    return _mm256_mul_ps(_mm256_cvtepi32_ps(p), f);
}

__attribute__((target("avx2"))) void Ebene(
    std::uint32_t* ziel, const std::uint32_t* quelle, std::size_t n, float f) noexcept
{
    const __m256i null = _mm256_setzero_si256();
    const __m256 faktor = _mm256_set1_ps(f);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(quelle + i));
        if (_mm256_testz_si256(q, q))
            continue;
        // Full coverage for the words that hold anything, none for the others.
        const __m256 c = _mm256_andnot_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(q, null)), _mm256_set1_ps(1));
        // Unpacked within each half: the pixel pairs Acht expects.
        const __m256i lo = _mm256_unpacklo_epi8(q, null), hi = _mm256_unpackhi_epi8(q, null);
        Acht(ziel + i, Mal(_mm256_unpacklo_epi16(lo, null), faktor), Mal(_mm256_unpackhi_epi16(lo, null), faktor),
            Mal(_mm256_unpacklo_epi16(hi, null), faktor), Mal(_mm256_unpackhi_epi16(hi, null), faktor), c);
    }
    Rest().Ebene(ziel + i, quelle + i, n - i, f);
}

__attribute__((target("avx2"))) void Eintraege(
    std::uint32_t* k, std::size_t n, const Zeilenverlauf& v, double px) noexcept
{
    std::size_t i = 0;
    __m256d x = _mm256_setr_pd(px, px + 1, px + 2, px + 3);
    const __m256d vier = _mm256_set1_pd(4);
    for (; i + 4 <= n; i += 4, x = _mm256_add_pd(x, vier)) {
        __m256d t;
        if (v.Radial) {
            const __m256d u = _mm256_sub_pd(
                _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(x, _mm256_set1_pd(v.M11)), _mm256_set1_pd(v.Uy)),
                    _mm256_set1_pd(v.Ox)),
                _mm256_set1_pd(v.Cx));
            const __m256d w = _mm256_sub_pd(
                _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(x, _mm256_set1_pd(v.M12)), _mm256_set1_pd(v.Vy)),
                    _mm256_set1_pd(v.Oy)),
                _mm256_set1_pd(v.Cy));
            const __m256d gx = _mm256_div_pd(u, _mm256_set1_pd(v.Rx)), gy = _mm256_div_pd(w, _mm256_set1_pd(v.Ry));
            t = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(gx, gx), _mm256_mul_pd(gy, gy)));
        } else {
            t = _mm256_add_pd(
                _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(v.Ax), x), _mm256_set1_pd(v.Zeile)), _mm256_set1_pd(v.C));
        }
        // Verlaufstabelle::Index; NaN gives 0 as there and is marked below.
        __m256d s = _mm256_add_pd(
            _mm256_mul_pd(_mm256_sub_pd(t, _mm256_set1_pd(v.Start)), _mm256_set1_pd(v.Skala)), _mm256_set1_pd(0.5));
        s = _mm256_min_pd(_mm256_max_pd(s, _mm256_setzero_pd()), _mm256_set1_pd(1023.0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(k + i), _mm256_cvttpd_epi32(s));
        if (const int keiner = _mm256_movemask_pd(_mm256_cmp_pd(t, t, _CMP_UNORD_Q))) {
            for (int j = 0; j < 4; ++j)
                if (keiner >> j & 1)
                    k[i + static_cast<std::size_t>(j)] = kKeinEintrag;
        }
    }
    Rest().Eintraege(k + i, n - i, v, px + static_cast<double>(i));
}

constexpr Funktionen kAvx2 { "AVX2", Fest, Werte, Bytes, Farben, Fuelle, Kopiere, Ebene, Eintraege, Bytefeld };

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
