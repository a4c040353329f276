/*
 * Executes a glyph's Type 2 charstring and turns its relative operands into absolute points for a
 * bounding box and, when one is attached, an outline sink. Run checks the glyph id; RunGlyph
 * builds a CharStringState and lets an Interpreter loop over the bytes, where numbers pile up on a
 * stack and operators consume them. Subroutines re-enter Interpret with the same state, so pen,
 * stack and counters carry across calls. An endchar with accent operands makes RunGlyph draw two
 * more glyphs into the same accumulator. Damaged input raises InvalidDataException, which Run
 * turns into false.
 */
#include "ui/text/fonts/Type2CharString.h"

#include "ui/text/fonts/GlyphOutlineSink.h"

#include "base/Exception.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Zerant::Global::Fonts {
namespace {

// Bound the time and stack depth of one glyph, whatever the font holds.
constexpr std::int32_t kMaxDepth = 10;
// Numbers count as well as operators, and subroutine bodies add to the same total. The accent and
// base of a composed glyph each start again from zero.
constexpr std::int32_t kMaxOperations = 100'000;

// Bytes from 32 up are operands and never reach Operator; kShortInt also introduces a number, so
// Interpret consumes it itself.
enum Op : std::uint8_t {
    kHstem = 1, kVstem = 3, kVmoveto = 4, kRlineto = 5, kHlineto = 6, kVlineto = 7, kRrcurveto = 8,
    kCallsubr = 10, kReturn = 11, kEscape = 12, kEndchar = 14, kHstemhm = 18, kHintmask = 19, kCntrmask = 20,
    kRmoveto = 21, kHmoveto = 22, kVstemhm = 23, kRcurveline = 24, kRlinecurve = 25, kVvcurveto = 26,
    kHhcurveto = 27, kShortInt = 28, kCallgsubr = 29, kVhcurveto = 30, kHvcurveto = 31,
};
enum EscapedOp : std::uint8_t { kHflex = 34, kFlex = 35, kHflex1 = 36, kFlex1 = 37 };

[[noreturn]] void Fail(const char* message)
{
    throw InvalidDataException(message);
}

[[noreturn]] void Underflow()
{
    throw InvalidDataException("CFF: Stapel leer.");
}

// Widens the range by the curve's value at t. The ends are covered by Point, so only 0 < t < 1
// matters, and the negated test drops a NaN too. For 0, 10, 10, 0 at t = 0.5 the value is 7.5,
// tighter than the control points' 10.
void AddRoot(double t, double p0, double p1, double p2, double p3, double& min, double& max)
{
    if (!(t > 0 && t < 1))
        return;
    const double u = 1 - t;
    const double v = u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
    min = std::min(min, v);
    max = std::max(max, v);
}

// The roots of the derivative A t² + B t + C of one axis of a cubic.
void IncludeExtrema(double p0, double p1, double p2, double p3, double& min, double& max)
{
    // The derivative divided by three, which leaves its roots alone. For 0, 10, 10, 0 this gives a
    // = 0, b = -20, c = 10 and the single root 0.5.
    const double a = -p0 + 3 * p1 - 3 * p2 + p3;
    const double b = 2 * (p0 - 2 * p1 + p2);
    const double c = p1 - p0;
    // Without a quadratic term the formula below would divide by zero, so the linear root is used;
    // if that term vanishes too, the end points are the extremes.
    if (std::fabs(a) < 1e-12) {
        if (std::fabs(b) >= 1e-12)
            AddRoot(-c / b, p0, p1, p2, p3, min, max);
        return;
    }
    const double discriminant = b * b - 4 * a * c;
    if (discriminant < 0)
        return;
    const double root = std::sqrt(discriminant);
    AddRoot((-b + root) / (2 * a), p0, p1, p2, p3, min, max);
    AddRoot((-b - root) / (2 * a), p0, p1, p2, p3, min, max);
}

struct CharStringState {
    std::vector<double>& Stack;
    const std::vector<CffRange>* LocalSubrs = nullptr;
    std::int32_t LocalBias = 0;
    double X = 0;
    double Y = 0;
    std::int32_t Stems = 0;
    std::int32_t Operations = 0;
    // While false, a surplus operand before a moveto or endchar is taken for the advance width and
    // skipped; its value is not kept.
    bool WidthDone = false;
    // Ends the loops of all nesting levels, since endchar may sit inside a subroutine.
    bool Ended = false;
    // The endchar accent operands (adx, ady, bchar, achar), when given.
    bool Seac = false;
    double SeacArgs[4] = {0, 0, 0, 0};
};

class Interpreter {
public:
    Interpreter(const CffData& cff, BoundsAccumulator& acc, CharStringState& state)
        : m_cff(cff), m_bytes(cff.Bytes), m_acc(acc), m_s(state)
    {
    }

