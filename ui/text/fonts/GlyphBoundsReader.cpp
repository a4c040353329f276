/*
 * Turns a glyph id into an outline sent to a sink, or into a bounding box, from either CFF
 * charstrings or TrueType glyf data. Create decides the source once; after that, both public
 * requests branch on whether m_cff is filled. On the glyf path FeedGlyf and FeedComposite call
 * each other down the component tree, multiplying transforms, until FeedSimpleGlyf decodes points
 * and EmitContour turns them into segments. One Request travels through the whole recursion with
 * the sink, the point buffers and the work budget, so a glyph with many nested components stops at
 * a fixed total cost. Boxes of glyf glyphs skip all this and come from the glyph header.
 */
#include "ui/text/fonts/GlyphBoundsReader.h"

#include "ui/text/fonts/FontReader.h"
#include "ui/text/fonts/GlyphOutlineSink.h"
#include "ui/text/fonts/TrueTypeFont.h"
#include "ui/text/fonts/Type2CharString.h"

#include "base/Exception.h"

#include <cmath>
#include <limits>

namespace Zerant::Global::Fonts {
namespace {

// The requested glyph has depth 0 and only a depth above this value is refused, so eleven levels
// can be visited.
constexpr std::int32_t kMaxDepth = 10;
constexpr std::int32_t kMaxSimplePoints = 20'000;
// Nesting alone bounds composites only exponentially: one request may decode
// this many points in all, a glyph visited counting as kVisitCost points.
constexpr std::int64_t kMaxWorkPerGlyph = 1'048'576;
// At this price the budget allows at most 1,048,576 / 64 = 16,384 glyph visits, even when none of
// them has a point.
constexpr std::int64_t kVisitCost = 64;
// The contour count and the four box values, 16 bits each.
constexpr std::size_t kGlyphHeader = 10;

// OpenType `glyf` simple glyph flags.
constexpr std::uint8_t kOnCurve = 0x01;
constexpr std::uint8_t kXShort = 0x02;
constexpr std::uint8_t kYShort = 0x04;
constexpr std::uint8_t kRepeat = 0x08;
// This bit has two meanings, and the short bit decides which. With a one-byte delta it gives the
// sign, set for plus. Without one, set means the coordinate repeats and no bytes are stored.
constexpr std::uint8_t kXSameOrPositive = 0x10;
constexpr std::uint8_t kYSameOrPositive = 0x20;

// OpenType `glyf` component flags.
constexpr std::uint16_t kArgsAreWords = 0x0001;
constexpr std::uint16_t kArgsAreXy = 0x0002;
constexpr std::uint16_t kHaveScale = 0x0008;
constexpr std::uint16_t kMoreComponents = 0x0020;
constexpr std::uint16_t kHaveXyScale = 0x0040;
constexpr std::uint16_t kHaveTwoByTwo = 0x0080;

// Two integer bits and fourteen fraction bits: 0x4000 gives 1.0, 0xC000 gives -1.0, and the range
// runs from -2 to just below 2.
double F2Dot14(std::int16_t value)
{
    return value / 16384.0;
}

// Rounds to the nearest integer and sends ties to the even neighbour: 2.5 gives 2, 3.5 gives 4,
// and -2.5 has floor -3, which is odd, so it gives -2.
std::int32_t RoundHalfEven(double value)
{
    // Out-of-range values are clamped because converting them to an integer is undefined. The
    // negated comparison also catches NaN, which ends up as the minimum.
    if (!(value > -2147483648.0))
        return std::numeric_limits<std::int32_t>::min();
    if (!(value < 2147483647.0))
        return std::numeric_limits<std::int32_t>::max();
    const double floor = std::floor(value);
    const double fraction = value - floor;
    double result = floor;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0))
        result = floor + 1;
    return static_cast<std::int32_t>(result);
}

}

