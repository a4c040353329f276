/*
 * Reads the variation tables of a font and works out how far each outline point moves at a chosen
 * design position. VariableFont lists the axes from fvar, scales a user value to -1..1 with
 * Normalize and bends it through avar with ApplyAvar, which yields the coordinates GvarReader
 * expects. ComputeDeltas weighs a glyph's variation tuples with Scalar, unpacks their points and
 * deltas and adds them up, while Iup fills in the points a tuple leaves out. The GvarReader
 * constructor loads the shared tuples and glyph offsets once, and later glyph reads rely on them.
 */
#include "ui/text/fonts/VariableFont.h"

#include "ui/text/fonts/FontReader.h"
#include "ui/text/fonts/MutableGlyph.h"
#include "ui/text/fonts/TrueTypeFont.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "base/RecordText.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace Zerant::Global::Fonts {

namespace {

std::uint16_t U16At(std::span<const std::uint8_t> data, std::size_t offset)
{
    return FontReader<Werfen>(data).U16(offset);
}

// Signed 2.14 fixed point: 0x4000 is 1, 0xE000 is -0.5.
double F2Dot14At(std::span<const std::uint8_t> data, std::size_t offset)
{
    return FontReader<Werfen>(data).S16(offset) / 16384.0;
}

bool SameDouble(double a, double b) noexcept
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

std::size_t TableStart(const TrueTypeFont& font, const char* tag, bool& present)
{
    std::int32_t offset = 0;
    std::int32_t length = 0;
    present = font.TryGetTable(tag, offset, length) && offset >= 0;
    return present ? static_cast<std::size_t>(offset) : 0;
}

constexpr std::size_t HashMultiplier = static_cast<std::size_t>(-1521134295);

}

bool VariationAxis::operator==(const VariationAxis& other) const noexcept
{
    return Tag == other.Tag && SameDouble(Min, other.Min) && SameDouble(Default, other.Default)
        && SameDouble(Max, other.Max);
}

std::size_t VariationAxis::Hash() const noexcept
{
    // NaN hashes alike whatever its payload, as equality demands.
    const auto h = [](double v) { return std::isnan(v) ? std::size_t(0x7ff8) : std::hash<double>{}(v); };
    std::size_t hash = std::hash<std::string>{}(Tag);
    hash = hash * HashMultiplier + h(Min);
    hash = hash * HashMultiplier + h(Default);
    return hash * HashMultiplier + h(Max);
}

std::string VariationAxis::ToString() const
{
    return RecordText("VariationAxis").Feld("Tag", Tag).Feld("Min", Min).Feld("Default", Default).Feld("Max", Max).Str();
}

bool VariableFont::IsVariable(const TrueTypeFont& font) noexcept
{
    bool present = false;
    TableStart(font, "fvar", present);
    return present;
}

std::vector<VariationAxis> VariableFont::Axes(const TrueTypeFont& font)
{
    bool present = false;
    const std::size_t fvar = TableStart(font, "fvar", present);
    if (!present)
        return {};
    const auto data = font.Data();
    // The axis records start at an offset relative to fvar and step by the size the table states,
    // not by the 16 bytes read here, so longer records still parse.
    const std::size_t axesArray = fvar + U16At(data, fvar + 4);
    const std::size_t count = U16At(data, fvar + 8);
    const std::size_t size = U16At(data, fvar + 10);
    std::vector<VariationAxis> axes;
    axes.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t record = axesArray + i * size;
        PruefeBereich(record, 16, data.size());
        std::string tag(4, '?');
        for (std::size_t k = 0; k < 4; ++k)
            if (data[record + k] <= 0x7F)
                tag[k] = static_cast<char>(data[record + k]);
        axes.push_back({std::move(tag), Fixed(data, record + 4), Fixed(data, record + 8), Fixed(data, record + 12)});
    }
    return axes;
}

// Maps the axis minimum, default and maximum to -1, 0 and 1, each side with its own scale. For
// 100/400/900, 650 gives 250 / 500 = 0.5, 250 gives -150 / 300 = -0.5, and 1000 is clamped to 900
// and gives 1.
double VariableFont::Normalize(const VariationAxis& axis, double value)
{
    if (axis.Min > axis.Max)
        throw ArgumentException("Die Achse " + axis.Tag + " hat ein Minimum ueber dem Maximum.");
    // NaN would reach the deltas and the integer coordinates.
    if (std::isnan(value))
        return 0;
    const double v = std::clamp(value, axis.Min, axis.Max);
    if (v == axis.Default)
        return 0;
    // The divisor cannot be zero: v is at least Min and below Default. The other branch holds
    // likewise with Max.
    if (v < axis.Default)
        return -(axis.Default - v) / (axis.Default - axis.Min);
    return (v - axis.Default) / (axis.Max - axis.Default);
}