    void Interpret(std::int64_t offset, std::int64_t length, std::int32_t depth);

private:
    std::size_t Count() const noexcept { return m_s.Stack.size(); }
    double At(std::size_t i) const noexcept { return m_s.Stack[i]; }

    void MoveTo(double dx, double dy)
    {
        m_s.X += dx;
        m_s.Y += dy;
        m_acc.Point(m_s.X, m_s.Y);
        if (m_acc.Sink)
            m_acc.Sink->MoveTo(m_s.X, m_s.Y);
    }
    void LineTo(double dx, double dy)
    {
        m_s.X += dx;
        m_s.Y += dy;
        m_acc.Point(m_s.X, m_s.Y);
        if (m_acc.Sink)
            m_acc.Sink->LineTo(m_s.X, m_s.Y);
    }
    // Each pair counts from the point before it: from (0, 0), the deltas 1 2, 3 4, 5 6 give (1,
    // 2), (4, 6) and (9, 12). The sink is not called here because Cubic passes the curve on.
    void CurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3)
    {
        const double x0 = m_s.X;
        const double y0 = m_s.Y;
        const double x1 = x0 + dx1;
        const double y1 = y0 + dy1;
        const double x2 = x1 + dx2;
        const double y2 = y1 + dy2;
        m_s.X = x2 + dx3;
        m_s.Y = y2 + dy3;
        m_acc.Cubic(x0, y0, x1, y1, x2, y2, m_s.X, m_s.Y);
    }

    // Stem hints and masks: a leading odd operand is the advance width.
    void CountStems()
    {
        if (Count() % 2 == 1)
            m_s.WidthDone = true;
        m_s.Stems += static_cast<std::int32_t>(Count() / 2);
    }
    // The operand index where a moveto's arguments begin.
    std::size_t MoveArguments(std::size_t needed)
    {
        if (Count() < needed)
            Underflow();
        // While the width is still open a surplus operand is taken for it, so three operands for
        // rmoveto start at index 1; later the index is 0 whatever the count.
        const std::size_t first = !m_s.WidthDone && Count() > needed ? 1 : 0;
        m_s.WidthDone = true;
        return first;
    }

    void Operator(std::uint8_t op, std::int64_t& p, std::int64_t end, std::int32_t depth);
    void Escaped(std::uint8_t op);
    void AlternatingCurves(bool horizontalFirst);
    void CallSubroutine(const std::vector<CffRange>& subrs, std::int32_t bias, std::int32_t depth);
    void Flex1();

    const CffData& m_cff;
    std::span<const std::uint8_t> m_bytes;
    BoundsAccumulator& m_acc;
    CharStringState& m_s;
};

// Runs a glyph at depth 0 or a subroutine one level deeper than its caller. Running off the end
// without return or endchar just hands control back.
void Interpreter::Interpret(std::int64_t offset, std::int64_t length, std::int32_t depth)
{
    if (depth > kMaxDepth)
        Fail("CFF: CharString-Rekursion zu tief.");
    if (offset < 0 || length < 0 || offset > std::int64_t(m_bytes.size())
        || length > std::int64_t(m_bytes.size()) - offset)
        Fail("CFF: CharString ausserhalb der Tabelle.");
    const std::int64_t end = offset + length;
    const std::int64_t size = std::int64_t(m_bytes.size());
    std::int64_t p = offset;
    while (p < end && !m_s.Ended) {
        if (++m_s.Operations > kMaxOperations)
            Fail("CFF: zu viele CharString-Operationen.");
        const std::uint8_t b0 = m_bytes[static_cast<std::size_t>(p++)];
        if (b0 >= 32) {
            double value = 0;
            if (b0 <= 246) {
                // One byte covers -107 to 107: 32 is -107 and 139 is 0.
                value = b0 - 139;
            } else if (b0 <= 254) {
                if (p >= size)
                    Fail("CFF: Zugriff jenseits der Tabelle.");
                const std::int32_t b1 = m_bytes[static_cast<std::size_t>(p++)];
                // Two bytes continue from there: 247 0 is 108, 250 255 is 1131, 251 0 is -108.
                value = b0 <= 250 ? (b0 - 247) * 256 + b1 + 108 : -(b0 - 251) * 256 - b1 - 108;
            } else {
                if (p + 4 > size)
                    Fail("CFF: Zugriff jenseits der Tabelle.");
                // Big-endian 16.16 fixed point: 00 01 80 00 is 98304, so 1.5. The bytes are joined
                // unsigned and only then read as signed.
                const auto* q = m_bytes.data() + p;
                const auto fixed = static_cast<std::int32_t>(std::uint32_t(q[0]) << 24 | std::uint32_t(q[1]) << 16
                                                             | std::uint32_t(q[2]) << 8 | q[3]);
                value = fixed / 65536.0;
                p += 4;
            }
            m_s.Stack.push_back(value);
        } else if (b0 == kShortInt) {
            if (p + 2 > size)
                Fail("CFF: Zugriff jenseits der Tabelle.");
            m_s.Stack.push_back(static_cast<std::int16_t>(m_bytes[static_cast<std::size_t>(p)] << 8
                                                          | m_bytes[static_cast<std::size_t>(p + 1)]));
            p += 2;
        } else {
            Operator(b0, p, end, depth);
        }
    }
}