// State of one outline request. The budget is shared by all branches of the component tree, and
// Points and EndPoints refer to buffers owned by the caller.
struct GlyphBoundsReader::Request {
    IGlyphOutlineSink* Sink = nullptr;
    IQuadraticGlyphOutlineSink* QuadSink = nullptr;
    std::int64_t Work = 0;
    bool Exhausted = false;
    std::vector<GlyphPoint>& Points;
    std::vector<std::uint16_t>& EndPoints;

    // Charges work before it is done. Exhausted is never cleared, so after one refusal every later
    // charge in the request fails too; reaching the limit exactly is still allowed.
    bool Spend(std::int64_t amount)
    {
        Work += amount;
        if (Work > kMaxWorkPerGlyph)
            Exhausted = true;
        return !Exhausted;
    }

    void Move(double x, double y) { Sink->MoveTo(x, y); }
    void Line(double x, double y) { Sink->LineTo(x, y); }
    // Quadratics go to a sink that takes them, else as the equal cubic.
    void Quad(double x0, double y0, double cx, double cy, double x, double y)
    {
        if (QuadSink) {
            QuadSink->QuadTo(cx, cy, x, y);
            return;
        }
        // Raising the degree puts each cubic control point two thirds of the way from an end to
        // the quadratic's control point. With x0 = 0, cx = 3 and x = 6 the controls lie at 2 and
        // 4.
        Sink->CubicTo(x0 + 2.0 / 3.0 * (cx - x0), y0 + 2.0 / 3.0 * (cy - y0), x + 2.0 / 3.0 * (cx - x),
                      y + 2.0 / 3.0 * (cy - y), x, y);
    }
};

// Computes x' = A·x + C·y + Dx and y' = B·x + D·y + Dy. The flags are carried over because
// EmitContour still needs the on-curve bit afterwards.
GlyphBoundsReader::GlyphPoint GlyphBoundsReader::Apply(const Transform& t, const GlyphPoint& p) noexcept
{
    return GlyphPoint{t.A * p.X + t.C * p.Y + t.Dx, t.B * p.X + t.D * p.Y + t.Dy, p.Flags};
}

std::unique_ptr<GlyphBoundsReader> GlyphBoundsReader::Create(std::shared_ptr<const TrueTypeFont> font)
{
    if (!font)
        throw ArgumentNullException("font");
    std::unique_ptr<GlyphBoundsReader> reader(new GlyphBoundsReader(std::move(font)));
    // Only InvalidDataException is absorbed, which leaves m_cff empty so that later requests take
    // the glyf path. Other exceptions reach the caller.
    if (reader->m_font->HasCffOutlines()) {
        try {
            reader->m_cff = Cff::CreateCff(*reader->m_font);
        } catch (const InvalidDataException&) {
        }
    }
    return reader;
}

bool GlyphBoundsReader::TryGetOutline(std::int32_t glyphId, IGlyphOutlineSink& sink) const
{
    if (glyphId < 0 || glyphId >= m_font->NumGlyphs())
        return false;
    if (m_cff) {
        BoundsAccumulator accumulator;
        accumulator.Sink = &sink;
        return Type2::Run(*m_cff, glyphId, accumulator);
    }
    // The buffers keep their capacity between calls on a thread, which saves allocations. Their
    // contents last only until the next simple glyph is decoded, so nothing may hold on to them.
    thread_local std::vector<GlyphPoint> points;
    thread_local std::vector<std::uint16_t> endPoints;
    Request request{&sink, dynamic_cast<IQuadraticGlyphOutlineSink*>(&sink), 0, false, points, endPoints};
    const bool drawn = FeedGlyf(request, glyphId, 0, Transform{});
    // An exhausted budget turns the answer to false even if some contours were already sent, since
    // the outline would be incomplete.
    return drawn && !request.Exhausted;
}