// One map per axis in table order, or none without an avar table. The maps vary in length, so each
// is reached only by reading those before it.
std::vector<SegmentMap> VariableFont::AvarSegments(const TrueTypeFont& font)
{
    bool present = false;
    const std::size_t avar = TableStart(font, "avar", present);
    if (!present)
        return {};
    const auto data = font.Data();
    const std::size_t count = U16At(data, avar + 6);
    std::vector<SegmentMap> maps;
    std::size_t position = avar + 8;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t pairs = U16At(data, position);
        position += 2;
        PruefeBereich(position, pairs * 4, data.size());
        SegmentMap map;
        map.From.reserve(pairs);
        map.To.reserve(pairs);
        for (std::size_t k = 0; k < pairs; ++k, position += 4) {
            map.From.push_back(F2Dot14At(data, position));
            map.To.push_back(F2Dot14At(data, position + 2));
        }
        maps.push_back(std::move(map));
    }
    return maps;
}

// Changes coords in place; they must already be normalized. A map with fewer than two pairs leaves
// its coordinate as it is, as do axes past the last map.
void VariableFont::ApplyAvar(const TrueTypeFont& font, std::span<double> coords)
{
    const auto maps = AvarSegments(font);
    for (std::size_t i = 0; i < maps.size() && i < coords.size(); ++i)
        if (maps[i].From.size() >= 2)
            coords[i] = RemapSegment(maps[i].From, maps[i].To, coords[i]);
}

// Piecewise linear lookup, flat beyond both ends; from has to ascend. With from -1, 0, 0.5, 1 and
// to -1, 0, 0.7, 1, x = 0.25 lies halfway through the second span and gives 0.35.
double VariableFont::RemapSegment(std::span<const double> from, std::span<const double> to, double x)
{
    if (from.empty() || from.size() != to.size())
        throw ArgumentException("Die avar-Abbildung ist leer oder ungleich lang.");
    if (x <= from.front())
        return to.front();
    if (x >= from.back())
        return to.back();
    for (std::size_t j = 1; j < from.size(); ++j) {
        if (from[j] < x)
            continue;
        if (from[j] == from[j - 1])
            return to[j];
        return to[j - 1] + (x - from[j - 1]) / (from[j] - from[j - 1]) * (to[j] - to[j - 1]);
    }
    return to.back();
}

double VariableFont::Fixed(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return FontReader<Werfen>(bytes).S32(offset) / 65536.0;
}

// Negative counts become 0. An axis count that differs from gvar's own is refused, because every
// tuple's length in bytes depends on it.
GvarReader::GvarReader(std::span<const std::uint8_t> data, std::size_t gvarOffset, std::int32_t axisCount,
                       std::int32_t glyphCount)
    : m_data(data), m_axisCount(std::max(axisCount, 0)), m_glyphCount(std::max(glyphCount, 0))
{
    if (U16(gvarOffset + 4) != static_cast<std::uint32_t>(m_axisCount))
        throw InvalidDataException("Die Variationsdaten (glyf/gvar) der Schrift sind abgeschnitten oder beschaedigt.");
    const std::size_t sharedCount = U16(gvarOffset + 6);
    const std::size_t sharedStart = gvarOffset + U32(gvarOffset + 8);
    const std::size_t values = sharedCount * static_cast<std::size_t>(m_axisCount);
    PruefeBereich(sharedStart, values * 2, m_data.size());
    m_sharedTuples.reserve(values);
    for (std::size_t i = 0; i < values; ++i)
        m_sharedTuples.push_back(FontReader<Werfen>(m_data).S16(sharedStart + 2 * i));
    const std::size_t gvarGlyphs = U16(gvarOffset + 12);
    const bool longOffsets = (U16(gvarOffset + 14) & 1) != 0;
    m_glyphDataStart = gvarOffset + U32(gvarOffset + 16);
    // There is one offset more than glyphs, so the data of glyph g runs from entry g to entry g +
    // 1. Glyphs beyond the smaller of the two counts get no entry and thus zero deltas.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(m_glyphCount), gvarGlyphs);
    PruefeBereich(gvarOffset + 20, (n + 1) * (longOffsets ? 4 : 2), m_data.size());
    m_offsets.reserve(n + 1);
    // Short offsets are stored halved: 16 stands for byte 32.
    for (std::size_t i = 0; i <= n; ++i)
        m_offsets.push_back(longOffsets ? U32(gvarOffset + 20 + 4 * i) : 2u * U16(gvarOffset + 20 + 2 * i));
}

