/*
 * Reads layered colour glyphs and their palettes straight from a font's big-endian table bytes.
 * RawLayers joins two record arrays, base glyphs and layers, into a map, while the palette methods
 * turn four-byte colour records into values from 0 to 1. TryReadPalette does the palette work;
 * ReadPalette wraps it to throw, and Palettes calls it once per palette. Nothing is kept between
 * calls, and the readers are asked after a group of reads whether any of them left the font's
 * bytes.
 */
#include "ui/text/fonts/ColorFont.h"

#include "ui/text/fonts/FontReader.h"
#include "ui/text/fonts/TrueTypeFont.h"

#include "base/Exception.h"
#include "base/RecordText.h"

#include <algorithm>

namespace Zerant::Global::Fonts {

std::string ColorLayer::ToString() const
{
    return RecordText("ColorLayer").Feld("GlyphId", GlyphId).Feld("R", R).Feld("G", G).Feld("B", B).Feld("A", A).Str();
}

std::string ColorGlyphLayer::ToString() const
{
    return RecordText("ColorGlyphLayer").Feld("GlyphId", GlyphId).Feld("PaletteIndex", PaletteIndex).Str();
}

bool ColorFont::IsColor(const TrueTypeFont& font) noexcept
{
    std::int32_t offset = 0;
    std::int32_t length = 0;
    // Both lookups write the same two variables because just the presence of the tables counts
    // here.
    return font.TryGetTable("COLR", offset, length) && font.TryGetTable("CPAL", offset, length);
}

// COLR v0: numBaseGlyphRecords u16 at 2, baseGlyphRecordsOffset u32 at 4,
// layerRecordsOffset u32 at 8, numLayerRecords u16 at 12; base records of six
// bytes (glyph, first layer, layer count), layer records of four (glyph,
// palette index). Reads are checked against the font's bytes.
std::unordered_map<std::int32_t, std::vector<ColorGlyphLayer>> ColorFont::RawLayers(const TrueTypeFont& font)
{
    std::unordered_map<std::int32_t, std::vector<ColorGlyphLayer>> layers;
    std::int32_t colr = 0;
    std::int32_t length = 0;
    if (!font.TryGetTable("COLR", colr, length) || colr < 0)
        return layers;
    const auto data = font.Data();
    const std::size_t base = std::size_t(colr);
    // Starts at byte 2, past the version, which is not tested; the version 0 lists of a later
    // table are read as well.
    FontReader<Merken> header(data, base + 2, data.size());
    const std::uint16_t numBase = header.U16();
    const std::uint32_t baseOffset = header.U32();
    const std::uint32_t layerOffset = header.U32();
    const std::uint16_t numLayers = header.U16();
    if (header.Failed())
        return layers;
    std::size_t total = 0;
    for (std::uint32_t i = 0; i < numBase; ++i) {
        FontReader<Merken> record(data, base + baseOffset + 6 * std::size_t(i), data.size());
        const std::int32_t glyph = record.U16();
        const std::uint32_t first = record.U16();
        const std::uint32_t count = record.U16();
        if (record.Failed())
            return layers;
        std::vector<ColorGlyphLayer> list;
        for (std::uint32_t j = 0; j < count; ++j) {
            const std::uint32_t index = first + j;
            // An index past the layer array ends this glyph's list but keeps what it has: with 10
            // layer records, first 8 and count 5, layers 8 and 9 remain. The sum of two 16-bit
            // values cannot wrap in 32 bits.
            if (index >= numLayers)
                break;
            FontReader<Merken> layer(data, base + layerOffset + 4 * std::size_t(index), data.size());
            const std::int32_t layerGlyph = layer.U16();
            const std::int32_t paletteIndex = layer.U16();
            if (layer.Failed())
                return layers;
            // The total runs across all base glyphs. Returning here drops the list in progress,
            // since it enters the map only once complete.
            if (++total > kMeisteSchichten)
                return layers;
            list.push_back(ColorGlyphLayer{layerGlyph, paletteIndex});
        }
        // A later record for the same glyph replaces the earlier list, and a record with no layers
        // still leaves an empty entry.
        layers[glyph] = std::move(list);
    }
    return layers;
}

// CPAL: numPaletteEntries u16 at 2, numPalettes u16 at 4,
// colorRecordsArrayOffset u32 at 8, colorRecordIndices u16 each from 12;
// colour records are blue, green, red, alpha bytes.
bool ColorFont::TryReadPalette(std::span<const std::uint8_t> data, std::int64_t cpalOffset, std::int32_t palette,
                               ColorPalette& result) noexcept
{
    // Cleared before any test, so that every false return leaves the caller an empty palette.
    result.clear();
    if (cpalOffset < 0)
        return false;
    const std::size_t cpal = std::size_t(cpalOffset);
    FontReader<Merken> header(data, cpal + 2, data.size());
    const std::uint16_t entries = header.U16();
    const std::uint16_t palettes = header.U16();
    // Passes over the count of colour records; the bounds test below goes by the actual bytes
    // instead.
    header.Skip(2);
    const std::uint32_t recordsOffset = header.U32();
    if (header.Failed())
        return false;
    const std::size_t which = palette >= 0 && palette < palettes ? std::size_t(palette) : 0;
    FontReader<Merken> index(data, cpal + 12 + 2 * which, data.size());
    const std::uint32_t first = index.U16();
    if (index.Failed())
        return false;
    FontReader<Merken> records(data, cpal + recordsOffset + 4 * std::size_t(first), data.size());
    // Tested once for the whole palette, before reserving, so the reads in the loop stay inside
    // the data.
    if (!records.Fits(4 * std::size_t(entries)))
        return false;
    result.reserve(entries);
    for (std::uint32_t k = 0; k < entries; ++k) {
        const double blue = records.U8();
        const double green = records.U8();
        const double red = records.U8();
        const double alpha = records.U8();
        // The bytes come blue first and are reordered here; 51 becomes 0.2 and 255 becomes 1.
        result.push_back(ColorLayer{0, red / 255, green / 255, blue / 255, alpha / 255});
    }
    return true;
}

ColorPalette ColorFont::ReadPalette(std::span<const std::uint8_t> data, std::int64_t cpalOffset, std::int32_t palette)
{
    ColorPalette result;
    if (!TryReadPalette(data, cpalOffset, palette, result))
        throw ArgumentOutOfRangeException("cpalOffset", "CPAL: Die Palette " + std::to_string(palette)
                                                            + " liegt ausserhalb der Schriftdaten.");
    return result;
}

std::vector<ColorPalette> ColorFont::Palettes(const TrueTypeFont& font)
{
    std::vector<ColorPalette> palettes;
    std::int32_t cpal = 0;
    std::int32_t length = 0;
    if (!font.TryGetTable("CPAL", cpal, length))
        return palettes;
    // Byte 4 holds the palette count. A negative offset is raised to 0, because the cast would
    // turn it into a huge position; TryReadPalette then refuses the offset itself.
    FontReader<Merken> header(font.Data(), std::size_t(std::max(cpal, 0)) + 4, font.Data().size());
    const std::uint16_t count = header.U16();
    if (header.Failed())
        return palettes;
    std::size_t colours = 0;
    for (std::int32_t p = 0; p < count; ++p) {
        ColorPalette palette;
        // Stops instead of skipping, so a position in the result stays equal to the palette's
        // number in the table.
        if (!TryReadPalette(font.Data(), cpal, p, palette))
            break;
        colours += palette.size();
        // The palette that crosses the limit is left out whole: with 65535 entries each, 16
        // palettes make 1048560 colours and fit, the 17th does not.
        if (colours > kMeisteFarben)
            break;
        palettes.push_back(std::move(palette));
    }
    return palettes;
}

}
