#pragma once
// The peer of a combo box: a list with a value (the edit text, else what
// the selection box shows) and a drop-down that opens and closes.

#include "ui/accessibility/SelectorAutomationPeer.h"

namespace Zerant::UI {
class ComboBox;
}

namespace Zerant::UI::Automation {

class ComboBoxAutomationPeer final : public SelectorAutomationPeer,
                                     public Provider::IValueProvider,
                                     public Provider::IExpandCollapseProvider {
public:
    explicit ComboBoxAutomationPeer(ComboBox& owner) noexcept;

    AutomationZustand GetZustand() const override;
    Provider::IProvider* GetPattern(PatternInterface id) override;
    // The edit box when editable and there, else the combo box.
    bool SetFocus() override;

    std::string Value() const override;
    // True unless editable; then the combo box's IsReadOnly.
    bool IsReadOnly() const override;
    // ArgumentNullException "value"; InvalidOperationException when not
    // editable; ElementNotEnabledException when disabled or read-only.
    void SetValue(std::optional<std::string_view> value) override;

    UI::ExpandCollapseState ExpandCollapseState() const override;
    void Expand() override;
    void Collapse() override;

private:
    ComboBox& m_box;
};

}