std::uint16_t GvarReader::U16(std::size_t offset) const
{
    return FontReader<Werfen>(m_data).U16(offset);
}

std::uint32_t GvarReader::U32(std::size_t offset) const
{
    return FontReader<Werfen>(m_data).U32(offset);
}

double GvarReader::F2Dot14(std::size_t offset) const
{
    return F2Dot14At(m_data, offset);
}

// Two positions run side by side: header steps through the tuple headers, position through the
// packed data they describe. The result has an entry per point and stays zero for a glyph without
// data or outside the offset list.
GlyphDeltas GvarReader::ComputeDeltas(std::int32_t glyphIndex, std::span<const double> coords,
                                      const MutableGlyph& glyph) const
{
    const std::size_t length = std::min(glyph.X.size(), glyph.Y.size());
    GlyphDeltas deltas{std::vector<double>(length), std::vector<double>(length)};
    if (glyphIndex < 0 || static_cast<std::size_t>(glyphIndex) + 1 >= m_offsets.size())
        return deltas;
    const std::size_t g = static_cast<std::size_t>(glyphIndex);
    if (m_offsets[g] >= m_offsets[g + 1])
        return deltas;
    const std::size_t axes = static_cast<std::size_t>(m_axisCount);
    if (coords.size() < axes)
        throw ArgumentOutOfRangeException("coords", "Zu wenige Koordinaten fuer die Achsen der Schrift.");
    const std::size_t base = m_glyphDataStart + m_offsets[g];
    const std::uint16_t tupleCount = U16(base);
    std::size_t position = base + U16(base + 2);
    // Shared point numbers stand ahead of the first tuple's data, so reading them also moves
    // position to where that data begins. An empty optional means all points.
    std::optional<std::vector<std::uint16_t>> shared;
    if (tupleCount & 0x8000)
        shared = ReadPointNumbers(position);
    std::size_t header = base + 4;
    std::vector<double> peak(axes);
    std::vector<double> start(axes);
    std::vector<double> end(axes);
    const std::size_t sharedRows = axes == 0 ? 0 : m_sharedTuples.size() / axes;
    for (std::size_t t = 0; t < (tupleCount & 0x0FFFu); ++t) {
        const std::uint16_t dataSize = U16(header);
        const std::uint16_t tupleIndex = U16(header + 2);
        header += 4;
        if (tupleIndex & 0x8000) {
            for (std::size_t a = 0; a < axes; ++a)
                peak[a] = F2Dot14(header + 2 * a);
            header += 2 * axes;
        } else {
            const std::size_t row = tupleIndex & 0x0FFFu;
            if (row >= sharedRows && axes > 0)
                throw ArgumentOutOfRangeException("tupleIndex", "Gemeinsames Tupel " + std::to_string(row) + " fehlt in gvar.");
            for (std::size_t a = 0; a < axes; ++a)
                peak[a] = m_sharedTuples[row * axes + a] / 16384.0;
        }
        const bool intermediate = (tupleIndex & 0x4000) != 0;
        if (intermediate) {
            for (std::size_t a = 0; a < axes; ++a)
                start[a] = F2Dot14(header + 2 * a);
            for (std::size_t a = 0; a < axes; ++a)
                end[a] = F2Dot14(header + 2 * (axes + a));
            header += 4 * axes;
        }
        const double scalar = intermediate ? Scalar(coords, peak, std::span<const double>(start), std::span<const double>(end))
                                           : Scalar(coords, peak, std::nullopt, std::nullopt);
        // The start is kept because a tuple of weight 0 is skipped unread; the next tuple is found
        // through dataSize alone, however much was consumed.
        const std::size_t remembered = position;
        if (scalar != 0) {
            const auto points = (tupleIndex & 0x2000) ? ReadPointNumbers(position) : shared;
            const std::size_t m = points ? points->size() : length;
            // Tuples may share their data and glyphs their points, so a
            // small hostile file could ask for endless work.
            const std::size_t cost = 2 * m + length;
            // The cost counts both delta lists and one pass over the outline: 40 listed points in
            // a 100-point glyph cost 180. The budget belongs to the reader, so it carries over
            // from tuple to tuple.
            if (cost > m_budget)
                throw InvalidDataException("Die Variationsdaten (glyf/gvar) der Schrift sind abgeschnitten oder beschaedigt.");
            m_budget -= cost;
            // All x deltas come before all y deltas, so the order of these two calls is fixed.
            const auto xs = ReadPackedDeltas(position, m);
            const auto ys = ReadPackedDeltas(position, m);
            AccumulateTuple(glyph, points, xs, ys, scalar, deltas);
        }
        position = remembered + dataSize;
    }
    return deltas;
}

