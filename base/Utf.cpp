#include "base/Utf.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Zerant {
namespace {

constexpr char32_t kErsatz = 0xFFFD;
constexpr std::uint64_t kHoheBits = 0x8080808080808080ull;

struct Dekodiert {
    char32_t codepunkt;
    std::size_t laenge;
};

// One step of UTF-8 decoding after the well-formed byte sequences of Unicode
// §3.9, Table 3-7. A lead byte whose continuation goes wrong (a byte out of
// the allowed range, or the end of the input) yields one U+FFFD for the bytes
// read so far; the offending byte starts the next step. This is the "maximal
// subpart" practice, so every decoder agrees on the number of U+FFFD.
inline Dekodiert DekodiereUtf8(const unsigned char* p, std::size_t rest) noexcept
{
    const unsigned lead = p[0];
    if (lead < 0x80) {
        return {lead, 1};
    }
    std::size_t folgeBytes;
    char32_t codepunkt;
    // The range of the first continuation byte excludes overlong forms,
    // surrogates (ED A0..BF) and values above U+10FFFF.
    unsigned unten = 0x80;
    unsigned oben = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        folgeBytes = 1;
        codepunkt = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        folgeBytes = 2;
        codepunkt = lead & 0x0F;
        if (lead == 0xE0) {
            unten = 0xA0;
        } else if (lead == 0xED) {
            oben = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        folgeBytes = 3;
        codepunkt = lead & 0x07;
        if (lead == 0xF0) {
            unten = 0x90;
        } else if (lead == 0xF4) {
            oben = 0x8F;
        }
    } else {
        // 80..BF without a lead, C0, C1 and F5..FF can start nothing.
        return {kErsatz, 1};
    }
    for (std::size_t i = 1; i <= folgeBytes; ++i) {
        if (i >= rest) {
            return {kErsatz, i};
        }
        const unsigned b = p[i];
        if (b < unten || b > oben) {
            return {kErsatz, i};
        }
        unten = 0x80;
        oben = 0xBF;
        codepunkt = (codepunkt << 6) | (b & 0x3F);
    }
    return {codepunkt, folgeBytes + 1};
}

constexpr char32_t Zusammen(char16_t hoch, char16_t tief) noexcept
{
    return 0x10000 + ((char32_t(hoch) - 0xD800) << 10) + (char32_t(tief) - 0xDC00);
}

inline const unsigned char* Bytes(std::string_view text) noexcept
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

inline bool AchtAsciiBytes(const unsigned char* p) noexcept
{
    std::uint64_t wort;
    std::memcpy(&wort, p, sizeof wort);
    return (wort & kHoheBits) == 0;
}

// Copies the longest run of ASCII bytes from the start of [p, ende) into o,
// widening each byte to a unit, and returns how many it copied.
inline std::size_t KopiereAscii(const unsigned char* p, const unsigned char* ende, char16_t* o) noexcept
{
    std::size_t n = 0;
    const auto rest = [&] { return std::size_t(ende - p) - n; };
#if defined(__SSE2__)
    const __m128i null = _mm_setzero_si128();
    while (rest() >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n));
        if (_mm_movemask_epi8(bytes) != 0) {
            break;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + n), _mm_unpacklo_epi8(bytes, null));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + n + 8), _mm_unpackhi_epi8(bytes, null));
        n += 16;
    }
#endif
    while (rest() >= 8 && AchtAsciiBytes(p + n)) {
        for (std::size_t k = 0; k < 8; ++k) {
            o[n + k] = p[n + k];
        }
        n += 8;
    }
    while (rest() > 0 && p[n] < 0x80) {
        o[n] = p[n];
        ++n;
    }
    return n;
}

