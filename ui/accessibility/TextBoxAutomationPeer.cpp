/*
 * Lets automation read and change a text box through the value and text patterns. GetPattern hands
 * out this same object under either interface and leaves other requests to the base. Reads go
 * straight to the control or its buffer, while a written value must first pass Annehmbar in the
 * base and a selection must first pass PruefeAktiv.
 */
#include "ui/accessibility/TextBoxAutomationPeer.h"

#include "base/Utf.h"
#include "ui/accessibility/Peerregeln.h"
#include "ui/controls/text/TextBox.h"

namespace Zerant::UI::Automation {

TextBoxAutomationPeer::TextBoxAutomationPeer(TextBox& owner) noexcept
    : TextBoxBaseAutomationPeer(owner)
    , m_textBox(owner)
{
}

AutomationZustand TextBoxAutomationPeer::GetZustand() const
{
    const AutomationZustand basis = TextBoxBaseAutomationPeer::GetZustand();
    return m_textBox.IstMehrzeilig() ? basis | AutomationZustand::Mehrzeilig : basis;
}

Provider::IProvider* TextBoxAutomationPeer::GetPattern(PatternInterface id)
{
    switch (id) {
    case PatternInterface::Value: return static_cast<Provider::IValueProvider*>(this);
    case PatternInterface::Text: return static_cast<Provider::ITextProvider*>(this);
    default: return TextBoxBaseAutomationPeer::GetPattern(id);
    }
}

std::string TextBoxAutomationPeer::Value() const
{
    return m_textBox.Text();
}

void TextBoxAutomationPeer::SetValue(std::optional<std::string_view> value)
{
    // Annehmbar throws for the shared refusals but returns none when the box's own check says no;
    // the old text then stays. The accepted text is UTF-16 and has to go back to UTF-8 for
    // SetText.
    if (const std::optional<std::u16string> text = Annehmbar(value))
        m_textBox.SetText(Utf16ZuUtf8(*text));
}

std::int32_t TextBoxAutomationPeer::TextLength() const
{
    return m_textBox.Puffer().Laenge();
}

std::int32_t TextBoxAutomationPeer::SelectionStart() const
{
    return m_textBox.SelectionStart();
}

std::int32_t TextBoxAutomationPeer::SelectionLength() const
{
    return m_textBox.SelectionLength();
}

std::int32_t TextBoxAutomationPeer::CaretIndex() const
{
    return m_textBox.Puffer().Caret();
}

void TextBoxAutomationPeer::Select(std::int32_t start, std::int32_t length)
{
    PruefeAktiv(m_textBox, Aktion::Auswaehlen);
    m_textBox.Select(start, length);
}

Graphics::Rect TextBoxAutomationPeer::GetCharacterBounds(std::int32_t index)
{
    return m_textBox.ZeichenRechteck(index);
}

}
