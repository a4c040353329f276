/*
 * Finds a glyph's embedded PNG in the CBLC/CBDT or sbix tables and returns a copy with its size
 * and placement. Both paths work alike: collect the strikes, sort them by distance from the wanted
 * ppem and try each until one holds the glyph, so a strike without it only leads to the next.
 * CBLC/CBDT goes first and sbix follows if that yields nothing. Counts and offsets come from the
 * font, so ranges are tested with Inside before bytes are touched directly, and FontReader is
 * asked for failure before its values are relied on.
 */
#include "ui/text/fonts/ColorBitmapFont.h"

#include "ui/text/fonts/FontReader.h"
#include "ui/text/fonts/TrueTypeFont.h"

#include "base/RecordText.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace Zerant::Global::Fonts {
namespace {

// Present tells a missing table from one whose offset and length happen to be 0.
struct Table {
    std::size_t Offset = 0;
    std::size_t Length = 0;
    bool Present = false;
};

// Negative values count as a missing table, because converted to size_t they would become huge
// positions.
Table Find(const TrueTypeFont& font, const char* tag) noexcept
{
    std::int32_t offset = 0;
    std::int32_t length = 0;
    if (!font.TryGetTable(tag, offset, length) || offset < 0 || length < 0)
        return {};
    return {std::size_t(offset), std::size_t(length), true};
}

// Compares length with the bytes left, since start plus length could wrap around.
bool Inside(std::span<const std::uint8_t> data, std::uint64_t start, std::uint64_t length) noexcept
{
    return start <= data.size() && length <= data.size() - start;
}

// Strikes nearest the wanted size first; equal distances keep table order.
void SortNearest(std::vector<std::pair<double, std::size_t>>& strikes, double ppem)
{
    // For a wanted size of 100, strikes of 20, 109 and 128 come out as 109, 128, 20, with
    // distances 9, 28 and 80.
    std::stable_sort(strikes.begin(), strikes.end(), [ppem](const auto& a, const auto& b) {
        return std::abs(a.first - ppem) < std::abs(b.first - ppem);
    });
}

// Gives the glyph its own bytes, independent of the font data. There is no range check here, so
// callers must have tested start and length with Inside.
std::shared_ptr<const std::vector<std::uint8_t>> Copy(std::span<const std::uint8_t> data, std::uint64_t start,
                                                      std::uint64_t length)
{
    const auto from = data.begin() + static_cast<std::ptrdiff_t>(start);
    return std::make_shared<const std::vector<std::uint8_t>>(from, from + static_cast<std::ptrdiff_t>(length));
}

}

// Shows the number of PNG bytes in place of the image itself, and empty text when there is no
// image.
std::string ColorBitmapGlyph::ToString() const
{
    return RecordText("ColorBitmapGlyph")
        .Feld("Found", Found)
        .FeldText("Png", Png ? std::to_string(Png->size()) + " Bytes" : std::string())
        .Feld("Ppem", Ppem)
        .Feld("Width", Width)
        .Feld("Height", Height)
        .Feld("Left", Left)
        .Feld("Bottom", Bottom)
        .Feld("Advance", Advance)
        .Str();
}

// Reads the size from the PNG's first chunk without decoding the image. The outputs are written
// only on success.
bool TryReadPngSize(const std::uint8_t* data, std::size_t length, std::int32_t& width, std::int32_t& height) noexcept
{
    static constexpr std::uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    // The smallest usable input is 24 bytes: signature 8, chunk length 4, the name IHDR 4, then
    // width and height. The length is tested first so that the byte accesses after it stay in
    // range.
    if (length < 24 || !std::equal(kSignature, kSignature + 8, data) || data[12] != 'I' || data[13] != 'H'
        || data[14] != 'D' || data[15] != 'R')
        return false;
    // Width and height are big-endian and sit at 16 and 20.
    FontReader<Merken> cursor(std::span<const std::uint8_t>(data, length), 16, length);
    const std::uint32_t w = cursor.U32();
    const std::uint32_t h = cursor.U32();
    // PNG allows neither zero nor values above 2^31 - 1, and the upper bound also makes the casts
    // to int32 lossless.
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF)
        return false;
    width = static_cast<std::int32_t>(w);
    height = static_cast<std::int32_t>(h);
    return true;
}

