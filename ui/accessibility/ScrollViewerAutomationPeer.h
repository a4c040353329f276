#pragma once
// The peer of a scroll viewer, and the scroll pattern of the lists and trees
// that scroll in one: percentages and view sizes of extent, viewport and
// offset, scrolling by steps and to percentages.

#include "ui/accessibility/UIElementAutomationPeer.h"

namespace Zerant::UI {
class ScrollViewer;
}

namespace Zerant::UI::Automation {

class ScrollViewerAutomationPeer final : public UIElementAutomationPeer, public Provider::IScrollProvider {
public:
    // A small step, as the wheel takes it.
    static constexpr double kSchritt = 48;

    explicit ScrollViewerAutomationPeer(ScrollViewer& owner) noexcept;

    Provider::IProvider* GetPattern(PatternInterface id) override;

    double HorizontalScrollPercent() const override;
    double VerticalScrollPercent() const override;
    double HorizontalViewSize() const override;
    double VerticalViewSize() const override;
    bool HorizontallyScrollable() const override;
    bool VerticallyScrollable() const override;
    // InvalidOperationException for a step in a direction without scrolling.
    void Scroll(ScrollAmount horizontal, ScrollAmount vertical) override;
    // ArgumentOutOfRangeException "prozent" outside 0..100.
    void SetScrollPercent(double horizontal, double vertical) override;

private:
    ScrollViewer& m_viewer;
};

}
