#include "pst/Utf16Le.h"

#include "base/Utf.h"

#include "base/Prozessor.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace Zerant::Global::Office {

namespace {

#if defined(__x86_64__)
// Sixteen ASCII units per step; returns how many units it took.
__attribute__((target("avx2"))) std::size_t AsciiAvx2(const std::uint8_t* von, char* nach, std::size_t einheiten) noexcept
{
    const __m256i maske = _mm256_set1_epi16(static_cast<short>(0xFF80));
    std::size_t i = 0;
    for (; i + 16 <= einheiten; i += 16) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(von + 2 * i));
        if (!_mm256_testz_si256(v, maske))
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(nach + i),
            _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
    }
    return i;
}
#endif

}

std::u16string Utf16LeEinheiten(std::span<const std::uint8_t> bytes)
{
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return units;
}

std::string Utf16LeZuUtf8(std::span<const std::uint8_t> bytes)
{
    // Most stored text is ASCII: those units become their low bytes, sixteen
    // or eight at a time, without the detour through a u16string. The first
    // other unit hands the rest to the general conversion; a surrogate pair
    // never starts with an ASCII unit, so the split keeps every pair whole.
    const std::size_t einheiten = bytes.size() / 2;
    std::string out(einheiten, '\0');
    const std::uint8_t* von = bytes.data();
    char* nach = out.data();
    std::size_t i = 0;
#if defined(__x86_64__)
    if (HatAvx2())
        i = AsciiAvx2(von, nach, einheiten);
#endif
#if defined(__SSE2__)
    const __m128i maske = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i null = _mm_setzero_si128();
    for (; i + 8 <= einheiten; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(von + 2 * i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, maske), null)) != 0xFFFF)
            break;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(nach + i), _mm_packus_epi16(v, v));
    }
#endif
    for (; i < einheiten && von[2 * i + 1] == 0 && von[2 * i] < 0x80; ++i)
        nach[i] = static_cast<char>(von[2 * i]);
    if (i == einheiten)
        return out;
    out.resize(i);
    out += Utf16ZuUtf8(Utf16LeEinheiten(bytes.subspan(2 * i)));
    return out;
}

std::vector<std::uint8_t> Utf8ZuUtf16Le(std::string_view utf8)
{
    // Mail bodies are mostly ASCII: those bytes are their own code units,
    // widened 16 at a time. Any other byte starts over the general way.
    {
        std::vector<std::uint8_t> bytes(utf8.size() * 2, 0);
        const auto* von = reinterpret_cast<const unsigned char*>(utf8.data());
        std::uint8_t* nach = bytes.data();
        std::size_t i = 0;
        bool ascii = true;
#if defined(__SSE2__)
        const __m128i null = _mm_setzero_si128();
        for (; i + 16 <= utf8.size(); i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(von + i));
            if (_mm_movemask_epi8(v) != 0) {
                ascii = false;
                break;
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(nach + 2 * i), _mm_unpacklo_epi8(v, null));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(nach + 2 * i + 16), _mm_unpackhi_epi8(v, null));
        }
#endif
        unsigned char oder = 0;
        for (; ascii && i < utf8.size(); ++i) {
            oder |= von[i];
            nach[2 * i] = von[i];
        }
        if (ascii && oder < 0x80)
            return bytes;
    }
    const std::u16string units = Utf8ZuUtf16(utf8);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t unit : units) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

}
