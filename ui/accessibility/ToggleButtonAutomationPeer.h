#pragma once
// The peers of toggle buttons and check boxes (the toggle pattern instead of
// invoke) and of radio buttons (a selection item: chosen, never unchosen).

#include "ui/accessibility/ButtonBaseAutomationPeer.h"

namespace Zerant::UI {
class RadioButton;
class ToggleButton;
}

namespace Zerant::UI::Automation {

class ToggleButtonAutomationPeer : public ButtonBaseAutomationPeer, public Provider::IToggleProvider {
public:
    explicit ToggleButtonAutomationPeer(ToggleButton& owner) noexcept;

    Provider::IProvider* GetPattern(PatternInterface id) override;

    UI::ToggleState ToggleState() const override;
    // As a click does: the button's own OnToggle.
    void Toggle() override;

protected:
    ToggleButton& Umschalter() const noexcept { return m_umschalter; }

private:
    ToggleButton& m_umschalter;
};

class RadioButtonAutomationPeer final : public ToggleButtonAutomationPeer, public Provider::ISelectionItemProvider {
public:
    explicit RadioButtonAutomationPeer(RadioButton& owner) noexcept;

    Provider::IProvider* GetPattern(PatternInterface id) override;

    UIElement* SelectionContainer() const override { return nullptr; }
    // Checks it; the group clears the others.
    void Select() override;
    // Neither makes the enabled test: both refuse or do nothing.
    void AddToSelection() override;
    void RemoveFromSelection() override;
};

}
