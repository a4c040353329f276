/*
 * Turns a glyf record into points that can move, and writes them back. Parse reads an outline or,
 * for a negative contour count, hands over to ParseComposite; both end in SetPhantoms, which
 * appends four entries to X and Y. ApplyDeltas shifts all entries alike, and encoding then leaves
 * the phantoms out. After a parse X and Y are thus four longer than PointCount, so code that wants
 * only outline points or component offsets must stop at PointCount.
 */
#include "ui/text/fonts/MutableGlyph.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "base/RecordText.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Zerant::Global::Fonts {

namespace {

// Plain == would make a component that holds a NaN unequal to its own copy.
bool SameDouble(double a, double b) noexcept
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Signed 16-bit units of 1/16384: 0x4000 gives 1.0, 0xC000 gives -1.0.
double F2Dot14(BeReader& r)
{
    return r.I16() / 16384.0;
}

}

bool MutableGlyph::Component::operator==(const Component& o) const noexcept
{
    return GlyphIndex == o.GlyphIndex && SameDouble(A, o.A) && SameDouble(B, o.B) && SameDouble(C, o.C)
        && SameDouble(D, o.D) && Ex == o.Ex && Ey == o.Ey && IsXy == o.IsXy && ArgsAreWords == o.ArgsAreWords;
}

std::string MutableGlyph::Component::ToString() const
{
    return RecordText("Component")
        .Feld("GlyphIndex", GlyphIndex)
        .Feld("A", A)
        .Feld("B", B)
        .Feld("C", C)
        .Feld("D", D)
        .Feld("Ex", Ex)
        .Feld("Ey", Ey)
        .Feld("IsXy", IsXy)
        .Feld("ArgsAreWords", ArgsAreWords)
        .Str();
}

// PointCount stays 0, so Encode gives no bytes, yet ApplyDeltas still takes four deltas here and
// can change the advance, X[1] - X[0].
MutableGlyph MutableGlyph::Empty(std::int32_t advance)
{
    MutableGlyph g;
    g.IsEmpty = true;
    g.X = {0, advance, 0, 0};
    g.Y = {0, 0, 0, 0};
    return g;
}

std::int32_t MutableGlyph::Saturate(std::int64_t value) noexcept
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

void MutableGlyph::SetPhantoms(std::int32_t xMin, std::int32_t advance, std::int32_t leftSideBearing)
{
    // Summed in 64 bits and then clamped, as extreme metrics could leave the 32-bit range. With
    // xMin 50, bearing 30 and advance 600 the first two phantoms lie at 20 and 620.
    const std::int64_t left = std::int64_t(xMin) - leftSideBearing;
    X.insert(X.end(), {Saturate(left), Saturate(left + advance), 0, 0});
    Y.insert(Y.end(), {0, 0, 0, 0});
}

MutableGlyph MutableGlyph::Parse(std::span<const std::uint8_t> data, std::size_t offset, std::int32_t advance,
                                 std::int32_t leftSideBearing)
{
    BeReader r(data, offset);
    const std::int16_t contours = r.I16();
    if (contours < 0)
        return ParseComposite(data, offset, advance, leftSideBearing);
    MutableGlyph g;
    g.NumberOfContours = contours;
    // Skips the stored bounding box; xMin comes from the points below, and Encode works the box
    // out anew.
    r.Skip(8);
    // Checked before the reserve, so a count the data cannot hold fails without an allocation.
    PruefeBereich(r.Position(), 2 * std::size_t(contours), data.size());
    g.EndPoints.reserve(static_cast<std::size_t>(contours));
    for (std::int16_t c = 0; c < contours; ++c)
        g.EndPoints.push_back(r.U16());
    // End points are inclusive: ends 3 and 7 mean 8 points. This relies on the last being the
    // largest, which the next loop enforces.
    const std::size_t points = g.EndPoints.empty() ? 0 : std::size_t(g.EndPoints.back()) + 1;
    for (std::size_t c = 1; c < g.EndPoints.size(); ++c)
        if (g.EndPoints[c] < g.EndPoints[c - 1])
            throw ArgumentOutOfRangeException("data", "Die Konturenden der Glyphe fallen.");
    const auto instructions = r.Bytes(r.U16());
    g.Instructions.assign(instructions.begin(), instructions.end());

    // At most 65,536 points, so reserving them up front is cheap.
    std::vector<std::uint8_t> flags;
    flags.reserve(points);
    // Bit 0x08 announces a byte with the number of further copies. A repeat running past the last
    // point is cut: with 2 points open and a repeat byte of 5, only 2 copies go in.
    while (flags.size() < points) {
        const std::uint8_t flag = r.U8();
        std::size_t repeat = 1;
        if (flag & 0x08)
            repeat += r.U8();
        flags.insert(flags.end(), std::min(repeat, points - flags.size()), flag);
    }
    g.PointCount = static_cast<std::int32_t>(points);
    g.X.reserve(points + 4);
    g.Y.reserve(points + 4);
    g.OnCurve.reserve(points);
    // Each coordinate is a step from the one before. A short step is an unsigned byte, positive if
    // sameBit is set; without shortBit, sameBit means no step and no bytes, else a signed 16-bit
    // step follows. For x, flag 0x12 with byte 10 gives 10, 0x02 with byte 4 gives 6, and 0x10
    // gives 6 again. Even 65,536 steps of -32768 end at -2^31, which still fits.
    const auto coordinates = [&](std::vector<std::int32_t>& out, std::uint8_t shortBit, std::uint8_t sameBit) {
        std::int32_t value = 0;
        for (const std::uint8_t flag : flags) {
            if (flag & shortBit)
                value += (flag & sameBit) ? r.U8() : -std::int32_t(r.U8());
            else if (!(flag & sameBit))
                value += r.I16();
            out.push_back(value);
        }
    };
    coordinates(g.X, 0x02, 0x10);
    coordinates(g.Y, 0x04, 0x20);
    for (const std::uint8_t flag : flags)
        g.OnCurve.push_back((flag & 1) != 0);
    // Min throws for an empty range, hence the 0 for a glyph without points.
    const std::int32_t xMin = points == 0 ? 0 : Min(g.X, points);
    g.SetPhantoms(xMin, advance, leftSideBearing);
    return g;
}

