/*
 * Walks UTF-16 text one code point at a time to turn wire offsets into indexes and back, and finds
 * the unit around an index. Both conversions advance through Schritt, so they agree on what counts
 * as one code point. Einheit, MitTrenner and WortDavor work purely in UTF-16 units, so a wire
 * offset must pass through ZuUtf16 first and a result through ZuUnicode afterwards.
 */
#include "ui/accessibility/AtspiText.h"

#include "base/Unicode.h"
#include "base/Utf.h"

#include <algorithm>

namespace Zerant::UI::Hosts::Barriere {

namespace {

std::int32_t Laenge(std::u16string_view text) noexcept
{
    return static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
}

bool Leer(std::u16string_view text, std::int32_t i) noexcept
{
    return IstLeerraum(text[static_cast<std::size_t>(i)]);
}

}

std::int32_t AtspiText::Schritt(std::u16string_view text, std::int32_t i) noexcept
{
    const auto n = static_cast<std::size_t>(i);
    return n + 1 < text.size() && IstHochSurrogat(text[n]) && IstTiefSurrogat(text[n + 1]) ? 2 : 1;
}

std::int32_t AtspiText::ZuUnicode(std::u16string_view text, std::int64_t n) noexcept
{
    const std::int32_t bis = static_cast<std::int32_t>(std::clamp<std::int64_t>(n, 0, Laenge(text)));
    std::int32_t zahl = 0;
    // An index between the halves of a pair counts the whole pair: for one pair alone, n = 1 and n
    // = 2 both give 1.
    for (std::int32_t i = 0; i < bis; i += Schritt(text, i))
        ++zahl;
    return zahl;
}

std::int32_t AtspiText::ZuUtf16(std::u16string_view text, std::int64_t n) noexcept
{
    const std::int32_t laenge = Laenge(text);
    std::int32_t i = 0;
    for (std::int64_t k = 0; k < n && i < laenge; ++k)
        i += Schritt(text, i);
    return std::min(i, laenge);
}

std::u16string_view AtspiText::Ausschnitt(std::u16string_view text, std::int32_t start, std::int32_t ende) noexcept
{
    const std::int32_t e = ende < 0 ? Laenge(text) : ZuUtf16(text, ende);
    const std::int32_t s = ZuUtf16(text, std::max(start, 0));
    // A start beyond the end yields an empty view at the end instead of a negative length: in
    // "abcd", 3 to 1 gives von = 1 and length 0.
    const std::int32_t von = std::min(s, e);
    return text.substr(static_cast<std::size_t>(von), static_cast<std::size_t>(e - von));
}

std::int32_t AtspiText::AlteGrenze(std::uint32_t grenze) noexcept
{
    switch (grenze) {
    case 0:
        return 0;
    case 1:
    case 2:
        return 1;
    case 3:
    case 4:
        return 2;
    default:
        return 3;
    }
}

std::pair<std::int32_t, std::int32_t> AtspiText::Einheit(
    std::u16string_view text, std::int32_t i, std::int32_t granularitaet) noexcept
{
    const std::int32_t n = Laenge(text);
    if (n == 0)
        return { 0, 0 };
    // An index at or past the end selects the last unit.
    i = std::clamp(i, 0, n - 1);
    const auto u = [&](std::int32_t k) { return text[static_cast<std::size_t>(k)]; };
    switch (granularitaet) {
    case 0: {
        // From the low half the unit begins one earlier: for a pair at 4 and 5, i = 5 gives { 4, 6
        // }.
        const std::int32_t start = i >= 1 && IstTiefSurrogat(u(i)) ? i - 1 : i;
        const std::int32_t ende = start + 1 + (start + 1 < n && IstHochSurrogat(u(start)) ? 1 : 0);
        return { start, ende };
    }
    case 1: {
        std::int32_t start = i;
        while (start > 0 && !Leer(text, start - 1))
            --start;
        std::int32_t ende = i;
        while (ende < n && !Leer(text, ende))
            ++ende;
        // White space after a word belongs to it: in "ab  cd", i = 1 gives { 0, 4 }.
        while (ende < n && Leer(text, ende))
            ++ende;
        return { start, ende };
    }
    case 3:
    case 4: {
        std::int32_t start = i;
        while (start > 0 && u(start - 1) != u'\n')
            --start;
        std::int32_t ende = i;
        while (ende < n && u(ende) != u'\n')
            ++ende;
        // The line feed closes its own unit, so in "a\nb" both 0 and 1 give { 0, 2 }; the minimum
        // covers a last line without one.
        return { start, std::min(ende + 1, n) };
    }
    default:
        return { 0, n };
    }
}

std::int32_t AtspiText::MitTrenner(std::u16string_view text, std::int32_t ende) noexcept
{
    return ende >= 0 && ende < Laenge(text) && text[static_cast<std::size_t>(ende)] == u'\n' ? ende + 1 : ende;
}

std::int32_t AtspiText::WortDavor(std::u16string_view text, std::int32_t i) noexcept
{
    std::int32_t start = std::clamp(i, 0, Laenge(text));
    // In "ab cd  ", i = 7 goes back to 5 here, then to 3 over the word.
    while (start > 0 && Leer(text, start - 1))
        --start;
    while (start > 0 && !Leer(text, start - 1))
        --start;
    return start;
}

}
