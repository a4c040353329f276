#pragma once
// Where a line may or must end: a small rule set of its own (not UAX #14)
// that looks at the previous, the current and the next code point. Breaks
// fall after spaces and zero-width spaces, after a hyphen inside a word and
// around ideographs; never before closing punctuation, whitespace or a mark,
// never after opening punctuation and never inside a joiner sequence. There
// is no hyphenation.

#include <cstdint>
#include <span>

namespace Zerant::UI::Text {

// The class of the position after a code point.
enum class Umbruch : std::uint8_t {
    Keiner,
    Erlaubt,
    Pflicht,
};

class Zeilenumbruch {
public:
    Zeilenumbruch() = delete;

    // One class per code point into nach; the last code point always gets
    // Pflicht. ArgumentException ("nach") when nach is shorter than the text.
    static void Bestimme(std::span<const std::int32_t> text, std::span<Umbruch> nach);

    // Breaking whitespace (not U+00A0, U+2007 or U+202F). Inline: the
    // formatter asks it for every code point.
    static constexpr bool IstLeerraum(std::int32_t cp) noexcept
    {
        return cp == 0x0009 || cp == 0x0020 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x2006)
            || (cp >= 0x2008 && cp <= 0x200A) || cp == 0x205F || cp == 0x3000;
    }
    // U+000A, U+000D, U+2028, U+2029.
    static constexpr bool IstHarterUmbruch(std::int32_t cp) noexcept
    {
        return cp == 0x0A || cp == 0x0D || cp == 0x2028 || cp == 0x2029;
    }
    // The class after `aktuell` between `davor` (-1 at the start) and `danach`.
    static Umbruch Regel(std::int32_t davor, std::int32_t aktuell, std::int32_t danach) noexcept;

private:
    static bool IstBuchstabe(std::int32_t codePoint) noexcept;
    static bool IstKombinierend(std::int32_t codePoint) noexcept;
    static bool IstSchliessend(std::int32_t codePoint) noexcept;
    static bool IstOeffnend(std::int32_t codePoint) noexcept;
    static bool IstIdeogramm(std::int32_t codePoint) noexcept;
};

}
