#pragma once
// The offset arithmetic of the AT-SPI2 text calls: the wire counts code
// points, the toolkit's texts count UTF-16 units; and the text units
// (character, word, sentence, line, paragraph) around an index.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace Zerant::UI::Hosts::Barriere {

class AtspiText {
public:
    AtspiText() = delete;

    // 2 at the high half of a whole surrogate pair, else 1.
    static std::int32_t Schritt(std::u16string_view text, std::int32_t i) noexcept;
    // Code points before the UTF-16 index, clamped to the text.
    static std::int32_t ZuUnicode(std::u16string_view text, std::int64_t n) noexcept;
    // The UTF-16 index of a code-point offset, clamped to the text.
    static std::int32_t ZuUtf16(std::u16string_view text, std::int64_t n) noexcept;
    // The text between two code-point offsets; a negative end is the end.
    static std::u16string_view Ausschnitt(std::u16string_view text, std::int32_t start, std::int32_t ende) noexcept;
    // A boundary type of the older calls as a granularity.
    static std::int32_t AlteGrenze(std::uint32_t grenze) noexcept;
    // The unit of the granularity around a UTF-16 index, in UTF-16 units.
    static std::pair<std::int32_t, std::int32_t> Einheit(
        std::u16string_view text, std::int32_t i, std::int32_t granularitaet) noexcept;
    // A line's end moved past one line feed that directly follows it.
    static std::int32_t MitTrenner(std::u16string_view text, std::int32_t ende) noexcept;
    // The start of the word before a UTF-16 index: back over white space,
    // then over the word.
    static std::int32_t WortDavor(std::u16string_view text, std::int32_t i) noexcept;
};

}
