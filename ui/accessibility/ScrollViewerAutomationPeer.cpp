/*
 * Translates between a scroll viewer's offsets in layout units and the percentages of the scroll
 * pattern. Extent, viewport and offset are read from the viewer on each call, so the peer has no
 * state to keep in step. A direction that cannot scroll reads as -1, and a request to move it
 * throws. Both writes work out both directions before the viewer moves, so a refused direction
 * leaves the other one unmoved too.
 */
#include "ui/accessibility/ScrollViewerAutomationPeer.h"

#include "ui/accessibility/Peerregeln.h"
#include "ui/framework/layout/ScrollViewer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zerant::UI::Automation {

namespace {

constexpr double kBehalten = -1;

// The flag also guards the division: callers pass true only when the extent exceeds the viewport.
// Offset 150 with extent 500 and viewport 200 gives 150 / 300 * 100 = 50.
double Prozent(bool scrollt, double offset, double extent, double viewport)
{
    if (!scrollt)
        return kBehalten;
    return std::clamp(offset / (extent - viewport) * 100, 0.0, 100.0);
}

// An empty extent counts as fully visible, which also keeps zero out of the divisor.
double Sichtgroesse(double extent, double viewport)
{
    return extent <= 0 ? 100 : std::clamp(viewport / extent * 100, 0.0, 100.0);
}

double Schritt(ScrollAmount menge, double viewport)
{
    switch (menge) {
    case ScrollAmount::LargeDecrement: return -viewport;
    case ScrollAmount::SmallDecrement: return -ScrollViewerAutomationPeer::kSchritt;
    case ScrollAmount::LargeIncrement: return viewport;
    case ScrollAmount::SmallIncrement: return ScrollViewerAutomationPeer::kSchritt;
    case ScrollAmount::NoAmount: break;
    }
    return 0;
}

[[noreturn]] void WirfKeinBildlauf()
{
    throw InvalidOperationException("In dieser Richtung gibt es keinen Bildlauf.");
}

// The offset for a percentage; NaN keeps the direction.
double Ziel(double prozent, bool scrollt, double extent, double viewport)
{
    // Tested before the scrollable check, so -1 is accepted for a direction that cannot scroll
    // while the other one moves.
    if (prozent == kBehalten)
        return std::numeric_limits<double>::quiet_NaN();
    if (!scrollt)
        WirfKeinBildlauf();
    // NaN compares false with both limits and needs the finite test to be refused.
    if (!std::isfinite(prozent) || prozent < 0 || prozent > 100)
        WirfAusserhalb("prozent", 0, 100);
    // The inverse of Prozent: 50 with extent 500 and viewport 200 gives offset 150.
    return (extent - viewport) * prozent / 100;
}

}

ScrollViewerAutomationPeer::ScrollViewerAutomationPeer(ScrollViewer& owner) noexcept
    : UIElementAutomationPeer(owner)
    , m_viewer(owner)
{
}

Provider::IProvider* ScrollViewerAutomationPeer::GetPattern(PatternInterface id)
{
    if (id == PatternInterface::Scroll)
        return static_cast<Provider::IScrollProvider*>(this);
    return UIElementAutomationPeer::GetPattern(id);
}

bool ScrollViewerAutomationPeer::HorizontallyScrollable() const
{
    return m_viewer.HorizontalScrollBarVisibility() != ScrollBarVisibility::Disabled
        && m_viewer.Extent().Width > m_viewer.Viewport().Width;
}

bool ScrollViewerAutomationPeer::VerticallyScrollable() const
{
    return m_viewer.VerticalScrollBarVisibility() != ScrollBarVisibility::Disabled
        && m_viewer.Extent().Height > m_viewer.Viewport().Height;
}

double ScrollViewerAutomationPeer::HorizontalScrollPercent() const
{
    return Prozent(HorizontallyScrollable(), m_viewer.Offset().X, m_viewer.Extent().Width, m_viewer.Viewport().Width);
}

double ScrollViewerAutomationPeer::VerticalScrollPercent() const
{
    return Prozent(VerticallyScrollable(), m_viewer.Offset().Y, m_viewer.Extent().Height, m_viewer.Viewport().Height);
}

double ScrollViewerAutomationPeer::HorizontalViewSize() const
{
    return Sichtgroesse(m_viewer.Extent().Width, m_viewer.Viewport().Width);
}

double ScrollViewerAutomationPeer::VerticalViewSize() const
{
    return Sichtgroesse(m_viewer.Extent().Height, m_viewer.Viewport().Height);
}

void ScrollViewerAutomationPeer::Scroll(ScrollAmount horizontal, ScrollAmount vertical)
{
    PruefeAktiv(m_viewer, Aktion::Bildlauf);
    // NoAmount passes even where the direction cannot scroll, so a purely vertical step works in a
    // viewer without horizontal scrolling.
    if ((horizontal != ScrollAmount::NoAmount && !HorizontallyScrollable())
        || (vertical != ScrollAmount::NoAmount && !VerticallyScrollable()))
        WirfKeinBildlauf();
    m_viewer.ScrolleUm(Schritt(horizontal, m_viewer.Viewport().Width), Schritt(vertical, m_viewer.Viewport().Height));
}

void ScrollViewerAutomationPeer::SetScrollPercent(double horizontal, double vertical)
{
    PruefeAktiv(m_viewer, Aktion::Bildlauf);
    const double x = Ziel(horizontal, HorizontallyScrollable(), m_viewer.Extent().Width, m_viewer.Viewport().Width);
    const double y = Ziel(vertical, VerticallyScrollable(), m_viewer.Extent().Height, m_viewer.Viewport().Height);
    m_viewer.ScrolleZu(x, y);
}

}