inline std::size_t Utf8Laenge(char32_t c) noexcept
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// c must be a scalar value (no surrogate, at most U+10FFFF).
inline char* SchreibeUtf8(char* o, char32_t c) noexcept
{
    if (c < 0x80) {
        *o++ = char(c);
    } else if (c < 0x800) {
        *o++ = char(0xC0 | (c >> 6));
        *o++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *o++ = char(0xE0 | (c >> 12));
        *o++ = char(0x80 | ((c >> 6) & 0x3F));
        *o++ = char(0x80 | (c & 0x3F));
    } else {
        *o++ = char(0xF0 | (c >> 18));
        *o++ = char(0x80 | ((c >> 12) & 0x3F));
        *o++ = char(0x80 | ((c >> 6) & 0x3F));
        *o++ = char(0x80 | (c & 0x3F));
    }
    return o;
}

// The code point at text[i] and its length in units: a pair, or one unit
// (a lone surrogate reads as U+FFFD).
inline Dekodiert DekodiereUtf16(std::u16string_view text, std::size_t i) noexcept
{
    const char16_t unit = text[i];
    if (!IstSurrogat(unit)) {
        return {unit, 1};
    }
    if (IstHochSurrogat(unit) && i + 1 < text.size() && IstTiefSurrogat(text[i + 1])) {
        return {Zusammen(unit, text[i + 1]), 2};
    }
    return {kErsatz, 1};
}

}

