/*
 * Builds a pen from its parts and rejects unusable values, so a constructed pen has a brush and
 * finite numbers. The parts are stored first and checked afterwards; a throw leaves no pen behind.
 */
#include "ui/graphics/Pen.h"

#include "base/Exception.h"

#include <cmath>

namespace Zerant::UI::Graphics {

Pen::Pen(std::shared_ptr<const Graphics::Brush> brush, double thickness, PenLineJoin lineJoin, PenLineCap lineCap,
    double miterLimit, std::span<const double> dashArray, double dashOffset)
    : m_brush(std::move(brush))
    , m_thickness(thickness)
    , m_miterLimit(miterLimit)
    , m_dashOffset(dashOffset)
    , m_lineJoin(lineJoin)
    , m_lineCap(lineCap)
{
    // The parameter has been moved from, so only the member still tells whether a brush was given.
    if (!m_brush)
        throw ArgumentNullException("brush");
    // NaN < 0 is false, so isfinite has to catch NaN; a thickness of 0 passes.
    if (!std::isfinite(thickness) || thickness < 0)
        throw ArgumentOutOfRangeException("thickness", "Die Strichbreite muss endlich und nicht negativ sein.");
    if (!std::isfinite(miterLimit) || miterLimit < 1)
        throw ArgumentOutOfRangeException("miterLimit", "Die Gehrungsgrenze muss endlich und mindestens 1 sein.");
    if (!std::isfinite(dashOffset))
        throw ArgumentOutOfRangeException("dashOffset", "Der Musterversatz muss endlich sein.");
    m_dashArray.assign(dashArray.begin(), dashArray.end());
    for (double length : m_dashArray) {
        if (!std::isfinite(length) || length < 0)
            throw ArgumentOutOfRangeException("dashArray", "Strichlängen müssen endlich und nicht negativ sein.");
    }
}

}
