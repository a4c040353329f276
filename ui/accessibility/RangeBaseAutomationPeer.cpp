/*
 * Lets automation clients read and set numeric positions: the value of a range control, one thumb
 * of a range slider, the place of a grid splitter. GetPattern hands out the peer itself as the
 * pattern object and leaves other ids to the base class. Getters ask the control afresh on each
 * call, so limits read earlier may have moved by the time a value is set. Where setting is
 * possible, the control's state is checked first, then the value against the current limits, and
 * only then is the control written. SetValue refuses a value outside the limits, while the
 * splitter's Move clamps it.
 */
#include "ui/accessibility/RangeBaseAutomationPeer.h"

#include "ui/accessibility/Peerregeln.h"
#include "ui/controls/basic/GridSplitter.h"
#include "ui/controls/basic/ProgressBar.h"
#include "ui/controls/basic/RangeBase.h"
#include "ui/controls/basic/RangeSlider.h"
#include "ui/framework/shell/Standardtexte.h"

#include <algorithm>
#include <cmath>

namespace Zerant::UI::Automation {

namespace {

// Both ends count as inside. NaN and the infinities fail, even where a limit is itself infinite.
bool Innen(double wert, double minimum, double maximum)
{
    return std::isfinite(wert) && wert >= minimum && wert <= maximum;
}

[[noreturn]] void WirfKeineSpuren(std::string_view aktion)
{
    throw ElementNotEnabledException(std::string(aktion)
        + " ist nicht möglich: Der Teiler hat keine Spuren zu verschieben.");
}

}

// --- Range base ---

RangeBaseAutomationPeer::RangeBaseAutomationPeer(RangeBase& owner) noexcept
    : UIElementAutomationPeer(owner)
    , m_bereich(owner)
{
}

Provider::IProvider* RangeBaseAutomationPeer::GetPattern(PatternInterface id)
{
    // The pointer refers to this peer, so it is good only as long as the peer lives.
    if (id == PatternInterface::RangeValue)
        return static_cast<Provider::IRangeValueProvider*>(this);
    return UIElementAutomationPeer::GetPattern(id);
}

double RangeBaseAutomationPeer::Value() const
{
    return m_bereich.Value();
}

double RangeBaseAutomationPeer::Minimum() const
{
    return m_bereich.Minimum();
}

double RangeBaseAutomationPeer::Maximum() const
{
    return m_bereich.Maximum();
}

double RangeBaseAutomationPeer::SmallChange() const
{
    return m_bereich.SmallChange();
}

double RangeBaseAutomationPeer::LargeChange() const
{
    return m_bereich.LargeChange();
}

bool RangeBaseAutomationPeer::IsReadOnly() const
{
    // There is no separate read-only state to ask for here; being disabled stands for it.
    return !m_bereich.IsEnabled();
}

void RangeBaseAutomationPeer::SetValue(double value)
{
    // Comes before the range test, so the control's state is judged first even when the value is
    // bad.
    PruefeAktiv(m_bereich, Aktion::WertSetzen);
    if (!Innen(value, m_bereich.Minimum(), m_bereich.Maximum()))
        WirfAusserhalb("value", m_bereich.Minimum(), m_bereich.Maximum());
    m_bereich.SetValue(value);
}

// --- Progress bar ---

ProgressBarAutomationPeer::ProgressBarAutomationPeer(ProgressBar& owner) noexcept
    : RangeBaseAutomationPeer(owner)
    , m_balken(owner)
{
}

Provider::IProvider* ProgressBarAutomationPeer::GetPattern(PatternInterface id)
{
    // The request must not reach the base class, which would offer the value regardless. The
    // answer changes with the bar's state, so a caller should ask again rather than keep it.
    if (id == PatternInterface::RangeValue && m_balken.IsIndeterminate())
        return nullptr;
    return RangeBaseAutomationPeer::GetPattern(id);
}

void ProgressBarAutomationPeer::SetValue(double)
{
    throw InvalidOperationException("Ein Fortschrittsbalken lässt sich nicht setzen.");
}

// --- Range slider thumb ---

BereichsGriffAutomationPeer::BereichsGriffAutomationPeer(BereichsGriff& owner) noexcept
    : UIElementAutomationPeer(owner)
    , m_griff(owner)
{
}

std::string BereichsGriffAutomationPeer::GetName() const
{
    std::string name = UIElementAutomationPeer::GetName();
    if (!name.empty())
        return name;
    // The fallback tells the two thumbs of a slider apart. Without a slider, or with a nameless
    // one, this word is the whole name.
    name = Standardtexte::Text(m_griff.IstUnten() ? Standardtext::Untergrenze : Standardtext::Obergrenze);
    RangeSlider* regler = m_griff.Regler();
    if (regler == nullptr)
        return name;
    const std::string vorn = CreatePeerForElement(regler).GetName();
    return vorn.empty() ? name : vorn + ", " + name;
}

Provider::IProvider* BereichsGriffAutomationPeer::GetPattern(PatternInterface id)
{
    if (id == PatternInterface::RangeValue)
        return static_cast<Provider::IRangeValueProvider*>(this);
    return UIElementAutomationPeer::GetPattern(id);
}

// With a slider from 0 to 100, values 20 and 60 and a separation of 10, the lower thumb may take 0
// to 50 and the upper one 30 to 100. The outer clamp keeps a range from turning inside out: with
// the upper value at 5, the lower thumb's maximum would be -5 and becomes 0, leaving 0 to 0. A
// negative separation counts as 0, and without a slider both limits are 0.
BereichsGriffAutomationPeer::Spanne BereichsGriffAutomationPeer::Grenzen() const
{
    const RangeSlider* r = m_griff.Regler();
    if (r == nullptr)
        return {};
    const double abstand = std::max(r->MinSeparation(), 0.0);
    if (m_griff.IstUnten())
        return {r->Minimum(), std::max(r->Minimum(), std::min(r->Maximum(), r->UpperValue() - abstand))};
    return {std::min(r->Maximum(), std::max(r->Minimum(), r->LowerValue() + abstand)), r->Maximum()};
}

double BereichsGriffAutomationPeer::Value() const
{
    const RangeSlider* r = m_griff.Regler();
    // A thumb may have no slider; reading then gives 0 instead of failing.
    if (r == nullptr)
        return 0;
    return m_griff.IstUnten() ? r->LowerValue() : r->UpperValue();
}

double BereichsGriffAutomationPeer::Minimum() const
{
    return Grenzen().Minimum;
}

double BereichsGriffAutomationPeer::Maximum() const
{
    return Grenzen().Maximum;
}

double BereichsGriffAutomationPeer::SmallChange() const
{
    const RangeSlider* r = m_griff.Regler();
    return r != nullptr ? r->SmallChange() : 0;
}

double BereichsGriffAutomationPeer::LargeChange() const
{
    const RangeSlider* r = m_griff.Regler();
    return r != nullptr ? r->LargeChange() : 0;
}

bool BereichsGriffAutomationPeer::IsReadOnly() const
{
    const RangeSlider* r = m_griff.Regler();
    // The slider's state decides, not the thumb's.
    return r == nullptr || !r->IsEnabled();
}

void BereichsGriffAutomationPeer::SetValue(double value)
{
    RangeSlider* r = m_griff.Regler();
    // Must come first, since the next check dereferences the slider.
    if (r == nullptr)
        WirfNichtMehrAngeboten();
    PruefeAktiv(*r, Aktion::WertSetzen);
    const Spanne s = Grenzen();
    if (!Innen(value, s.Minimum, s.Maximum))
        throw ArgumentOutOfRangeException("value", "Der Wert liegt nicht zwischen " + Zahltext(s.Minimum) + " und "
            + Zahltext(s.Maximum) + ".");
    if (m_griff.IstUnten())
        r->SetLowerValue(value);
    else
        r->SetUpperValue(value);
}

// --- Grid splitter ---

GridSplitterAutomationPeer::GridSplitterAutomationPeer(GridSplitter& owner) noexcept
    : UIElementAutomationPeer(owner)
    , m_teiler(owner)
{
}

std::string GridSplitterAutomationPeer::GetName() const
{
    std::string name = UIElementAutomationPeer::GetName();
    return name.empty() ? std::string(Standardtexte::Text(Standardtext::Teiler)) : name;
}

AutomationOrientation GridSplitterAutomationPeer::GetOrientation() const
{
    // Describes the bar, not its travel: a splitter between columns stands upright and moves
    // sideways.
    return m_teiler.IstSpaltenTeiler() ? AutomationOrientation::Vertical : AutomationOrientation::Horizontal;
}

Provider::IProvider* GridSplitterAutomationPeer::GetPattern(PatternInterface id)
{
    if (id == PatternInterface::RangeValue)
        return static_cast<Provider::IRangeValueProvider*>(this);
    if (id == PatternInterface::Transform)
        return static_cast<Provider::ITransformProvider*>(this);
    return UIElementAutomationPeer::GetPattern(id);
}

double GridSplitterAutomationPeer::Value() const
{
    return m_teiler.LiesBereich().Wert;
}

double GridSplitterAutomationPeer::Minimum() const
{
    return m_teiler.LiesBereich().Minimum;
}

double GridSplitterAutomationPeer::Maximum() const
{
    return m_teiler.LiesBereich().Maximum;
}

double GridSplitterAutomationPeer::SmallChange() const
{
    return m_teiler.KeyboardIncrement();
}

double GridSplitterAutomationPeer::LargeChange() const
{
    // The splitter knows a single step, so the large change equals the small one.
    return m_teiler.KeyboardIncrement();
}

bool GridSplitterAutomationPeer::IsReadOnly() const
{
    return !m_teiler.IsEnabled() || !m_teiler.LiesBereich().Erfolg;
}

void GridSplitterAutomationPeer::SetValue(double value)
{
    PruefeAktiv(m_teiler, Aktion::WertSetzen);
    // One reading serves all the checks below, so success flag and limits belong together.
    const GridSplitter::Bereich b = m_teiler.LiesBereich();
    if (!b.Erfolg)
        WirfKeineSpuren(Aktion::WertSetzen);
    if (!Innen(value, b.Minimum, b.Maximum))
        WirfAusserhalb("value", b.Minimum, b.Maximum);
    m_teiler.SetzeBereich(value);
}

void GridSplitterAutomationPeer::Move(double x, double y)
{
    PruefeAktiv(m_teiler, Aktion::Verschieben);
    const GridSplitter::Bereich b = m_teiler.LiesBereich();
    if (!b.Erfolg)
        WirfKeineSpuren(Aktion::Verschieben);
    // Both coordinates must be finite, although only one of them is used below.
    if (!std::isfinite(x))
        throw ArgumentOutOfRangeException("x", "Die Lage muss endlich sein.");
    if (!std::isfinite(y))
        throw ArgumentOutOfRangeException("y", "Die Lage muss endlich sein.");
    // The splitter's own rectangle in window-root coordinates, the system x and y are given in.
    const Graphics::Rect lage = Visual::Transformiere(
        m_teiler.LokalZuWurzel(), Graphics::Rect{0, 0, m_teiler.RenderWidth(), m_teiler.RenderHeight()});
    // The edge's shift is added to the first track's size. With the edge at 200, a move to 250
    // shifts by 50, so a track of 180 would become 230; a maximum of 210 holds it at 210.
    const double verschiebung = m_teiler.IstSpaltenTeiler() ? x - lage.X : y - lage.Y;
    // x and y are finite, so NaN can only stem from the transformed rectangle. Without this return
    // the clamp below would turn it into the minimum and shrink the first track.
    if (std::isnan(verschiebung))
        return;
    m_teiler.SetzeBereich(std::max(b.Minimum, std::min(b.Wert + verschiebung, b.Maximum)));
}

}