MutableGlyph MutableGlyph::ParseComposite(std::span<const std::uint8_t> data, std::size_t offset,
                                          std::int32_t advance, std::int32_t leftSideBearing)
{
    BeReader r(data, offset);
    MutableGlyph g;
    g.NumberOfContours = r.I16();
    // Taken from the header, unlike in Parse: the outlines of the components are not loaded, so
    // there are no points to measure.
    const std::int32_t xMin = r.I16();
    r.Skip(6);
    g.IsComposite = true;
    std::uint16_t flags = 0;
    // Bit 0x0020 says that another component follows. The flags of the last one outlive the loop,
    // as they decide whether instructions come next.
    do {
        CompositeComponent c;
        flags = r.U16();
        c.Flags = flags;
        c.GlyphIndex = r.U16();
        c.ArgsAreWords = (flags & 0x0001) != 0;
        c.IsXy = (flags & 0x0002) != 0;
        if (c.ArgsAreWords) {
            c.Arg1 = r.I16();
            c.Arg2 = r.I16();
        } else {
            // Sign-extended, so 0xFE becomes -2. Encoding writes the low byte back, so a point
            // number above 127 survives too.
            c.Arg1 = static_cast<std::int8_t>(r.U8());
            c.Arg2 = static_cast<std::int8_t>(r.U8());
        }
        const std::size_t transformStart = r.Position();
        if (flags & 0x0008) {
            c.A = c.D = F2Dot14(r);
        } else if (flags & 0x0040) {
            c.A = F2Dot14(r);
            c.D = F2Dot14(r);
        } else if (flags & 0x0080) {
            c.A = F2Dot14(r);
            c.B = F2Dot14(r);
            c.C = F2Dot14(r);
            c.D = F2Dot14(r);
        }
        const auto transform = Teil(data, transformStart, r.Position() - transformStart);
        c.TransformBytes.assign(transform.begin(), transform.end());
        // Entry i of X and Y belongs to component i, which lets deltas move offsets as if they
        // were points.
        g.X.push_back(c.Arg1);
        g.Y.push_back(c.Arg2);
        g.ComponentList.push_back(std::move(c));
    } while (flags & 0x0020);
    if (flags & 0x0100) {
        const auto instructions = r.Bytes(r.U16());
        g.CompositeInstructions.assign(instructions.begin(), instructions.end());
    }
    g.PointCount = static_cast<std::int32_t>(g.ComponentList.size());
    g.SetPhantoms(xMin, advance, leftSideBearing);
    return g;
}

void MutableGlyph::ApplyDeltas(std::span<const double> dx, std::span<const double> dy)
{
    // The spans must cover the phantoms too. A mismatch throws before any coordinate has changed.
    if (dx.size() != X.size() || dy.size() != Y.size())
        throw ArgumentException("Die Deltas passen nicht zu den Punkten der Glyphe.");
    const auto add = [](std::int32_t v, double d) {
        // Saturates: a hostile delta sum must not overflow the coordinate.
        const double sum = double(v) + std::floor(d + 0.5);
        // Clamping does not remove a NaN, and casting one to an integer is undefined, so the
        // coordinate stays as it was.
        if (std::isnan(sum))
            return v;
        return static_cast<std::int32_t>(std::clamp(sum, -2147483648.0, 2147483647.0));
    };
    for (std::size_t i = 0; i < X.size(); ++i) {
        X[i] = add(X[i], dx[i]);
        Y[i] = add(Y[i], dy[i]);
    }
}

// n is separate from the span so that callers can leave out the phantoms at the end.
std::int32_t MutableGlyph::Min(std::span<const std::int32_t> values, std::size_t n)
{
    if (n == 0 || n > values.size())
        throw ArgumentOutOfRangeException("n", "Min braucht mindestens einen Wert.");
    return *std::min_element(values.begin(), values.begin() + std::ptrdiff_t(n));
}

