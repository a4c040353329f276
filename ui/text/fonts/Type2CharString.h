#pragma once
// The Type 2 charstring interpreter (Adobe TN 5177) of the CFF path: moves,
// lines and cubics to an optional sink, and the exact box of what it drew.

#include "ui/text/fonts/CffTables.h"

#include <cstdint>

namespace Zerant::Global::Fonts {

class IGlyphOutlineSink;

// Collects the points and the tight box of the curves drawn.
struct BoundsAccumulator {
    IGlyphOutlineSink* Sink = nullptr;
    double MinX = 1.7976931348623157e308;
    double MinY = 1.7976931348623157e308;
    double MaxX = -1.7976931348623157e308;
    double MaxY = -1.7976931348623157e308;
    bool Any = false;

    void Point(double x, double y) noexcept;
    void Cubic(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3);
};

namespace Type2 {
// Interprets the glyph's charstring; false when the glyph id is out of range
// or the charstring fails (damaged, too deep, too long, stack underflow).
// Otherwise true when it produced any point.
bool Run(const CffData& cff, std::int32_t glyphId, BoundsAccumulator& accumulator);
}

}
