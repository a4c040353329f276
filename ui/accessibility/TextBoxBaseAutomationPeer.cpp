/*
 * Answers help text and read-only state from the control and runs the checks that come before a
 * write. Annehmbar checks and converts but stores nothing; that is left to the derived peer.
 */
#include "ui/accessibility/TextBoxBaseAutomationPeer.h"

#include "base/Utf.h"
#include "ui/accessibility/Peerregeln.h"
#include "ui/controls/text/TextBoxBase.h"

namespace Zerant::UI::Automation {

TextBoxBaseAutomationPeer::TextBoxBaseAutomationPeer(TextBoxBase& owner) noexcept
    : UIElementAutomationPeer(owner)
    , m_box(owner)
{
}

std::string TextBoxBaseAutomationPeer::GetHelpText() const
{
    std::string hilfe = UIElementAutomationPeer::GetHelpText();
    return hilfe.empty() ? m_box.PlaceholderText() : hilfe;
}

bool TextBoxBaseAutomationPeer::IsReadOnly() const
{
    return m_box.IsReadOnly() || !m_box.IsEnabled();
}

std::optional<std::u16string> TextBoxBaseAutomationPeer::Annehmbar(std::optional<std::string_view> value) const
{
    // Has to run before the conversion, which dereferences value without testing it.
    PruefeSchreiben(m_box, m_box.IsReadOnly(), value);
    std::u16string text = Utf8ZuUtf16(*value);
    if (!m_box.PruefeWert(text))
        return std::nullopt;
    return text;
}

}
