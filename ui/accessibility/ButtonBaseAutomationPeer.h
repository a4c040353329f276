#pragma once
// The peer of every button kind: invoking it clicks the button.

#include "ui/accessibility/UIElementAutomationPeer.h"

namespace Zerant::UI {
class ButtonBase;
}

namespace Zerant::UI::Automation {

class ButtonBaseAutomationPeer : public UIElementAutomationPeer, public Provider::IInvokeProvider {
public:
    explicit ButtonBaseAutomationPeer(ButtonBase& owner) noexcept;

    Provider::IProvider* GetPattern(PatternInterface id) override;
    // As a click: the Click event, then the command.
    void Invoke() override;

protected:
    ButtonBase& Knopf() const noexcept { return m_knopf; }

private:
    ButtonBase& m_knopf;
};

}
