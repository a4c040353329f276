#pragma once
// A stroke description: brush, width, joins, caps and a dash pattern whose
// lengths and offset are multiples of the stroke width. Immutable.

#include "ui/graphics/Brush.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Zerant::UI::Graphics {

enum class PenLineJoin : std::int32_t { Miter = 0, Bevel = 1, Round = 2 };
enum class PenLineCap : std::int32_t { Flat = 0, Square = 1, Round = 2 };

class Pen {
public:
    // Raises ArgumentNullException for a missing brush and
    // ArgumentOutOfRangeException for bad numbers, checked in parameter order
    // brush, thickness, miterLimit, dashOffset, dashArray.
    Pen(std::shared_ptr<const Graphics::Brush> brush, double thickness, PenLineJoin lineJoin = PenLineJoin::Miter,
        PenLineCap lineCap = PenLineCap::Flat, double miterLimit = 10, std::span<const double> dashArray = {},
        double dashOffset = 0);
    Pen(const Pen&) = delete;
    Pen& operator=(const Pen&) = delete;

    const std::shared_ptr<const Graphics::Brush>& Brush() const noexcept { return m_brush; }
    double Thickness() const noexcept { return m_thickness; }
    double MiterLimit() const noexcept { return m_miterLimit; }
    double DashOffset() const noexcept { return m_dashOffset; }
    // Alternating dash and gap lengths; empty for a solid stroke.
    std::span<const double> DashArray() const noexcept { return m_dashArray; }
    PenLineJoin LineJoin() const noexcept { return m_lineJoin; }
    PenLineCap LineCap() const noexcept { return m_lineCap; }

    std::string ToString() const { return "Pen"; }

private:
    std::shared_ptr<const Graphics::Brush> m_brush;
    double m_thickness;
    double m_miterLimit;
    double m_dashOffset;
    std::vector<double> m_dashArray;
    PenLineJoin m_lineJoin;
    PenLineCap m_lineCap;
};

}
