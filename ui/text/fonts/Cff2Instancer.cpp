/*
 * Fixes a variable CFF2 font at one design position and writes it as a static OpenType font with a
 * CFF table. Locate turns user coordinates into normalized ones, parses the CFF2 table and
 * computes the region scalars; Draw then interprets single glyphs with them, and Advances applies
 * the HVAR deltas to the widths. BuildSfnt joins the parts: it has BuildCff draw and encode the
 * glyphs, gathers their side bearings on the way, and then writes new metrics beside the copied
 * tables. The side bearings exist just after BuildCff has run, so that order must stay.
 */
#include "ui/text/fonts/Cff2Instancer.h"

#include "ui/text/fonts/FontReader.h"
#include "ui/text/fonts/SfntWriter.h"
#include "ui/text/fonts/TrueTypeFont.h"
#include "ui/text/fonts/VariableFont.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "base/RecordText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace Zerant::Global::Fonts {
namespace {

// The sfnt version that announces CFF outlines instead of glyf ones.
constexpr std::uint32_t OttoVersion = 0x4F54544F;

// The five-byte integer form, so that a DICT's size does not depend on its
// values and one layout pass suffices.
void DictInt(BeWriter& w, std::int64_t value, std::initializer_list<std::uint8_t> op)
{
    // An empty op writes the operand alone, so several calls in a row build an operator with more
    // than one operand.
    w.U8(29).U32(static_cast<std::uint32_t>(static_cast<std::int32_t>(value)));
    for (const auto b : op)
        w.U8(b);
}

std::int64_t Round(double v)
{
    // Halves go up, also below zero: 2.5 becomes 3 and -2.5 becomes -2.
    const double r = std::floor(v + 0.5);
    // Far outside any CFF number: leave it to EncodeNumber to refuse.
    if (!(std::fabs(r) < 1e9))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int64_t>(r);
}

std::vector<std::uint8_t> Ascii(std::string_view text)
{
    return {text.begin(), text.end()};
}

}

std::string Cff2InstanceResult::ToString() const
{
    std::string list = "[";
    if (Glyphs)
        for (std::size_t i = 0; i < Glyphs->size(); ++i)
            list += (i ? ", " : "") + (*Glyphs)[i].ToString();
    return RecordText("Cff2InstanceResult").FeldText("Glyphs", list + "]").Str();
}

// A signed 16-bit number with 14 fraction bits: 0x6000 is 24576 / 16384 = 1.5 and 0xC000 is -1.
double Cff2Instancer::F2Dot14(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return FontReader<Werfen>(bytes).S16(offset) / 16384.0;
}

// Returns one coordinate per axis, in the order of axes, which the region scalars rely on. Axes
// missing from userCoords take their default, and tags the font does not have are ignored.
std::vector<double> Cff2Instancer::NormalizeCoords(const TrueTypeFont& font, std::span<const VariationAxis> axes,
                                                   const std::map<std::string, double>& userCoords)
{
    std::vector<double> coords;
    coords.reserve(axes.size());
    for (const auto& axis : axes) {
        const auto found = userCoords.find(axis.Tag);
        coords.push_back(VariableFont::Normalize(axis, found == userCoords.end() ? axis.Default : found->second));
    }
    // avar remaps normalized values, so it has to follow the loop.
    VariableFont::ApplyAvar(font, coords);
    return coords;
}

// Table is a view into the font's data, so the font must outlive the Location. Coords is kept
// because Advances needs the same position for HVAR.
Cff2Instancer::Location Cff2Instancer::Locate(const TrueTypeFont& font, const std::map<std::string, double>& userCoords)
{
    std::int32_t offset = 0;
    std::int32_t length = 0;
    if (!font.TryGetTable("CFF2", offset, length) || offset < 0 || length < 0)
        throw InvalidDataException("Keine CFF2-Tabelle.");
    const auto data = font.Data();
    // The sum is formed in size_t; two large 32-bit values could overflow as int.
    if (std::size_t(offset) + std::size_t(length) > data.size())
        throw InvalidDataException("CFF2-Tabelle jenseits der Datei.");
    Location location;
    location.Table = data.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    const auto axes = VariableFont::Axes(font);
    const auto coords = NormalizeCoords(font, axes, userCoords);
    location.Tables = Cff2Tables::Parse(location.Table);
    location.Scalars = location.Tables.VarStore.ComputeScalars(coords);
    location.Coords = coords;
    return location;
}

