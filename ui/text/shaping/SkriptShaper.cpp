/*
 * Hands one script run to the shaper that knows its script and reports whether one took it. The
 * checks go from Arabic to Devanagari, the scripts with an index, then Thai, and the first match
 * returns. The chosen shaper writes the cluster map itself, while its glyphs come back as a list
 * that is appended to the caller's.
 */
#include "ui/text/shaping/SkriptShaper.h"

#include "ui/text/shaping/ArabicShaper.h"
#include "ui/text/shaping/SilbenShaper.h"
#include "ui/text/shaping/ThaiShaper.h"

namespace Zerant::Global::Text::Satz {

namespace {

// The script index of BrahmicShaper, or -1.
std::int32_t BrahmiIndex(Script script) noexcept
{
    // The numbers are the ones BrahmicShaper::For accepts; it throws outside 0 to 6.
    switch (script) {
    case Script::Tamil:
        return 0;
    case Script::Bengali:
        return 1;
    case Script::Malayalam:
        return 2;
    case Script::Telugu:
        return 3;
    case Script::Kannada:
        return 4;
    case Script::Khmer:
        return 5;
    case Script::Myanmar:
        return 6;
    default:
        return -1;
    }
}

void Anhaengen(std::vector<ShapedGlyph>& glyphen, const std::vector<ShapedGlyph>& lauf)
{
    glyphen.insert(glyphen.end(), lauf.begin(), lauf.end());
}

}

bool SkriptShaper::Forme(std::span<const std::int32_t> codepoints, Script script, bool rightToLeft,
                         const Fonts::TrueTypeFont& font, std::vector<ShapedGlyph>& glyphen,
                         std::vector<std::int32_t>& cluster)
{
    // Arabic at an even level matches no branch and ends at the final false.
    if (script == Script::Arabic && rightToLeft) {
        Anhaengen(glyphen, ArabicShaper::For(font).ShapePositionedTracked(codepoints, &cluster));
        return true;
    }
    if (script == Script::Devanagari) {
        Anhaengen(glyphen, DevanagariShaper::For(font).ShapePositionedTracked(codepoints, &cluster));
        return true;
    }
    // Zero is a valid index (Tamil), so the test must include it.
    if (const auto index = BrahmiIndex(script); index >= 0) {
        Anhaengen(glyphen, BrahmicShaper::For(index, font).ShapePositionedTracked(codepoints, &cluster));
        return true;
    }
    if (script == Script::Thai) {
        Anhaengen(glyphen, ThaiShaper::For(font).ShapePositionedTracked(codepoints, &cluster));
        return true;
    }
    return false;
}

}
