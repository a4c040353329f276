// The path mini-language reader on arbitrary text, then both hit tests and
// the bounds of whatever it accepted.
#include "ui/graphics/PathGeometry.h"
#include "ui/graphics/Pen.h"

#include "base/Exception.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

// Parses the input once and, if a geometry comes out, takes its two bounding boxes and probes
// sixteen points with one fill test and three stroke tests per point. The answers are dropped, so
// the run looks for crashes and exceptions rather than wrong results. Text the reader refuses with
// FormatException ends the run quietly.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Zerant::UI::Graphics;
    std::shared_ptr<PathGeometry> g;
    try {
        g = PathGeometry::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const Zerant::FormatException&) {
        return 0;
    }
    static const auto brush = std::make_shared<SolidColorBrush>(Color { 255, 0, 0, 0 });
    static const std::shared_ptr<const Pen> pens[] = {
        std::make_shared<Pen>(brush, 3, PenLineJoin::Miter, PenLineCap::Square, 4),
        std::make_shared<Pen>(brush, 1, PenLineJoin::Round, PenLineCap::Round),
        std::make_shared<Pen>(brush, 2, PenLineJoin::Bevel, PenLineCap::Flat),
    };
    const Rect b = g->EngeGrenzen();
    const Rect h = g->Grenzen();
    // Both bounds supply points: with b from 10 at width 4 and h ending at 20, x is 10, 12, 20 and
    // 0.
    const double xs[] = { b.X, b.X + b.Width * 0.5, h.X + h.Width, 0 };
    const double ys[] = { b.Y, b.Y + b.Height * 0.5, h.Y + h.Height, 0 };
    for (double x : xs) {
        for (double y : ys) {
            g->Contains(x, y);
            for (const auto& pen : pens)
                g->StrokeContains(pen.get(), x, y);
        }
    }
    return 0;
}