bool ColorBitmapFont::HasCbdt(const TrueTypeFont& font) noexcept
{
    // CBLC says where the images are and CBDT holds them, so one without the other is of no use.
    return Find(font, "CBLC").Present && Find(font, "CBDT").Present;
}

bool ColorBitmapFont::HasSbix(const TrueTypeFont& font) noexcept
{
    return Find(font, "sbix").Present;
}

bool ColorBitmapFont::IsColorBitmap(const TrueTypeFont& font) noexcept
{
    return HasCbdt(font) || HasSbix(font);
}

// CBLC: numSizes u32 at 4, BitmapSize records of 48 bytes from 8 (ppemX and
// ppemY bytes at 44 and 45). sbix: numStrikes u32 at 4, strike offsets from
// 8; a strike begins with its ppem u16.
std::vector<std::int32_t> ColorBitmapFont::StrikePpems(const TrueTypeFont& font, bool& isCbdt)
{
    // Lists the distinct sizes in table order. When both kinds of table exist only CBLC is listed,
    // even if it yields no size.
    std::vector<std::int32_t> sizes;
    auto add = [&sizes](std::int32_t size) {
        if (std::find(sizes.begin(), sizes.end(), size) == sizes.end())
            sizes.push_back(size);
    };
    const auto data = font.Data();
    isCbdt = HasCbdt(font);
    if (isCbdt) {
        const Table cblc = Find(font, "CBLC");
        FontReader<Merken> header(data, cblc.Offset + 4, data.size());
        const std::uint32_t count = header.U32();
        if (header.Failed() || cblc.Length < 8)
            return sizes;
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t record = cblc.Offset + 8 + 48 * i;
            // The count is taken from the font; stopping at the first record outside the data
            // keeps a huge count from running on.
            if (!Inside(data, record, 48))
                break;
            // Integer division drops a half, so 109 and 110 are listed as 109, whereas the glyph
            // lookup works with 109.5.
            add((data[record + 44] + data[record + 45]) / 2);
        }
        return sizes;
    }
    const Table sbix = Find(font, "sbix");
    if (!sbix.Present)
        return sizes;
    FontReader<Merken> header(data, sbix.Offset + 4, data.size());
    const std::uint32_t count = header.U32();
    for (std::uint64_t i = 0; i < count && !header.Failed(); ++i) {
        const std::uint32_t strike = header.U32();
        if (header.Failed())
            break;
        // Strike offsets count from the start of the sbix table. A strike that cannot be read is
        // left out and the remaining ones are still listed.
        FontReader<Merken> ppem(data, sbix.Offset + strike, data.size());
        const std::uint16_t value = ppem.U16();
        if (!ppem.Failed())
            add(value);
    }
    return sizes;
}

// The readers fill result only when they succeed; if both fail, a default-constructed glyph is
// returned.
ColorBitmapGlyph ColorBitmapFont::TryGetGlyphBitmap(const TrueTypeFont& font, std::int32_t glyphId, double ppem)
{
    ColorBitmapGlyph result;
    if (HasCbdt(font) && TryGetCbdtGlyph(font, glyphId, ppem, result))
        return result;
    if (HasSbix(font) && TryGetSbixGlyph(font, glyphId, ppem, result))
        return result;
    return ColorBitmapGlyph{};
}

// Tries every readable strike, nearest first, since a strike may cover only some of the glyphs.
bool ColorBitmapFont::TryGetCbdtGlyph(const TrueTypeFont& font, std::int32_t glyph, double ppem,
                                      ColorBitmapGlyph& result)
{
    const auto data = font.Data();
    const Table cblc = Find(font, "CBLC");
    FontReader<Merken> header(data, cblc.Offset + 4, data.size());
    const std::uint32_t count = header.U32();
    if (header.Failed() || count < 1 || count > 0x7FFFFFFF)
        return false;
    std::vector<std::pair<double, std::size_t>> strikes;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t record = cblc.Offset + 8 + 48 * i;
        if (!Inside(data, record, 48))
            break;
        // Keeps the position of the record with its size, because sorting loses the table order.
        // The factor 0.5 preserves halves when the two ppem values differ.
        strikes.emplace_back((data[record + 44] + data[record + 45]) * 0.5, std::size_t(record));
    }
    SortNearest(strikes, ppem);
    for (const auto& [size, position] : strikes)
        if (TryGetCbdtGlyphFromStrike(font, Strike{size, position}, glyph, result))
            return true;
    return false;
}

