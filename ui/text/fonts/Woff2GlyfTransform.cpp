/*
 * Turns the transformed glyf table of a WOFF 2.0 font back into ordinary glyf and loca tables.
 * Rebuild locates the seven substreams behind the header and gives them to a GlyfBuilder, which
 * keeps one reader on each. A glyph's data is spread over several substreams and nothing records
 * where its share begins, so the glyphs must be added in index order and each must consume exactly
 * its own part. The output size before each Add becomes the loca offset, and the xMin values are
 * collected for rebuilding hmtx.
 */
#include "ui/text/fonts/Woff2GlyfTransform.h"

#include "ui/text/fonts/FontReader.h"
#include "ui/text/fonts/WoffFont.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"

#include <algorithm>
#include <array>
#include <limits>

namespace Zerant::Global::Fonts {
namespace {

constexpr std::size_t kHeaderSize = 36;
constexpr std::size_t kStreamCount = 7;
// Short loca stores half the offset in 16 bits, so the largest offset it can hold is 2 * 65,535 =
// 131,070.
constexpr std::size_t kShortLocaLimit = 131'072;

// The values index the bounds array, so their order must stay that of the substreams in the table.
enum Stream : std::size_t { kNContour, kNPoints, kFlag, kGlyph, kComposite, kBbox, kInstruction };

[[noreturn]] void Malformed()
{
    throw InvalidDataException("WOFF2: fehlerhafter Aufbau.");
}

// The highest bit of a byte is its first glyph: glyph 10 is byte 1, mask 0x20.
bool BitSet(std::span<const std::uint8_t> bitmap, std::size_t glyph)
{
    return (bitmap[glyph >> 3] & (0x80 >> (glyph & 7))) != 0;
}

// WOFF 2.0 §5.1: the bbox bitmap is padded to whole 32-bit words (the
// overlap bitmap is not).
std::size_t BboxBitmapSize(std::uint16_t numGlyphs)
{
    // 33 glyphs take two words, 8 bytes.
    return 4 * ((std::size_t(numGlyphs) + 31) / 32);
}

// 65,535 deltas of up to 65,535 each overflow 32 bits.
struct Point {
    std::int64_t X;
    std::int64_t Y;
    bool OnCurve;
};

std::int32_t WithSign(std::uint8_t flag, std::int32_t base)
{
    return (flag & 1) ? base : -base;
}

// One point of the triplet encoding (WOFF 2.0 §5.2, table of 128 forms).
void ReadTriplet(std::uint8_t flag, Woff2GlyfTransform::Reader& glyph, std::int32_t& dx, std::int32_t& dy)
{
    // The flag comes without its on-curve bit, so it is 0 to 127, and its range decides how many
    // bytes follow: one below 84, two below 120, three below 124, otherwise four. Flag 3 with byte
    // 5 gives dy = (2 << 7) + 5 = 261.
    if (flag < 10) {
        dx = 0;
        dy = WithSign(flag, ((flag & 14) << 7) + glyph.Byte());
    } else if (flag < 20) {
        dx = WithSign(flag, (((flag - 10) & 14) << 7) + glyph.Byte());
        dy = 0;
    } else if (flag < 84) {
        // The flag supplies bits 4 and 5 of both distances, the byte one nibble each. Flag 73 with
        // byte 0x2A: b0 is 0x35, dx = 1 + 48 + 2 = 51, and dy = 1 + 16 + 10 = 27 turns negative
        // because bit 1 of the flag is clear.
        const std::int32_t b0 = flag - 20;
        const std::int32_t b1 = glyph.Byte();
        dx = WithSign(flag, 1 + (b0 & 0x30) + (b1 >> 4));
        dy = WithSign(flag >> 1, 1 + ((b0 & 0x0c) << 2) + (b1 & 0x0f));
    } else if (flag < 120) {
        // 36 flags cover three high parts for dx (0, 256, 512), three for dy and four sign pairs.
        // As 84 is a multiple of 4, the signs still sit in the two low bits of the flag itself.
        const std::int32_t b0 = flag - 84;
        const std::int32_t b1 = glyph.Byte();
        const std::int32_t b2 = glyph.Byte();
        dx = WithSign(flag, 1 + ((b0 / 12) << 8) + b1);
        dy = WithSign(flag >> 1, 1 + (((b0 % 12) >> 2) << 8) + b2);
    } else if (flag < 124) {
        const std::int32_t b1 = glyph.Byte();
        const std::int32_t b2 = glyph.Byte();
        const std::int32_t b3 = glyph.Byte();
        dx = WithSign(flag, (b1 << 4) + (b2 >> 4));
        dy = WithSign(flag >> 1, ((b2 & 0x0f) << 8) + b3);
    } else {
        const std::int32_t b1 = glyph.Byte();
        const std::int32_t b2 = glyph.Byte();
        const std::int32_t b3 = glyph.Byte();
        const std::int32_t b4 = glyph.Byte();
        dx = WithSign(flag, (b1 << 8) + b2);
        dy = WithSign(flag >> 1, (b3 << 8) + b4);
    }
}

class GlyfBuilder {
public:
    // The box substream starts with its bitmap, so the box reader begins behind it. The caller
    // must have checked that the bounds lie in the table and that the bitmap fits; only the
    // overlap bitmap, which follows the last substream, is checked here.
    GlyfBuilder(std::span<const std::uint8_t> table, const std::array<std::size_t, kStreamCount + 1>& bounds,
                std::uint16_t numGlyphs, bool hasOverlap)
        : m_bitmapSize(BboxBitmapSize(numGlyphs))
        , m_nContour(table, bounds[kNContour], bounds[kNContour + 1])
        , m_nPoints(table, bounds[kNPoints], bounds[kNPoints + 1])
        , m_flag(table, bounds[kFlag], bounds[kFlag + 1])
        , m_glyph(table, bounds[kGlyph], bounds[kGlyph + 1])
        , m_composite(table, bounds[kComposite], bounds[kComposite + 1])
        , m_bbox(table, bounds[kBbox] + m_bitmapSize, bounds[kBbox + 1])
        , m_instruction(table, bounds[kInstruction], bounds[kInstruction + 1])
        , m_bboxBitmap(table.subspan(bounds[kBbox], m_bitmapSize))
    {
        if (hasOverlap) {
            const std::size_t size = (std::size_t(numGlyphs) + 7) / 8;
            if (table.size() - bounds[kStreamCount] < size)
                Malformed();
            m_overlapBitmap = table.subspan(bounds[kStreamCount], size);
        }
    }