// Starts from the font's default widths and adds the HVAR delta of each glyph. Without HVAR, or
// for a glyph with no usable delta set, the default width stands.
std::vector<std::int32_t> Cff2Instancer::Advances(const TrueTypeFont& font, std::span<const double> coords,
                                                  std::size_t glyphCount)
{
    std::vector<std::int32_t> advances;
    advances.reserve(glyphCount);
    for (std::size_t g = 0; g < glyphCount; ++g)
        advances.push_back(font.AdvanceWidth(static_cast<std::int32_t>(g)));
    std::int32_t offset = 0;
    std::int32_t length = 0;
    if (!font.TryGetTable("HVAR", offset, length) || offset < 0 || length < 0)
        return advances;
    const auto hvar = Teil(font.Data(), static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    const auto u16 = [&](std::size_t at) -> std::size_t { return FontReader<Werfen>(hvar).U16(at); };
    const auto u32 = [&](std::size_t at) -> std::size_t { return FontReader<Werfen>(hvar).U32(at); };
    // Both offsets count from the start of HVAR: s leads to the variation store and map to the
    // advance mapping, where 0 means that there is none.
    const std::size_t s = u32(4);
    const std::size_t map = u32(8);
    const auto scalars = Cff2VarStore::ParseStore(hvar, s).ComputeScalars(coords);
    const std::size_t dataCount = u16(s + 6);
    // The advance mapping gives each glyph its (outer, inner) delta set;
    // without one, glyph g takes row g of the first ItemVariationData.
    std::size_t mapCount = 0;
    std::size_t entrySize = 0;
    std::size_t innerBits = 0;
    std::size_t entries = 0;
    if (map != 0) {
        const std::size_t format = FontReader<Werfen>(hvar).U8(map);
        const std::size_t entryFormat = FontReader<Werfen>(hvar).U8(map + 1);
        // Format 1 has a 32-bit entry count and format 0 a 16-bit one, which is why the entries
        // begin 6 or 4 bytes in.
        mapCount = format == 1 ? u32(map + 2) : u16(map + 2);
        entries = map + (format == 1 ? 6 : 4);
        // The entry format packs two sizes, each stored less one. For 0x13 an entry has 2 bytes
        // and 4 inner bits, so the entry 0x0025 means outer 2, inner 5.
        entrySize = ((entryFormat >> 4) & 3) + 1;
        innerBits = (entryFormat & 0x0F) + 1;
        // The entries are read by plain indexing further down, so their whole range is checked
        // here once.
        PruefeBereich(entries, mapCount * entrySize, hvar.size());
    }
    for (std::size_t g = 0; g < glyphCount; ++g) {
        std::size_t outer = 0;
        std::size_t inner = g;
        if (map != 0) {
            // An empty map would make mapCount - 1 wrap around.
            if (mapCount == 0)
                continue;
            // Glyphs past the end of the map share its last entry: with 3 entries, glyph 7 uses
            // entry 2.
            const std::size_t at = entries + std::min(g, mapCount - 1) * entrySize;
            std::size_t entry = 0;
            for (std::size_t k = 0; k < entrySize; ++k)
                entry = entry << 8 | hvar[at + k];
            outer = entry >> innerBits;
            inner = entry & ((std::size_t(1) << innerBits) - 1);
        }
        if (outer >= dataCount || outer >= scalars.size())
            continue;
        // The offsets of the variation data count from the start of the store, not of the table.
        const std::size_t data = s + u32(s + 8 + 4 * outer);
        const std::size_t itemCount = u16(data);
        const std::size_t wordCount = u16(data + 2);
        const std::size_t regions = u16(data + 4);
        if (inner >= itemCount)
            continue;
        // The top bit of the word count doubles both delta sizes, from 2 and 1 bytes to 4 and 2.
        const bool wide = (wordCount & 0x8000) != 0;
        const std::size_t words = std::min(wordCount & 0x7FFF, regions);
        const std::size_t big = wide ? 4 : 2;
        const std::size_t small = wide ? 2 : 1;
        // Rows follow the six header bytes and the region indices. With 3 regions, 1 of them a
        // word and no wide flag, a row has 2 + 1 + 1 = 4 bytes, so row 2 starts at data + 6 + 6 +
        // 8 = data + 20.
        std::size_t at = data + 6 + 2 * regions + inner * (words * big + (regions - words) * small);
        double delta = 0;
        for (std::size_t r = 0; r < regions && r < scalars[outer].size(); ++r) {
            const std::size_t size = r < words ? big : small;
            std::int64_t value = 0;
            if (size == 4)
                value = FontReader<Werfen>(hvar).S32(at);
            else if (size == 2)
                value = FontReader<Werfen>(hvar).S16(at);
            else
                value = FontReader<Werfen>(hvar).At<std::int8_t>(at);
            at += size;
            // Column r belongs to the region whose scalar has the same position in scalars[outer].
            // The sum is rounded once at the end, so that fractions of several regions can add up.
            delta += static_cast<double>(value) * scalars[outer][r];
        }
        // hmtx stores widths as unsigned 16-bit numbers, hence the clamp.
        advances[g] = static_cast<std::int32_t>(std::clamp<std::int64_t>(advances[g] + Round(delta), 0, 65535));
    }
    return advances;
}

// Takes a new interpreter per glyph, since pen, stack and counters carry over within one. A glyph
// past the interpreter's limits comes back without commands.
Cff2GlyphOutline Cff2Instancer::Location::Draw(std::size_t glyph) const
{
    Cff2CharstringInterpreter interpreter(Table, Tables, Scalars);
    return interpreter.Run(static_cast<std::int32_t>(glyph));
}

// Holds the outlines of the whole font at once, unlike Build with coordinates, which draws them
// one at a time.
Cff2InstanceResult Cff2Instancer::Instantiate(const TrueTypeFont& font, const std::map<std::string, double>& userCoords)
{
    const auto location = Locate(font, userCoords);
    std::vector<Cff2GlyphOutline> glyphs;
    glyphs.reserve(location.GlyphCount());
    for (std::size_t g = 0; g < location.GlyphCount(); ++g)
        glyphs.push_back(location.Draw(g));
    return Cff2InstanceResult{std::make_shared<const std::vector<Cff2GlyphOutline>>(std::move(glyphs))};
}

// Picks the shortest form that holds v, the reverse of the interpreter's ReadNumber. 1000 gives
// 892 = 3 * 256 + 124 and so the bytes 250 124; -1000 gives 254 124; 2000 gives 28 7 208.
void Cff2StaticFontBuilder::EncodeNumber(std::vector<std::uint8_t>& out, std::int64_t v)
{
    if (v >= -107 && v <= 107) {
        out.push_back(static_cast<std::uint8_t>(v + 139));
    } else if (v >= 108 && v <= 1131) {
        out.push_back(static_cast<std::uint8_t>(((v - 108) >> 8) + 247));
        out.push_back(static_cast<std::uint8_t>((v - 108) & 0xFF));
    } else if (v <= -108 && v >= -1131) {
        out.push_back(static_cast<std::uint8_t>(((-v - 108) >> 8) + 251));
        out.push_back(static_cast<std::uint8_t>((-v - 108) & 0xFF));
    } else if (v >= -32768 && v <= 32767) {
        out.push_back(28);
        out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
        out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    } else {
        // Cut to 16 bits the outline would silently wrap.
        throw InvalidDataException("CFF2: Koordinate " + std::to_string(v)
                                   + " passt in keine CFF-Zahl (hoechstens 32767 vom Vorgaenger).");
    }
}

std::vector<std::uint8_t> Cff2StaticFontBuilder::EncodeCharString(const Cff2GlyphOutline& outline, std::int32_t width)
{
    std::vector<std::uint8_t> out;
    std::int64_t px = 0;
    std::int64_t py = 0;
    bool moved = false;
    const auto moveTo = [&](std::int64_t x, std::int64_t y) {
        // Type 2 expects the width as an extra operand before the first stack-clearing operator.
        // It is written in full because the Private DICT is empty and the nominal width it would
        // be relative to defaults to 0.
        if (!moved)
            EncodeNumber(out, width);
        moved = true;
        EncodeNumber(out, x - px);
        EncodeNumber(out, y - py);
        out.push_back(21);
        px = x;
        py = y;
    };
    if (outline.Commands) {
        for (const auto& command : *outline.Commands) {
            const auto& points = *command.Points;
            switch (command.Kind) {
            case Cff2PathKind::Move:
                moveTo(Round(points[0].X), Round(points[0].Y));
                break;
            case Cff2PathKind::Line:
            case Cff2PathKind::Curve:
                // Type 2 draws nothing before a moveto: start at the pen.
                if (!moved)
                    moveTo(px, py);
                for (const auto& p : points) {
                    const std::int64_t x = Round(p.X);
                    const std::int64_t y = Round(p.Y);
                    EncodeNumber(out, x - px);
                    EncodeNumber(out, y - py);
                    px = x;
                    py = y;
                }
                // One operator per segment keeps at most six operands on the stack, well under
                // Type 2's limit of 48.
                out.push_back(command.Kind == Cff2PathKind::Line ? 5 : 8);
                break;
            case Cff2PathKind::Close:
                // Writes nothing: in Type 2 the next moveto or endchar closes the contour.
                break;
            }
        }
    }
    // A glyph without drawing commands still needs its width, here placed before endchar.
    if (!moved)
        EncodeNumber(out, width);
    out.push_back(14);
    return out;
}

// Writes the count, the offset size, one offset more than there are items, and the data. Items of
// 3 and 5 bytes give count 2, size 1 and offsets 1, 4, 9. An empty INDEX is the two count bytes
// alone.
std::vector<std::uint8_t> Cff2StaticFontBuilder::EncodeIndex(std::span<const std::vector<std::uint8_t>> items)
{
    if (items.size() > 65535)
        throw InvalidDataException("CFF2: mehr als 65535 Glyphen passen in keine CFF-Schrift.");
    BeWriter w;
    w.U16(static_cast<std::uint16_t>(items.size()));
    if (items.empty())
        return w.Take();
    // Offsets start at 1, so the last one is the data size plus 1. It is the largest and decides
    // how many bytes each offset takes.
    std::size_t last = 1;
    for (const auto& item : items)
        last += item.size();
    const std::size_t offSize = last <= 0xFF ? 1 : last <= 0xFFFF ? 2 : last <= 0xFFFFFF ? 3 : 4;
    if (last > 0xFFFFFFFFu)
        throw InvalidDataException("CFF2: die Glyphen passen in keine CFF-Tabelle.");
    w.U8(static_cast<std::uint8_t>(offSize));
    std::size_t offset = 1;
    const auto writeOffset = [&](std::size_t value) {
        for (std::size_t k = offSize; k-- > 0;)
            w.U8(static_cast<std::uint8_t>(value >> (8 * k)));
    };
    writeOffset(offset);
    for (const auto& item : items)
        writeOffset(offset += item.size());
    for (const auto& item : items)
        w.Bytes(item);
    return w.Take();
}

// Format 0 lists a string id per glyph and leaves out glyph 0, which is .notdef by definition. Ids
// 0 to 390 are CFF's standard strings, so glyph 1 gets 391, the first entry of the font's own
// String INDEX; BuildCff fills that in the same order.
std::vector<std::uint8_t> Cff2StaticFontBuilder::BuildCharset(std::size_t glyphCount)
{
    BeWriter w;
    w.U8(0);
    for (std::size_t g = 1; g < glyphCount; ++g)
        w.U16(static_cast<std::uint16_t>(390 + g));
    return w.Take();
}

// Keeps printable ASCII without spaces or PostScript delimiters: "My Font (Bold)" becomes
// "MyFontBold". If nothing remains, a fixed name keeps the Name INDEX entry from being empty.
std::string Cff2StaticFontBuilder::SanitizeName(std::string_view name)
{
    std::string clean;
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 33 && b <= 126 && std::string_view("[](){}<>/%").find(c) == std::string_view::npos)
            clean += c;
    }
    return clean.empty() ? "Instanced" : clean;
}

