#include "base/Unicode.h"

#include "base/UnicodeTabellen.h"
#include "base/Utf.h"

#include <cstdint>

namespace Zerant {

namespace {

using Abbildung = char32_t (*)(char32_t) noexcept;

// Maps code point by code point. A lone surrogate has no case and is copied
// as it is, so the text keeps its length and content wherever nothing maps.
std::u16string MitAbbildung(std::u16string_view text, Abbildung abbilden)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (IstHochSurrogat(unit) && i + 1 < text.size() && IstTiefSurrogat(text[i + 1])) {
            std::size_t index = i;
            AnhaengenUtf16(out, abbilden(LiesCodepunkt(text, index)));
            ++i;
        } else if (IstSurrogat(unit)) {
            out.push_back(unit);
        } else {
            AnhaengenUtf16(out, abbilden(unit));
        }
    }
    return out;
}

std::string MitAbbildung(std::string_view utf8, Abbildung abbilden)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            out.push_back(static_cast<char>(abbilden(byte)));
            ++i;
        } else {
            AnhaengenUtf8(out, abbilden(LiesCodepunkt(utf8, i)));
        }
    }
    return out;
}

}

char32_t GrossInvariant(char32_t codePoint) noexcept
{
    return char32_t(std::int32_t(codePoint) + UnicodeTabellen::GrossDifferenz(codePoint));
}

char32_t KleinInvariant(char32_t codePoint) noexcept
{
    return char32_t(std::int32_t(codePoint) + UnicodeTabellen::KleinDifferenz(codePoint));
}

bool IstLeerraum(char32_t codePoint) noexcept
{
    return UnicodeTabellen::IstWhiteSpace(codePoint);
}

std::u16string GrossInvariant(std::u16string_view text)
{
    return MitAbbildung(text, GrossInvariant);
}

std::u16string KleinInvariant(std::u16string_view text)
{
    return MitAbbildung(text, KleinInvariant);
}

std::string GrossInvariant(std::string_view utf8)
{
    return MitAbbildung(utf8, GrossInvariant);
}

std::string KleinInvariant(std::string_view utf8)
{
    return MitAbbildung(utf8, KleinInvariant);
}

std::u16string_view Trimme(std::u16string_view text) noexcept
{
    // Every White_Space character lies in the BMP outside the surrogates,
    // so a unit-wise test cannot split a pair.
    std::size_t anfang = 0;
    std::size_t ende = text.size();
    while (anfang < ende && IstLeerraum(text[anfang])) {
        ++anfang;
    }
    while (ende > anfang && IstLeerraum(text[ende - 1])) {
        --ende;
    }
    return text.substr(anfang, ende - anfang);
}

std::string_view Trimme(std::string_view utf8) noexcept
{
    std::size_t anfang = 0;
    while (anfang < utf8.size()) {
        std::size_t naechster = anfang;
        if (!IstLeerraum(LiesCodepunkt(utf8, naechster))) {
            break;
        }
        anfang = naechster;
    }
    std::size_t ende = utf8.size();
    while (ende > anfang) {
        // The last code point starts at most three bytes before the end, at
        // the first byte that is no continuation byte. Decoding forward from
        // there must reach exactly the end; otherwise the tail is malformed
        // and, being U+FFFD, no white space.
        std::size_t start = ende - 1;
        while (start > anfang && ende - start < 4 && (static_cast<unsigned char>(utf8[start]) & 0xC0) == 0x80) {
            --start;
        }
        std::size_t naechster = start;
        if (!IstLeerraum(LiesCodepunkt(utf8, naechster)) || naechster != ende) {
            break;
        }
        ende = start;
    }
    return utf8.substr(anfang, ende - anfang);
}

}