    // Zero contours mean an empty glyph: it writes no bytes, so its two loca offsets are equal,
    // and its xMin counts as 0.
    void Add(std::size_t index)
    {
        const std::int16_t contours = m_nContour.S16();
        const std::size_t start = m_out.size();
        std::int16_t xMin = 0;
        if (contours > 0)
            xMin = Simple(index, contours);
        else if (contours < 0)
            xMin = CompositeGlyph(index);
        m_xMins.push_back(xMin);
        // Short loca halves the offsets, so every glyph has to start at an even one.
        if (m_out.size() > start && (m_out.size() & 1) != 0)
            m_out.push_back(0);
        if (m_out.size() > kWoffMaxOutput)
            throw InvalidDataException("WOFF2: entpackte sfnt-Datei zu gross.");
    }

    std::vector<std::uint8_t>& Out() noexcept { return m_out; }
    std::vector<std::int16_t>& XMins() noexcept { return m_xMins; }

private:
    void U16(std::uint16_t v)
    {
        m_out.push_back(static_cast<std::uint8_t>(v >> 8));
        m_out.push_back(static_cast<std::uint8_t>(v));
    }
    void Append(std::span<const std::uint8_t> bytes) { m_out.insert(m_out.end(), bytes.begin(), bytes.end()); }

    void Box(std::int16_t xMin, std::int16_t yMin, std::int16_t xMax, std::int16_t yMax)
    {
        for (const std::int16_t v : {xMin, yMin, xMax, yMax})
            U16(static_cast<std::uint16_t>(v));
    }
    std::int16_t ExplicitBox()
    {
        const std::int16_t xMin = m_bbox.S16();
        const std::int16_t yMin = m_bbox.S16();
        const std::int16_t xMax = m_bbox.S16();
        const std::int16_t yMax = m_bbox.S16();
        Box(xMin, yMin, xMax, yMax);
        return xMin;
    }