std::vector<std::uint8_t> Cff2StaticFontBuilder::BuildCff(const Cff2InstanceResult& result,
                                                          std::span<const std::int32_t> advances, std::string_view name)
{
    return BuildCff(result.Glyphs ? result.Glyphs->size() : 0, [&](std::size_t g) { return (*result.Glyphs)[g]; },
                    advances, name);
}

// Calls glyph once per index in rising order and keeps the encoded bytes, not the outlines. Glyphs
// without an entry in advances get width 0.
std::vector<std::uint8_t> Cff2StaticFontBuilder::BuildCff(std::size_t n, const GlyphSource& glyph,
                                                          std::span<const std::int32_t> advances, std::string_view name)
{
    if (n > 65535)
        throw InvalidDataException("CFF2: mehr als 65535 Glyphen passen in keine CFF-Schrift.");
    std::vector<std::vector<std::uint8_t>> charStrings;
    charStrings.reserve(n);
    std::size_t total = 0;
    for (std::size_t g = 0; g < n; ++g) {
        charStrings.push_back(EncodeCharString(glyph(g), g < advances.size() ? advances[g] : 0));
        total += charStrings.back().size();
        // Tested inside the loop, so a font that grows too large stops before the remaining glyphs
        // are drawn.
        if (total > MaxCharStringBytes)
            throw InvalidDataException("CFF2: Die Umrisse der Instanz waeren groesser als 128 MiB.");
    }
    const auto charStringIndex = EncodeIndex(charStrings);
    const std::vector<std::vector<std::uint8_t>> names{Ascii(SanitizeName(name))};
    const auto nameIndex = EncodeIndex(names);
    // Empty, because the interpreter has already expanded subroutine calls into plain path
    // commands.
    const auto globalSubrs = EncodeIndex({});
    // Beyond the string ids glyph names would wrap and collide: such fonts
    // are CID-keyed, with one Font DICT for every glyph.
    const bool cid = n > MaxNamedGlyphs;
    std::vector<std::vector<std::uint8_t>> strings;
    std::vector<std::uint8_t> charset;
    std::vector<std::uint8_t> fdSelect;
    if (cid) {
        // These become string ids 391 and 392, which the Top DICT names below; their order
        // matters.
        strings = {Ascii("Adobe"), Ascii("Identity")};
        BeWriter c;
        // Charset format 2 with a single range: it starts at CID 1 and covers n - 2 more, up to n
        // - 1, so each CID equals its glyph index.
        c.U8(2).U16(1).U16(static_cast<std::uint16_t>(n - 2));
        charset = c.Take();
        BeWriter f;
        // FDSelect format 3 with one range: from glyph 0 on, Font DICT 0, with n as the closing
        // sentinel.
        f.U8(3).U16(1).U16(0).U8(0).U16(static_cast<std::uint16_t>(n));
        fdSelect = f.Take();
    } else {
        for (std::size_t g = 1; g < n; ++g)
            strings.push_back(Ascii("g" + std::to_string(g)));
        charset = BuildCharset(n);
    }
    const auto stringIndex = EncodeIndex(strings);

    // Every DICT integer has five bytes, so sizes are known before offsets.
    const auto topDict = [&](std::int64_t charsetAt, std::int64_t fdSelectAt, std::int64_t charStringsAt,
                             std::int64_t fdArrayAt, std::int64_t privateAt) {
        BeWriter w;
        if (cid) {
            // The registry, ordering and supplement operands make the font CID-keyed, and this
            // operator has to come first in the Top DICT.
            DictInt(w, 391, {});
            DictInt(w, 392, {});
            DictInt(w, 0, {12, 30});
            DictInt(w, static_cast<std::int64_t>(n), {12, 34});
        }
        DictInt(w, charsetAt, {15});
        DictInt(w, charStringsAt, {17});
        if (cid) {
            DictInt(w, fdArrayAt, {12, 36});
            DictInt(w, fdSelectAt, {12, 37});
        } else {
            // Private takes a size and an offset. The size is 0, so readers use the default
            // values, including the nominal width of 0 that EncodeCharString counts on.
            DictInt(w, 0, {});
            DictInt(w, privateAt, {18});
        }
        const std::vector<std::vector<std::uint8_t>> item{w.Take()};
        return EncodeIndex(item);
    };
    // In a CID-keyed font the Private entry belongs here instead of in the Top DICT.
    const auto fontDict = [&](std::int64_t privateAt) {
        BeWriter w;
        DictInt(w, 0, {});
        DictInt(w, privateAt, {18});
        const std::vector<std::vector<std::uint8_t>> item{w.Take()};
        return EncodeIndex(item);
    };
    // A trial run with zeros gives the final size, as the values do not change it.
    const std::size_t topSize = topDict(0, 0, 0, 0, 0).size();
    // The leading 4 is the CFF header. The sums from here on follow the order in which the parts
    // are written below; changing one without the other makes the offsets point at the wrong data.
    const std::size_t charsetAt = 4 + nameIndex.size() + topSize + stringIndex.size() + globalSubrs.size();
    const std::size_t fdSelectAt = charsetAt + charset.size();
    const std::size_t charStringsAt = fdSelectAt + fdSelect.size();
    const std::size_t fdArrayAt = charStringsAt + charStringIndex.size();
    const std::size_t privateAt = fdArrayAt + (cid ? fontDict(0).size() : 0);
    // DictInt stores signed 32-bit numbers. privateAt is the largest offset, so testing it covers
    // the others.
    if (privateAt > 0x7FFFFFFF)
        throw InvalidDataException("CFF2: die Glyphen passen in keine CFF-Tabelle.");
    const auto at = [](std::size_t v) { return static_cast<std::int64_t>(v); };

    BeWriter out;
    out.U8(1).U8(0).U8(4).U8(1);
    out.Bytes(nameIndex);
    out.Bytes(topDict(at(charsetAt), at(fdSelectAt), at(charStringsAt), at(fdArrayAt), at(privateAt)));
    out.Bytes(stringIndex).Bytes(globalSubrs).Bytes(charset).Bytes(fdSelect).Bytes(charStringIndex);
    if (cid)
        out.Bytes(fontDict(at(privateAt)));
    return out.Take();
}

