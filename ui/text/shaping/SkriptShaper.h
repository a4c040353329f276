#pragma once
// The choice of a script shaper for one script run (Arabic at an odd level,
// Devanagari, seven Brahmic scripts, Thai).

#include "ui/text/shaping/ShapedGlyph.h"
#include "ui/text/unicode/Script.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Zerant::Global::Fonts {
class TrueTypeFont;
}

namespace Zerant::Global::Text::Satz {

class SkriptShaper {
public:
    SkriptShaper() = delete;

    // Appends the run's glyphs and one cluster-map entry per glyph and
    // answers true when a script shaper took the run; false leaves both
    // unchanged for the default path.
    static bool Forme(std::span<const std::int32_t> codepoints, Script script, bool rightToLeft,
                      const Fonts::TrueTypeFont& font, std::vector<ShapedGlyph>& glyphen,
                      std::vector<std::int32_t>& cluster);
};

}
