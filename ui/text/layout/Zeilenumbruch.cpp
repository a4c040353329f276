/*
 * Decides for each code point whether a line must, may or must not break after it. Bestimme walks
 * the text and asks Regel about each code point together with its neighbours. Regel works by
 * precedence: mandatory breaks, then prohibitions, then opportunities, and no break if nothing
 * applies.
 */
#include "ui/text/layout/Zeilenumbruch.h"

#include "base/Exception.h"
#include "base/GeneralCategoryTable.h"

#include <algorithm>
#include <array>

namespace Zerant::UI::Text {
namespace {

constexpr std::int32_t kCr = 0x0D;
constexpr std::int32_t kLf = 0x0A;
constexpr std::int32_t kZwj = 0x200D;
constexpr std::int32_t kZwsp = 0x200B;

// This table and the next must stay in ascending order, because Enthaelt uses a binary search.
constexpr std::array<std::int32_t, 33> kSchliessend = {
    0x0021, 0x0029, 0x002C, 0x002E, 0x003A, 0x003B, 0x003F, 0x005D, 0x007D, 0x2019, 0x201D,
    0x203A, 0x3001, 0x3002, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011, 0x3015, 0x3017, 0x3019,
    0x301B, 0xFF01, 0xFF09, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF1F, 0xFF3D, 0xFF5D, 0xFF63,
};

constexpr std::array<std::int32_t, 22> kOeffnend = {
    0x0028, 0x005B, 0x007B, 0x00A1, 0x00BF, 0x2018, 0x201C, 0x201E, 0x2039, 0x3008, 0x300A,
    0x300C, 0x300E, 0x3010, 0x3014, 0x3016, 0x3018, 0x301A, 0xFF08, 0xFF3B, 0xFF5B, 0xFF62,
};

template <std::size_t N>
bool Enthaelt(const std::array<std::int32_t, N>& sortiert, std::int32_t cp) noexcept
{
    return std::binary_search(sortiert.begin(), sortiert.end(), cp);
}

bool Zwischen(std::int32_t cp, std::int32_t erster, std::int32_t letzter) noexcept
{
    return cp >= erster && cp <= letzter;
}

}

// Surrogates and values outside U+0000..U+10FFFF have the categories Cs and
// Cn, so they are neither letters nor marks.
bool Zeilenumbruch::IstBuchstabe(std::int32_t cp) noexcept
{
    return GeneralCategoryTable::IstBuchstabe(cp);
}

bool Zeilenumbruch::IstKombinierend(std::int32_t cp) noexcept
{
    // The emoji skin-tone modifiers are symbols but attach like marks.
    return Zwischen(cp, 0x1F3FB, 0x1F3FF) || GeneralCategoryTable::IstMarke(cp);
}

bool Zeilenumbruch::IstSchliessend(std::int32_t cp) noexcept
{
    return Enthaelt(kSchliessend, cp);
}

bool Zeilenumbruch::IstOeffnend(std::int32_t cp) noexcept
{
    return Enthaelt(kOeffnend, cp);
}

// Also covers kana and Hangul syllables, so Regel lets lines break beside these too unless a
// prohibition applies.
bool Zeilenumbruch::IstIdeogramm(std::int32_t cp) noexcept
{
    return Zwischen(cp, 0x2E80, 0x2FFF) || Zwischen(cp, 0x3040, 0x31FF) || Zwischen(cp, 0x3400, 0x4DBF)
        || Zwischen(cp, 0x4E00, 0x9FFF) || Zwischen(cp, 0xAC00, 0xD7A3) || Zwischen(cp, 0xF900, 0xFAFF)
        || Zwischen(cp, 0xFF66, 0xFF9F) || Zwischen(cp, 0x20000, 0x3FFFF);
}

Umbruch Zeilenumbruch::Regel(std::int32_t a, std::int32_t c, std::int32_t n) noexcept
{
    // CR before LF gives no break, so the pair ends the line once, after the LF.
    if (c == kCr) {
        return n == kLf ? Umbruch::Keiner : Umbruch::Pflicht;
    }
    if (c == kLf || c == 0x2028 || c == 0x2029) {
        return Umbruch::Pflicht;
    }
    // Prohibitions come before opportunities: of two spaces only the last may be followed by a
    // break, and an ideograph keeps a following U+3002 on its line.
    if (IstHarterUmbruch(n) || IstKombinierend(n) || c == kZwj || n == kZwj || IstSchliessend(n) || IstLeerraum(n)
        || IstOeffnend(c)) {
        return Umbruch::Keiner;
    }
    // A hyphen allows a break only between letters: "a-b" may break after it, "3-4" may not.
    const bool bindestrich = c == 0x002D || c == 0x2010 || c == 0x2013;
    if (IstLeerraum(c) || c == kZwsp || (bindestrich && IstBuchstabe(a) && IstBuchstabe(n)) || IstIdeogramm(c)
        || IstIdeogramm(n)) {
        return Umbruch::Erlaubt;
    }
    return Umbruch::Keiner;
}

void Zeilenumbruch::Bestimme(std::span<const std::int32_t> text, std::span<Umbruch> nach)
{
    if (nach.size() < text.size()) {
        throw ArgumentException("Der Ergebnispuffer ist kürzer als der Text.", "nach");
    }
    // Without this return, size() - 1 would wrap around for an empty text.
    if (text.empty()) {
        return;
    }
    const std::size_t letzter = text.size() - 1;
    for (std::size_t i = 0; i < letzter; ++i) {
        // The first code point has no predecessor; -1 stands in for it and is not a letter, so a
        // leading hyphen allows no break by the hyphen rule.
        nach[i] = Regel(i == 0 ? -1 : text[i - 1], text[i], text[i + 1]);
    }
    // The last code point has no successor to ask about, so the end of the text counts as a
    // mandatory break. Entries of nach beyond the text stay untouched.
    nach[letzter] = Umbruch::Pflicht;
}

}