// Weight of a tuple: a product over the axes, where each factor is 1 at the peak and falls to 0 at
// the edge of the range. With peak 1 and no explicit range, 0.5 gives 0.5; with range 0 to 1 and
// peak 0.5, 0.75 gives 0.25 / 0.5 = 0.5.
double GvarReader::Scalar(std::span<const double> coords, std::span<const double> peak,
                          std::optional<std::span<const double>> start, std::optional<std::span<const double>> end)
{
    double scalar = 1;
    for (std::size_t i = 0; i < peak.size(); ++i) {
        const double p = peak[i];
        // A zero peak means the tuple does not depend on this axis.
        if (p == 0)
            continue;
        const double c = i < coords.size() ? coords[i] : 0;
        // Without an explicit range it spans from 0 to the peak, on whichever side the peak lies.
        const double lower = start ? (*start)[i] : std::min(p, 0.0);
        const double upper = end ? (*end)[i] : std::max(p, 0.0);
        if (c == p)
            continue;
        if (c < lower || c > upper)
            return 0;
        if (c < p)
            scalar *= lower == p ? 0 : (c - lower) / (p - lower);
        else
            scalar *= upper == p ? 0 : (upper - c) / (upper - p);
    }
    return scalar;
}

// Decodes a packed point list and leaves position just behind it. A count of 0 means all points
// and comes back as nullopt. The bytes 03 02 05 02 03 are three points in one run of byte
// differences, hence 5, 7, 10.
std::optional<std::vector<std::uint16_t>> GvarReader::ReadPointNumbers(std::size_t& position) const
{
    const auto next = [&] { return FontReader<Werfen>(m_data).U8(position++); };
    std::size_t count = next();
    // A set top bit makes the count two bytes long: 81 05 is 261.
    if (count & 0x80)
        count = ((count & 0x7F) << 8) | next();
    if (count == 0)
        return std::nullopt;
    std::vector<std::uint16_t> points;
    points.reserve(count);
    std::uint32_t sum = 0;
    while (points.size() < count) {
        const std::uint8_t run = next();
        const std::size_t entries = std::min<std::size_t>((run & 0x7Fu) + 1, count - points.size());
        for (std::size_t k = 0; k < entries; ++k) {
            if (run & 0x80) {
                sum += U16(position);
                position += 2;
            } else {
                sum += next();
            }
            points.push_back(static_cast<std::uint16_t>(sum));
        }
    }
    return points;
}

// Unpacks exactly count deltas and leaves position behind the last run read. The low six bits plus
// one give a run's length, the top bits its form: 83 is four zeros without data, 41 is followed by
// two 16-bit values, 01 by two signed bytes.
std::vector<std::int32_t> GvarReader::ReadPackedDeltas(std::size_t& position, std::size_t count) const
{
    std::vector<std::int32_t> values;
    // A hostile count cannot reserve more than the data could encode.
    values.reserve(std::min(count, m_data.size()));
    while (values.size() < count) {
        const std::uint8_t run = FontReader<Werfen>(m_data).U8(position++);
        const std::size_t entries = std::min<std::size_t>((run & 0x3Fu) + 1, count - values.size());
        if (run & 0x80) {
            values.insert(values.end(), entries, 0);
        } else if (run & 0x40) {
            PruefeBereich(position, 2 * entries, m_data.size());
            for (std::size_t k = 0; k < entries; ++k, position += 2)
                values.push_back(FontReader<Werfen>(m_data).S16(position));
        } else {
            PruefeBereich(position, entries, m_data.size());
            for (std::size_t k = 0; k < entries; ++k, ++position)
                values.push_back(static_cast<std::int8_t>(m_data[position]));
        }
    }
    return values;
}

