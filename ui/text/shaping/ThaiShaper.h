#pragma once
// Thai runs: SARA AM split into NIKHAHIT (put before the marks above the
// base it follows) and SARA AA, marks without advance, set on their base by
// the "mark" attachments or, without them, left where the font draws them
// when their outline lies mostly left of their origin (over the base), else
// above or below the base's outline box.

#include "ui/text/shaping/ShapedGlyph.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Zerant::Global::Fonts {
class TrueTypeFont;
}

namespace Zerant::Global::Text::Satz {

class MotorEintrag;

class ThaiShaper {
public:
    static ThaiShaper For(const Fonts::TrueTypeFont& font);

    std::vector<ShapedGlyph> ShapePositionedTracked(std::span<const std::int32_t> codepoints,
                                                    std::vector<std::int32_t>* cluster) const;

    std::int32_t AboveOffset(std::int32_t baseGlyph) const;
    std::int32_t BelowOffset(std::int32_t baseGlyph) const;
    static bool IsAboveMark(std::int32_t codePoint) noexcept;
    static bool IsBelowVowel(std::int32_t codePoint) noexcept;

private:
    ThaiShaper(const Fonts::TrueTypeFont& font, const MotorEintrag& tabellen) : m_font(font), m_tabellen(tabellen) {}

    std::int32_t Abstand() const noexcept;

    const Fonts::TrueTypeFont& m_font;
    const MotorEintrag& m_tabellen;
};

}
