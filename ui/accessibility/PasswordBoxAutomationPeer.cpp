/*
 * Answers automation for a password box: reading gives an empty string whatever the control holds,
 * while writing replaces the password once the inherited check accepts the text.
 */
#include "ui/accessibility/PasswordBoxAutomationPeer.h"

#include "ui/controls/text/PasswordBox.h"

#include <algorithm>

namespace Zerant::UI::Automation {

PasswordBoxAutomationPeer::PasswordBoxAutomationPeer(PasswordBox& owner) noexcept
    : TextBoxBaseAutomationPeer(owner)
    , m_passwordBox(owner)
{
}

bool PasswordBoxAutomationPeer::IsPassword() const
{
    return true;
}

Provider::IProvider* PasswordBoxAutomationPeer::GetPattern(PatternInterface id)
{
    // Answered before the base class is asked, so the pattern is offered whatever the base would
    // decide.
    if (id == PatternInterface::Value)
        return static_cast<Provider::IValueProvider*>(this);
    // Length, selection and character positions would tell about the password.
    if (id == PatternInterface::Text)
        return nullptr;
    return TextBoxBaseAutomationPeer::GetPattern(id);
}

std::string PasswordBoxAutomationPeer::Value() const
{
    return {};
}

void PasswordBoxAutomationPeer::SetValue(std::optional<std::string_view> value)
{
    // Annehmbar decides whether the value is taken; without a text the control keeps its password.
    if (std::optional<std::u16string> text = Annehmbar(value)) {
        m_passwordBox.SetPassword(*text);
        // The copy held the password too.
        std::fill(text->begin(), text->end(), u'\0');
    }
}

}