std::u16string Utf8ZuUtf16(std::string_view utf8)
{
    // Each UTF-16 unit comes from at least one byte, so the byte count bounds
    // the result and the loop writes through a plain pointer.
    std::u16string out(utf8.size(), u'\0');
    char16_t* o = out.data();
    const unsigned char* p = Bytes(utf8);
    const unsigned char* const ende = p + utf8.size();
    while (p < ende) {
        if (*p < 0x80) {
            const std::size_t n = KopiereAscii(p, ende, o);
            p += n;
            o += n;
            continue;
        }
        // Well-formed two- and three-byte sequences (Latin, Greek, Cyrillic,
        // CJK) skip the general decoder.
        if (ende - p >= 2 && *p >= 0xC2 && *p <= 0xDF && (p[1] & 0xC0) == 0x80) {
            *o++ = char16_t(((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
            continue;
        }
        if (ende - p >= 3 && (*p & 0xF0) == 0xE0 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
            const char32_t c = char32_t(((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            if (c >= 0x800 && !IstSurrogat(c)) {
                *o++ = char16_t(c);
                p += 3;
                continue;
            }
        }
        const auto d = DekodiereUtf8(p, std::size_t(ende - p));
        p += d.laenge;
        if (d.codepunkt >= 0x10000) {
            *o++ = char16_t(0xD800 + ((d.codepunkt - 0x10000) >> 10));
            *o++ = char16_t(0xDC00 + ((d.codepunkt - 0x10000) & 0x3FF));
        } else {
            *o++ = char16_t(d.codepunkt);
        }
    }
    out.resize(std::size_t(o - out.data()));
    return out;
}

std::size_t Utf8LaengeVon(std::u16string_view utf16) noexcept
{
    std::size_t laenge = 0;
    for (std::size_t i = 0; i < utf16.size();) {
        const auto d = DekodiereUtf16(utf16, i);
        laenge += Utf8Laenge(d.codepunkt);
        i += d.laenge;
    }
    return laenge;
}

void SchreibeUtf8Nach(std::u16string_view utf16, char* o) noexcept
{
    for (std::size_t i = 0; i < utf16.size();) {
        if (utf16[i] < 0x80) {
            *o++ = char(utf16[i++]);
            continue;
        }
        const auto d = DekodiereUtf16(utf16, i);
        o = SchreibeUtf8(o, d.codepunkt);
        i += d.laenge;
    }
}

std::string Utf16ZuUtf8(std::u16string_view utf16)
{
    // Two passes: the exact size first, so the result carries no slack.
    std::string out(Utf8LaengeVon(utf16), '\0');
    SchreibeUtf8Nach(utf16, out.data());
    return out;
}

std::size_t Utf16Laenge(std::string_view utf8)
{
    std::size_t units = 0;
    const unsigned char* p = Bytes(utf8);
    const unsigned char* const ende = p + utf8.size();
    while (p < ende) {
        if (*p < 0x80) {
            ++p;
            ++units;
            continue;
        }
        const auto d = DekodiereUtf8(p, std::size_t(ende - p));
        p += d.laenge;
        units += d.codepunkt >= 0x10000 ? 2 : 1;
    }
    return units;
}

std::u16string_view Utf16Praefix(std::u16string_view text, std::size_t maxUnits)
{
    if (maxUnits >= text.size()) {
        return text;
    }
    std::size_t n = maxUnits;
    if (n > 0 && IstHochSurrogat(text[n - 1]) && IstTiefSurrogat(text[n])) {
        --n;
    }
    return text.substr(0, n);
}

char32_t LiesCodepunkt(std::u16string_view text, std::size_t& index) noexcept
{
    if (index >= text.size()) {
        return kErsatz;
    }
    const auto d = DekodiereUtf16(text, index);
    index += d.laenge;
    return d.codepunkt;
}

char32_t LiesCodepunkt(std::string_view utf8, std::size_t& index) noexcept
{
    if (index >= utf8.size()) {
        return kErsatz;
    }
    const auto d = DekodiereUtf8(Bytes(utf8) + index, utf8.size() - index);
    index += d.laenge;
    return d.codepunkt;
}

void AnhaengenUtf16(std::u16string& out, char32_t codePoint)
{
    if (codePoint > 0x10FFFF || IstSurrogat(codePoint)) {
        codePoint = kErsatz;
    }
    if (codePoint >= 0x10000) {
        out.push_back(char16_t(0xD800 + ((codePoint - 0x10000) >> 10)));
        out.push_back(char16_t(0xDC00 + ((codePoint - 0x10000) & 0x3FF)));
    } else {
        out.push_back(char16_t(codePoint));
    }
}

void AnhaengenUtf8(std::string& out, char32_t codePoint)
{
    if (codePoint > 0x10FFFF || IstSurrogat(codePoint)) {
        codePoint = kErsatz;
    }
    char puffer[4];
    out.append(puffer, SchreibeUtf8(puffer, codePoint));
}

std::string Utf8Repariert(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t ende = i;
        while (ende < bytes.size() && static_cast<unsigned char>(bytes[ende]) < 0x80)
            ++ende;
        text.append(bytes.substr(i, ende - i));
        i = ende;
        if (i < bytes.size())
            AnhaengenUtf8(text, LiesCodepunkt(bytes, i));
    }
    return text;
}

char AsciiKlein(char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

char AsciiGross(char c) noexcept
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

std::string AsciiKlein(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        c = AsciiKlein(c);
    }
    return out;
}

std::string AsciiGross(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        c = AsciiGross(c);
    }
    return out;
}

bool GleichOhneAsciiFall(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiKlein(a[i]) != AsciiKlein(b[i])) {
            return false;
        }
    }
    return true;
}

bool EndetOhneAsciiFall(std::string_view text, std::string_view suffix) noexcept
{
    return text.size() >= suffix.size() && GleichOhneAsciiFall(text.substr(text.size() - suffix.size()), suffix);
}

bool BeginntOhneAsciiFall(std::string_view text, std::string_view prefix) noexcept
{
    return text.size() >= prefix.size() && GleichOhneAsciiFall(text.substr(0, prefix.size()), prefix);
}

bool AsciiFallLos::operator()(std::string_view a, std::string_view b) const noexcept
{
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Compared as unsigned bytes, so the order is the code-point order
        // of the folded UTF-8 text.
        const auto x = static_cast<unsigned char>(AsciiKlein(a[i]));
        const auto y = static_cast<unsigned char>(AsciiKlein(b[i]));
        if (x != y) {
            return x < y;
        }
    }
    return a.size() < b.size();
}

std::size_t AsciiFallLosHash::operator()(std::string_view text) const noexcept
{
    // FNV-1a over the folded bytes.
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : text) {
        h ^= static_cast<unsigned char>(AsciiKlein(c));
        h *= 0x100000001b3ull;
    }
    return static_cast<std::size_t>(h);
}

}
