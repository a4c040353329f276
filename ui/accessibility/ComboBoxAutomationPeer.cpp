/*
 * Presents a combo box to automation clients as a selector that also has a value and a drop-down.
 * Every answer is read from the control at the time of the call and nothing is cached here.
 * Whether the box is editable decides most of them: which state flags are set, where focus goes,
 * which text is the value and whether it can be written.
 */
#include "ui/accessibility/ComboBoxAutomationPeer.h"

#include "base/Exception.h"
#include "ui/accessibility/Listenhilfe.h"
#include "ui/accessibility/Peerregeln.h"
#include "ui/controls/items/ComboBox.h"

namespace Zerant::UI::Automation {

ComboBoxAutomationPeer::ComboBoxAutomationPeer(ComboBox& owner) noexcept
    : SelectorAutomationPeer(owner)
    , m_box(owner)
{
}

AutomationZustand ComboBoxAutomationPeer::GetZustand() const
{
    const AutomationZustand z = SelectorAutomationPeer::GetZustand() | AutomationZustand::HatPopup;
    return m_box.IsEditable() ? z | AutomationZustand::Editierbar : z;
}

Provider::IProvider* ComboBoxAutomationPeer::GetPattern(PatternInterface id)
{
    // Only the two patterns added here are answered directly; the selector base decides on all
    // others.
    switch (id) {
    case PatternInterface::Value: return static_cast<Provider::IValueProvider*>(this);
    case PatternInterface::ExpandCollapse: return static_cast<Provider::IExpandCollapseProvider*>(this);
    default: return SelectorAutomationPeer::GetPattern(id);
    }
}

bool ComboBoxAutomationPeer::SetFocus()
{
    if (m_box.IsEditable() && m_box.Textfeld() != nullptr)
        return m_box.Textfeld()->Focus();
    return m_box.Focus();
}

std::string ComboBoxAutomationPeer::Value() const
{
    if (m_box.IsEditable())
        return m_box.Text();
    // Without an edit text the value comes from the displayed item: empty if there is none, the
    // header name for a UI element, otherwise the item's ToString.
    const Objekt anzeige = m_box.SelectionBoxItem();
    if (!anzeige.HatWert())
        return {};
    if (anzeige.IstObjekt() && anzeige.AlsObjekt()->LaufzeitTyp().IstGleichOderAbgeleitet(UIElement::kTyp))
        return Listenhilfe::Kopfname(anzeige);
    return anzeige.ToString();
}

bool ComboBoxAutomationPeer::IsReadOnly() const
{
    // A box that is not editable counts as read-only even when its own IsReadOnly is false.
    return !m_box.IsEditable() || m_box.IsReadOnly();
}

void ComboBoxAutomationPeer::SetValue(std::optional<std::string_view> value)
{
    if (!value)
        throw ArgumentNullException("value");
    // Tested before PruefeSchreiben, so a disabled box that is also not editable reports
    // InvalidOperationException.
    if (!m_box.IsEditable())
        throw InvalidOperationException("Das Klappfeld ist nicht editierbar; einen Eintrag wählen.");
    PruefeSchreiben(m_box, m_box.IsReadOnly(), value);
    m_box.SetText(std::string(*value));
}

UI::ExpandCollapseState ComboBoxAutomationPeer::ExpandCollapseState() const
{
    return m_box.IsDropDownOpen() ? UI::ExpandCollapseState::Expanded : UI::ExpandCollapseState::Collapsed;
}

void ComboBoxAutomationPeer::Expand()
{
    PruefeAktiv(m_box, Aktion::Aufklappen);
    m_box.SetIsDropDownOpen(true);
}

void ComboBoxAutomationPeer::Collapse()
{
    PruefeAktiv(m_box, Aktion::Zuklappen);
    m_box.SetIsDropDownOpen(false);
}

}
