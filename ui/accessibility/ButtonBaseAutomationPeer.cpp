/*
 * Lets an automation client press a button: GetPattern hands out this peer for Invoke, and Invoke
 * runs the button's own OnClick.
 */
#include "ui/accessibility/ButtonBaseAutomationPeer.h"

#include "ui/accessibility/Peerregeln.h"
#include "ui/controls/basic/ButtonBase.h"

namespace Zerant::UI::Automation {

ButtonBaseAutomationPeer::ButtonBaseAutomationPeer(ButtonBase& owner) noexcept
    : UIElementAutomationPeer(owner)
    , m_knopf(owner)
{
}

Provider::IProvider* ButtonBaseAutomationPeer::GetPattern(PatternInterface id)
{
    if (id == PatternInterface::Invoke)
        return static_cast<Provider::IInvokeProvider*>(this);
    return UIElementAutomationPeer::GetPattern(id);
}

void ButtonBaseAutomationPeer::Invoke()
{
    // Checked first, so a refused request throws before any click happens.
    PruefeAktiv(m_knopf, Aktion::Ausloesen);
    m_knopf.OnClick();
}

}