// A BitmapSize record names its glyph range (u16 at 40 and 42) and its
// IndexSubTableArray (u32 offset at 0 from CBLC, entry count u32 at 8). An
// array entry (first, last glyph, u32 offset from the array) leads to an
// index subtable: index format, image format, image data offset in CBDT,
// then the glyph's location by index format 1 (u32 offsets), 2 (one size
// and big metrics for all) or 3 (u16 offsets).
bool ColorBitmapFont::TryGetCbdtGlyphFromStrike(const TrueTypeFont& font, const Strike& strike, std::int32_t glyph,
                                                ColorBitmapGlyph& result)
{
    const auto data = font.Data();
    const Table cblc = Find(font, "CBLC");
    const Table cbdt = Find(font, "CBDT");
    FontReader<Merken> record(data, strike.Position, data.size());
    const std::uint32_t arrayOffset = record.U32();
    record.Skip(4);
    const std::uint32_t subtables = record.U32();
    // The strike's overall glyph range is tested first, which spares the scan of the subtable
    // array when the glyph cannot be there.
    record.Seek(strike.Position + 40);
    const std::int32_t start = record.U16();
    const std::int32_t end = record.U16();
    if (record.Failed() || glyph < start || glyph > end)
        return false;

    const std::uint64_t array = cblc.Offset + std::uint64_t(arrayOffset);
    std::uint64_t subtable = 0;
    std::int32_t first = 0;
    bool found = false;
    // The first entry whose range holds the glyph decides. If its subtable turns out unusable the
    // strike fails, and later entries are not consulted.
    for (std::uint64_t i = 0; i < subtables; ++i) {
        if (!Inside(data, array + 8 * i, 8))
            return false;
        FontReader<Merken> entry(data, std::size_t(array + 8 * i), data.size());
        const std::int32_t firstGlyph = entry.U16();
        const std::int32_t lastGlyph = entry.U16();
        const std::uint32_t additional = entry.U32();
        if (firstGlyph <= glyph && glyph <= lastGlyph) {
            // The subtable offset counts from the array, not from the table.
            subtable = array + additional;
            first = firstGlyph;
            found = true;
            break;
        }
    }
    if (!found || !Inside(data, subtable, 8))
        return false;
    FontReader<Merken> index(data, std::size_t(subtable), data.size());
    const std::uint16_t indexFormat = index.U16();
    const std::uint16_t imageFormat = index.U16();
    const std::uint32_t imageDataOffset = index.U32();
    // The glyph's place within its subtable; it cannot be negative, as the matching entry starts
    // at or before the glyph.
    const std::uint64_t k = std::uint64_t(glyph - first);
    std::uint64_t image = 0;
    std::int64_t length = 0;
    std::uint8_t indexHeight = 0;
    std::uint8_t indexWidth = 0;
    std::int8_t indexBearingX = 0;
    std::int8_t indexBearingY = 0;
    switch (indexFormat) {
    case 1:
    case 3: {
        const std::uint64_t size = indexFormat == 1 ? 4 : 2;
        // Two neighbouring offsets are needed, the glyph's own and the next one, whose difference
        // is the image length. In format 3, glyph 12 of a subtable starting at 10 has k = 2 and
        // reads at 12 and 14 bytes into the subtable.
        if (!Inside(data, subtable + 8 + size * k, 2 * size))
            return false;
        FontReader<Merken> offsets(data, std::size_t(subtable + 8 + size * k), data.size());
        const std::int64_t here = indexFormat == 1 ? std::int64_t(offsets.U32()) : std::int64_t(offsets.U16());
        const std::int64_t next = indexFormat == 1 ? std::int64_t(offsets.U32()) : std::int64_t(offsets.U16());
        image = cbdt.Offset + std::uint64_t(imageDataOffset) + std::uint64_t(here);
        // Equal offsets mean that the glyph has no image; this and decreasing offsets are caught
        // by the length test after the switch.
        length = next - here;
        break;
    }
    case 2: {
        // All images have the same size here, so the position is a multiplication and no offsets
        // are stored. The metrics are shared too and are kept for image format 19.
        const std::uint32_t imageSize = index.U32();
        indexHeight = index.U8();
        indexWidth = index.U8();
        indexBearingX = static_cast<std::int8_t>(index.U8());
        indexBearingY = static_cast<std::int8_t>(index.U8());
        if (index.Failed())
            return false;
        image = cbdt.Offset + std::uint64_t(imageDataOffset) + std::uint64_t(imageSize) * k;
        length = imageSize;
        break;
    }
    default:
        return false;
    }
    // The order matters: the sign of length is tested before its cast to unsigned, and image is
    // known to lie in CBDT before the remaining length is computed. The final test is against the
    // font data, in case the table's stated length reaches beyond it.
    if (length <= 0 || image < cbdt.Offset || image - cbdt.Offset > cbdt.Length
        || std::uint64_t(length) > cbdt.Length - (image - cbdt.Offset) || !Inside(data, image, std::uint64_t(length)))
        return false;

    FontReader<Merken> cursor(data, std::size_t(image), data.size());
    std::uint8_t height = 0;
    std::uint8_t width = 0;
    std::int8_t bearingX = 0;
    std::int8_t bearingY = 0;
    std::int32_t advance = 0;
    std::uint64_t header = 0;
    // header is the number of bytes before the PNG. Format 17 has 5 bytes of metrics and 4 of data
    // length, format 18 has 8 and 4, and format 19 has the data length alone.
    switch (imageFormat) {
    case 17:
    case 18:
        height = cursor.U8();
        width = cursor.U8();
        bearingX = static_cast<std::int8_t>(cursor.U8());
        bearingY = static_cast<std::int8_t>(cursor.U8());
        advance = cursor.U8();
        // Format 18 adds three bytes of vertical metrics, which must be passed over for the data
        // length to be read from the right place.
        cursor.Skip(imageFormat == 18 ? 3 : 0);
        header = imageFormat == 18 ? 12 : 9;
        break;
    case 19:
        // The record itself has no metrics, and of the index formats read above only 2 supplies
        // them.
        if (indexFormat != 2)
            return false;
        height = indexHeight;
        width = indexWidth;
        bearingX = indexBearingX;
        bearingY = indexBearingY;
        header = 4;
        break;
    default:
        return false;
    }
    const std::uint32_t dataLength = cursor.U32();
    if (cursor.Failed() || std::uint64_t(length) < header || !Inside(data, image + header, dataLength))
        return false;
    // The vertical bearing is the top edge above the baseline, so subtracting the height gives the
    // bottom: a bearing of 101 with height 128 puts it at -27.
    result = ColorBitmapGlyph{true, Copy(data, image + header, dataLength), strike.Size, width, height, bearingX,
                              bearingY - height, advance};
    return true;
}

