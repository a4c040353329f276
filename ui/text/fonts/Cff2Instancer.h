#pragma once
// Static instances of variable fonts with CFF2 outlines: every glyph drawn
// at the location, then written as a plain CFF font (no subroutines, no
// hints, an empty Private DICT) in an 'OTTO' file. Metrics and the layout
// tables stay at the font's default location.

#include "ui/text/fonts/Cff2CharstringInterpreter.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::Global::Fonts {

class TrueTypeFont;
struct VariationAxis;

struct Cff2InstanceResult {
    // One outline per charstring, in glyph order.
    std::shared_ptr<const std::vector<Cff2GlyphOutline>> Glyphs;

    bool operator==(const Cff2InstanceResult&) const = default;
    std::string ToString() const;
};

class Cff2Instancer {
public:
    // The F2Dot14 value at `offset`; ArgumentOutOfRangeException when it
    // does not fit.
    static double F2Dot14(std::span<const std::uint8_t> bytes, std::size_t offset);

    // What drawing a glyph at one location needs: the table (the font's
    // bytes, read in place), its structures and the region scalars.
    struct Location {
        std::span<const std::uint8_t> Table;
        Cff2Tables Tables;
        std::vector<std::vector<double>> Scalars;
        std::vector<double> Coords;

        std::size_t GlyphCount() const noexcept { return Tables.CharStrings.size(); }
        Cff2GlyphOutline Draw(std::size_t glyph) const;
    };

    // Axis values by tag as for VariableFont::Instantiate. Throws
    // InvalidDataException ("Keine CFF2-Tabelle.", "CFF2-Tabelle jenseits
    // der Datei.", the table reader's), and ArgumentOutOfRangeException for
    // truncated data.
    static Location Locate(const TrueTypeFont& font, const std::map<std::string, double>& userCoords);
    static Cff2InstanceResult Instantiate(const TrueTypeFont& font, const std::map<std::string, double>& userCoords);
    // The advances of the first `glyphCount` glyphs at the normalised
    // location: hmtx's, moved by HVAR's deltas when the font has HVAR.
    static std::vector<std::int32_t> Advances(const TrueTypeFont& font, std::span<const double> coords,
                                              std::size_t glyphCount);
    // Normalised and mapped through avar, one per axis in fvar order; not
    // snapped to the F2Dot14 grid.
    static std::vector<double> NormalizeCoords(const TrueTypeFont& font, std::span<const VariationAxis> axes,
                                               const std::map<std::string, double>& userCoords);
};

class Cff2StaticFontBuilder {
public:
    // The tables taken over unchanged: the eight a CFF font needs, and the
    // layout tables, so ligatures and mark positioning survive.
    static constexpr std::string_view CopiedTables[] = {"head", "hhea", "maxp", "hmtx", "cmap", "name",
                                                        "OS/2", "post", "GDEF", "GSUB", "GPOS", "kern"};
    // Glyph names are strings 391 onwards; a font with more glyphs than
    // string ids is written CID-keyed instead.
    static constexpr std::size_t MaxNamedGlyphs = 65535 - 390 + 1;

    // Charstring bytes one instance may hold, as much as a WOFF may unpack to.
    static constexpr std::size_t MaxCharStringBytes = std::size_t(128) << 20;

    // The sfnt bytes of the instance, with a new hmtx: the given advances
    // (the font's default ones for a result) and each glyph's leftmost
    // point as its side bearing.
    // Throws InvalidDataException ("CFF2: …") when a coordinate or advance
    // does not fit a CFF number or the charstrings grow past the limit.
    static std::vector<std::uint8_t> Build(const TrueTypeFont& font, const Cff2InstanceResult& result);
    // The same at a location, with HVAR's advances, drawing and encoding one
    // glyph at a time, so that only one outline is held at once.
    static std::vector<std::uint8_t> Build(const TrueTypeFont& font, const std::map<std::string, double>& userCoords);
    static std::vector<std::uint8_t> BuildCff(const Cff2InstanceResult& result, std::span<const std::int32_t> advances,
                                              std::string_view name);
    static std::vector<std::uint8_t> EncodeCharString(const Cff2GlyphOutline& outline, std::int32_t width);
    static void EncodeNumber(std::vector<std::uint8_t>& out, std::int64_t value);
    static std::vector<std::uint8_t> EncodeIndex(std::span<const std::vector<std::uint8_t>> items);
    static std::vector<std::uint8_t> BuildCharset(std::size_t glyphCount);
    static std::string SanitizeName(std::string_view name);

private:
    using GlyphSource = std::function<Cff2GlyphOutline(std::size_t)>;
    static std::vector<std::uint8_t> BuildCff(std::size_t count, const GlyphSource& glyph,
                                              std::span<const std::int32_t> advances, std::string_view name);
    static std::vector<std::uint8_t> BuildSfnt(const TrueTypeFont& font, std::size_t count, const GlyphSource& glyph,
                                               std::span<const std::int32_t> advances);
};

}
