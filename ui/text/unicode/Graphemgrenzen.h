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

// The same rules one code point at a time, for callers that walk a text
// themselves: made with the first code point of a cluster, asked for each
// following one whether a new cluster begins there.
class Graphemfolge {
public:
    explicit Graphemfolge(std::int32_t erster) noexcept;
    bool Grenze(std::int32_t naechster) noexcept;

    // Whether a cluster begins at `nach` after `vor` whatever came before,
    // and the rules start afresh there: both are of the break classes Other,
    // Control (CR and LF included) or Hangul jamo and syllables, and no rule
    // joins the two (CR LF, the Hangul sequences). A walk back may begin
    // counting clusters at such a place.
    static bool SichereGrenze(std::int32_t vor, std::int32_t nach) noexcept;

private:
    std::uint8_t m_vor;
    // What the rules that look further back than one code point need of
    // the text before: the parity of the regional indicators just before
    // (GB12, GB13), "ExtPict Extend*" and "ExtPict Extend* ZWJ" (GB11),
    // "Consonant [Extend Linker]*" and whether a linker is among them (GB9c).
    bool m_riUngerade;
    bool m_piktogramm;
    bool m_piktogrammZwj = false;
    bool m_konsonant;
    bool m_binder = false;
};

}
