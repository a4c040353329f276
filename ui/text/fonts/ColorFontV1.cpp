/*
 * Flattens the paint graph of a COLR version 1 glyph into a list of glyph outlines, each with a
 * fill, a transform and a blend mode, in painting order. Layers loads the palette, finds the
 * glyph's root paint and, when coordinates are given, the variation store, then hands over to
 * Walk. Walk descends recursively while composing transforms, and at a glyph paint lets
 * TryResolveFill reduce the subgraph below to one solid colour or gradient. All of them share one
 * Context, whose failure flag, once set, stops further descent, and whose counters limit the work
 * a font can cause. Variation deltas are added as values are read, so the resulting layers hold
 * final numbers.
 */
#include "ui/text/fonts/ColorFontV1.h"

#include "ui/text/fonts/FontReader.h"
#include "ui/text/fonts/TrueTypeFont.h"

#include "base/Exception.h"
#include "base/RecordText.h"

#include <cmath>
#include <numbers>

namespace Zerant::Global::Fonts {

double ColorV1Affine::MeanScale() const noexcept
{
    // The root of the determinant's size is the side length factor of a square with the same area
    // change: scaling by 2 and 8 gives 4. The absolute value keeps mirroring transforms usable.
    return std::sqrt(std::abs(XX * YY - XY * YX));
}

std::string ColorV1Affine::ToString() const
{
    return RecordText("ColorV1Affine")
        .Feld("XX", XX).Feld("YX", YX).Feld("XY", XY).Feld("YY", YY).Feld("Dx", Dx).Feld("Dy", Dy).Str();
}

std::string ColorV1Stop::ToString() const
{
    return RecordText("ColorV1Stop").Feld("Offset", Offset).Feld("R", R).Feld("G", G).Feld("B", B).Feld("A", A).Str();
}

ColorV1Fill ColorV1Fill::Solid(double r, double g, double b, double a)
{
    ColorV1Fill fill;
    fill.R = r;
    fill.G = g;
    fill.B = b;
    fill.A = a;
    return fill;
}

ColorV1Fill ColorV1Fill::Sweep(std::vector<ColorV1Stop> stops, ColorV1Extend extend, double cx, double cy,
                               double start, double end)
{
    ColorV1Fill fill;
    fill.Kind = ColorV1FillKind::SweepGradient;
    // A sweep reuses the point fields: X0 and Y0 hold the centre, X1 and Y1 the start and end
    // angles, which TryResolveFill passes in degrees.
    fill.X0 = cx;
    fill.Y0 = cy;
    fill.X1 = start;
    fill.Y1 = end;
    fill.Stops = std::move(stops);
    fill.Extend = extend;
    return fill;
}

std::string ColorV1Fill::ToString() const
{
    std::string stops;
    for (const auto& stop : Stops)
        stops += (stops.empty() ? "" : ", ") + stop.ToString();
    return RecordText("ColorV1Fill")
        .Feld("Kind", Kind).Feld("R", R).Feld("G", G).Feld("B", B).Feld("A", A)
        .Feld("X0", X0).Feld("Y0", Y0).Feld("X1", X1).Feld("Y1", Y1).Feld("X2", X2).Feld("Y2", Y2)
        .Feld("R0", R0).Feld("R1", R1).FeldText("Stops", "[" + stops + "]").Feld("Extend", Extend).Str();
}

std::string ColorV1Layer::ToString() const
{
    return RecordText("ColorV1Layer")
        .Feld("GlyphId", GlyphId).Feld("Fill", Fill).Feld("Transform", Transform).Feld("BlendMode", BlendMode).Str();
}

namespace {

double F2Dot14(std::int16_t value) noexcept
{
    // Signed fixed point with 14 fraction bits, from -2 to just under 2; 24576 is 1.5.
    return value / 16384.0;
}

}

// ItemVariationStore: format u16 (1), region list Offset32, data count u16,
// data Offset32s. Region list: axisCount, regionCount, then start, peak,
// end (F2DOT14) per region and axis. Data: itemCount, wordDeltaCount (bit
// 15: long words), regionIndexCount, region indexes, then the rows.
ItemVariationStore ItemVariationStore::Parse(std::span<const std::uint8_t> data, std::size_t storeOffset,
                                             std::size_t mapOffset)
{
    auto failure = [] {
        return ArgumentOutOfRangeException("storeOffset", "ItemVariationStore: Die Daten liegen ausserhalb der Schrift.");
    };
    ItemVariationStore store;
    // A view, not a copy: Delta reads the rows from these bytes later, so they must outlive the
    // store.
    store.m_data = data;
    FontReader<Merken> header(data, storeOffset, data.size());
    const std::uint16_t format = header.U16();
    const std::uint32_t regionList = header.U32();
    const std::uint16_t count = header.U16();
    if (header.Failed())
        throw failure();
    if (format != 1)
        throw InvalidDataException("ItemVariationStore: unbekanntes Format " + std::to_string(format) + ".");
    // The region list and the data sets are addressed from the start of the store, not of the COLR
    // table.
    FontReader<Merken> regions(data, storeOffset + regionList, data.size());
    const std::uint16_t axes = regions.U16();
    const std::uint16_t regionCount = regions.U16();
    // Six bytes per region and axis, so 3 regions over 2 axes need 36. Testing before the resize
    // keeps a damaged count from driving the allocation and the loop.
    if (!regions.Fits(std::size_t(regionCount) * axes * 6))
        throw failure();
    store.m_regions.resize(regionCount);
    for (auto& region : store.m_regions) {
        for (std::uint16_t a = 0; a < axes; ++a) {
            region.Start.push_back(F2Dot14(regions.S16()));
            region.Peak.push_back(F2Dot14(regions.S16()));
            region.End.push_back(F2Dot14(regions.S16()));
        }
    }
    if (!header.Fits(4 * std::size_t(count)))
        throw failure();
    store.m_sets.resize(count);
    // The header reader still stands at the first data offset, and each pass takes the next one
    // from it.
    for (auto& set : store.m_sets)
        if (!ReadItemVariationData(data, storeOffset + header.U32(), set))
            throw failure();
    // Without a map, Delta splits the index itself into set and row.
    if (mapOffset != 0 && !store.ReadDeltaSetIndexMap(mapOffset))
        throw failure();
    return store;
}

bool ItemVariationStore::ReadItemVariationData(std::span<const std::uint8_t> data, std::size_t offset,
                                               ItemVariationData& result)
{
    // Copies just the region indexes; the delta rows stay in the font bytes, and Rows remembers
    // where they begin.
    FontReader<Merken> cursor(data, offset, data.size());
    result.ItemCount = cursor.U16();
    const std::uint16_t words = cursor.U16();
    const std::uint16_t indexes = cursor.U16();
    if (!cursor.Fits(2 * std::size_t(indexes)))
        return false;
    for (std::uint16_t i = 0; i < indexes; ++i)
        result.RegionIndexes.push_back(cursor.U16());
    result.LongWords = (words & 0x8000) != 0;
    // The wide columns cannot outnumber the columns there are. Without the clamp, the subtraction
    // for the narrow ones would go below zero: 5 words over 3 indexes becomes 3.
    result.WordCount = std::min<std::uint16_t>(words & 0x7FFF, indexes);
    result.Rows = cursor.Position();
    const std::size_t wide = result.LongWords ? 4 : 2;
    const std::size_t narrow = result.LongWords ? 2 : 1;
    // Bytes per row: 3 columns with 1 word take 1 * 2 + 2 * 1 = 4, or 8 with long words. Delta
    // repeats this formula to find a row, so the two must change together.
    const std::size_t row = result.WordCount * wide + (indexes - result.WordCount) * narrow;
    return cursor.Fits(row * result.ItemCount);
}

// DeltaSetIndexMap: format u8, entryFormat u8, mapCount (u16 for format 0,
// else u32), entries of ((entryFormat >> 4) & 3) + 1 bytes.
bool ItemVariationStore::ReadDeltaSetIndexMap(std::size_t offset)
{
    FontReader<Merken> cursor(m_data, offset, m_data.size());
    const std::uint8_t format = cursor.U8();
    m_entryFormat = cursor.U8();
    m_mapEntries = format == 0 ? cursor.U16() : cursor.U32();
    m_mapStart = cursor.Position();
    m_hasMap = true;
    // Bits 4 and 5 of the entry format give the entry size less one: 0x13 means 2 bytes. Delta
    // relies on the whole map having been measured here.
    return cursor.Fits(m_mapEntries * (((m_entryFormat >> 4) & 3) + 1u));
}

double ItemVariationStore::Delta(std::uint32_t index, std::span<const double> coordinates) const noexcept
{
    // This index marks a value that does not vary.
    if (index == 0xFFFFFFFF)
        return 0;
    // Upper half is the data set, lower half the row: 0x00020005 is row 5 of set 2.
    std::uint32_t outer = index >> 16;
    std::uint32_t inner = index & 0xFFFF;
    if (m_hasMap) {
        // Also keeps the count less one, used below, from wrapping around.
        if (m_mapEntries == 0)
            return 0;
        const std::size_t size = ((m_entryFormat >> 4) & 3) + 1u;
        // An index past the end of the map uses its last entry.
        const std::size_t at = std::min<std::size_t>(index, m_mapEntries - 1);
        FontReader<Merken> cursor(m_data, m_mapStart + at * size, m_data.size());
        std::uint32_t entry = 0;
        for (std::size_t i = 0; i < size; ++i)
            entry = entry << 8 | cursor.U8();
        // The low four bits give the width of the row part less one. With format 0x13 that is 4
        // bits, so entry 0x0025 splits into set 2 and row 5.
        const std::uint32_t innerBits = (m_entryFormat & 0x0F) + 1u;
        outer = entry >> innerBits;
        inner = entry & ((1u << innerBits) - 1);
    }
    if (outer >= m_sets.size())
        return 0;
    const ItemVariationData& set = m_sets[outer];
    if (inner >= set.ItemCount)
        return 0;
    const std::size_t wide = set.LongWords ? 4 : 2;
    const std::size_t narrow = set.LongWords ? 2 : 1;
    const std::size_t count = set.RegionIndexes.size();
    const std::size_t row = set.WordCount * wide + (count - set.WordCount) * narrow;
    FontReader<Merken> cursor(m_data, set.Rows + row * inner, m_data.size());
    double sum = 0;
    for (std::size_t k = 0; k < count; ++k) {
        std::int64_t delta = 0;
        // The first WordCount columns are wide and the rest narrow, in the order of the region
        // indexes.
        const std::size_t width = k < set.WordCount ? wide : narrow;
        if (width == 4)
            delta = cursor.S32();
        else if (width == 2)
            delta = cursor.S16();
        else
            delta = static_cast<std::int8_t>(cursor.U8());
        // The delta has already been read at this point, so an unknown region adds nothing yet
        // leaves the cursor in step for the next column.
        const std::size_t region = std::size_t(set.RegionIndexes[k]);
        if (region < m_regions.size())
            sum += double(delta) * SupportScalar(m_regions[region], coordinates);
    }
    return cursor.Failed() ? 0 : sum;
}

double ItemVariationStore::SupportScalar(const Region& region, std::span<const double> coordinates) noexcept
{
    // The weight is the product of one factor per axis, falling linearly from 1 at the peak to 0
    // at the edges. With start 0, peak 0.5 and end 1, coordinate 0.75 gives 0.25 / 0.5 = 0.5.
    double scalar = 1;
    for (std::size_t a = 0; a < region.Peak.size(); ++a) {
        const double start = region.Start[a];
        const double peak = region.Peak[a];
        const double end = region.End[a];
        // An axis with peak 0, with bounds out of order or with a range spanning 0 has no say and
        // counts as factor 1.
        if (peak == 0 || start > peak || peak > end || (start < 0 && 0 < end))
            continue;
        // Axes the caller gave no coordinate for stand at their default, 0.
        const double c = a < coordinates.size() ? coordinates[a] : 0;
        // Must come before the edge test: a region with peak and end both 1 would otherwise yield
        // 0 at coordinate 1. It also means that neither division below can have a zero divisor.
        if (c == peak)
            continue;
        if (c <= start || c >= end)
            return 0;
        scalar *= c < peak ? (c - start) / (peak - start) : (end - c) / (end - peak);
    }
    return scalar;
}

// The state of a single Layers call, passed by reference through the recursion. Positions are
// absolute byte offsets in 64 bits, with -1 for a list that is absent. Data and Coordinates are
// views of the caller's memory.
struct ColorFontV1::Context {
    std::span<const std::uint8_t> Data;
    std::int64_t BaseGlyphList = -1;
    std::int64_t LayerList = -1;
    ColorPalette Palette;
    std::vector<ColorV1Layer> Output;
    std::optional<ItemVariationStore> Store;
    std::span<const double> Coordinates;
    // Paints Walk may still visit, counted over the whole graph rather than per branch.
    std::int32_t Budget = kFarbenBudget;
    // Colour stops requested so far by all gradients together.
    std::size_t Stops = 0;
    // Set by a read outside the data and not reset, so callers can read several fields and test
    // once afterwards.
    bool Failed = false;

