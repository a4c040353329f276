/*
 * Supplies the default answers of a peer from its element's stored automation data, with neutral
 * values where that data has none. The state is a mixture: stored flags, a cached pair for enabled
 * and focusable, and focus read on each call. Muster checks what GetPattern returns before passing
 * it on.
 */
#include "ui/accessibility/AutomationPeer.h"

#include "ui/accessibility/AutomationBeobachtung.h"
#include "ui/framework/tree/UIElement.h"

namespace Zerant::UI::Automation {

namespace {

// Aktiv (1), Fokussierbar (2) and Fokussiert (4) together; these come from the element, never from
// the stored flags.
constexpr std::uint16_t kLiveBits = 7;

// Whether the answer implements the interface of the id.
bool Passt(PatternInterface id, Provider::IProvider* p)
{
    using namespace Provider;
    // An id without a case falls through to false, so a new pattern needs a line here before
    // Muster will return it.
    switch (id) {
    case PatternInterface::Invoke: return Als<IInvokeProvider>(p) != nullptr;
    case PatternInterface::Selection: return Als<ISelectionProvider>(p) != nullptr;
    case PatternInterface::Value: return Als<IValueProvider>(p) != nullptr;
    case PatternInterface::RangeValue: return Als<IRangeValueProvider>(p) != nullptr;
    case PatternInterface::Scroll: return Als<IScrollProvider>(p) != nullptr;
    case PatternInterface::ExpandCollapse: return Als<IExpandCollapseProvider>(p) != nullptr;
    case PatternInterface::Grid: return Als<IGridProvider>(p) != nullptr;
    case PatternInterface::GridItem: return Als<IGridItemProvider>(p) != nullptr;
    case PatternInterface::SelectionItem: return Als<ISelectionItemProvider>(p) != nullptr;
    case PatternInterface::Text: return Als<ITextProvider>(p) != nullptr;
    case PatternInterface::Toggle: return Als<IToggleProvider>(p) != nullptr;
    case PatternInterface::ScrollItem: return Als<IScrollItemProvider>(p) != nullptr;
    case PatternInterface::Table: return Als<ITableProvider>(p) != nullptr;
    case PatternInterface::TableItem: return Als<ITableItemProvider>(p) != nullptr;
    case PatternInterface::Transform: return Als<ITransformProvider>(p) != nullptr;
    }
    return false;
}

}

AutomationPeer::AutomationPeer(UIElement& owner) noexcept
    : m_owner(owner)
    , m_id(s_naechsteId.fetch_add(1, std::memory_order_relaxed) + 1)
{
}

AutomationPeer::~AutomationPeer() = default;

AutomationRolle AutomationPeer::GetRolle() const
{
    return m_owner.Automation().Rolle();
}

std::string AutomationPeer::GetName() const
{
    return m_owner.Automation().Name();
}

std::string AutomationPeer::GetHelpText() const
{
    return m_owner.Automation().HelpText();
}

AutomationOrientation AutomationPeer::GetOrientation() const
{
    return AutomationOrientation::None;
}

AutomationZustand AutomationPeer::GetZustand() const
{
    // A stored 9 (Aktiv and Ausgewaehlt) leaves 8 here, so a stale Aktiv cannot make a disabled
    // element look enabled.
    auto bits = static_cast<std::uint16_t>(static_cast<std::uint16_t>(m_owner.Automation().Zustand()) & ~kLiveBits);
    // Both properties are read again only after the process-wide stand has moved. A change that
    // does not call ZustandGeaendert would leave the cached bits outdated. The stand is taken
    // before reading, so a change in between triggers another read next time.
    if (const std::uint32_t stand = AutomationBeobachtung::Zustandsstand(); stand != m_zustandsstand) {
        std::uint16_t gelesen = 0;
        if (m_owner.IsEnabled())
            gelesen |= static_cast<std::uint16_t>(AutomationZustand::Aktiv);
        if (m_owner.Focusable())
            gelesen |= static_cast<std::uint16_t>(AutomationZustand::Fokussierbar);
        m_gemerkterZustand = gelesen;
        m_zustandsstand = stand;
    }
    bits |= m_gemerkterZustand;
    // Focus is not covered by the stand and is therefore asked for every time.
    if (m_owner.HatTastaturfokus())
        bits |= static_cast<std::uint16_t>(AutomationZustand::Fokussiert);
    return static_cast<AutomationZustand>(bits);
}

bool AutomationPeer::IsPassword() const
{
    return false;
}

std::int32_t AutomationPeer::GetLevel() const
{
    return 0;
}

std::int32_t AutomationPeer::GetPositionInSet() const
{
    return 0;
}

std::int32_t AutomationPeer::GetSizeOfSet() const
{
    return 0;
}

bool AutomationPeer::SetFocus()
{
    return m_owner.Focus();
}

AutomationPeer* AutomationPeer::GetFokusNachfahre()
{
    return nullptr;
}

AutomationLiveSetting AutomationPeer::GetLiveSetting() const noexcept
{
    return m_owner.Automation().LiveSetting();
}

Provider::IProvider* AutomationPeer::Muster(PatternInterface id)
{
    Provider::IProvider* p = GetPattern(id);
    // An answer that lacks the interface of the requested id becomes null, so a non-null result
    // can be converted to that interface.
    return p != nullptr && Passt(id, p) ? p : nullptr;
}

}
