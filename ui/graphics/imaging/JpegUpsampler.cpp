#include "ui/graphics/imaging/JpegUpsampler.h"

#include "base/Exception.h"

#include <algorithm>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Zerant::Global::Imaging {

namespace {

// Output columns j0..j1 - 1 of the triangle filter, one at a time.
void Spalten(const std::uint8_t* near, const std::uint8_t* far, int nearWeight, int farWeight, int divisor,
    int evenRounding, int oddRounding, int sourceWidth, std::uint8_t* target, int j0, int j1) noexcept
{
    auto spalte = [&](int x) {
        const int xs = std::clamp(x, 0, sourceWidth - 1);
        return nearWeight * near[xs] + farWeight * far[xs];
    };
    for (int j = j0; j < j1; ++j) {
        const int k = j / 2;
        const bool ungerade = (j & 1) != 0;
        const int wert = (3 * spalte(k) + spalte(ungerade ? k + 1 : k - 1) + (ungerade ? oddRounding : evenRounding))
            / divisor;
        target[j] = static_cast<std::uint8_t>(std::clamp(wert, 0, 255));
    }
}

#if defined(__SSE2__)

__m128i Lade(const std::uint8_t* p) noexcept
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Column sums 3 x near + far (or near alone) of 8 columns from x on, as 16-bit lanes.
template <bool Senkrecht>
void Summen(const std::uint8_t* near, const std::uint8_t* far, int x, __m128i& lo, __m128i& hi) noexcept
{
    const __m128i null = _mm_setzero_si128();
    const __m128i n = Lade(near + x);
    lo = _mm_unpacklo_epi8(n, null);
    hi = _mm_unpackhi_epi8(n, null);
    if constexpr (Senkrecht) {
        const __m128i f = Lade(far + x);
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
    Summen<Senkrecht>(near, far, k, mLo, mHi);
    Summen<Senkrecht>(near, far, k - 1, lLo, lHi);
    Summen<Senkrecht>(near, far, k + 1, rLo, rHi);
    const __m128i gerade = _mm_set1_epi16(Senkrecht ? 8 : 1);
    const __m128i ungerade = _mm_set1_epi16(Senkrecht ? 7 : 2);
    constexpr int schieben = Senkrecht ? 4 : 2;
    auto drei = [](__m128i v) { return _mm_add_epi16(v, _mm_add_epi16(v, v)); };
    const __m128i m3Lo = drei(mLo), m3Hi = drei(mHi);
    const __m128i gLo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(m3Lo, lLo), gerade), schieben);
    const __m128i gHi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(m3Hi, lHi), gerade), schieben);
    const __m128i uLo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(m3Lo, rLo), ungerade), schieben);
    const __m128i uHi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(m3Hi, rHi), ungerade), schieben);
    const __m128i g = _mm_packus_epi16(gLo, gHi);
    const __m128i u = _mm_packus_epi16(uLo, uHi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 2 * k), _mm_unpacklo_epi8(g, u));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 2 * k + 16), _mm_unpackhi_epi8(g, u));
}

#endif

}

void JpegUpsampler::TriangleRow(const std::uint8_t* near, const std::uint8_t* far, int nearWeight, int farWeight,
    int divisor, int evenRounding, int oddRounding, int sourceWidth, std::uint8_t* target, int count) noexcept
{
    int j = 0;
#if defined(__SSE2__)
    // The two filters of the closed form, 16 source columns at a time where
    // both neighbours are inside the line and the output has room.
    const bool waagrecht = nearWeight == 1 && farWeight == 0 && divisor == 4 && evenRounding == 1 && oddRounding == 2;
    const bool beide = nearWeight == 3 && farWeight == 1 && divisor == 16 && evenRounding == 8 && oddRounding == 7;
    if ((waagrecht || beide) && sourceWidth > 18) {
        Spalten(near, far, nearWeight, farWeight, divisor, evenRounding, oddRounding, sourceWidth, target, 0, 2);
        auto schritt = [&](int k) {
            if (waagrecht)
                Doppelt16<false>(near, far, k, target);
            else
                Doppelt16<true>(near, far, k, target);
        };
        int k = 1;
        for (; k + 17 <= sourceWidth && 2 * k + 32 <= count; k += 16)
            schritt(k);
        // The rest of the line, as far as both neighbours reach, in one more
        // step that repeats some columns with the same values.
        const int letzter = std::min(sourceWidth - 17, (count - 32) / 2);
        if (letzter > k - 16 && letzter >= 1) {
            schritt(letzter);
            k = letzter + 16;
        }
        j = 2 * k;
    }
#endif
    Spalten(near, far, nearWeight, farWeight, divisor, evenRounding, oddRounding, sourceWidth, target, j, count);
}

JpegUpsampler::Art JpegUpsampler::Pruefe(int width, int height, int targetWidth, int targetHeight)
{
    if (width == targetWidth && height == targetHeight)
        return Art::Kopie;
    // A chroma plane of one column or line doubles like any other: its edge
    // sample repeats, so images 1 or 2 pixels wide or high decode too.
    const bool waagrecht = targetWidth == 2 * width || targetWidth == 2 * width - 1;
    const bool senkrecht = targetHeight == 2 * height || targetHeight == 2 * height - 1;
    if (waagrecht && height == targetHeight)
        return Art::Waagrecht;
    if (waagrecht && senkrecht)
        return Art::Beide;
    throw NotSupportedException("Eine Komponente von " + std::to_string(width) + "x" + std::to_string(height)
        + " auf " + std::to_string(targetWidth) + "x" + std::to_string(targetHeight)
        + " hochzurechnen wird nicht unterstuetzt - nur 4:4:4, 4:2:2 und 4:2:0.");
}

void JpegUpsampler::Zeile(Art art, const std::uint8_t* source, std::size_t stride, int width, int height, int i,
    std::uint8_t* target, int targetWidth) noexcept
{
    auto zeile = [&](int z) { return source + std::size_t(z) * stride; };
    switch (art) {
    case Art::Kopie: std::memcpy(target, zeile(i), std::size_t(targetWidth)); break;
    case Art::Waagrecht: TriangleRow(zeile(i), zeile(i), 1, 0, 4, 1, 2, width, target, targetWidth); break;
    case Art::Beide: {
        const int nah = std::min(i / 2, height - 1);
        const int fern = std::clamp((i & 1) ? i / 2 + 1 : i / 2 - 1, 0, height - 1);
        TriangleRow(zeile(nah), zeile(fern), 3, 1, 16, 8, 7, width, target, targetWidth);
        break;
    }
    }
}

std::vector<std::uint8_t> JpegUpsampler::Upsample(std::span<const std::uint8_t> source, int stride, int width,
    int height, int targetWidth, int targetHeight)
{
    const Art art = Pruefe(width, height, targetWidth, targetHeight);
    const std::size_t ziel = std::size_t(targetWidth);
    std::vector<std::uint8_t> out(ziel * std::size_t(targetHeight));
    for (int i = 0; i < targetHeight; ++i)
        Zeile(art, source.data(), std::size_t(stride), width, height, i, out.data() + std::size_t(i) * ziel,
            targetWidth);
    return out;
}

}