    std::int16_t Simple(std::size_t index, std::int16_t contours)
    {
        m_endPoints.clear();
        std::uint32_t total = 0;
        for (std::int16_t c = 0; c < contours; ++c) {
            total += m_nPoints.Read255();
            if (total > 0xFFFF)
                Malformed();
            // The substream holds point counts, glyf wants the index of each contour's last point:
            // counts 4 and 3 become 3 and 6.
            m_endPoints.push_back(static_cast<std::uint16_t>(total - 1));
        }
        m_points.clear();
        std::int64_t x = 0;
        std::int64_t y = 0;
        for (std::uint32_t i = 0; i < total; ++i) {
            const std::uint8_t flag = m_flag.Byte();
            std::int32_t dx = 0;
            std::int32_t dy = 0;
            ReadTriplet(flag & 0x7F, m_glyph, dx, dy);
            x += dx;
            y += dy;
            m_points.push_back(Point{x, y, (flag & 0x80) == 0});
        }
        // The length stands in the glyph substream right after this glyph's triplets, so it can be
        // read only once all points are decoded.
        const std::uint16_t instructionLength = m_glyph.Read255();
        const auto instructions = m_instruction.Bytes(instructionLength);

        U16(static_cast<std::uint16_t>(contours));
        std::int16_t xMin = 0;
        if (BitSet(m_bboxBitmap, index)) {
            xMin = ExplicitBox();
        } else {
            std::int64_t box[4] = {0, 0, 0, 0};
            if (!m_points.empty()) {
                // Starting from the first point keeps the origin out of the box; a glyph spanning
                // x 100 to 500 would otherwise get xMin 0.
                box[0] = box[2] = m_points[0].X;
                box[1] = box[3] = m_points[0].Y;
            }
            for (const Point& p : m_points) {
                box[0] = std::min(box[0], p.X);
                box[1] = std::min(box[1], p.Y);
                box[2] = std::max(box[2], p.X);
                box[3] = std::max(box[3], p.Y);
            }
            xMin = static_cast<std::int16_t>(box[0]);
            Box(xMin, static_cast<std::int16_t>(box[1]), static_cast<std::int16_t>(box[2]),
                static_cast<std::int16_t>(box[3]));
        }
        for (const std::uint16_t end : m_endPoints)
            U16(end);
        U16(instructionLength);
        Append(instructions);
        const bool overlap = !m_overlapBitmap.empty() && BitSet(m_overlapBitmap, index);
        // Without the repeat and short-vector bits, each point takes one flag byte and two 16-bit
        // deltas. A triangle without instructions is thus 10 + 2 + 2 + 3 * 5 = 29 bytes, padded to
        // 30. The overlap bit goes on the first flag only.
        for (std::size_t i = 0; i < m_points.size(); ++i)
            m_out.push_back(static_cast<std::uint8_t>((m_points[i].OnCurve ? 1 : 0) | (i == 0 && overlap ? 0x40 : 0)));
        std::int64_t last = 0;
        for (const Point& p : m_points) {
            U16(static_cast<std::uint16_t>(p.X - last));
            last = p.X;
        }
        last = 0;
        for (const Point& p : m_points) {
            U16(static_cast<std::uint16_t>(p.Y - last));
            last = p.Y;
        }
        return xMin;
    }

    // A composite has no points here to compute a box from, so its box is always read from the
    // substream.
    std::int16_t CompositeGlyph(std::size_t)
    {
        U16(0xFFFF);
        const std::int16_t xMin = ExplicitBox();
        bool instructions = false;
        std::uint16_t flags = 0;
        do {
            const auto head = m_composite.Bytes(4);
            flags = static_cast<std::uint16_t>(head[0] << 8 | head[1]);
            instructions = instructions || (flags & 0x0100) != 0;
            // Size of the arguments and the optional scale behind the four bytes of flags and
            // glyph index. Flags 0x0029 mean word arguments and one scale, 4 + 2 = 6 bytes, with
            // another component to follow.
            std::size_t size = (flags & 0x0001) ? 4 : 2;
            if (flags & 0x0008)
                size += 2;
            else if (flags & 0x0040)
                size += 4;
            else if (flags & 0x0080)
                size += 8;
            Append(head);
            Append(m_composite.Bytes(size));
        } while (flags & 0x0020);
        if (instructions) {
            const std::uint16_t length = m_glyph.Read255();
            U16(length);
            Append(m_instruction.Bytes(length));
        }
        return xMin;
    }