// Without a point list xs and ys need one entry per point; with one, entry k belongs to points[k].
// Interpolation works on separate arrays, so it sees this tuple alone and not the sums of earlier
// ones.
void GvarReader::AccumulateTuple(const MutableGlyph& glyph, const std::optional<std::vector<std::uint16_t>>& points,
                                 std::span<const std::int32_t> xs, std::span<const std::int32_t> ys, double scalar,
                                 GlyphDeltas& deltas)
{
    const std::size_t length = deltas.Dx.size();
    if (!points) {
        for (std::size_t k = 0; k < length; ++k) {
            deltas.Dx[k] += xs[k] * scalar;
            deltas.Dy[k] += ys[k] * scalar;
        }
        return;
    }
    std::vector<double> tx(length);
    std::vector<double> ty(length);
    // Not vector<bool>: IUP takes a span.
    const std::unique_ptr<bool[]> touched(new bool[length]());
    for (std::size_t k = 0; k < points->size(); ++k) {
        const std::size_t p = (*points)[k];
        // Numbers past the outline are dropped but keep their place, so later deltas stay matched.
        // A number listed twice keeps the later delta.
        if (p >= length)
            continue;
        tx[p] = xs[k];
        ty[p] = ys[k];
        touched[p] = true;
    }
    Iup::Interpolate(glyph, tx, ty, std::span<const bool>(touched.get(), length));
    for (std::size_t k = 0; k < length; ++k) {
        deltas.Dx[k] += tx[k] * scalar;
        deltas.Dy[k] += ty[k] * scalar;
    }
}

void Iup::Interpolate(const MutableGlyph& glyph, std::span<double> dx, std::span<double> dy,
                      std::span<const bool> touched)
{
    std::size_t first = 0;
    for (const std::int32_t end : glyph.EndPoints) {
        if (end >= 0) {
            const auto last = static_cast<std::size_t>(end);
            if (last >= glyph.X.size() || last >= glyph.Y.size() || last >= dx.size() || last >= dy.size()
                || last >= touched.size())
                throw ArgumentOutOfRangeException("glyph", "Konturende " + std::to_string(end) + " liegt hinter den Punkten.");
            if (last >= first)
                InterpolateContour(glyph.X, glyph.Y, dx, dy, touched, first, last);
        }
        // The next contour starts after this end; -1 gives 0, and the signed 64-bit step keeps a
        // negative end from wrapping.
        first = static_cast<std::size_t>(std::max<std::int64_t>(std::int64_t(end) + 1, 0));
    }
}

// Fills the untouched points between touched neighbours and treats the contour as a ring. With
// points 0 to 5 and 1 and 4 touched, the pair (1, 4) fills 2 and 3, and the pair (4, 1) fills 5
// and 0. No touched point leaves the contour alone; a single one moves it as a whole.
void Iup::InterpolateContour(std::span<const std::int32_t> xs, std::span<const std::int32_t> ys,
                             std::span<double> dx, std::span<double> dy, std::span<const bool> touched,
                             std::size_t first, std::size_t last)
{
    if (last < first)
        return;
    std::vector<std::size_t> refs;
    for (std::size_t i = first; i <= last; ++i)
        if (touched[i])
            refs.push_back(i);
    if (refs.empty())
        return;
    if (refs.size() == 1) {
        for (std::size_t i = first; i <= last; ++i) {
            dx[i] = dx[refs[0]];
            dy[i] = dy[refs[0]];
        }
        return;
    }
    for (std::size_t r = 0; r < refs.size(); ++r) {
        const std::size_t a = refs[r];
        const std::size_t b = refs[(r + 1) % refs.size()];
        // Writes only between the two references, whose deltas stay intact for the next pair.
        for (std::size_t i = a == last ? first : a + 1; i != b; i = i == last ? first : i + 1) {
            dx[i] = Segment(xs[i], xs[a], xs[b], dx[a], dx[b]);
            dy[i] = Segment(ys[i], ys[a], ys[b], dy[a], dy[b]);
        }
    }
}

// Between the two reference coordinates the delta is interpolated, outside them the nearer one's
// is taken: with 100 moved by 10 and 200 by 30, 150 moves by 20 and 50 by 10.
double Iup::Segment(double v, double c1, double c2, double d1, double d2) noexcept
{
    // Equal coordinates give no slope: a shared delta is kept, differing ones give 0.
    if (c1 == c2)
        return d1 == d2 ? d1 : 0;
    if (c1 > c2) {
        std::swap(c1, c2);
        std::swap(d1, d2);
    }
    if (v <= c1)
        return d1;
    if (v >= c2)
        return d2;
    return d1 + (d2 - d1) * (v - c1) / (c2 - c1);
}

}