// Breaking out of the switch clears the stack, as drawing and hint operators use up their
// operands. Calls and return leave early instead, so operands pushed before a call reach the
// subroutine and its leftovers reach the caller. p is Interpret's own position, advanced here past
// mask and escape bytes.
void Interpreter::Operator(std::uint8_t op, std::int64_t& p, std::int64_t end, std::int32_t depth)
{
    auto& stack = m_s.Stack;
    switch (op) {
    case kHstem:
    case kVstem:
    case kHstemhm:
    case kVstemhm:
        CountStems();
        break;
    case kHintmask:
    case kCntrmask: {
        // Operands still waiting here are stems without an operator of their own and must be
        // counted before the mask is measured. It holds one bit per stem, so 9 stems take 2 bytes;
        // a wrong count would run mask bytes as operators.
        CountStems();
        const std::int64_t maskBytes = (std::int64_t(m_s.Stems) + 7) / 8;
        if (maskBytes > end - p)
            Fail("CFF: hintmask jenseits des CharStrings.");
        p += maskBytes;
        break;
    }
    case kRmoveto: {
        const std::size_t i = MoveArguments(2);
        MoveTo(At(i), At(i + 1));
        break;
    }
    case kHmoveto:
        MoveTo(At(MoveArguments(1)), 0);
        break;
    case kVmoveto:
        MoveTo(0, At(MoveArguments(1)));
        break;
    case kRlineto:
        for (std::size_t i = 0; i + 1 < Count(); i += 2)
            LineTo(At(i), At(i + 1));
        break;
    case kHlineto:
    case kVlineto: {
        bool horizontal = op == kHlineto;
        for (std::size_t i = 0; i < Count(); ++i, horizontal = !horizontal)
            horizontal ? LineTo(At(i), 0) : LineTo(0, At(i));
        break;
    }
    case kRrcurveto:
        for (std::size_t i = 0; i + 6 <= Count(); i += 6)
            CurveTo(At(i), At(i + 1), At(i + 2), At(i + 3), At(i + 4), At(i + 5));
        break;
    case kRcurveline: {
        if (Count() < 2)
            Underflow();
        const std::size_t lineAt = Count() - 2;
        for (std::size_t i = 0; i + 6 <= lineAt; i += 6)
            CurveTo(At(i), At(i + 1), At(i + 2), At(i + 3), At(i + 4), At(i + 5));
        LineTo(At(lineAt), At(lineAt + 1));
        break;
    }
    case kRlinecurve: {
        if (Count() < 6)
            Underflow();
        std::size_t i = 0;
        for (; Count() - i > 6; i += 2)
            LineTo(At(i), At(i + 1));
        CurveTo(At(i), At(i + 1), At(i + 2), At(i + 3), At(i + 4), At(i + 5));
        break;
    }
    case kVvcurveto: {
        std::size_t i = 0;
        // An odd count carries a leading dx1 for the first curve alone; the loop step resets it to
        // 0.
        double dx1 = 0;
        if (Count() % 2 == 1)
            dx1 = At(i++);
        for (; i + 4 <= Count(); i += 4, dx1 = 0)
            CurveTo(dx1, At(i), At(i + 1), At(i + 2), 0, At(i + 3));
        break;
    }
    case kHhcurveto: {
        std::size_t i = 0;
        double dy1 = 0;
        if (Count() % 2 == 1)
            dy1 = At(i++);
        for (; i + 4 <= Count(); i += 4, dy1 = 0)
            CurveTo(At(i), dy1, At(i + 1), At(i + 2), At(i + 3), 0);
        break;
    }
    case kVhcurveto:
    case kHvcurveto:
        AlternatingCurves(op == kHvcurveto);
        break;
    case kCallsubr:
        CallSubroutine(*m_s.LocalSubrs, m_s.LocalBias, depth);
        return;
    case kCallgsubr:
        CallSubroutine(m_cff.GlobalSubrs, m_cff.GlobalBias, depth);
        return;
    case kReturn:
        p = end;
        return;
    case kEndchar:
        // One operand is a lone width, five are a width plus the accent operands; dropping the
        // first leaves none or four.
        if (!m_s.WidthDone && (Count() == 1 || Count() == 5))
            stack.erase(stack.begin());
        m_s.WidthDone = true;
        if (Count() == 4) {
            m_s.Seac = true;
            std::copy(stack.begin(), stack.end(), m_s.SeacArgs);
        }
        m_s.Ended = true;
        break;
    case kEscape:
        if (p >= std::int64_t(m_bytes.size()))
            Fail("CFF: Zugriff jenseits der Tabelle.");
        Escaped(m_bytes[static_cast<std::size_t>(p++)]);
        break;
    default:
        break;
    }
    stack.clear();
}

