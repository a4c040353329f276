/*
 * Executes a CFF2 charstring byte by byte: numbers go onto an operand stack, and operators use
 * them to move a pen and record path commands in absolute coordinates. Run picks the glyph's byte
 * range and local subroutines and starts Execute, which re-enters itself through CallSubr. Drawing
 * operators pass their relative operands to NewContour, LineTo and Curve, which end in Add. Blend
 * first reduces default values and their deltas to the values at the chosen design position. Pen,
 * stack, stem count and limit counters are not reset, so an interpreter serves for one Run.
 */
#include "ui/text/fonts/Cff2CharstringInterpreter.h"

#include "ui/text/fonts/FontReader.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "base/RecordText.h"

#include <cmath>
#include <limits>

namespace Zerant::Global::Fonts {
namespace {

// Stands in when a glyph has no local subroutines: CallSubr then still takes the number off the
// stack but finds nothing to run.
const std::vector<CffRange> NoSubrs;

const char* KindName(Cff2PathKind kind) noexcept
{
    switch (kind) {
    case Cff2PathKind::Move:
        return "Move";
    case Cff2PathKind::Line:
        return "Line";
    case Cff2PathKind::Curve:
        return "Curve";
    case Cff2PathKind::Close:
        return "Close";
    }
    return "";
}

// A null list prints as "[]", just like an empty one.
template <typename T, typename F>
std::string ListText(const std::shared_ptr<const std::vector<T>>& list, F item)
{
    std::string text = "[";
    if (list)
        for (std::size_t i = 0; i < list->size(); ++i)
            text += (i ? ", " : "") + item((*list)[i]);
    return text + "]";
}

// Stack values come from the font; NaN and huge values must not reach an
// integer conversion.
std::int64_t Truncate(double value) noexcept
{
    // The negated test also catches NaN, which fails both comparisons. The fallback is so far
    // below zero that Blend, vsindex and CallSubr all reject it, the last even after adding its
    // bias.
    if (!(value > -1e15 && value < 1e15))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int64_t>(value);
}

}

std::string Cff2PathCommand::ToString() const
{
    const auto point = [](const Cff2Point& p) { return "(" + RecordValueText(p.X) + ", " + RecordValueText(p.Y) + ")"; };
    return RecordText("Cff2PathCommand").Feld("Kind", std::string(KindName(Kind))).FeldText("Points", ListText(Points, point)).Str();
}

std::string Cff2GlyphOutline::ToString() const
{
    return RecordText("Cff2GlyphOutline")
        .FeldText("Commands", ListText(Commands, [](const Cff2PathCommand& c) { return c.ToString(); }))
        .Str();
}

Cff2CharstringInterpreter::Cff2CharstringInterpreter(std::span<const std::uint8_t> table, const Cff2Tables& tables,
                                                     const std::vector<std::vector<double>>& scalars)
    : m_table(table), m_tables(tables), m_allScalars(scalars)
{
    // Index 0 is the starting variation data until a vsindex operator picks another. Without any,
    // m_scalars stays empty and Blend keeps the default values.
    if (!m_allScalars.empty())
        m_scalars = m_allScalars.front();
}

// A glyph index out of range gives an empty outline without setting the exceeded flag. Commands is
// set in either case, so callers may dereference it.
Cff2GlyphOutline Cff2CharstringInterpreter::Run(std::int32_t glyph)
{
    if (glyph >= 0 && static_cast<std::size_t>(glyph) < m_tables.CharStrings.size()) {
        const auto g = static_cast<std::size_t>(glyph);
        // A glyph beyond FdSelect falls back to Font DICT 0.
        const std::size_t fd = g < m_tables.FdSelect.size() ? static_cast<std::size_t>(m_tables.FdSelect[g]) : 0;
        m_localSubrs = fd < m_tables.LocalSubrs.size() ? &m_tables.LocalSubrs[fd] : nullptr;
        Execute(m_tables.CharStrings[g], 0);
    }
    // A glyph cut off by a limit is dropped whole rather than returned as a partial shape.
    // Otherwise the last contour is closed here, because no later moveto will do it.
    if (m_exceeded)
        m_commands.clear();
    else
        CloseContour();
    return Cff2GlyphOutline{std::make_shared<const std::vector<Cff2PathCommand>>(std::move(m_commands))};
}

void Cff2CharstringInterpreter::Push(double value)
{
    // The 514th value ends the glyph. The stack itself does not check its bounds, so this test
    // must stay ahead of push_back.
    if (m_stack.full()) {
        m_exceeded = true;
        m_finished = true;
        return;
    }
    m_stack.push_back(value);
}

// Expects b0 to be 28 or at least 32 and moves position past the bytes it reads. Two-byte forms
// start where the one-byte form ends: 247 0 gives 108, 250 255 gives 3 * 256 + 255 + 108 = 1131,
// and 251 0 gives -108.
double Cff2CharstringInterpreter::ReadNumber(std::uint8_t b0, std::size_t& position)
{
    if (b0 == 28) {
        const auto v = FontReader<Werfen>(m_table).S16(position);
        position += 2;
        return v;
    }
    if (b0 <= 246)
        return b0 - 139;
    if (b0 <= 250)
        return (b0 - 247) * 256 + FontReader<Werfen>(m_table).U8(position++) + 108;
    if (b0 <= 254)
        return -(b0 - 251) * 256 - FontReader<Werfen>(m_table).U8(position++) - 108;
    // What remains is 255, a 16.16 fixed-point number: 0x00018000 is 98304 / 65536 = 1.5.
    const auto v = FontReader<Werfen>(m_table).S32(position);
    position += 4;
    return v / 65536.0;
}

void Cff2CharstringInterpreter::Execute(CffRange range, std::int32_t depth)
{
    if (m_finished)
        return;
    // The glyph itself runs at depth 0, so ten nested calls pass and the eleventh ends the glyph.
    if (depth > MaxDepth) {
        m_exceeded = true;
        m_finished = true;
        return;
    }
    std::size_t p = range.Offset;
    const std::size_t end = std::size_t(range.Offset) + range.Length;
    while (p < end && !m_finished) {
        const std::uint8_t b0 = FontReader<Werfen>(m_table).U8(p++);
        if (b0 >= 32 || b0 == 28) {
            Push(ReadNumber(b0, p));
            continue;
        }
        // The count is kept in the object, so operators run inside subroutines add to the same
        // total. This also bounds short subroutines that call others many times over.
        if (++m_operations > MaxOperations) {
            m_exceeded = true;
            m_finished = true;
            return;
        }
        const std::size_t n = m_stack.size();
        bool clear = true;
        switch (b0) {
        case 1:
        case 3:
        case 18:
        case 23:
            // Stem hints draw nothing, but their number must be known: it decides how many mask
            // bytes follow hintmask and cntrmask.
            m_stems += n / 2;
            break;
        case 19:
        case 20:
            // Operands still on the stack before a mask are stems without an operator of their
            // own, so they count first. The mask has one bit per stem, rounded up to bytes: 9
            // stems skip 2 bytes. A wrong count would make mask bytes run as operators.
            m_stems += n / 2;
            p += (m_stems + 7) / 8;
            break;
        case 21:
            NewContour(m_x + Arg(0), m_y + Arg(1));
            break;
        case 22:
            NewContour(m_x + Arg(0), m_y);
            break;
        case 4:
            NewContour(m_x, m_y + Arg(0));
            break;
        case 5:
            for (std::size_t i = 0; i + 2 <= n; i += 2)
                LineTo(m_x + m_stack[i], m_y + m_stack[i + 1]);
            break;
        case 6:
        case 7:
            AlternatingLines(b0 == 6);
            break;
        case 8:
            for (std::size_t i = 0; i + 6 <= n; i += 6)
                Curve(m_stack[i], m_stack[i + 1], m_stack[i + 2], m_stack[i + 3], m_stack[i + 4], m_stack[i + 5]);
            break;
        case 24: {
            std::size_t i = 0;
            // Curves are taken while eight values remain, which leaves two for the closing line.
            // With 14 operands, two curves use 12 and the line gets the last 2. Since i grows just
            // when at least 8 are left, n - i cannot wrap.
            for (; n - i >= 8; i += 6)
                Curve(m_stack[i], m_stack[i + 1], m_stack[i + 2], m_stack[i + 3], m_stack[i + 4], m_stack[i + 5]);
            if (n - i < 2)
                throw ArgumentOutOfRangeException("rcurveline", "CFF2: rcurveline ohne abschliessende Linie.");
            LineTo(m_x + m_stack[i], m_y + m_stack[i + 1]);
            break;
        }
        case 25: {
            std::size_t i = 0;
            for (; n - i >= 8; i += 2)
                LineTo(m_x + m_stack[i], m_y + m_stack[i + 1]);
            if (n - i < 6)
                throw ArgumentOutOfRangeException("rlinecurve", "CFF2: rlinecurve ohne abschliessende Kurve.");
            Curve(m_stack[i], m_stack[i + 1], m_stack[i + 2], m_stack[i + 3], m_stack[i + 4], m_stack[i + 5]);
            break;
        }
        case 26:
            VvCurve();
            break;
        case 27:
            HhCurve();
            break;
        case 30:
        case 31:
            AlternatingCurves(b0 == 31);
            break;
        case 10:
            CallSubr(m_localSubrs ? *m_localSubrs : NoSubrs, depth);
            // The stack survives a call in both directions: the subroutine may use the caller's
            // operands and leave its own behind.
            clear = false;
            break;
        case 29:
            CallSubr(m_tables.GlobalSubrs, depth);
            clear = false;
            break;
        case 11:
            // Leaves the current range without clearing the stack. The caller's position is a
            // local of its own Execute, so it goes on right after the call.
            return;
        case 14:
            m_finished = true;
            break;
        case 15:
            if (!m_stack.empty()) {
                const std::int64_t index = Truncate(m_stack.back());
                // An index without variation data gives an empty span. Blend then sees no regions
                // and leaves the defaults as they are.
                m_scalars = index >= 0 && static_cast<std::size_t>(index) < m_allScalars.size()
                    ? std::span<const double>(m_allScalars[static_cast<std::size_t>(index)])
                    : std::span<const double>();
            }
            break;
        case 16:
            Blend();
            clear = false;
            break;
        case 12:
            Escape(FontReader<Werfen>(m_table).U8(p++));
            break;
        default:
            break;
        }
        if (clear)
            m_stack.clear();
    }
}

// Handles the four flex operators, each drawn as two full curves. With too few operands nothing is
// drawn, and Execute clears the stack afterwards.
void Cff2CharstringInterpreter::Escape(std::uint8_t op)
{
    const std::size_t n = m_stack.size();
    const auto s = [&](std::size_t i) { return m_stack[i]; };
    if (op == 34 && n >= 7) {
        const double y = m_y;
        Curve(s(0), 0, s(1), s(2), s(3), 0);
        // The first curve has moved m_y by s(2), so y - m_y is -s(2) and brings the pen back to
        // the starting height.
        Curve(s(4), 0, s(5), y - m_y, s(6), 0);
    } else if (op == 35 && n >= 12) {
        Curve(s(0), s(1), s(2), s(3), s(4), s(5));
        Curve(s(6), s(7), s(8), s(9), s(10), s(11));
    } else if (op == 36 && n >= 9) {
        const double y = m_y;
        Curve(s(0), s(1), s(2), s(3), s(4), 0);
        Curve(s(5), 0, s(6), s(7), s(8), y - (m_y + s(7)));
    } else if (op == 37 && n >= 11) {
        const double dx = s(0) + s(2) + s(4) + s(6) + s(8);
        const double dy = s(1) + s(3) + s(5) + s(7) + s(9);
        // The last operand belongs to the axis with the larger travel; on the other axis the curve
        // returns to where the flex began. For dx = 50 and dy = 3, s(10) is the final x step and
        // -3 the final y step.
        const bool horizontal = std::fabs(dx) > std::fabs(dy);
        Curve(s(0), s(1), s(2), s(3), s(4), s(5));
        Curve(s(6), s(7), s(8), s(9), horizontal ? s(10) : -dx, horizontal ? -dy : s(10));
    }
}

void Cff2CharstringInterpreter::CallSubr(const std::vector<CffRange>& subrs, std::int32_t depth)
{
    if (m_stack.empty())
        return;
    // The operand is stored less a bias that depends on the number of subroutines, so the list
    // passed in must be the complete one.
    const std::int64_t index = Truncate(m_stack.back()) + Cff::Bias(subrs.size());
    m_stack.pop_back();
    if (index < 0 || static_cast<std::uint64_t>(index) >= subrs.size())
        return;
    Execute(subrs[static_cast<std::size_t>(index)], depth + 1);
}

// The stack holds n defaults, then k deltas for each of them, then n. With n = 2, scalars {0.5, 1}
// and 100 200 10 20 30 40 2, the results are 100 + 5 + 20 = 125 and 200 + 15 + 40 = 255.
void Cff2CharstringInterpreter::Blend()
{
    if (m_stack.empty())
        return;
    const std::int64_t n = Truncate(m_stack.back());
    m_stack.pop_back();
    const std::size_t k = m_scalars.size();
    // Dividing the stack size, rather than multiplying n, keeps a huge n from overflowing. On
    // refusal just the count has been removed.
    if (n <= 0 || static_cast<std::uint64_t>(n) > m_stack.size() / (k + 1))
        return;
    const auto count = static_cast<std::size_t>(n);
    // Values below base belong to the operator that follows and must stay untouched.
    const std::size_t base = m_stack.size() - count * (k + 1);
    for (std::size_t i = 0; i < count; ++i) {
        double value = m_stack[base + i];
        for (std::size_t j = 0; j < k; ++j)
            value += m_stack[base + count + i * k + j] * m_scalars[j];
        m_stack[base + i] = value;
    }
    // Drops the deltas and keeps the n results for the next operator.
    m_stack.resize(base + count);
}

void Cff2CharstringInterpreter::AlternatingLines(bool horizontal)
{
    for (const double v : m_stack) {
        if (horizontal)
            LineTo(m_x + v, m_y);
        else
            LineTo(m_x, m_y + v);
        horizontal = !horizontal;
    }
}

// Curves that start and end vertically. A spare first operand is the x step of the first curve's
// start: 10 1 2 3 4 becomes Curve(10, 1, 2, 3, 0, 4).
void Cff2CharstringInterpreter::VvCurve()
{
    const std::size_t n = m_stack.size();
    std::size_t i = n % 4 == 1 ? 1 : 0;
    double dx1 = i ? m_stack[0] : 0;
    for (; i + 4 <= n; i += 4) {
        Curve(dx1, m_stack[i], m_stack[i + 1], m_stack[i + 2], 0, m_stack[i + 3]);
        dx1 = 0;
    }
}

// The horizontal counterpart of VvCurve; here the spare first operand is a y step.
void Cff2CharstringInterpreter::HhCurve()
{
    const std::size_t n = m_stack.size();
    std::size_t i = n % 4 == 1 ? 1 : 0;
    double dy1 = i ? m_stack[0] : 0;
    for (; i + 4 <= n; i += 4) {
        Curve(m_stack[i], dy1, m_stack[i + 1], m_stack[i + 2], m_stack[i + 3], 0);
        dy1 = 0;
    }
}

void Cff2CharstringInterpreter::AlternatingCurves(bool horizontal)
{
    const std::size_t n = m_stack.size();
    for (std::size_t i = 0; i + 4 <= n; i += 4) {
        // Each curve ends at a right angle to its starting axis, unless a fifth value remains for
        // the last one. That value supplies the otherwise zero step of its end tangent.
        const double last = n - i == 5 ? m_stack[i + 4] : 0;
        const double* a = &m_stack[i];
        if (horizontal)
            Curve(a[0], 0, a[1], a[2], last, a[3]);
        else
            Curve(0, a[0], a[1], a[2], a[3], last);
        horizontal = !horizontal;
    }
}

void Cff2CharstringInterpreter::NewContour(double x, double y)
{
    // A moveto closes the previous contour implicitly, as charstrings have no close operator.
    CloseContour();
    m_x = x;
    m_y = y;
    Add(Cff2PathKind::Move, {{x, y}});
    m_open = true;
}

void Cff2CharstringInterpreter::LineTo(double x, double y)
{
    m_x = x;
    m_y = y;
    Add(Cff2PathKind::Line, {{x, y}});
}

// Each pair is relative to the point before it, not to the pen. From (10, 20), the steps 1 2 3 4 5
// 6 give (11, 22), (14, 26) and (19, 32).
void Cff2CharstringInterpreter::Curve(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3)
{
    const Cff2Point p1{m_x + dx1, m_y + dy1};
    const Cff2Point p2{p1.X + dx2, p1.Y + dy2};
    const Cff2Point p3{p2.X + dx3, p2.Y + dy3};
    m_x = p3.X;
    m_y = p3.Y;
    Add(Cff2PathKind::Curve, {p1, p2, p3});
}

void Cff2CharstringInterpreter::CloseContour()
{
    // Lines drawn without a moveto leave m_open false, so no Close is recorded for them.
    if (!m_open)
        return;
    Add(Cff2PathKind::Close, {});
    m_open = false;
}

void Cff2CharstringInterpreter::Add(Cff2PathKind kind, std::vector<Cff2Point> points)
{
    if (m_exceeded)
        return;
    // Counts points rather than commands, so a curve weighs three and a Close nothing.
    m_points += points.size();
    if (m_points > MaxPoints) {
        m_exceeded = true;
        m_finished = true;
        return;
    }
    m_commands.push_back({kind, std::make_shared<const std::vector<Cff2Point>>(std::move(points))});
}

}