    // Opens a fresh reader at each position, since paints are reached by offset and not in
    // sequence. Signed types get their sign from the cast of the unsigned value.
    template <typename T>
    T Read(std::int64_t at) noexcept
    {
        if (at < 0) {
            Failed = true;
            return 0;
        }
        FontReader<Merken> cursor(Data, std::size_t(at), Data.size());
        T value = 0;
        if constexpr (sizeof(T) == 1)
            value = static_cast<T>(cursor.U8());
        else if constexpr (sizeof(T) == 2)
            value = static_cast<T>(cursor.U16());
        else
            value = static_cast<T>(cursor.U32());
        Failed |= cursor.Failed();
        return value;
    }
    std::uint8_t U8(std::int64_t at) noexcept { return Read<std::uint8_t>(at); }
    std::uint16_t U16(std::int64_t at) noexcept { return Read<std::uint16_t>(at); }
    std::int16_t S16(std::int64_t at) noexcept { return Read<std::int16_t>(at); }
    std::uint32_t U32(std::int64_t at) noexcept { return Read<std::uint32_t>(at); }
    // The high byte, then a 16-bit value: bytes 01 02 03 give 0x010203.
    std::uint32_t U24(std::int64_t at) noexcept { return std::uint32_t(U8(at)) << 16 | U16(at + 1); }
    double F2Dot14(std::int64_t at) noexcept { return S16(at) / 16384.0; }
    // Signed with 16 fraction bits: 0x00018000 is 1.5.
    double Fixed(std::int64_t at) noexcept { return static_cast<std::int32_t>(U32(at)) / 65536.0; }
    // The i-th varying field of a paint uses the index i above the base. Without a store the
    // result is 0, so variable formats then give their default values. Deltas come in the raw
    // units of the field, and the caller scales them.
    double Delta(std::uint32_t varIndexBase, std::uint32_t i) const noexcept
    {
        if (!Store || varIndexBase == 0xFFFFFFFF)
            return 0;
        return Store->Delta(varIndexBase + i, Coordinates);
    }
    // The palette entry with its alpha scaled, or black for an index outside.
    void Colour(std::uint16_t index, double alpha, double& r, double& g, double& b, double& a) const noexcept
    {
        if (index < Palette.size()) {
            const auto& entry = Palette[index];
            r = entry.R;
            g = entry.G;
            b = entry.B;
            a = entry.A * alpha;
        } else {
            // Index 0xFFFF, the text colour, always ends up here, as a palette has at most 65535
            // entries and so no index above 65534.
            r = g = b = 0;
            a = alpha;
        }
    }
};

ColorV1Affine ColorFontV1::Compose(const ColorV1Affine& a, const ColorV1Affine& b) noexcept
{
    // The result applies b first, then a. With a moving by 10 and b scaling by 2, x = 3 goes to 6
    // and then to 16; swapping the arguments would give 26.
    return {a.XX * b.XX + a.XY * b.YX, a.YX * b.XX + a.YY * b.YX, a.XX * b.XY + a.XY * b.YY,
            a.YX * b.XY + a.YY * b.YY, a.XX * b.Dx + a.XY * b.Dy + a.Dx, a.YX * b.Dx + a.YY * b.Dy + a.Dy};
}

ColorV1Affine ColorFontV1::Rotate(double angle) noexcept
{
    // Angles are in half turns, as stored in the font: 0.5 is 90 degrees and takes the point (1,
    // 0) to (0, 1).
    const double theta = angle * std::numbers::pi;
    return {std::cos(theta), std::sin(theta), -std::sin(theta), std::cos(theta), 0, 0};
}

ColorV1Affine ColorFontV1::Skew(double ax, double ay) noexcept
{
    // Also in half turns. An ax of 0.25 is 45 degrees and makes XY -1, so a point at height 10
    // moves 10 to the left.
    return {1, std::tan(ay * std::numbers::pi), -std::tan(ax * std::numbers::pi), 1, 0, 0};
}

ColorV1Affine ColorFontV1::AroundCenter(const ColorV1Affine& m, double cx, double cy) noexcept
{
    // Read from right to left: move the centre to the origin, apply m, move back. Scaling by 2
    // around x = 10 leaves 10 in place and takes 12 to 14.
    return Compose(Compose(ColorV1Affine{1, 0, 0, 1, cx, cy}, m), ColorV1Affine{1, 0, 0, 1, -cx, -cy});
}

bool ColorFontV1::IsColorV1(const TrueTypeFont& font) noexcept
{
    std::int32_t offset = 0;
    std::int32_t length = 0;
    // The version takes two bytes, so a shorter table cannot be version 1.
    if (!font.TryGetTable("COLR", offset, length) || length <= 1 || offset < 0)
        return false;
    FontReader<Merken> cursor(font.Data(), std::size_t(offset), font.Data().size());
    const std::uint16_t version = cursor.U16();
    return !cursor.Failed() && version != 0;
}

// COLR v1 header: baseGlyphListOffset at 14, layerListOffset at 18,
// varIndexMapOffset at 26, itemVariationStoreOffset at 30.
std::vector<ColorV1Layer> ColorFontV1::Layers(const TrueTypeFont& font, std::int32_t glyphId, std::int32_t palette,
                                              std::span<const double> coordinates)
{
    std::int32_t colr = 0;
    std::int32_t length = 0;
    std::int32_t cpal = 0;
    std::int32_t cpalLength = 0;
    if (!IsColorV1(font) || !font.TryGetTable("COLR", colr, length) || !font.TryGetTable("CPAL", cpal, cpalLength))
        return {};
    Context context;
    context.Data = font.Data();
    if (!ColorFont::TryReadPalette(context.Data, cpal, palette, context.Palette))
        return {};
    const std::uint32_t baseList = context.U32(colr + 14);
    const std::uint32_t layerList = context.U32(colr + 18);
    // One test covers both reads. A zero offset means the table has no version 1 glyphs.
    if (context.Failed || baseList == 0)
        return {};
    context.BaseGlyphList = colr + std::int64_t(baseList);
    // The -1 makes Walk skip layer paints in a font without a layer list.
    context.LayerList = layerList == 0 ? -1 : colr + std::int64_t(layerList);
    // Looked up before the variation store is parsed, so a glyph without a colour paint costs
    // little.
    const std::int64_t paint = FindBaseGlyphPaint(context, glyphId);
    if (paint < 0 || context.Failed)
        return {};
    // The store offset at 30 ends at byte 34, and a shorter table does not have the field. With no
    // coordinates the store is not needed, as all deltas stay 0.
    if (length >= 34 && !coordinates.empty()) {
        const std::uint32_t mapOffset = context.U32(colr + 26);
        const std::uint32_t storeOffset = context.U32(colr + 30);
        if (storeOffset != 0) {
            try {
                context.Store = ItemVariationStore::Parse(context.Data, std::size_t(colr) + storeOffset,
                                                          mapOffset == 0 ? 0 : std::size_t(colr) + mapOffset);
            } catch (const ArgumentOutOfRangeException&) {
                // A store reaching outside the font yields no layers at all, rather than the glyph
                // in its default shape.
                return {};
            }
            context.Coordinates = coordinates;
        }
    }
    // The outcome is not tested: layers collected before a fault or a limit are still returned.
    Walk(context, paint, ColorV1Affine::Identity(), 0, ColorV1CompositeMode::SrcOver);
    return std::move(context.Output);
}

// BaseGlyphList: count u32, then (glyph u16, paint Offset32) sorted by glyph.
std::int64_t ColorFontV1::FindBaseGlyphPaint(Context& context, std::int32_t glyph)
{
    const std::int64_t list = context.BaseGlyphList;
    std::int64_t low = 0;
    // With an empty list this is -1, so the search ends at once and reports no paint.
    std::int64_t high = std::int64_t(context.U32(list)) - 1;
    while (low <= high && !context.Failed) {
        const std::int64_t middle = low + (high - low) / 2;
        // Records of six bytes follow the four-byte count, so record 2 starts at list + 16.
        const std::int64_t record = list + 4 + 6 * middle;
        const std::int32_t found = context.U16(record);
        if (found == glyph) {
            const std::uint32_t offset = context.U32(record + 2);
            // Paint offsets count from the start of the list, not from the table or the record.
            return context.Failed ? -1 : list + offset;
        }
        if (found < glyph)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

// The transform of formats 12 to 31 (the odd ones with their deltas) and
// the child it applies to.
bool ColorFontV1::TryReadTransform(Context& c, std::int64_t p, std::uint8_t format, ColorV1Affine& t,
                                   std::int64_t& child)
{
    // The child's offset is relative to this paint and takes the three bytes after the format.
    child = p + c.U24(p + 1);
    const bool variable = (format & 1) != 0;
    // Where the varIndexBase sits for the variable formats 15 to 31.
    static constexpr std::int32_t kVarIndex[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 8, 0, 12,
                                                   0, 6, 0, 10, 0, 6, 0, 10, 0, 8, 0, 12};
    // Format 13 gets the no-variation index here because it keeps its own one behind the matrix,
    // read below.
    const std::uint32_t base = variable && format >= 15 ? c.U32(p + kVarIndex[format]) : 0xFFFFFFFF;
    auto d = [&c, base](std::uint32_t i) { return c.Delta(base, i); };
    switch (format) {
    case 12:
    case 13: {
        // The matrix sits apart from the paint: six values of four bytes in the order XX, YX, XY,
        // YY, Dx, Dy, which puts the variation index at a + 24.
        const std::int64_t a = p + c.U24(p + 4);
        const std::uint32_t vb = format == 13 ? c.U32(a + 24) : 0xFFFFFFFF;
        // Deltas for these fields are in 1/65536 steps.
        auto fd = [&c, vb](std::uint32_t i) { return c.Delta(vb, i) / 65536.0; };
        t = {c.Fixed(a) + fd(0), c.Fixed(a + 4) + fd(1), c.Fixed(a + 8) + fd(2), c.Fixed(a + 12) + fd(3),
             c.Fixed(a + 16) + fd(4), c.Fixed(a + 20) + fd(5)};
        break;
    }
    case 14:
    case 15:
        // Offsets are whole font units, so their deltas are added unscaled.
        t = {1, 0, 0, 1, c.S16(p + 4) + d(0), c.S16(p + 6) + d(1)};
        break;
    case 16:
    case 17:
        // Scale deltas are in 1/16384 steps: a delta of 8192 adds 0.5 to the factor.
        t = {c.F2Dot14(p + 4) + d(0) / 16384, 0, 0, c.F2Dot14(p + 6) + d(1) / 16384, 0, 0};
        break;
    case 18:
    case 19:
        // Delta numbers follow the order of the stored fields: 0 and 1 for the factors, 2 and 3
        // for the centre.
        t = AroundCenter({c.F2Dot14(p + 4) + d(0) / 16384, 0, 0, c.F2Dot14(p + 6) + d(1) / 16384, 0, 0},
                         c.S16(p + 8) + d(2), c.S16(p + 10) + d(3));
        break;
    case 20:
    case 21: {
        const double s = c.F2Dot14(p + 4) + d(0) / 16384;
        t = {s, 0, 0, s, 0, 0};
        break;
    }
    case 22:
    case 23: {
        const double s = c.F2Dot14(p + 4) + d(0) / 16384;
        // A uniform scale has a single factor, which moves the centre up to deltas 1 and 2.
        t = AroundCenter({s, 0, 0, s, 0, 0}, c.S16(p + 6) + d(1), c.S16(p + 8) + d(2));
        break;
    }
    case 24:
    case 25:
        t = Rotate(c.F2Dot14(p + 4) + d(0) / 16384);
        break;
    case 26:
    case 27:
        t = AroundCenter(Rotate(c.F2Dot14(p + 4) + d(0) / 16384), c.S16(p + 6) + d(1), c.S16(p + 8) + d(2));
        break;
    case 28:
    case 29:
        t = Skew(c.F2Dot14(p + 4) + d(0) / 16384, c.F2Dot14(p + 6) + d(1) / 16384);
        break;
    case 30:
    case 31:
        t = AroundCenter(Skew(c.F2Dot14(p + 4) + d(0) / 16384, c.F2Dot14(p + 6) + d(1) / 16384),
                         c.S16(p + 8) + d(2), c.S16(p + 10) + d(3));
        break;
    default:
        return false;
    }
    return !c.Failed;
}

void ColorFontV1::Walk(Context& c, std::int64_t paint, const ColorV1Affine& m, std::int32_t depth,
                       ColorV1CompositeMode mode)
{
    // The depth limit ends cycles, and the budget ends graphs that stay shallow but reach the same
    // paints over and over. Neither sets Failed, so the rest is just not drawn. A negative
    // position is a glyph FindBaseGlyphPaint did not find.
    if (depth > kTiefe || paint < 0 || c.Failed || c.Budget <= 0)
        return;
    --c.Budget;
    const std::uint8_t format = c.U8(paint);
    switch (format) {
    case 1: {
        if (c.LayerList < 0)
            return;
        const std::uint32_t count = c.U8(paint + 1);
        const std::uint32_t first = c.U32(paint + 2);
        const std::uint32_t layers = c.U32(c.LayerList);
        for (std::uint32_t i = 0; i < count && !c.Failed; ++i) {
            // Added in 64 bits, because first may be near the 32-bit limit and would wrap back
            // into the list.
            const std::uint64_t index = std::uint64_t(first) + i;
            if (index >= layers)
                return;
            const std::uint32_t offset = c.U32(c.LayerList + 4 + 4 * std::int64_t(index));
            // Offsets in the layer list count from its own start. Layers are visited in list
            // order, so later ones are painted over earlier ones.
            Walk(c, c.LayerList + offset, m, depth + 1, mode);
        }
        return;
    }
    case 10: {
        const std::int64_t child = paint + c.U24(paint + 1);
        const std::int32_t glyph = c.U16(paint + 4);
        ColorV1Fill fill;
        // The fill starts from the identity and not from m, because m goes into the layer as the
        // transform; including it here would apply it twice. A glyph whose fill cannot be resolved
        // is left out.
        if (!c.Failed && TryResolveFill(c, child, ColorV1Affine::Identity(), 0, fill))
            c.Output.push_back(ColorV1Layer{glyph, std::move(fill), m, mode});
        return;
    }
    case 11:
        // Draws the paint of another base glyph under the current transform. A glyph that refers
        // back to itself is stopped by the depth limit.
        Walk(c, FindBaseGlyphPaint(c, c.U16(paint + 1)), m, depth + 1, mode);
        return;
    case 32: {
        const std::int64_t source = paint + c.U24(paint + 1);
        const std::uint8_t composite = c.U8(paint + 4);
        const std::int64_t backdrop = paint + c.U24(paint + 5);
        // The backdrop goes first because the output is in painting order. It keeps the
        // surrounding mode, while the source's layers carry the mode named here.
        Walk(c, backdrop, m, depth + 1, mode);
        // A mode number above Luminosity is unknown and leaves the surrounding mode in force.
        Walk(c, source, m, depth + 1,
             composite <= std::uint8_t(ColorV1CompositeMode::Luminosity) ? ColorV1CompositeMode(composite) : mode);
        return;
    }
    default:
        break;
    }
    ColorV1Affine t;
    std::int64_t child = 0;
    // The new transform is innermost, so it acts before those gathered so far. Fills met outside a
    // glyph paint have no outline to colour and add nothing.
    if (format >= 12 && format <= 31 && TryReadTransform(c, paint, format, t, child))
        Walk(c, child, Compose(m, t), depth + 1, mode);
}

bool ColorFontV1::TryResolveFill(Context& c, std::int64_t paint, const ColorV1Affine& f, std::int32_t depth,
                                 ColorV1Fill& fill)
{
    // No budget is needed here: a fill paint has at most one child, so the depth limit alone
    // bounds the chain.
    if (depth > kTiefe || paint < 0 || c.Failed)
        return false;
    const std::uint8_t format = c.U8(paint);
    const bool variable = (format & 1) != 0;
    fill = ColorV1Fill{};
    switch (format) {
    case 2:
    case 3: {
        const std::uint32_t base = format == 3 ? c.U32(paint + 5) : 0xFFFFFFFF;
        // Alpha is delta 0, the one varying field of a solid fill, again in 1/16384 steps.
        const double alpha = c.F2Dot14(paint + 3) + c.Delta(base, 0) / 16384;
        c.Colour(c.U16(paint + 1), alpha, fill.R, fill.G, fill.B, fill.A);
        return !c.Failed;
    }
    case 4:
    case 5:
    case 6:
    case 7: {
        // The six 16-bit values start at byte 4, so the variation index follows at 16.
        const std::uint32_t base = variable ? c.U32(paint + 16) : 0xFFFFFFFF;
        double v[6];
        // Formats 6 and 7 store x, y and radius twice, which puts the radii at 2 and 5. They are
        // unsigned: 40000 read as signed would become -25536.
        for (std::uint32_t i = 0; i < 6; ++i)
            v[i] = (format >= 6 && (i == 2 || i == 5) ? double(c.U16(paint + 4 + 2 * i)) : double(c.S16(paint + 4 + 2 * i)))
                + c.Delta(base, i);
        fill.Stops = ReadColorLine(c, paint + c.U24(paint + 1), variable, fill.Extend);
        if (format <= 5) {
            fill.Kind = ColorV1FillKind::LinearGradient;
            // The transforms between the glyph and the gradient are worked into the points, as a
            // fill has no transform of its own.
            const auto p0 = f.Apply(v[0], v[1]);
            const auto p1 = f.Apply(v[2], v[3]);
            const auto p2 = f.Apply(v[4], v[5]);
            fill.X0 = p0.X, fill.Y0 = p0.Y, fill.X1 = p1.X, fill.Y1 = p1.Y, fill.X2 = p2.X, fill.Y2 = p2.Y;
        } else {
            fill.Kind = ColorV1FillKind::RadialGradient;
            const auto c0 = f.Apply(v[0], v[1]);
            const auto c1 = f.Apply(v[3], v[4]);
            fill.X0 = c0.X, fill.Y0 = c0.Y, fill.X1 = c1.X, fill.Y1 = c1.Y;
            // A fill holds circles, not ellipses, so an uneven transform is averaged: scaling by 2
            // and 8 takes radius 10 to 40.
            fill.R0 = v[2] * f.MeanScale();
            fill.R1 = v[5] * f.MeanScale();
        }
        return !c.Failed;
    }
    case 8:
    case 9: {
        const std::uint32_t base = variable ? c.U32(paint + 12) : 0xFFFFFFFF;
        ColorV1Extend extend = ColorV1Extend::Pad;
        auto stops = ReadColorLine(c, paint + c.U24(paint + 1), variable, extend);
        const auto centre = f.Apply(c.S16(paint + 4) + c.Delta(base, 0), c.S16(paint + 6) + c.Delta(base, 1));
        // Angles are stored in half turns less one: -1 is 0 degrees, 0 is 180 and 0.5 is 270. The
        // delta is brought to the same unit before the shift.
        const double start = (c.F2Dot14(paint + 8) + c.Delta(base, 2) / 16384 + 1) * 180;
        const double end = (c.F2Dot14(paint + 10) + c.Delta(base, 3) / 16384 + 1) * 180;
        fill = ColorV1Fill::Sweep(std::move(stops), extend, centre.X, centre.Y, start, end);
        return !c.Failed;
    }
    default:
        break;
    }
    ColorV1Affine t;
    std::int64_t child = 0;
    // Passes through transforms until a colour or gradient turns up. Any other paint, such as a
    // nested glyph, is refused, and Walk then drops the layer.
    if (format >= 12 && format <= 31 && TryReadTransform(c, paint, format, t, child))
        return TryResolveFill(c, child, Compose(f, t), depth + 1, fill);
    return false;
}

// ColorLine: extend u8, numStops u16, stops of stopOffset F2DOT14,
// paletteIndex u16, alpha F2DOT14 (and varIndexBase u32 when variable).
std::vector<ColorV1Stop> ColorFontV1::ReadColorLine(Context& c, std::int64_t offset, bool variable,
                                                    ColorV1Extend& extend)
{
    const std::uint8_t mode = c.U8(offset);
    extend = mode == 1 ? ColorV1Extend::Repeat : mode == 2 ? ColorV1Extend::Reflect : ColorV1Extend::Pad;
    const std::uint16_t count = c.U16(offset + 1);
    const std::int64_t size = variable ? 10 : 6;
    std::vector<ColorV1Stop> stops;
    // Counted over all gradients of the call, since many paints may point to the same colour line.
    c.Stops += count;
    // The failure test comes first because a negative offset has set it by then, and the cast
    // would make that a huge position. A stop takes 6 bytes, or 10 with its variation index, so 4
    // variable stops need 40.
    if (c.Failed || c.Stops > kMeisteStopps
        || !FontReader<Merken>(c.Data, std::size_t(offset + 3), c.Data.size()).Fits(std::size_t(size * count))) {
        // Too many stops end the entire walk, not just this gradient.
        c.Failed = true;
        return stops;
    }
    stops.reserve(count);
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t at = offset + 3 + size * i;
        const std::uint32_t base = variable ? c.U32(at + 6) : 0xFFFFFFFF;
        ColorV1Stop stop;
        // Stops keep their stored order, and offsets are neither sorted nor limited to 0 to 1.
        // Delta 0 belongs to the offset, delta 1 to the alpha.
        stop.Offset = c.F2Dot14(at) + c.Delta(base, 0) / 16384;
        c.Colour(c.U16(at + 2), c.F2Dot14(at + 4) + c.Delta(base, 1) / 16384, stop.R, stop.G, stop.B, stop.A);
        stops.push_back(stop);
    }
    return stops;
}

}