// Same procedure as for CBDT, with the strikes reached through a list of offsets instead of
// fixed-size records.
bool ColorBitmapFont::TryGetSbixGlyph(const TrueTypeFont& font, std::int32_t glyph, double ppem,
                                      ColorBitmapGlyph& result)
{
    const auto data = font.Data();
    const Table sbix = Find(font, "sbix");
    FontReader<Merken> header(data, sbix.Offset + 4, data.size());
    const std::uint32_t count = header.U32();
    std::vector<std::pair<double, std::size_t>> strikes;
    for (std::uint64_t i = 0; i < count && !header.Failed(); ++i) {
        const std::uint32_t offset = header.U32();
        if (header.Failed())
            break;
        const std::uint64_t strike = sbix.Offset + std::uint64_t(offset);
        // One strike outside the data is skipped without giving up the others. The four bytes are
        // its ppem and ppi.
        if (!Inside(data, strike, 4))
            continue;
        strikes.emplace_back((data[strike] << 8) | data[strike + 1], std::size_t(strike));
    }
    SortNearest(strikes, ppem);
    for (const auto& [size, position] : strikes)
        if (TryReadSbixStrikeGlyph(font, Strike{size, position}, glyph, result))
            return true;
    return false;
}

// A strike: ppem u16, ppi u16, then one u32 offset per glyph plus one from
// the strike's start. A glyph record: originOffsetX and Y (s16), the graphic
// type's four letters, the data. "dupe" data names the glyph to use instead.
bool ColorBitmapFont::TryReadSbixStrikeGlyph(const TrueTypeFont& font, const Strike& strike, std::int32_t glyph,
                                             ColorBitmapGlyph& result)
{
    const auto data = font.Data();
    // Chains of duplicates are short: the glyphs passed are listed only once
    // a duplicate occurs, so a lookup in each of many strikes allocates
    // nothing, and a long chain moves to a bitmap of all glyphs.
    constexpr std::size_t kKurzeKette = 32;
    std::vector<std::int32_t> visited;
    std::vector<bool> visitedAll;
    // An empty visitedAll means that the short list is still in use. The bitmap is indexed
    // directly, so the glyph must already be known to be in range.
    auto seen = [&](std::int32_t g) {
        if (!visitedAll.empty())
            return bool(visitedAll[std::size_t(g)]);
        return std::find(visited.begin(), visited.end(), g) != visited.end();
    };
    // The first 32 glyphs go to the list. The 33rd creates the bitmap, which cannot be empty
    // because the glyph passed the range test.
    auto mark = [&](std::int32_t g) {
        if (visitedAll.empty() && visited.size() < kKurzeKette) {
            visited.push_back(g);
            return;
        }
        if (visitedAll.empty()) {
            visitedAll.assign(std::size_t(font.NumGlyphs()), false);
            // The listed glyphs are carried over; without them a chain leading back to its
            // beginning would not be noticed at once.
            for (const std::int32_t v : visited)
                visitedAll[std::size_t(v)] = true;
        }
        visitedAll[std::size_t(g)] = true;
    };
    while (true) {
        // The range test has to come before seen. A glyph met twice means that the duplicates form
        // a circle, for example 5 to 9 and back to 5, and the strike is given up. As each pass
        // marks a new glyph, the loop ends after at most NumGlyphs rounds.
        if (glyph < 0 || glyph >= font.NumGlyphs() || seen(glyph))
            return false;
        // The offsets begin after the four bytes of ppem and ppi: for glyph 3 its own is at 16 and
        // the next at 20.
        FontReader<Merken> offsets(data, strike.Position + 4 + 4 * std::size_t(glyph), data.size());
        const std::uint64_t here = offsets.U32();
        const std::uint64_t next = offsets.U32();
        const std::uint64_t record = strike.Position + here;
        // Equal offsets mean no graphic in this strike, and a record with only its 8-byte header
        // is refused as well. This also keeps the subtraction below from wrapping and guarantees
        // that the type letters can be read.
        if (offsets.Failed() || next <= here + 8 || !Inside(data, record, next - here))
            return false;
        const std::uint64_t length = next - here - 8;
        FontReader<Merken> cursor(data, std::size_t(record), data.size());
        const std::int16_t originX = cursor.S16();
        const std::int16_t originY = cursor.S16();
        const std::uint8_t* type = data.data() + record + 4;
        const std::uint8_t* bytes = data.data() + record + 8;
        if (std::equal(type, type + 4, "dupe")) {
            // The replacement glyph is named by two bytes. The origin of the duplicate record is
            // not used; the one of the glyph finally reached applies.
            if (length < 2)
                return false;
            // The current glyph is marked before it is overwritten by its replacement.
            mark(glyph);
            glyph = (bytes[0] << 8) | bytes[1];
            continue;
        }
        // Other graphic types, such as JPEG or TIFF, count as no bitmap, so the caller goes on to
        // the next strike.
        if (!std::equal(type, type + 4, "png "))
            return false;
        std::int32_t width = 0;
        std::int32_t height = 0;
        // An sbix record does not state the image's dimensions, so they come from the PNG header.
        if (!TryReadPngSize(bytes, std::size_t(length), width, height))
            return false;
        // The vertical origin already refers to the bottom edge, so unlike in CBDT no height is
        // subtracted. The record has no advance, hence the 0.
        result = ColorBitmapGlyph{true, Copy(data, record + 8, length), strike.Size, width, height, originX, originY, 0};
        return true;
    }
}

}
