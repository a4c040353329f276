/*
 * Connects list rows and menu entries to the patterns for selecting, scrolling, invoking,
 * expanding and toggling. A row looks up its list on each call, because its container can leave
 * the list while the peer lives on: queries then give neutral values, and selection changes throw.
 * Those changes go through Gefunden, which checks the row before it looks for the list. A menu
 * entry chooses its patterns by whether it has children, so the answer can change between calls.
 */
#include "ui/accessibility/SelectorItemAutomationPeer.h"

#include "ui/accessibility/Peerregeln.h"
#include "ui/accessibility/SelectorAutomationPeer.h"
#include "ui/controls/items/ListBox.h"
#include "ui/controls/items/menus/MenuItem.h"

namespace Zerant::UI::Automation {

// --- List row ---

SelectorItemAutomationPeer::SelectorItemAutomationPeer(ListBoxItem& owner) noexcept
    : UIElementAutomationPeer(owner)
    , m_zeile(owner)
{
}

// Only a ListBox or a type derived from it passes, which makes the cast to Selector valid; a row
// in another items control counts as having no list.
Selector* SelectorItemAutomationPeer::Liste() const
{
    ItemsControl* liste = ItemsControl::ItemsControlFromItemContainer(&m_zeile);
    if (liste == nullptr || !liste->LaufzeitTyp().IstGleichOderAbgeleitet(ListBox::kTyp))
        return nullptr;
    return static_cast<Selector*>(liste);
}

Selector& SelectorItemAutomationPeer::Gefunden(std::string_view aktion) const
{
    PruefeAktiv(m_zeile, aktion);
    Selector* liste = Liste();
    if (liste == nullptr)
        throw InvalidOperationException("Der Eintrag gehört zu keiner Liste.");
    return *liste;
}

Provider::IProvider* SelectorItemAutomationPeer::GetPattern(PatternInterface id)
{
    switch (id) {
    case PatternInterface::SelectionItem: return static_cast<Provider::ISelectionItemProvider*>(this);
    case PatternInterface::GridItem: return static_cast<Provider::IGridItemProvider*>(this);
    case PatternInterface::ScrollItem: return static_cast<Provider::IScrollItemProvider*>(this);
    default: return UIElementAutomationPeer::GetPattern(id);
    }
}

std::int32_t SelectorItemAutomationPeer::GetPositionInSet() const
{
    // Positions count from 1, so row 0 gives 1. A container the generator does not know has row -1
    // and ends up at 0, the same as a row without a list.
    return Liste() != nullptr ? Row() + 1 : 0;
}

std::int32_t SelectorItemAutomationPeer::GetSizeOfSet() const
{
    const Selector* liste = Liste();
    return liste != nullptr ? liste->Items().Count() : 0;
}

UIElement* SelectorItemAutomationPeer::SelectionContainer() const
{
    return Liste();
}

UIElement* SelectorItemAutomationPeer::ContainingGrid() const
{
    return Liste();
}

std::int32_t SelectorItemAutomationPeer::Row() const
{
    const Selector* liste = Liste();
    return liste != nullptr ? liste->ItemContainerGenerator().IndexFromContainer(&m_zeile) : -1;
}

void SelectorItemAutomationPeer::Select()
{
    Gefunden(Aktion::Waehlen).WaehleNur(&m_zeile);
}

void SelectorItemAutomationPeer::AddToSelection()
{
    Selector& liste = Gefunden(Aktion::Hinzufuegen);
    // A row that is already selected, or the first one in an empty selection, needs no multiple
    // selection. Only a further row does, so a single-selection list with one row chosen refuses a
    // second here.
    if (!Selector::GetIsSelected(&m_zeile) && !liste.Modell().Auswahl().empty()) {
        auto* peer = dynamic_cast<SelectorAutomationPeer*>(&CreatePeerForElement(&liste));
        // A list whose peer is of another kind is treated as allowing one selection only.
        if (peer == nullptr || !peer->CanSelectMultiple())
            throw InvalidOperationException("Die Liste erlaubt nur eine Auswahl.");
    }
    Selector::SetIsSelected(&m_zeile, true);
}

void SelectorItemAutomationPeer::RemoveFromSelection()
{
    Selector& liste = Gefunden(Aktion::Entfernen);
    // Removing a row that is not selected skips the check, as it cannot empty the selection.
    if (Selector::GetIsSelected(&m_zeile)) {
        auto* peer = dynamic_cast<SelectorAutomationPeer*>(&CreatePeerForElement(&liste));
        // SelectorAutomationPeer itself answers false, but the call is virtual, so a derived list
        // peer can demand that a row stays selected.
        if (peer != nullptr && peer->IsSelectionRequired())
            throw InvalidOperationException("Hier muss ein Eintrag gewählt bleiben.");
    }
    Selector::SetIsSelected(&m_zeile, false);
}

void SelectorItemAutomationPeer::ScrollIntoView()
{
    Selector* liste = Liste();
    const std::int32_t zeile = Row();
    // Unlike the selection methods, this does nothing and throws nothing when the row has no list
    // or no index.
    if (liste != nullptr && zeile >= 0)
        liste->BringIndexIntoView(zeile);
}

// --- Menu entry ---

MenuItemAutomationPeer::MenuItemAutomationPeer(MenuItem& owner) noexcept
    : UIElementAutomationPeer(owner)
    , m_eintrag(owner)
{
}

AutomationZustand MenuItemAutomationPeer::GetZustand() const
{
    const AutomationZustand basis = UIElementAutomationPeer::GetZustand();
    return m_eintrag.HasItems() ? basis | AutomationZustand::HatPopup : basis;
}

// Invoke and ExpandCollapse exclude each other: an entry with children offers only the latter, one
// without only the former. Toggle needs an entry that is checkable and has no children. A refused
// pattern returns null at once instead of asking the base peer.
Provider::IProvider* MenuItemAutomationPeer::GetPattern(PatternInterface id)
{
    const bool kinder = m_eintrag.HasItems();
    if (id == PatternInterface::Invoke) {
        if (kinder)
            return nullptr;
        return static_cast<Provider::IInvokeProvider*>(this);
    }
    if (id == PatternInterface::ExpandCollapse) {
        if (!kinder)
            return nullptr;
        return static_cast<Provider::IExpandCollapseProvider*>(this);
    }
    if (id == PatternInterface::Toggle) {
        if (kinder || !m_eintrag.IsCheckable())
            return nullptr;
        return static_cast<Provider::IToggleProvider*>(this);
    }
    return UIElementAutomationPeer::GetPattern(id);
}

void MenuItemAutomationPeer::Invoke()
{
    PruefeAktiv(m_eintrag, Aktion::Ausloesen);
    m_eintrag.Betaetige(false);
}

UI::ExpandCollapseState MenuItemAutomationPeer::ExpandCollapseState() const
{
    // Tested before the open flag, so an entry without children is a leaf whatever that flag says.
    if (!m_eintrag.HasItems())
        return UI::ExpandCollapseState::LeafNode;
    return m_eintrag.IsSubmenuOpen() ? UI::ExpandCollapseState::Expanded : UI::ExpandCollapseState::Collapsed;
}

void MenuItemAutomationPeer::Expand()
{
    PruefeAktiv(m_eintrag, Aktion::Aufklappen);
    // GetPattern already withholds this pattern from a leaf, but a client may still hold it from
    // before the children were removed.
    if (!m_eintrag.HasItems())
        throw InvalidOperationException("Der Eintrag hat kein Untermenü.");
    m_eintrag.Betaetige(true);
}

void MenuItemAutomationPeer::Collapse()
{
    PruefeAktiv(m_eintrag, Aktion::Zuklappen);
    // Has no test for children, so collapsing a leaf does not throw for lack of a submenu as
    // Expand does.
    m_eintrag.SetIsSubmenuOpen(false);
}

UI::ToggleState MenuItemAutomationPeer::ToggleState() const
{
    return m_eintrag.IsChecked() ? UI::ToggleState::On : UI::ToggleState::Off;
}

void MenuItemAutomationPeer::Toggle()
{
    PruefeAktiv(m_eintrag, Aktion::Umschalten);
    // Flips the checked state directly, without going through Betaetige as Invoke does.
    m_eintrag.SetIsChecked(!m_eintrag.IsChecked());
}

}