bool GlyphBoundsReader::TryGetBounds(std::int32_t glyphId, GlyphBox& box) const
{
    // Resetting first means a failed request leaves a zero box and not the caller's old values.
    box = GlyphBox{};
    if (glyphId < 0 || glyphId >= m_font->NumGlyphs())
        return false;
    if (!m_cff)
        return TryGetGlyfBounds(glyphId, box);
    BoundsAccumulator accumulator;
    if (!Type2::Run(*m_cff, glyphId, accumulator))
        return false;
    // Each edge is rounded to the nearest integer, not outwards, so the box can be slightly
    // smaller than the exact outline: a MaxX of 99.4 becomes 99.
    box = GlyphBox{RoundHalfEven(accumulator.MinX), RoundHalfEven(accumulator.MinY), RoundHalfEven(accumulator.MaxX),
                   RoundHalfEven(accumulator.MaxY)};
    return true;
}

// Data shorter than the glyph header, as with a glyph that has no outline, counts as not found. On
// false the two outputs must not be used.
bool GlyphBoundsReader::Locate(std::int32_t glyphId, std::int32_t& offset, std::int32_t& length) const
{
    return glyphId >= 0 && glyphId < m_font->NumGlyphs() && m_font->TryGlyphLocation(glyphId, offset, length)
        && std::size_t(length) >= kGlyphHeader;
}

bool GlyphBoundsReader::TryGetGlyfBounds(std::int32_t glyphId, GlyphBox& box) const
{
    std::int32_t offset = 0;
    std::int32_t length = 0;
    if (!Locate(glyphId, offset, length))
        return false;
    // Skips the contour count to reach the stored box, which is trusted as written in the font and
    // not recomputed from the points.
    FontReader<Merken> c(m_font->Data(), std::size_t(offset) + 2, m_font->Data().size());
    // Braced initialisers are evaluated from left to right, which ties the four reads to XMin,
    // YMin, XMax and YMax in file order.
    const GlyphBox read{c.S16(), c.S16(), c.S16(), c.S16()};
    if (c.Failed())
        return false;
    box = read;
    return true;
}

bool GlyphBoundsReader::FeedGlyf(Request& request, std::int32_t glyphId, std::int32_t depth,
                                 const Transform& transform) const
{
    // Handles one glyph at any level and answers whether something was drawn. The visit is charged
    // before the glyph is located, so references to missing or empty glyphs also use up the
    // budget.
    std::int32_t offset = 0;
    std::int32_t length = 0;
    if (depth > kMaxDepth || !request.Spend(kVisitCost) || !Locate(glyphId, offset, length))
        return false;
    FontReader<Merken> c(m_font->Data(), std::size_t(offset), m_font->Data().size());
    const std::int16_t contours = c.S16();
    if (c.Failed())
        return false;
    // A negative contour count marks a composite. Zero goes to the simple path, which then finds
    // no contour to send and answers false.
    return contours < 0 ? FeedComposite(request, offset, length, depth, transform)
                        : FeedSimpleGlyf(request, offset, length, transform);
}

