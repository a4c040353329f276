#pragma once
// The tokenizer of the date patterns that the calendar format and the
// segmented date and time field share. A pattern is UTF-8; positions are
// byte offsets into it.
//
// Fields are runs of d, M, y, H, h, m, s and t, cut at MaxLauf (a run of y
// is never cut when the year flag is set). An apostrophe quotes up to the
// next one (no doubled-apostrophe escape; an unclosed quote runs to the
// end); a backslash makes the next character literal, and a trailing one
// stands for itself; any other character is a literal of its own.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Zerant::UI {

struct Musterstueck {
    bool IstFeld = false;
    char Zeichen = 0;        // fields only
    std::int32_t Laenge = 0; // fields only
    std::size_t Start = 0;
    std::size_t Ende = 0; // exclusive
    // The characters a literal outputs; Start..Ende for a field.
    std::size_t TextStart = 0;
    std::size_t TextEnde = 0;
};

class Musterzerleger {
public:
    Musterzerleger() = delete;

    // False at or past the end; otherwise fills the token and moves the
    // position past it.
    static bool Naechster(std::string_view muster, std::size_t& position, bool jahrUngeschnitten, Musterstueck& stueck) noexcept;
    static std::int32_t MaxLauf(char buchstabe) noexcept;
    static bool IstFeldbuchstabe(char c) noexcept;
    // Bytes of the UTF-8 character at the position (1 for a bad byte).
    static std::size_t ZeichenLaenge(std::string_view text, std::size_t position) noexcept;
};

// Inline: the formatter runs it for every token of every date.

inline bool Musterzerleger::IstFeldbuchstabe(char c) noexcept
{
    switch (c) {
    case 'd':
    case 'M':
    case 'y':
    case 'H':
    case 'h':
    case 'm':
    case 's':
    case 't':
        return true;
    default:
        return false;
    }
}

inline std::int32_t Musterzerleger::MaxLauf(char buchstabe) noexcept
{
    switch (buchstabe) {
    case 'd':
    case 'M':
        return 4;
    case 'y':
        return 5;
    default:
        return 2;
    }
}

inline std::size_t Musterzerleger::ZeichenLaenge(std::string_view text, std::size_t position) noexcept
{
    const auto lead = static_cast<unsigned char>(text[position]);
    std::size_t laenge = lead < 0xC2 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 1;
    if (position + laenge > text.size())
        return 1;
    for (std::size_t i = 1; i < laenge; ++i) {
        if ((static_cast<unsigned char>(text[position + i]) & 0xC0) != 0x80)
            return 1;
    }
    return laenge;
}

inline bool Musterzerleger::Naechster(
    std::string_view muster, std::size_t& position, bool jahrUngeschnitten, Musterstueck& stueck) noexcept
{
    const std::size_t n = muster.size();
    std::size_t i = position;
    if (i >= n)
        return false;
    const char c = muster[i];
    stueck = Musterstueck{};
    stueck.Start = i;
    if (IstFeldbuchstabe(c)) {
        const bool ungeschnitten = jahrUngeschnitten && c == 'y';
        const std::int32_t grenze = MaxLauf(c);
        std::int32_t lauf = 0;
        while (i < n && muster[i] == c && (ungeschnitten || lauf < grenze)) {
            ++i;
            ++lauf;
        }
        stueck.IstFeld = true;
        stueck.Zeichen = c;
        stueck.Laenge = lauf;
        stueck.TextStart = stueck.Start;
        stueck.TextEnde = i;
    } else if (c == '\'') {
        std::size_t schluss = muster.find('\'', i + 1);
        stueck.TextStart = i + 1;
        if (schluss == std::string_view::npos) {
            stueck.TextEnde = n;
            i = n;
        } else {
            stueck.TextEnde = schluss;
            i = schluss + 1;
        }
    } else if (c == '\\' && i + 1 < n) {
        stueck.TextStart = i + 1;
        i += 1 + ZeichenLaenge(muster, i + 1);
        stueck.TextEnde = i;
    } else {
        stueck.TextStart = i;
        i += ZeichenLaenge(muster, i);
        stueck.TextEnde = i;
    }
    stueck.Ende = i;
    position = i;
    return true;
}

}
