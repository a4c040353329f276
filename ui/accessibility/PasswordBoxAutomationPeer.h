#pragma once
// The peer of a password box: the password never leaves the control through
// automation (an empty value, no text pattern), but may be replaced.

#include "ui/accessibility/TextBoxBaseAutomationPeer.h"

namespace Zerant::UI {
class PasswordBox;
}

namespace Zerant::UI::Automation {

class PasswordBoxAutomationPeer final : public TextBoxBaseAutomationPeer {
public:
    explicit PasswordBoxAutomationPeer(PasswordBox& owner) noexcept;

    bool IsPassword() const override;
    Provider::IProvider* GetPattern(PatternInterface id) override;

    std::string Value() const override;
    void SetValue(std::optional<std::string_view> value) override;

private:
    PasswordBox& m_passwordBox;
};

}
