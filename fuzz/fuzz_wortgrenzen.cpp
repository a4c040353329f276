// Grapheme and word stops over arbitrary UTF-16, lone surrogates included:
// from every position each step stays within the text, moves the way it
// should, never ends between the halves of a pair, and the backward steps
// agree with the plainly written ones. The first byte picks
// the decoding: raw little-endian code units, or bytes mapped onto a pool of
// units that reach the deep rules (pairs, marks, joiners, regional
// indicators, Hangul, line breaks, spaces) in short inputs.
#include "ui/controls/text/Wortgrenzen.h"
#include "ui/controls/text/tests/WortgrenzenReferenz.h"

#include "base/Utf.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using Zerant::UI::Wortgrenzen;

void Pruefe(bool bedingung)
{
    if (!bedingung)
        std::abort();
}

constexpr char16_t kVorrat[] = {
    u'a', u' ', u'\r', u'\n', u'.', u'_', u'1', u'\t', 0x00A0, 0x0301, 0x200D, 0x094D, 0x0915, 0x0937, 0x1100,
    0x1161, 0x11A8, 0xAC00, 0x0600, 0x0903, 0xD83C, 0xDDE9, 0xD83D, 0xDE00, 0xDC4D, 0xDFFD, 0xD800, 0xDC00,
    0x2764, 0xFE0F, 0x3000, 0x2028,
};

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::u16string text;
    if (data[0] & 1) {
        for (std::size_t i = 1; i + 1 < size; i += 2)
            text.push_back(char16_t(data[i] | (data[i + 1] << 8)));
    } else {
        for (std::size_t i = 1; i < size; ++i)
            text.push_back(kVorrat[data[i] % std::size(kVorrat)]);
    }
    const auto n = std::int32_t(text.size());
    const auto erlaubt = [&](std::int32_t p) {
        return p >= 0 && p <= n &&
               !(p > 0 && p < n && Zerant::IstTiefSurrogat(text[p]) && Zerant::IstHochSurrogat(text[p - 1]));
    };
    // Every position, and the clamped ones just outside.
    for (std::int32_t i = -1; i <= n + 1; ++i) {
        const std::int32_t vor = Wortgrenzen::NaechsteGrenze(text, i);
        const std::int32_t zurueck = Wortgrenzen::VorigeGrenze(text, i);
        const std::int32_t wortVor = Wortgrenzen::NaechstesWort(text, i);
        const std::int32_t wortZurueck = Wortgrenzen::VorigesWort(text, i);
        const auto [a, b] = Wortgrenzen::WortBei(text, i);
        Pruefe(erlaubt(vor) && erlaubt(zurueck) && erlaubt(wortVor) && erlaubt(wortZurueck) && erlaubt(a) &&
               erlaubt(b));
        Pruefe(a <= b);
        // The backward steps as counted from the line break or the window.
        Pruefe(zurueck == Zerant::UI::Referenz::VorigeGrenze(text, i));
        Pruefe(wortZurueck == Zerant::UI::Referenz::VorigesWort(text, i));
        Pruefe(std::pair(a, b) == Zerant::UI::Referenz::WortBei(text, i));
        if (i >= 0 && i < n) {
            Pruefe(vor > i && wortVor > i);
            Pruefe(Wortgrenzen::GraphemBreite(text, i) == vor - i);
        }
        if (i > 0 && i <= n)
            Pruefe(zurueck < i && wortZurueck < i);
    }
    return 0;
}