// vhcurveto and hvcurveto: curves that alternate between starting vertical and
// horizontal; a fifth operand of the last group is its final cross delta.
void Interpreter::AlternatingCurves(bool horizontal)
{
    for (std::size_t i = 0; i + 4 <= Count(); i += 4, horizontal = !horizontal) {
        // Nine operands show the rule: at i = 0 nine remain, so the cross delta is 0; at i = 4
        // five remain and At(8) is used.
        const double last = Count() - i == 5 ? At(i + 4) : 0;
        if (horizontal)
            CurveTo(At(i), 0, At(i + 1), At(i + 2), last, At(i + 3));
        else
            CurveTo(0, At(i), At(i + 1), At(i + 2), At(i + 3), last);
    }
}

void Interpreter::CallSubroutine(const std::vector<CffRange>& subrs, std::int32_t bias, std::int32_t depth)
{
    if (m_s.Stack.empty())
        Fail("CFF: callsubr ohne Index.");
    const double top = m_s.Stack.back();
    m_s.Stack.pop_back();
    if (!(std::fabs(top) < 1e9))
        Fail("CFF: Subroutinen-Index ausserhalb.");
    // Operands are stored relative to the bias: -107 with a bias of 107 is entry 0.
    const std::int64_t index = static_cast<std::int64_t>(top) + bias;
    if (index < 0 || index >= std::int64_t(subrs.size()))
        Fail("CFF: Subroutinen-Index ausserhalb.");
    const CffRange& subr = subrs[static_cast<std::size_t>(index)];
    Interpret(subr.Offset, subr.Length, depth + 1);
}

// A flex with too few operands draws nothing instead of failing. Each is drawn as two cubics; the
// depth operand of flex, At(12), is not read.
void Interpreter::Escaped(std::uint8_t op)
{
    switch (op) {
    case kFlex:
        if (Count() >= 12) {
            CurveTo(At(0), At(1), At(2), At(3), At(4), At(5));
            CurveTo(At(6), At(7), At(8), At(9), At(10), At(11));
        }
        break;
    case kHflex:
        if (Count() >= 7) {
            CurveTo(At(0), 0, At(1), At(2), At(3), 0);
            CurveTo(At(4), 0, At(5), -At(2), At(6), 0);
        }
        break;
    case kHflex1:
        if (Count() >= 9) {
            CurveTo(At(0), At(1), At(2), At(3), At(4), 0);
            CurveTo(At(5), 0, At(6), At(7), At(8), -(At(1) + At(3) + At(7)));
        }
        break;
    case kFlex1:
        if (Count() >= 11)
            Flex1();
        break;
    default:
        break;
    }
}

// flex1: the last point moves along the axis of the larger total travel and
// returns to the start on the other one.
void Interpreter::Flex1()
{
    const double startX = m_s.X;
    const double startY = m_s.Y;
    double dx = 0;
    double dy = 0;
    // The sixth point has a single operand; the travel of the five full pairs decides its axis.
    for (std::size_t i = 0; i < 10; i += 2) {
        dx += At(i);
        dy += At(i + 1);
    }
    CurveTo(At(0), At(1), At(2), At(3), At(4), At(5));
    const double x1 = m_s.X + At(6);
    const double y1 = m_s.Y + At(7);
    const double x2 = x1 + At(8);
    const double y2 = y1 + At(9);
    double x3 = 0;
    double y3 = 0;
    // With travel 50 and 10, At(10) is an x delta and y returns to startY. A tie takes the other
    // branch.
    if (std::fabs(dx) > std::fabs(dy)) {
        x3 = x2 + At(10);
        y3 = startY;
    } else {
        x3 = startX;
        y3 = y2 + At(10);
    }
    CurveTo(x1 - m_s.X, y1 - m_s.Y, x2 - x1, y2 - y1, x3 - x2, y3 - y2);
}