std::int32_t MutableGlyph::Max(std::span<const std::int32_t> values, std::size_t n)
{
    if (n == 0 || n > values.size())
        throw ArgumentOutOfRangeException("n", "Max braucht mindestens einen Wert.");
    return *std::max_element(values.begin(), values.begin() + std::ptrdiff_t(n));
}

void MutableGlyph::WriteI16(std::vector<std::uint8_t>& out, std::int32_t value)
{
    WriteU16(out, static_cast<std::uint32_t>(value));
}

void MutableGlyph::WriteU16(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

std::vector<std::uint8_t> MutableGlyph::Encode() const
{
    if (IsComposite)
        return EncodeComposite();
    const auto n = static_cast<std::size_t>(PointCount);
    // A glyph without an outline has no header either, and Min would throw for it.
    if (IsEmpty || n == 0)
        return {};
    std::vector<std::uint8_t> out;
    out.reserve(12 + 2 * EndPoints.size() + Instructions.size() + 5 * n);
    WriteI16(out, NumberOfContours);
    WriteI16(out, Min(X, n));
    WriteI16(out, Min(Y, n));
    WriteI16(out, Max(X, n));
    WriteI16(out, Max(Y, n));
    for (const std::int32_t end : EndPoints)
        WriteU16(out, static_cast<std::uint32_t>(end));
    WriteU16(out, static_cast<std::uint32_t>(Instructions.size()));
    out.insert(out.end(), Instructions.begin(), Instructions.end());
    // Only the on-curve bit is written. With the short, same and repeat bits clear, each point has
    // its own flag and a full 16-bit step on both axes, as the next loop writes them.
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(i < OnCurve.size() && OnCurve[i] ? 1 : 0);
    for (const auto* values : {&X, &Y}) {
        std::int32_t previous = 0;
        for (std::size_t i = 0; i < n; ++i) {
            // Modulo 2^16, as the format stores it; no int overflow on the way.
            WriteI16(out, static_cast<std::int32_t>(static_cast<std::uint32_t>((*values)[i])
                                                    - static_cast<std::uint32_t>(previous)));
            previous = (*values)[i];
        }
    }
    return out;
}

std::vector<std::uint8_t> MutableGlyph::EncodeComposite() const
{
    std::vector<std::uint8_t> out;
    WriteI16(out, -1);
    for (const std::int32_t v : {XMin, YMin, XMax, YMax})
        WriteI16(out, HasBounds ? v : 0);
    for (std::size_t i = 0; i < ComponentList.size(); ++i) {
        const auto& c = ComponentList[i];
        std::int32_t a1 = c.Arg1;
        std::int32_t a2 = c.Arg2;
        bool words = c.ArgsAreWords;
        // Offsets come from X and Y, where deltas may have moved them, so their width is chosen
        // anew: 120 moved by 10 is 130, too large for a signed byte. Other arguments are point
        // numbers and go out as read.
        if (c.IsXy) {
            a1 = X[i];
            a2 = Y[i];
            words = a1 < -128 || a1 > 127 || a2 < -128 || a2 > 127;
        }
        // Only the width bit changes. The transform bits must go on matching TransformBytes, and a
        // caller that adds or removes components has to adjust bit 0x0020 itself.
        const auto flags = static_cast<std::uint16_t>(words ? (c.Flags | 0x0001) : (c.Flags & ~0x0001));
        WriteU16(out, flags);
        WriteU16(out, c.GlyphIndex);
        if (words) {
            WriteI16(out, a1);
            WriteI16(out, a2);
        } else {
            out.push_back(static_cast<std::uint8_t>(a1));
            out.push_back(static_cast<std::uint8_t>(a2));
        }
        out.insert(out.end(), c.TransformBytes.begin(), c.TransformBytes.end());
    }
    // A last component that promises instructions always gets the length
    // field, even for none: readers take a missing one for damage.
    const bool promised = !ComponentList.empty() && (ComponentList.back().Flags & 0x0100) != 0;
    if (promised || !CompositeInstructions.empty()) {
        WriteU16(out, static_cast<std::uint32_t>(CompositeInstructions.size()));
        out.insert(out.end(), CompositeInstructions.begin(), CompositeInstructions.end());
    }
    return out;
}

std::vector<MutableGlyph::Component> MutableGlyph::Components() const
{
    std::vector<Component> list;
    list.reserve(ComponentList.size());
    for (std::size_t i = 0; i < ComponentList.size(); ++i) {
        const auto& c = ComponentList[i];
        // Takes the offsets from X and Y, so the list shows them after ApplyDeltas, unlike Arg1
        // and Arg2.
        list.push_back({c.GlyphIndex, c.A, c.B, c.C, c.D, X[i], Y[i], c.IsXy, c.ArgsAreWords});
    }
    return list;
}

}