// A simple glyph (OpenType `glyf`): end points, skipped instructions, flags
// with repeats, then x and y as short or long deltas.
bool GlyphBoundsReader::TryDecodeSimple(Request& request, std::int32_t offset, std::int32_t length,
                                        std::vector<GlyphPoint>& points, std::vector<std::uint16_t>& endPoints) const
{
    // The reader ends at the glyph's own length, so damaged counts cannot pull in bytes of the
    // next glyph.
    const auto data = m_font->Data();
    FontReader<Merken> c(data, std::size_t(offset), std::size_t(offset) + std::size_t(length));
    const std::int16_t contours = c.S16();
    c.Skip(8);
    endPoints.clear();
    points.clear();
    // No contours is a valid, empty result here; only FeedSimpleGlyf treats it as nothing drawn.
    if (contours <= 0)
        return !c.Failed();
    for (std::int16_t i = 0; i < contours; ++i)
        endPoints.push_back(c.U16());
    // The last end point is the highest point index, so 3 means four points. The count is checked
    // and charged before the point array is sized by it.
    const std::int32_t count = std::int32_t(endPoints.back()) + 1;
    if (c.Failed() || count < 1 || count > kMaxSimplePoints || !request.Spend(count))
        return false;
    c.Skip(c.U16());
    points.resize(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count;) {
        const std::uint8_t flags = c.U8();
        // The repeat byte counts further points with the same flags: a value of 2 covers three
        // points. Repeats beyond the point count are dropped.
        std::int32_t repeat = (flags & kRepeat) ? c.U8() : 0;
        points[static_cast<std::size_t>(i++)].Flags = flags;
        for (; repeat > 0 && i < count; --repeat)
            points[static_cast<std::size_t>(i++)].Flags = flags;
        if (c.Failed())
            return false;
    }
    // Sums the deltas of one axis into absolute coordinates. From 100, a short delta byte of 20
    // with the same bit clear gives 80. The sum fits in 32 bits, as 20,000 points of at most
    // 32,768 stay below 656 million.
    const auto coordinates = [&](std::uint8_t shortBit, std::uint8_t sameBit, double GlyphPoint::*axis) {
        std::int32_t value = 0;
        for (GlyphPoint& point : points) {
            if (point.Flags & shortBit) {
                const std::int32_t delta = c.U8();
                value += (point.Flags & sameBit) ? delta : -delta;
            } else if (!(point.Flags & sameBit)) {
                value += c.S16();
            }
            point.*axis = value;
        }
    };
    // The font stores all x deltas before all y deltas, and both depend on the flags read above,
    // so these two calls cannot be swapped.
    coordinates(kXShort, kXSameOrPositive, &GlyphPoint::X);
    coordinates(kYShort, kYSameOrPositive, &GlyphPoint::Y);
    return !c.Failed();
}

bool GlyphBoundsReader::FeedSimpleGlyf(Request& request, std::int32_t offset, std::int32_t length,
                                       const Transform& t) const
{
    auto& points = request.Points;
    auto& endPoints = request.EndPoints;
    if (!TryDecodeSimple(request, offset, length, points, endPoints))
        return false;
    // Points are transformed before the contours are built, so the implied midpoints are computed
    // in the final coordinates.
    for (GlyphPoint& p : points)
        p = Apply(t, p);
    const std::size_t count = points.size();
    std::size_t first = 0;
    bool sent = false;
    for (const std::uint16_t end : endPoints) {
        // End points must rise and stay inside the point array. The first one that breaks this
        // ends the glyph, but contours already sent still count as drawn.
        if (end < first || end >= count)
            break;
        EmitContour(request, std::span(points).subspan(first, end - first + 1));
        sent = true;
        first = std::size_t(end) + 1;
    }
    return sent;
}

// One closed contour: from its first on-curve point (or the midpoint of the
// first and last when none is), lines and quadratics with implied on-curve
// midpoints between two off-curve points.
void GlyphBoundsReader::EmitContour(Request& request, std::span<const GlyphPoint> contour)
{
    // The contour has at least one point, which FeedSimpleGlyf guarantees; the modulo below relies
    // on it.
    const std::ptrdiff_t n = std::ssize(contour);
    std::ptrdiff_t s = -1;
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        if (contour[static_cast<std::size_t>(i)].Flags & kOnCurve) {
            s = i;
            break;
        }
    }
    // Wraps indices around the contour, so the loop can start after any point and look ahead past
    // the end.
    const auto at = [&](std::ptrdiff_t i) -> const GlyphPoint& { return contour[static_cast<std::size_t>(((i % n) + n) % n)]; };
    double x = 0;
    double y = 0;
    if (s >= 0) {
        x = at(s).X;
        y = at(s).Y;
    } else {
        // With no on-curve point s stays -1, so the loop starts at point 0 and its last curve ends
        // at this same midpoint.
        x = (at(0).X + at(n - 1).X) / 2;
        y = (at(0).Y + at(n - 1).Y) / 2;
    }
    request.Move(x, y);
    // Walks the n points after the start and finishes back on it. For on, off, on, off it sends
    // two quadratics, the second ending at point 0.
    for (std::ptrdiff_t j = 0; j < n; ++j) {
        const GlyphPoint& p = at(s + 1 + j);
        if (p.Flags & kOnCurve) {
            request.Line(p.X, p.Y);
            x = p.X;
            y = p.Y;
            continue;
        }
        const GlyphPoint& q = at(s + 2 + j);
        double ex = 0;
        double ey = 0;
        if (q.Flags & kOnCurve) {
            ex = q.X;
            ey = q.Y;
            // The on-curve point q was used as the end of this curve, so it is skipped and does
            // not produce an extra line.
            ++j;
        } else {
            ex = (p.X + q.X) / 2;
            ey = (p.Y + q.Y) / 2;
        }
        request.Quad(x, y, p.X, p.Y, ex, ey);
        x = ex;
        y = ey;
    }
}

