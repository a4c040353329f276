/*
 * Exposes a rich text box to automation as an editable value and as text with a caret and a
 * selection. Lengths and positions come from the box and its current model, character rectangles
 * from m_text. Changes go through the box's own selection and insertion calls. Positions are
 * UTF-16 offsets, while Value and SetValue convert to and from UTF-8.
 */
#include "ui/accessibility/RichTextBoxAutomationPeer.h"

#include "base/Utf.h"
#include "ui/accessibility/Peerregeln.h"
#include "ui/controls/text/RichTextBox.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace Zerant::UI::Automation {

// The callbacks fetch the model and the surface when called instead of fixing them here. They hold
// the box by reference, so it must outlive the peer.
RichTextBoxAutomationPeer::RichTextBoxAutomationPeer(RichTextBox& owner)
    : UIElementAutomationPeer(owner)
    , m_box(owner)
    , m_text(
          owner, [&owner]() -> const RichTextModell& { return owner.Modell(); },
          [&owner]() -> const DokumentAnsicht* { return owner.Flaeche(); })
{
}

AutomationRolle RichTextBoxAutomationPeer::GetRolle() const
{
    return AutomationRolle::Eingabefeld;
}

Provider::IProvider* RichTextBoxAutomationPeer::GetPattern(PatternInterface id)
{
    switch (id) {
    case PatternInterface::Value: return static_cast<Provider::IValueProvider*>(this);
    case PatternInterface::Text: return static_cast<Provider::ITextProvider*>(this);
    default: return UIElementAutomationPeer::GetPattern(id);
    }
}

std::string RichTextBoxAutomationPeer::Value() const
{
    return Utf16ZuUtf8(m_text.Text(0, m_box.Modell().Laenge()));
}

bool RichTextBoxAutomationPeer::IsReadOnly() const
{
    return m_box.IsReadOnly() || !m_box.IsEnabled();
}

void RichTextBoxAutomationPeer::SetValue(std::optional<std::string_view> value)
{
    // Has to precede the dereference below, as value may be absent.
    PruefeSchreiben(m_box, m_box.IsReadOnly(), value);
    const std::u16string text = Utf8ZuUtf16(*value);
    // Selecting the whole text first makes the insertion replace it.
    m_box.Waehle(0, m_box.Modell().Laenge(), false);
    m_box.InsertText(text);
}

std::int32_t RichTextBoxAutomationPeer::TextLength() const
{
    return m_box.Modell().Laenge();
}

std::int32_t RichTextBoxAutomationPeer::SelectionStart() const
{
    // A backward selection with anchor 9 and caret 4 gives start 4 and length 5.
    return std::min(m_box.Anker(), m_box.Caret());
}

std::int32_t RichTextBoxAutomationPeer::SelectionLength() const
{
    return std::abs(m_box.Caret() - m_box.Anker());
}

std::int32_t RichTextBoxAutomationPeer::CaretIndex() const
{
    return m_box.Caret();
}

void RichTextBoxAutomationPeer::Select(std::int32_t start, std::int32_t length)
{
    PruefeAktiv(m_box, Aktion::Auswaehlen);
    // The box clamps both ends; the sum must not overflow on the way.
    const auto ende = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        static_cast<std::int64_t>(start) + length, std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max()));
    m_box.Waehle(start, ende, false);
}

Graphics::Rect RichTextBoxAutomationPeer::GetCharacterBounds(std::int32_t index)
{
    return m_text.Zeichen(index);
}

}
