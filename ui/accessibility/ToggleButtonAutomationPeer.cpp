/*
 * Presents toggle buttons through the toggle pattern and radio buttons as selection items. Each
 * GetPattern settles its own cases first and passes the rest up, so a radio button's request can
 * travel through the toggle peer to the button base. Actions that change the control check that it
 * is active before they touch it.
 */
#include "ui/accessibility/ToggleButtonAutomationPeer.h"

#include "ui/accessibility/Peerregeln.h"
#include "ui/controls/basic/RadioButton.h"

namespace Zerant::UI::Automation {

namespace {

bool Gewaehlt(const ToggleButton& knopf)
{
    // An empty optional differs from true, so an undetermined button counts as not chosen, just
    // like an unchecked one.
    return knopf.IsChecked() == std::optional<bool>(true);
}

}

ToggleButtonAutomationPeer::ToggleButtonAutomationPeer(ToggleButton& owner) noexcept
    : ButtonBaseAutomationPeer(owner)
    , m_umschalter(owner)
{
}

Provider::IProvider* ToggleButtonAutomationPeer::GetPattern(PatternInterface id)
{
    if (id == PatternInterface::Toggle)
        return static_cast<Provider::IToggleProvider*>(this);
    // Refused before the base is asked, so its answer for Invoke cannot reach a client.
    if (id == PatternInterface::Invoke)
        return nullptr;
    return ButtonBaseAutomationPeer::GetPattern(id);
}

UI::ToggleState ToggleButtonAutomationPeer::ToggleState() const
{
    return Umschaltzustand(m_umschalter.IsChecked());
}

void ToggleButtonAutomationPeer::Toggle()
{
    PruefeAktiv(m_umschalter, Aktion::Umschalten);
    m_umschalter.OnToggle();
}

RadioButtonAutomationPeer::RadioButtonAutomationPeer(RadioButton& owner) noexcept
    : ToggleButtonAutomationPeer(owner)
{
}

Provider::IProvider* RadioButtonAutomationPeer::GetPattern(PatternInterface id)
{
    if (id == PatternInterface::SelectionItem)
        return static_cast<Provider::ISelectionItemProvider*>(this);
    // Toggle has to stop here, because the base class would hand it out.
    if (id == PatternInterface::Toggle || id == PatternInterface::Invoke)
        return nullptr;
    return ToggleButtonAutomationPeer::GetPattern(id);
}

void RadioButtonAutomationPeer::Select()
{
    PruefeAktiv(Umschalter(), Aktion::Waehlen);
    Umschalter().SetIsChecked(true);
}

void RadioButtonAutomationPeer::AddToSelection()
{
    // Adding a button that is already chosen returns quietly; for others Select is the way.
    if (!Gewaehlt(Umschalter()))
        throw InvalidOperationException("Ein Optionsfeld lässt sich nur wählen, nicht zur Auswahl hinzufügen.");
}

void RadioButtonAutomationPeer::RemoveFromSelection()
{
    if (Gewaehlt(Umschalter()))
        throw InvalidOperationException("Ein gewähltes Optionsfeld lässt sich nicht abwählen; ein anderes wählen.");
}

}
