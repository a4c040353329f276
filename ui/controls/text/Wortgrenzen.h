#pragma once
// Where the caret stops in plain text: extended grapheme clusters (one caret
// step, one Backspace) and words (Ctrl+arrow steps, double clicks). Pure
// functions over UTF-16 code units; positions are clamped to 0 .. length and
// no result lies between the halves of a surrogate pair. Backward steps look
// back at most 1,025 code units (or to the nearest line break) and use no
// heap.

#include <cstdint>
#include <string_view>
#include <utility>

namespace Zerant::UI {

enum class Zeichenklasse : std::uint8_t {
    Leer = 0,
    Wort = 1,
    Sonstiges = 2,
    Zeilenbruch = 3,
};

class Wortgrenzen {
public:
    Wortgrenzen() = delete;

    // How far a backward step collects cluster starts.
    static constexpr std::int32_t kFenster = 1025;

    static std::int32_t NaechsteGrenze(std::u16string_view text, std::int32_t i) noexcept;
    static std::int32_t VorigeGrenze(std::u16string_view text, std::int32_t i) noexcept;
    static std::int32_t NaechstesWort(std::u16string_view text, std::int32_t i) noexcept;
    static std::int32_t VorigesWort(std::u16string_view text, std::int32_t i) noexcept;
    // The run a double click selects: a word, a run of punctuation or of
    // white space, never a line break.
    static std::pair<std::int32_t, std::int32_t> WortBei(std::u16string_view text, std::int32_t i) noexcept;
    // The class of the code point at i (an unpaired surrogate reads as
    // U+FFFD); Sonstiges at the end of the text.
    static Zeichenklasse Art(std::u16string_view text, std::int32_t i) noexcept;
    static Zeichenklasse Von(char32_t codePoint) noexcept;
    // Code units of the cluster at i: at least 1 inside the text, 0 at the end.
    static std::int32_t GraphemBreite(std::u16string_view text, std::int32_t i) noexcept;
};

}
