#include "ui/accessibility/AutomationPeer.h"

#include "ui/framework/tree/UIElement.h"

namespace Zerant::UI::Automation {

namespace {

constexpr std::uint16_t kLiveBits = 7;

// Whether the answer implements the interface of the id.
bool Passt(PatternInterface id, Provider::IProvider* p)
{
    using namespace Provider;
    switch (id) {
    case PatternInterface::Invoke: return dynamic_cast<IInvokeProvider*>(p) != nullptr;
    case PatternInterface::Selection: return dynamic_cast<ISelectionProvider*>(p) != nullptr;
    case PatternInterface::Value: return dynamic_cast<IValueProvider*>(p) != nullptr;
    case PatternInterface::RangeValue: return dynamic_cast<IRangeValueProvider*>(p) != nullptr;
    case PatternInterface::Scroll: return dynamic_cast<IScrollProvider*>(p) != nullptr;
    case PatternInterface::ExpandCollapse: return dynamic_cast<IExpandCollapseProvider*>(p) != nullptr;
    case PatternInterface::Grid: return dynamic_cast<IGridProvider*>(p) != nullptr;
    case PatternInterface::GridItem: return dynamic_cast<IGridItemProvider*>(p) != nullptr;
    case PatternInterface::SelectionItem: return dynamic_cast<ISelectionItemProvider*>(p) != nullptr;
    case PatternInterface::Text: return dynamic_cast<ITextProvider*>(p) != nullptr;
    case PatternInterface::Toggle: return dynamic_cast<IToggleProvider*>(p) != nullptr;
    case PatternInterface::ScrollItem: return dynamic_cast<IScrollItemProvider*>(p) != nullptr;
    case PatternInterface::Table: return dynamic_cast<ITableProvider*>(p) != nullptr;
    case PatternInterface::TableItem: return dynamic_cast<ITableItemProvider*>(p) != nullptr;
    case PatternInterface::Transform: return dynamic_cast<ITransformProvider*>(p) != nullptr;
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
    auto bits = static_cast<std::uint16_t>(static_cast<std::uint16_t>(m_owner.Automation().Zustand()) & ~kLiveBits);
    if (m_owner.IsEnabled())
        bits |= static_cast<std::uint16_t>(AutomationZustand::Aktiv);
    if (m_owner.Focusable())
        bits |= static_cast<std::uint16_t>(AutomationZustand::Fokussierbar);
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
    return p != nullptr && Passt(id, p) ? p : nullptr;
}

}
