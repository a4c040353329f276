#pragma once
// UTF-8 <-> UTF-16 conversion and the code-unit helpers. Malformed input
// (bad bytes, overlong forms, surrogates in UTF-8, lone surrogates in UTF-16)
// becomes U+FFFD, one per maximal bad subsequence; nothing ever throws.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Zerant {

// The bytes of a text, without a copy.
inline std::span<const std::uint8_t> AlsBytes(std::string_view text) noexcept
{
    return { reinterpret_cast<const std::uint8_t*>(text.data()), text.size() };
}

std::u16string Utf8ZuUtf16(std::string_view utf8);
std::string Utf16ZuUtf8(std::u16string_view utf16);

// Utf16ZuUtf8 into memory of the caller's choosing: the number of bytes,
// then the bytes written to a target of that size.
std::size_t Utf8LaengeVon(std::u16string_view utf16) noexcept;
void SchreibeUtf8Nach(std::u16string_view utf16, char* ziel) noexcept;

// Number of UTF-16 code units the UTF-8 text converts to.
std::size_t Utf16Laenge(std::string_view utf8);

// The longest prefix of at most maxUnits UTF-16 code units that does not end
// inside a surrogate pair.
std::u16string_view Utf16Praefix(std::u16string_view text, std::size_t maxUnits);

constexpr bool IstHochSurrogat(char32_t unit) noexcept { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IstTiefSurrogat(char32_t unit) noexcept { return unit >= 0xDC00 && unit <= 0xDFFF; }
constexpr bool IstSurrogat(char32_t unit) noexcept { return unit >= 0xD800 && unit <= 0xDFFF; }

// Decodes one code point at text[index] (a lone surrogate yields U+FFFD) and
// advances index by one or two units. Requires index < text.size().
char32_t LiesCodepunkt(std::u16string_view text, std::size_t& index) noexcept;
// The same over UTF-8: a maximal bad subsequence yields one U+FFFD and is
// skipped as a whole. Requires index < utf8.size().
char32_t LiesCodepunkt(std::string_view utf8, std::size_t& index) noexcept;
// A surrogate or a value above U+10FFFF is appended as U+FFFD.
void AnhaengenUtf16(std::u16string& out, char32_t codePoint);
void AnhaengenUtf8(std::string& out, char32_t codePoint);
// Bytes from outside as valid UTF-8: a maximal bad subsequence becomes one
// U+FFFD; ASCII runs are copied whole.
std::string Utf8Repariert(std::string_view bytes);

// ASCII case folding for protocol keywords and file extensions: only A-Z and
// a-z are affected, whatever the locale.
char AsciiKlein(char c) noexcept;
char AsciiGross(char c) noexcept;
std::string AsciiKlein(std::string_view text);
std::string AsciiGross(std::string_view text);
bool GleichOhneAsciiFall(std::string_view a, std::string_view b) noexcept;
bool EndetOhneAsciiFall(std::string_view text, std::string_view suffix) noexcept;
bool BeginntOhneAsciiFall(std::string_view text, std::string_view prefix) noexcept;

// Comparator and hash for maps keyed "ordinal ignore case" (ASCII).
struct AsciiFallLos {
    bool operator()(std::string_view a, std::string_view b) const noexcept;
};
struct AsciiFallLosGleich {
    bool operator()(std::string_view a, std::string_view b) const noexcept { return GleichOhneAsciiFall(a, b); }
};
struct AsciiFallLosHash {
    std::size_t operator()(std::string_view text) const noexcept;
};

}