    // Must be declared before m_bbox, whose initialiser uses it.
    std::size_t m_bitmapSize;
    Woff2GlyfTransform::Reader m_nContour;
    Woff2GlyfTransform::Reader m_nPoints;
    Woff2GlyfTransform::Reader m_flag;
    Woff2GlyfTransform::Reader m_glyph;
    Woff2GlyfTransform::Reader m_composite;
    Woff2GlyfTransform::Reader m_bbox;
    Woff2GlyfTransform::Reader m_instruction;
    std::span<const std::uint8_t> m_bboxBitmap;
    std::span<const std::uint8_t> m_overlapBitmap;
    std::vector<std::uint8_t> m_out;
    std::vector<std::int16_t> m_xMins;
    std::vector<std::uint16_t> m_endPoints;
    std::vector<Point> m_points;
};

std::vector<std::uint8_t> BuildLoca(std::span<const std::uint32_t> offsets, bool longFormat)
{
    std::vector<std::uint8_t> loca(offsets.size() * (longFormat ? 4 : 2));
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        if (longFormat)
            Schreibe<std::uint32_t, Endian::Big>(loca, 4 * i, offsets[i]);
        else
            Schreibe<std::uint16_t, Endian::Big>(loca, 2 * i, static_cast<std::uint16_t>(offsets[i] / 2));
    }
    return loca;
}

}

std::uint8_t Woff2GlyfTransform::Reader::Byte()
{
    if (m_position >= m_end)
        throw InvalidDataException("WOFF2: Teilstrom zu kurz.");
    return m_bytes[m_position++];
}

std::uint16_t Woff2GlyfTransform::Reader::U16()
{
    const std::uint16_t high = Byte();
    return static_cast<std::uint16_t>(high << 8 | Byte());
}

std::span<const std::uint8_t> Woff2GlyfTransform::Reader::Bytes(std::size_t count)
{
    // Compared as a difference, so a huge count cannot wrap the sum.
    if (count > m_end - m_position)
        throw InvalidDataException("WOFF2: Teilstrom zu kurz.");
    const auto part = m_bytes.subspan(m_position, count);
    m_position += count;
    return part;
}

std::uint16_t Woff2GlyfTransform::Reader::Read255()
{
    // Codes up to 252 are the value itself, 253 announces a 16-bit value, and 255 and 254 add a
    // byte to 253 or 506: 254, 94 is 600.
    const std::uint8_t code = Byte();
    if (code == 253)
        return U16();
    if (code == 254)
        return static_cast<std::uint16_t>(Byte() + 506);
    if (code == 255)
        return static_cast<std::uint16_t>(Byte() + 253);
    return code;
}

Woff2GlyfTransform::Result Woff2GlyfTransform::Rebuild(std::span<const std::uint8_t> transformed)
{
    if (transformed.size() < kHeaderSize)
        Malformed();
    const auto optionFlags = FontReader<Werfen>(transformed).U16(2);
    const auto numGlyphs = FontReader<Werfen>(transformed).U16(4);
    const auto indexFormat = FontReader<Werfen>(transformed).U16(6);
    std::array<std::size_t, kStreamCount + 1> bounds{};
    std::uint64_t position = kHeaderSize;
    for (std::size_t i = 0; i < kStreamCount; ++i) {
        bounds[i] = static_cast<std::size_t>(position);
        position += FontReader<Werfen>(transformed).U32(8 + 4 * i);
        if (position > transformed.size())
            Malformed();
    }
    bounds[kStreamCount] = static_cast<std::size_t>(position);
    // The builder takes the bitmap out of this substream without a check of its own.
    if (bounds[kBbox + 1] - bounds[kBbox] < BboxBitmapSize(numGlyphs))
        Malformed();

    GlyfBuilder builder(transformed, bounds, numGlyphs, (optionFlags & 1) != 0);
    std::vector<std::uint32_t> offsets;
    offsets.reserve(std::size_t(numGlyphs) + 1);
    for (std::size_t g = 0; g < numGlyphs; ++g) {
        offsets.push_back(static_cast<std::uint32_t>(builder.Out().size()));
        builder.Add(g);
    }
    // The closing offset gives the last glyph its end, so loca has numGlyphs + 1 entries.
    offsets.push_back(static_cast<std::uint32_t>(builder.Out().size()));

    Result result;
    // A long format is kept, while a short one becomes long once glyf has outgrown it, which the
    // unpacked flags and deltas can cause. This needs the output size and so must come before the
    // buffer is moved out below.
    result.LocaFormat = indexFormat != 0 ? indexFormat : (builder.Out().size() < kShortLocaLimit ? 0 : 1);
    result.Loca = BuildLoca(offsets, result.LocaFormat != 0);
    result.Glyf = std::move(builder.Out());
    result.XMins = std::move(builder.XMins());
    return result;
}

}
