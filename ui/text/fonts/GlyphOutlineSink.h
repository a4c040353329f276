#pragma once
// Receivers of glyph outlines in font units, y up. Readers begin every figure
// with MoveTo and never close one: the sink closes the open figure at the
// next MoveTo and when the caller finishes.

namespace Zerant::Global::Fonts {

class IGlyphOutlineSink {
public:
    virtual void MoveTo(double x, double y) = 0;
    virtual void LineTo(double x, double y) = 0;
    virtual void CubicTo(double x1, double y1, double x2, double y2, double x, double y) = 0;

protected:
    ~IGlyphOutlineSink() = default;
};

// A sink that also takes quadratic segments; TrueType outlines reach it
// without conversion to cubics.
class IQuadraticGlyphOutlineSink : public IGlyphOutlineSink {
public:
    virtual void QuadTo(double cx, double cy, double x, double y) = 0;

protected:
    ~IQuadraticGlyphOutlineSink() = default;
};

}
