#pragma once
// Stand-in until the items controls bring the virtualizing list panel: a
// vertical stack that scrolls itself. It shifts its children by Offset, so
// their positions are relative to the viewport, and reports the extent of
// its last arrange. It realises every child; nothing is virtualized yet.

#include "ui/framework/layout/StackPanel.h"

#include <algorithm>
#include <limits>

namespace Zerant::UI {

class VirtualizingStackPanel : public StackPanel {
    ZERANT_TYP(VirtualizingStackPanel, StackPanel)

    Graphics::Point Offset() const noexcept { return m_offset; }
    void SetOffset(double x, double y)
    {
        if (x == m_offset.X && y == m_offset.Y)
            return;
        m_offset = {x, y};
        InvalidateArrange();
    }
    Graphics::Size Extent() const noexcept { return m_extent; }

protected:
    Graphics::Size MeasureOverride(double width, double height) override
    {
        const Graphics::Size d = StackPanel::MeasureOverride(width, std::numeric_limits<double>::infinity());
        return {std::min(d.Width, width), std::min(d.Height, height)};
    }
    Graphics::Size ArrangeOverride(double width, double height) override
    {
        double p = 0, breite = 0;
        JedesKind([&](UIElement& kind) {
            if (IstZusammengeklappt(kind)) {
                kind.Arrange(0, 0, 0, 0);
                return;
            }
            const Graphics::Size d = kind.DesiredSize();
            kind.Arrange(-m_offset.X, p - m_offset.Y, std::max(width, d.Width), d.Height);
            breite = std::max(breite, d.Width);
            p = Endlich(p + d.Height);
        });
        m_extent = {std::max(breite, width), p};
        return {width, height};
    }

private:
    Graphics::Point m_offset{};
    Graphics::Size m_extent{};
};

}