bool GlyphBoundsReader::FeedComposite(Request& request, std::int32_t offset, std::int32_t length, std::int32_t depth,
                                      const Transform& parent) const
{
    // One drawn component is enough for true; components that fail are left out without stopping
    // the others.
    bool drawn = false;
    ForEachComponent(request, offset, length, depth, [&](const Component& component) {
        const Transform& m = component.Matrix;
        // The component's matrix applies first, then the parent's. With a parent scale of 0.5, a
        // component offset of 100 moves the child by 50.
        const Transform child{parent.A * m.A + parent.C * m.B,  parent.B * m.A + parent.D * m.B,
                              parent.A * m.C + parent.C * m.D,  parent.B * m.C + parent.D * m.D,
                              parent.A * m.Dx + parent.C * m.Dy + parent.Dx,
                              parent.B * m.Dx + parent.D * m.Dy + parent.Dy};
        if (FeedGlyf(request, component.Glyph, depth + 1, child))
            drawn = true;
    });
    return drawn;
}

// One component record (OpenType `glyf` composite): flags, glyph, the two
// arguments (offsets signed, point numbers unsigned) and at most one matrix.
bool GlyphBoundsReader::ReadComponent(FontReader<Merken>& c, ComponentRecord& record)
{
    record.Flags = c.U16();
    Component& component = record.Part;
    // Callers reuse one record in a loop, so the matrix must return to identity before the
    // optional parts are read.
    component = Component{};
    component.Glyph = c.U16();
    record.OffsetGiven = (record.Flags & kArgsAreXy) != 0;
    if (record.Flags & kArgsAreWords) {
        const std::uint16_t a = c.U16();
        const std::uint16_t b = c.U16();
        // The same bits read differently by use: 0xFFFF is an offset of -1 but the point number
        // 65535.
        record.Arg1 = record.OffsetGiven ? std::int16_t(a) : a;
        record.Arg2 = record.OffsetGiven ? std::int16_t(b) : b;
    } else {
        const std::uint8_t a = c.U8();
        const std::uint8_t b = c.U8();
        record.Arg1 = record.OffsetGiven ? std::int8_t(a) : a;
        record.Arg2 = record.OffsetGiven ? std::int8_t(b) : b;
    }
    Transform& m = component.Matrix;
    if (record.Flags & kHaveScale) {
        m.A = m.D = F2Dot14(c.S16());
    } else if (record.Flags & kHaveXyScale) {
        m.A = F2Dot14(c.S16());
        m.D = F2Dot14(c.S16());
    } else if (record.Flags & kHaveTwoByTwo) {
        m.A = F2Dot14(c.S16());
        m.B = F2Dot14(c.S16());
        m.C = F2Dot14(c.S16());
        m.D = F2Dot14(c.S16());
    }
    // For point numbers the offset stays 0 here and ForEachComponent works it out.
    if (record.OffsetGiven) {
        m.Dx = record.Arg1;
        m.Dy = record.Arg2;
    }
    return !c.Failed();
}

