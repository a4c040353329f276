#pragma once
// The syllable shapers: DevanagariShaper, and BrahmicShaper for Tamil,
// Bengali, Malayalam, Telugu, Kannada, Khmer and Myanmar (script index 0
// to 6). They cut a run into syllables, move pre-base vowel signs before
// the first consonant, form a reph (Devanagari and Bengali), and substitute
// through the font's GSUB engine one Indic feature at a time.

#include "ui/text/shaping/ShapedGlyph.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Zerant::Global::Fonts {
class TrueTypeFont;
}

namespace Zerant::Global::Text::Satz {

class GposEngine;
class GsubEngine;
struct SilbenSkript;

class BrahmicShaper {
public:
    // scriptIndex 0 to 6; Throws ArgumentOutOfRangeException otherwise.
    static BrahmicShaper For(std::int32_t scriptIndex, const Fonts::TrueTypeFont& font);
    // Devanagari is the eighth script of the family.
    static BrahmicShaper ForDevanagari(const Fonts::TrueTypeFont& font);

    // Glyph ids in logical order; one cluster-map entry per glyph is
    // appended when a map is given.
    std::vector<std::int32_t> ShapeTracked(std::span<const std::int32_t> codepoints,
                                           std::vector<std::int32_t>* cluster) const;
    // The same with advances, then the GPOS features of the family.
    std::vector<ShapedGlyph> ShapePositionedTracked(std::span<const std::int32_t> codepoints,
                                                    std::vector<std::int32_t>* cluster) const;

private:
    BrahmicShaper(const Fonts::TrueTypeFont& font, const SilbenSkript& skript);

    std::size_t SyllableEnd(std::span<const std::int32_t> codepoints, std::size_t start) const;
    // Work lists one call reuses for all its syllables.
    struct Puffer {
        std::vector<std::int32_t> Zeichen;
        std::vector<std::int32_t> Vorne;
        std::vector<std::int32_t> Rest;
        std::vector<std::int32_t> Glyphen;
    };
    void ShapeSyllable(std::span<const std::int32_t> silbe, Puffer& puffer, std::vector<std::int32_t>& glyphen) const;

    const Fonts::TrueTypeFont& m_font;
    const GsubEngine* m_gsub;
    const GposEngine* m_gpos;
    const SilbenSkript& m_skript;
};

}

namespace Zerant::Global::Text::Satz {

// Devanagari is the syllable shaper with Ra U+0930, virama U+094D, its own
// feature list and a reph.
class DevanagariShaper {
public:
    DevanagariShaper() = delete;
    static BrahmicShaper For(const Fonts::TrueTypeFont& font) { return BrahmicShaper::ForDevanagari(font); }
};

}
