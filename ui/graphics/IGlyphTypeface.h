#pragma once
// What a typeface answers for drawing glyph runs: outlines in font units with
// y pointing up, optionally bitmaps per size and colour layers. The fonts
// library's face class implements it; every other typeface counts as 1000
// units per em and has no colour layers.

#include "ui/graphics/Brush.h"
#include "ui/graphics/Matrix.h"
#include "ui/graphics/Rect.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Zerant::UI::Graphics {

class BitmapSource;
class PathGeometry;

// A bitmap glyph and where it sits: Lage in font units, y up, Lage.Y the lower edge.
struct Farbbild {
    std::shared_ptr<const BitmapSource> Bild;
    Rect Lage;

    bool operator==(const Farbbild&) const = default;
    std::string ToString() const;
};

// One layer of a colour glyph; an absent Pinsel paints with the run's brush.
struct Farbebene {
    std::shared_ptr<const PathGeometry> Umriss;
    std::shared_ptr<const Brush> Pinsel;
    Matrix Transform;

    bool operator==(const Farbebene&) const = default;
    std::string ToString() const;
};

class IGlyphTypeface {
public:
    virtual ~IGlyphTypeface() = default;

    // The glyph's outline in font units, y up; false when there is none.
    virtual bool TryGetGlyphOutline(std::int32_t glyphIndex, std::shared_ptr<const PathGeometry>& outline) const = 0;
    // A bitmap for the glyph at that size; by default none (cleared record).
    virtual bool TryGetFarbbild(std::int32_t glyphIndex, Farbbild& bild, double pixelsPerEm) const;

    // The rasterizer reads these two; only the fonts library's face
    // overrides them.
    virtual std::int32_t EinheitenJeEm() const noexcept { return 1000; }
    // Empties the list, then appends the glyph's layers in painting order;
    // true when at least one was appended.
    virtual bool TryGetFarbebenen(std::int32_t glyphIndex, std::vector<Farbebene>& ebenen) const;
    // False only when no glyph has colour layers or a bitmap, so that a run
    // can skip asking for each glyph; true when the typeface cannot tell.
    virtual bool HatFarbglyphen() const { return true; }
};

}