// The component records in order; a record that does not fit ends the list.
// Point numbers refer to the points of the components before, which are
// collected only once a record uses them.
template <typename Visit>
void GlyphBoundsReader::ForEachComponent(Request& request, std::int32_t offset, std::int32_t length,
                                         std::int32_t depth, Visit&& visit) const
{
    // Walks the records for both drawing (FeedComposite) and point collection (GlyphPoints),
    // handing each visitor a component whose offset is already settled.
    const auto data = m_font->Data();
    const std::size_t begin = std::size_t(offset) + kGlyphHeader;
    const std::size_t end = std::size_t(offset) + std::size_t(length);
    FontReader<Merken> c(data, begin, end);
    std::optional<std::vector<GlyphPoint>> parentPoints;
    // Adds a component's points in the composite's own coordinates, the space in which Arg1 is
    // resolved. A component without usable points adds nothing.
    const auto append = [&](const Component& component) {
        if (auto points = GlyphPoints(request, component.Glyph, depth + 1))
            for (const GlyphPoint& p : *points)
                parentPoints->push_back(Apply(component.Matrix, p));
    };
    ComponentRecord record;
    for (std::size_t index = 0; !request.Exhausted && ReadComponent(c, record); ++index) {
        Component& component = record.Part;
        if (!record.OffsetGiven) {
            if (!parentPoints) {
                // Every record before this one gave its offset.
                parentPoints.emplace();
                FontReader<Merken> again(data, begin, end);
                ComponentRecord earlier;
                for (std::size_t k = 0; k < index && ReadComponent(again, earlier); ++k)
                    append(earlier.Part);
            }
            const auto childPoints = GlyphPoints(request, component.Glyph, depth + 1);
            // Arg1 and Arg2 cannot be negative here, so the upper bound is enough. If either point
            // is missing the offset remains 0 and the component is still visited.
            if (childPoints && record.Arg1 < std::ssize(*parentPoints) && record.Arg2 < std::ssize(*childPoints)) {
                const GlyphPoint& parent = (*parentPoints)[static_cast<std::size_t>(record.Arg1)];
                const GlyphPoint& child = (*childPoints)[static_cast<std::size_t>(record.Arg2)];
                Transform& m = component.Matrix;
                // Solves for the offset that puts the child's point on the parent's. For parent x
                // 300, child x 50 and a plain scale of 2, Dx is 300 - 100 = 200.
                m.Dx = parent.X - (m.A * child.X + m.C * child.Y);
                m.Dy = parent.Y - (m.B * child.X + m.D * child.Y);
            }
        }
        visit(component);
        // Once collecting has started, each visited component is added too, so that the next
        // record can refer to its points.
        if (parentPoints && !request.Exhausted)
            append(component);
        if (!(record.Flags & kMoreComponents))
            break;
    }
}

std::optional<std::vector<GlyphBoundsReader::GlyphPoint>> GlyphBoundsReader::GlyphPoints(Request& request,
                                                                                          std::int32_t glyphId,
                                                                                          std::int32_t depth) const
{
    // No value means a limit was hit or the glyph could not be decoded; an empty list means the
    // glyph has no outline.
    if (depth > kMaxDepth || !request.Spend(kVisitCost))
        return std::nullopt;
    std::int32_t offset = 0;
    std::int32_t length = 0;
    if (!Locate(glyphId, offset, length))
        return std::vector<GlyphPoint>{};
    FontReader<Merken> c(m_font->Data(), std::size_t(offset), m_font->Data().size());
    const std::int16_t contours = c.S16();
    if (c.Failed())
        return std::nullopt;
    // Each level has its own vector because the recursion holds the points of several glyphs at
    // once.
    std::vector<GlyphPoint> points;
    if (contours >= 0) {
        std::vector<std::uint16_t> endPoints;
        if (!TryDecodeSimple(request, offset, length, points, endPoints))
            return std::nullopt;
        return points;
    }
    // Appending in record order yields the numbering that point arguments refer to. A component
    // that fails adds no points, and the rest are still collected.
    ForEachComponent(request, offset, length, depth, [&](const Component& component) {
        if (auto child = GlyphPoints(request, component.Glyph, depth + 1))
            for (const GlyphPoint& p : *child)
                points.push_back(Apply(component.Matrix, p));
    });
    return points;
}

}
