/*
 * Gives assistive technology the expand and collapse pattern for an expander. State is read from
 * and written to the control's IsExpanded, so the peer holds no copy that could go stale.
 */
#include "ui/accessibility/ExpanderAutomationPeer.h"

#include "ui/accessibility/Listenhilfe.h"
#include "ui/accessibility/Peerregeln.h"
#include "ui/framework/styling/Expander.h"

namespace Zerant::UI::Automation {

ExpanderAutomationPeer::ExpanderAutomationPeer(Expander& owner) noexcept
    : UIElementAutomationPeer(owner)
    , m_expander(owner)
{
}

std::string ExpanderAutomationPeer::GetName() const
{
    std::string name = UIElementAutomationPeer::GetName();
    return name.empty() ? Listenhilfe::Kopfname(m_expander.Header()) : name;
}

Provider::IProvider* ExpanderAutomationPeer::GetPattern(PatternInterface id)
{
    // The peer has two bases, and the cast selects the provider one for the returned pointer.
    if (id == PatternInterface::ExpandCollapse)
        return static_cast<Provider::IExpandCollapseProvider*>(this);
    return UIElementAutomationPeer::GetPattern(id);
}

UI::ExpandCollapseState ExpanderAutomationPeer::ExpandCollapseState() const
{
    return m_expander.IsExpanded() ? UI::ExpandCollapseState::Expanded : UI::ExpandCollapseState::Collapsed;
}

void ExpanderAutomationPeer::Expand()
{
    // The check runs before the change, so an exception from it leaves IsExpanded as it was.
    PruefeAktiv(m_expander, Aktion::Aufklappen);
    m_expander.SetIsExpanded(true);
}

void ExpanderAutomationPeer::Collapse()
{
    PruefeAktiv(m_expander, Aktion::Zuklappen);
    m_expander.SetIsExpanded(false);
}

}
