#pragma once
// One parsed sfnt font (TrueType or CFF outlines; WOFF and WOFF 2.0 input is
// unpacked first): the table directory, the header values every font reader
// needs, the character map, glyph locations and advances. Immutable after
// Parse; shared between threads.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Zerant::Global::Fonts {

class GlyphKerning;

class TrueTypeFont {
public:
    // Parses the bytes, which stay borrowed: `owner` keeps them alive (null
    // when the caller guarantees that). WOFF and WOFF 2.0 input is unpacked
    // into an array the font owns. Throws InvalidDataException.
    static std::shared_ptr<const TrueTypeFont> Parse(std::span<const std::uint8_t> data,
                                                     std::shared_ptr<const void> owner = {});
    // What registering a face needs, read in place: the table directory at
    // `directory` (its offsets count from the start of `data`, as in a
    // collection), the header values and the names. The character map is
    // only walked for the failures Parse would raise and stays empty, so
    // the result maps no character. The bytes stay borrowed; WOFF and WOFF
    // 2.0 input is unpacked as by Parse. Throws InvalidDataException.
    static std::shared_ptr<const TrueTypeFont> ParseHeaders(std::span<const std::uint8_t> data,
                                                            std::size_t directory = 0);

    std::span<const std::uint8_t> Data() const noexcept { return m_data; }

    bool TryGetTable(std::string_view tag, std::int32_t& offset, std::int32_t& length) const noexcept;
    std::int32_t GidForCodepoint(std::int32_t codePoint) const noexcept;
    // The glyph of a code point followed by a variation selector from the
    // variation sequences of the character map (format 14): its own glyph,
    // or the nominal one for a default sequence. -1 when the font lists no
    // such sequence, so the selector stands alone.
    std::int32_t GidForVariation(std::int32_t codePoint, std::int32_t selector) const noexcept;
    std::uint16_t AdvanceWidth(std::int32_t glyphId) const noexcept;
    bool TryGlyphLocation(std::int32_t glyphId, std::int32_t& offset, std::int32_t& length) const noexcept;
    std::optional<std::string> ReadNameRecord(std::int32_t nameId) const;
    std::optional<std::string> FamilyName() const;
    std::optional<std::string> SubfamilyName() const;
    bool HasCffOutlines() const noexcept;

    // The legacy pair kerning, built by `build` the first time anyone asks
    // and kept for the font's life; an absent result stays absent. Racing
    // callers wait for the one build.
    std::shared_ptr<const GlyphKerning> Kerning(const std::function<std::shared_ptr<const GlyphKerning>()>& build) const;

    // What the shaping layer keeps per font (its engines and tables), built
    // by `build` the first time anyone asks and kept for the font's life, so
    // it may refer to the font's bytes. Racing callers wait for the one
    // build.
    const void* Formdaten(std::shared_ptr<const void> (*build)(const TrueTypeFont&)) const;

    // The whole character map, for tests and the face's coverage.
    const std::unordered_map<std::int32_t, std::int32_t>& CharacterMap() const noexcept { return m_cmap; }

    std::int32_t UnitsPerEm() const noexcept { return m_unitsPerEm; }
    std::int32_t NumGlyphs() const noexcept { return m_numGlyphs; }
    std::int32_t NumberOfHMetrics() const noexcept { return m_numberOfHMetrics; }
    std::int32_t Ascender() const noexcept { return m_ascender; }
    std::int32_t Descender() const noexcept { return m_descender; }
    std::int32_t IndexToLocFormat() const noexcept { return m_indexToLocFormat; }
    std::int32_t XMin() const noexcept { return m_xMin; }
    std::int32_t YMin() const noexcept { return m_yMin; }
    std::int32_t XMax() const noexcept { return m_xMax; }
    std::int32_t YMax() const noexcept { return m_yMax; }

private:
    struct TableEntry {
        std::int32_t Offset = 0;
        std::int32_t Length = 0;
    };

    TrueTypeFont() = default;

    static std::uint16_t U16(std::span<const std::uint8_t> bytes, std::int64_t index);
    static std::int16_t S16(std::span<const std::uint8_t> bytes, std::int64_t index);
    static std::int32_t U32(std::span<const std::uint8_t> bytes, std::int64_t index);

    static std::shared_ptr<TrueTypeFont> Open(std::span<const std::uint8_t> data, std::shared_ptr<const void> owner,
                                              std::size_t directory);
    void ReadDirectory(std::int64_t directory);
    void ReadHeaderValues();
    void BuildCmap();
    void ReadCmapSubtable(std::int64_t s);
    void ReadFormat0(std::int64_t s);
    void ReadFormat2(std::int64_t s);
    void ReadFormat4(std::int64_t s);
    void ReadFormat6(std::int64_t s);
    void ReadFormat12(std::int64_t s);
    void ReadFormat14(std::int64_t s);
    void Map(std::int32_t codePoint, std::int32_t glyph);
    std::int32_t TableOffset(std::string_view tag) const;

    std::shared_ptr<const void> m_owner;
    std::vector<std::uint8_t> m_unpacked;
    std::span<const std::uint8_t> m_data;
    std::unordered_map<std::uint32_t, TableEntry> m_tables;
    std::unordered_map<std::int32_t, std::int32_t> m_cmap;
    // The variation sequences by selector, both lists sorted by code point.
    struct Variationen {
        std::int32_t Selector = 0;
        // First and last code point of each default range.
        std::vector<std::pair<std::int32_t, std::int32_t>> Standard;
        // Code point and glyph.
        std::vector<std::pair<std::int32_t, std::int32_t>> Eigene;
    };
    std::vector<Variationen> m_variationen;
    std::int32_t m_unitsPerEm = 0;
    std::int32_t m_numGlyphs = 0;
    std::int32_t m_numberOfHMetrics = 0;
    std::int32_t m_ascender = 0;
    std::int32_t m_descender = 0;
    std::int32_t m_indexToLocFormat = 0;
    std::int32_t m_xMin = 0;
    std::int32_t m_yMin = 0;
    std::int32_t m_xMax = 0;
    std::int32_t m_yMax = 0;
    // Offsets of the tables every glyph lookup reads, found once (-1: absent).
    std::int32_t m_hmtx = -1;
    std::int32_t m_glyf = -1;
    std::int32_t m_loca = -1;
    bool m_checkCmapOnly = false;
    mutable std::once_flag m_kerningBuilt;
    mutable std::shared_ptr<const GlyphKerning> m_kerning;
    mutable std::once_flag m_formdatenBuilt;
    mutable std::shared_ptr<const void> m_formdaten;
};

}