// The outlines carry no coordinates, so no HVAR deltas can be applied: the list of advances is
// empty and BuildSfnt takes each width from the font.
std::vector<std::uint8_t> Cff2StaticFontBuilder::Build(const TrueTypeFont& font, const Cff2InstanceResult& result)
{
    const std::size_t n = result.Glyphs ? result.Glyphs->size() : 0;
    return BuildSfnt(font, n, [&](std::size_t g) { return (*result.Glyphs)[g]; }, Cff2Instancer::Advances(font, {}, 0));
}

// Glyphs are drawn as BuildCff asks for them, so the outlines are not all in memory together. The
// cap on the advances avoids work for a glyph count that BuildCff will refuse anyway.
std::vector<std::uint8_t> Cff2StaticFontBuilder::Build(const TrueTypeFont& font,
                                                       const std::map<std::string, double>& userCoords)
{
    const auto location = Cff2Instancer::Locate(font, userCoords);
    const std::size_t n = location.GlyphCount();
    return BuildSfnt(font, n, [&](std::size_t g) { return location.Draw(g); },
                     Cff2Instancer::Advances(font, location.Coords, std::min<std::size_t>(n, 65536)));
}

// given may be shorter than n; missing widths come from the font's AdvanceWidth.
std::vector<std::uint8_t> Cff2StaticFontBuilder::BuildSfnt(const TrueTypeFont& font, std::size_t n,
                                                           const GlyphSource& glyph,
                                                           std::span<const std::int32_t> given)
{
    std::vector<std::int32_t> advances(given.begin(), given.end());
    for (std::size_t g = advances.size(); g < n && g < 65536; ++g)
        advances.push_back(font.AdvanceWidth(static_cast<std::int32_t>(g)));
    // The leftmost point of each glyph, as the side bearing readers expect.
    std::vector<std::int32_t> sideBearings(advances.size(), 0);
    // Passes the outline through to BuildCff and notes its smallest rounded x, so no glyph is
    // drawn twice. Curve control points count too, and a glyph without points gets 0. Commands and
    // Points must be set, as they are in outlines from the interpreter.
    const auto measured = [&](std::size_t g) {
        auto outline = glyph(g);
        bool any = false;
        std::int64_t left = 0;
        for (const auto& command : *outline.Commands)
            for (const auto& p : *command.Points) {
                left = any ? std::min(left, Round(p.X)) : Round(p.X);
                any = true;
            }
        if (g < sideBearings.size())
            sideBearings[g] = static_cast<std::int32_t>(std::clamp<std::int64_t>(left, -32768, 32767));
        return outline;
    };
    // Fills sideBearings as a side effect through measured. It also refuses more than 65535
    // glyphs, so the glyph count written to hhea below fits 16 bits.
    const auto cff = BuildCff(n, measured, advances, font.ReadNameRecord(6).value_or("Instanced"));
    const auto data = font.Data();
    // A table that is absent or reaches past the end of the file counts as missing and is left out
    // of the result.
    const auto table = [&](std::string_view tag) -> std::optional<std::span<const std::uint8_t>> {
        std::int32_t offset = 0;
        std::int32_t length = 0;
        if (!font.TryGetTable(tag, offset, length) || offset < 0 || length < 0
            || std::size_t(offset) + std::size_t(length) > data.size())
            return std::nullopt;
        return data.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    };
    // hmtx is written anew with one full record per glyph, which hhea's
    // numberOfHMetrics then counts.
    const auto hhea = table("hhea");
    // The writes below reach byte 35 of hhea, hence the minimum of 36. If either table is missing
    // or too short, whatever is present is copied unchanged.
    const bool metrics = hhea && hhea->size() >= 36 && table("hmtx");
    std::vector<std::uint8_t> newHhea;
    std::vector<std::uint8_t> newHmtx;
    if (metrics) {
        newHmtx = GlyfReader::BuildHmtx(advances, sideBearings);
        newHhea.assign(hhea->begin(), hhea->end());
        const auto widest = advances.empty() ? 0 : *std::max_element(advances.begin(), advances.end());
        // Offset 10 is the largest advance, which has to match the new widths.
        Schreibe<std::uint16_t, Endian::Big>(newHhea, 10, static_cast<std::uint16_t>(widest));
        Schreibe<std::uint16_t, Endian::Big>(newHhea, 34, static_cast<std::uint16_t>(advances.size()));
    }
    std::vector<SfntTable> tables;
    for (const std::string_view tag : CopiedTables) {
        const auto bytes = table(tag);
        if (!bytes)
            continue;
        if (metrics && tag == "hhea")
            tables.push_back({std::string(tag), newHhea});
        else if (metrics && tag == "hmtx")
            tables.push_back({std::string(tag), newHmtx});
        else
            tables.push_back({std::string(tag), *bytes});
    }
    // The tag ends in a space because sfnt tags have four characters.
    tables.push_back({"CFF ", cff});
    return SfntWriter::Write(OttoVersion, tables);
}

}
