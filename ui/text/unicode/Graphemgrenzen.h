#pragma once
// Extended grapheme clusters (UAX #29 of Unicode 17.0, GB9c included): the
// units a caret steps over and a line never splits.

#include <cstdint>
#include <span>

namespace Zerant::Global::Text {

class Graphemgrenzen {
public:
    Graphemgrenzen() = delete;

    // anfang[i] says whether code point i begins a cluster; anfang[0] is true
    // for a text that is not empty. Values outside 0..0x10FFFF count as
    // Other. ArgumentException ("anfang") when anfang is shorter than the text.
    static void Bestimme(std::span<const std::int32_t> text, std::span<bool> anfang);
};

}