// Picks the local subroutines: a CID-keyed font has a set per font dict, found through FdSelect,
// with dict 0 for glyphs beyond its end.
CharStringState NewState(const CffData& cff, std::int32_t glyphId, std::vector<double>& stack)
{
    static const std::vector<CffRange> kNone;
    CharStringState state{stack};
    state.LocalSubrs = &cff.LocalSubrs;
    state.LocalBias = cff.LocalBias;
    if (cff.CidKeyed) {
        const std::size_t fd = std::size_t(glyphId) < cff.FdSelect.size() ? cff.FdSelect[std::size_t(glyphId)] : 0;
        if (fd < cff.FdSubrs.size()) {
            state.LocalSubrs = &cff.FdSubrs[fd];
            state.LocalBias = cff.FdBias[fd];
        } else {
            // With an empty list every callsubr fails on its index instead of running another
            // dict's code.
            state.LocalSubrs = &kNone;
        }
    }
    stack.clear();
    return state;
}

// The glyph a Standard Encoding code names, as FreeType finds seac parts.
std::int32_t SeacGlyph(const CffData& cff, double code)
{
    if (!(code >= 0 && code < 256) || cff.StandardGlyphs.empty())
        return -1;
    return cff.StandardGlyphs[static_cast<std::size_t>(code)];
}

// dx and dy start the pen, which shifts the whole glyph because operands are relative. composing
// marks an accent or base, whose own accent operands are ignored, so the recursion is one level
// deep.
void RunGlyph(const CffData& cff, std::int32_t glyphId, BoundsAccumulator& acc, std::vector<double>& stack,
              double dx, double dy, bool composing)
{
    CharStringState state = NewState(cff, glyphId, stack);
    state.X = dx;
    state.Y = dy;
    const CffRange& range = cff.CharStrings[static_cast<std::size_t>(glyphId)];
    Interpreter(cff, acc, state).Interpret(range.Offset, range.Length, 0);
    if (!state.Seac || composing)
        return;
    // seac (TN 5177 Appendix C), in FreeType's order: the accent moved by
    // (adx, ady), then the base at the origin; a part that cannot be found
    // leaves the glyph as drawn.
    const double adx = state.SeacArgs[0];
    const double ady = state.SeacArgs[1];
    // Both parts are resolved before either is drawn, so a missing one adds nothing. SeacArgs is a
    // copy and survives the parts clearing the shared stack.
    const std::int32_t base = SeacGlyph(cff, state.SeacArgs[2]);
    const std::int32_t accent = SeacGlyph(cff, state.SeacArgs[3]);
    if (base < 0 || accent < 0)
        return;
    RunGlyph(cff, accent, acc, stack, adx, ady, true);
    RunGlyph(cff, base, acc, stack, 0, 0, true);
}

}

void BoundsAccumulator::Point(double x, double y) noexcept
{
    MinX = std::min(MinX, x);
    MinY = std::min(MinY, y);
    MaxX = std::max(MaxX, x);
    MaxY = std::max(MaxY, y);
    Any = true;
}

// Control points stay out of the box as they may lie off the curve. The sink gets no start point,
// since its pen is already there.
void BoundsAccumulator::Cubic(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3)
{
    Point(x0, y0);
    Point(x3, y3);
    IncludeExtrema(x0, x1, x2, x3, MinX, MaxX);
    IncludeExtrema(y0, y1, y2, y3, MinY, MaxY);
    if (Sink)
        Sink->CubicTo(x1, y1, x2, y2, x3, y3);
}

namespace Type2 {

// Expects a fresh accumulator: Any is not reset, so older points would count as drawn. After a
// failure, points already reported stay in it and in the sink, and the caller has to discard them.
bool Run(const CffData& cff, std::int32_t glyphId, BoundsAccumulator& accumulator)
{
    if (glyphId < 0 || std::size_t(glyphId) >= cff.CharStrings.size())
        return false;
    thread_local std::vector<double> stack;
    stack.reserve(48);
    try {
        RunGlyph(cff, glyphId, accumulator, stack, 0, 0, false);
    } catch (const InvalidDataException&) {
        return false;
    }
    return accumulator.Any;
}

}

}
