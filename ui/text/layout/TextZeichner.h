#pragma once
// Records a text layout, or one run of it, into a drawing context: one
// glyph run per run. In a mirrored context every line is mirrored back
// within its own extent, so text still reads the right way.

#include "ui/graphics/Brush.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/text/layout/TextLayout.h"

#include <memory>
#include <span>

namespace Zerant::UI::Text {

class TextZeichner {
public:
    TextZeichner() = delete;

    // (x, y) is the layout's top-left corner.
    static void DrawTextLayout(Graphics::DrawingContext* dc, const std::shared_ptr<const Graphics::Brush>& brush,
                               const TextLayout* layout, double x, double y);
    // Each run takes the brush at its section's Kennung, clamped to the span.
    static void DrawTextLayout(Graphics::DrawingContext* dc,
                               std::span<const std::shared_ptr<const Graphics::Brush>> brushes,
                               const TextLayout* layout, double x, double y);
    // (x, y) is the run's origin on the baseline.
    static void DrawGlyphenLauf(Graphics::DrawingContext* dc, const std::shared_ptr<const Graphics::Brush>& brush,
                                const GlyphenLauf* lauf, double x, double y);
};

}
