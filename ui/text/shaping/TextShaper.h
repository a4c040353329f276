#pragma once
// The way from text to glyphs: bidirectional levels, level runs without the
// invisible format controls, mirrored characters at odd levels, script runs
// shaped by the shaper of their script (GSUB, GPOS, legacy kerning, the
// script shapers), clusters, and the runs in visual order, left to right.

#include "ui/text/shaping/ShapedGlyph.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Zerant::Global::Fonts {
class TrueTypeFont;
}

namespace Zerant::Global::Text::Satz {

using ShapedGlyphs = std::shared_ptr<const std::vector<ShapedGlyph>>;

class Wortspeicher;

class TextShaper {
public:
    TextShaper() = delete;

    // paragraphDirection 0 is left to right, 1 right to left, any other
    // value detects it from the first strong character. Clusters index the
    // code points.
    static ShapedGlyphs ShapeVisual(std::span<const std::int32_t> codepoints, const Fonts::TrueTypeFont& font,
                                    std::int32_t paragraphDirection, bool features);

    // Whether ShapeVisual at level 0 splits before every space of a text of
    // one script without bidi format controls: its glyphs are those of the
    // text before the space shaped alone, followed by those of the text
    // from the space on shaped alone (clusters moved by the split). True
    // when no lookup or kerning pair can draw the space's glyph (or what
    // replaces it) into a match with the glyph before it.
    static bool TrenntVorLeerzeichen(const Fonts::TrueTypeFont& font);

    // ShapeVisual(codepoints, font, 0, true) from the pieces between the
    // splits before the spaces, each taken from `woerter` or shaped in the
    // text's script and kept there. Null where the split is not proven: a face
    // whose space takes part in shaping, a text not all left to right at level
    // 0, of two scripts or longer than kLaengsterWortweiserText (no label);
    // also, after shaping, should a piece's first glyph not be its space's.
    static ShapedGlyphs ShapeWortweise(std::span<const std::int32_t> codepoints, const Fonts::TrueTypeFont& font,
                                       Wortspeicher& woerter);
    static constexpr std::size_t kLaengsterWortweiserText = 512;

    // 1 when the detected paragraph level is odd, else 0.
    static std::int32_t ResolveParagraphBaseDirection(std::span<const std::int32_t> codepoints);

    // No code point below U+0590 or from U+2010 to U+2027 is of a right to
    // left, Arabic number or explicit bidi class, so a paragraph of them is
    // left to right at level 0 throughout.
    static constexpr bool NurLinksNachRechts(std::int32_t c) noexcept
    {
        return (c >= 0 && c < 0x590) || (c >= 0x2010 && c < 0x2028);
    }
    // Every code point so; inline, as it is asked of every text shaped.
    static bool AlleLinksNachRechts(std::span<const std::int32_t> codepoints) noexcept
    {
        return std::all_of(codepoints.begin(), codepoints.end(), [](std::int32_t c) { return NurLinksNachRechts(c); });
    }

    // U+200D, the tags of emoji tag sequences, or General_Category Mn, Mc
    // or Me.
    static bool IsCombining(std::int32_t codePoint) noexcept;
    static bool IsInvisibleFormatControl(std::int32_t codePoint) noexcept;
    // Default_Ignorable_Code_Point: never drawn when the font has no glyph.
    static bool IstStandardIgnorierbar(std::int32_t codePoint) noexcept;
    static constexpr bool IstVariationswahl(std::int32_t c) noexcept
    {
        return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
    }
    // A default ignorable code point the font has no glyph for, once shaped,
    // becomes the space's glyph with no advance or offset, in its cluster;
    // without a space glyph it is left out. `cluster` maps the glyphs to
    // `codepoints`, as the script shapers give it, and is kept in step.
    static void VerbirgIgnorierbare(std::span<const std::int32_t> codepoints, const Fonts::TrueTypeFont& font,
                                    std::vector<ShapedGlyph>& glyphen, std::size_t erster,
                                    std::vector<std::int32_t>& cluster);
    // Bidi_Mirroring_Glyph, or the code point itself.
    static std::int32_t Mirrored(std::int32_t codePoint) noexcept;
    // Appends each glyph with its advance and no offsets.
    static void MitVorschub(std::span<const std::int32_t> glyphs, const Fonts::TrueTypeFont& font,
                            std::vector<ShapedGlyph>& ergebnis);
    // Rule L2 on whole runs: the visual order of runs with these levels.
    static std::vector<std::size_t> ReorderRuns(std::span<const std::int32_t> levels);
};

}
