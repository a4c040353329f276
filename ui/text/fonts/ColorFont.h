#pragma once
// Layered colour glyphs of COLR version 0 and the palettes of CPAL: a colour
// glyph is a stack of ordinary glyph outlines, each filled with one palette
// colour. Stateless; only reads the font's bytes, on any thread.

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace Zerant::Global::Fonts {

class TrueTypeFont;

// One palette entry, straight colour from 0 to 1; GlyphId is 0.
struct ColorLayer {
    std::int32_t GlyphId = 0;
    double R = 0;
    double G = 0;
    double B = 0;
    double A = 0;

    bool operator==(const ColorLayer&) const = default;
    std::string ToString() const;
};

// A layer of a base glyph: the glyph whose outline forms it and the palette
// index as stored (0xFFFF, the text colour, included).
struct ColorGlyphLayer {
    std::int32_t GlyphId = 0;
    std::int32_t PaletteIndex = 0;

    bool operator==(const ColorGlyphLayer&) const = default;
    std::string ToString() const;
};

using ColorPalette = std::vector<ColorLayer>;

class ColorFont {
public:
    ColorFont() = delete;

    // Colours Palettes gathers over all palettes; the indices of a hostile
    // CPAL may point every palette at the same records.
    static constexpr std::size_t kMeisteFarben = 1'048'576;
    // Layers RawLayers gathers over all base glyphs; every base record may
    // name the same 65535 layer records.
    static constexpr std::size_t kMeisteSchichten = 1'048'576;

    // Both COLR and CPAL are present.
    static bool IsColor(const TrueTypeFont& font) noexcept;
    // Base glyph to its layers, bottom first; a damaged table yields the
    // glyphs whose lists were complete before the fault, and so does
    // passing kMeisteSchichten.
    static std::unordered_map<std::int32_t, std::vector<ColorGlyphLayer>> RawLayers(const TrueTypeFont& font);
    // The palettes read in full before a fault, in CPAL order.
    static std::vector<ColorPalette> Palettes(const TrueTypeFont& font);
    // Palette `palette` (the first one when there are not that many) of the
    // CPAL table at `cpalOffset`. Throws ArgumentOutOfRangeException for a
    // read outside the bytes.
    static ColorPalette ReadPalette(std::span<const std::uint8_t> data, std::int64_t cpalOffset, std::int32_t palette);
    // As ReadPalette, false instead of the failure.
    static bool TryReadPalette(std::span<const std::uint8_t> data, std::int64_t cpalOffset, std::int32_t palette,
                               ColorPalette& result) noexcept;
};

}
