#pragma once
// Colour glyphs stored as PNG images: the CBLC/CBDT table pair and sbix. Lists
// the strikes (sizes) a font offers and finds a glyph's image in the strike
// nearest a wanted size, with its placement. Decoding is the caller's.
// Stateless; only reads the font's bytes, on any thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Zerant::Global::Fonts {

class TrueTypeFont;

struct ColorBitmapGlyph {
    bool Found = false;
    // The PNG bytes as stored.
    std::shared_ptr<const std::vector<std::uint8_t>> Png;
    double Ppem = 0;
    // In strike pixels; Bottom is from the baseline up to the lower edge.
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t Left = 0;
    std::int32_t Bottom = 0;
    std::int32_t Advance = 0;

    bool operator==(const ColorBitmapGlyph&) const = default;
    std::string ToString() const;
};

class ColorBitmapFont {
public:
    ColorBitmapFont() = delete;

    static bool HasCbdt(const TrueTypeFont& font) noexcept;
    static bool HasSbix(const TrueTypeFont& font) noexcept;
    static bool IsColorBitmap(const TrueTypeFont& font) noexcept;
    // The distinct strike sizes in table order; isCbdt tells whether they
    // come from CBLC.
    static std::vector<std::int32_t> StrikePpems(const TrueTypeFont& font, bool& isCbdt);
    // The glyph's image from the nearest strike that has one.
    static ColorBitmapGlyph TryGetGlyphBitmap(const TrueTypeFont& font, std::int32_t glyphId, double ppem);

private:
    struct Strike {
        double Size = 0;
        std::size_t Position = 0;
    };
    static bool TryGetCbdtGlyph(const TrueTypeFont& font, std::int32_t glyph, double ppem, ColorBitmapGlyph& result);
    static bool TryGetCbdtGlyphFromStrike(const TrueTypeFont& font, const Strike& strike, std::int32_t glyph,
                                          ColorBitmapGlyph& result);
    static bool TryGetSbixGlyph(const TrueTypeFont& font, std::int32_t glyph, double ppem, ColorBitmapGlyph& result);
    static bool TryReadSbixStrikeGlyph(const TrueTypeFont& font, const Strike& strike, std::int32_t glyph,
                                       ColorBitmapGlyph& result);
};

// Width and height from a PNG's IHDR; false unless both are above 0.
bool TryReadPngSize(const std::uint8_t* data, std::size_t length, std::int32_t& width, std::int32_t& height) noexcept;

}
