#pragma once
// Arabic runs at an odd level: joining forms from the single substitutions
// of "isol", "init", "medi" and "fina", the required and contextual forms
// of "rlig" and "calt" through the GSUB engine, and marks on their bases from
// the "mark" attachments, read once per font.

#include "ui/text/shaping/ShapedGlyph.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Zerant::Global::Fonts {
class OpenTypeLeser;
class TrueTypeFont;
}

namespace Zerant::Global::Text::Satz {

class MotorEintrag;

class ArabicShaper {
public:
    static ArabicShaper For(const Fonts::TrueTypeFont& font);

    std::vector<std::int32_t> ShapeTracked(std::span<const std::int32_t> codepoints,
                                           std::vector<std::int32_t>* cluster) const;
    std::vector<ShapedGlyph> ShapePositionedTracked(std::span<const std::int32_t> codepoints,
                                                    std::vector<std::int32_t>* cluster) const;

    // The single substitutions (types 1 and 7) of the features with this
    // tag; empty without GSUB. Damage ends the reading, keeping what was read.
    static std::unordered_map<std::int32_t, std::int32_t> ReadSingleSubst(const Fonts::TrueTypeFont& font,
                                                                          std::string_view tag);

private:
    ArabicShaper(const Fonts::TrueTypeFont& font, const MotorEintrag& tabellen) : m_font(font), m_tabellen(tabellen) {}

    static void ReadSingleSubstTable(const Fonts::OpenTypeLeser& leser, std::size_t subtable,
                                     std::unordered_map<std::int32_t, std::int32_t>& map);

    const Fonts::TrueTypeFont& m_font;
    const MotorEintrag& m_tabellen;
};

}
