/*
 * Describes a list to accessibility clients as a selection and as a grid with a single column.
 * Mode and item count come from the list itself, while the selected elements are gathered from the
 * children of its items host. The selection can therefore be smaller than the model's, since a
 * selected item without a container has no element to return.
 */
#include "ui/accessibility/SelectorAutomationPeer.h"

#include "ui/accessibility/Listenhilfe.h"
#include "ui/accessibility/ScrollViewerAutomationPeer.h"
#include "ui/controls/items/Selector.h"
#include "ui/framework/layout/Panel.h"

namespace Zerant::UI::Automation {

SelectorAutomationPeer::SelectorAutomationPeer(Selector& owner) noexcept
    : UIElementAutomationPeer(owner)
    , m_liste(owner)
{
}

AutomationZustand SelectorAutomationPeer::GetZustand() const
{
    const AutomationZustand basis = UIElementAutomationPeer::GetZustand();
    return CanSelectMultiple() ? basis | AutomationZustand::Mehrfachauswahl : basis;
}

Provider::IProvider* SelectorAutomationPeer::GetPattern(PatternInterface id)
{
    switch (id) {
    case PatternInterface::Selection: return static_cast<Provider::ISelectionProvider*>(this);
    case PatternInterface::Grid: return static_cast<Provider::IGridProvider*>(this);
    // Scrolling is answered by another peer, that of the scroll viewer around the items; without
    // one the pattern is absent.
    case PatternInterface::Scroll: {
        ScrollViewerAutomationPeer* bildlauf = Listenhilfe::Bildlauf(m_liste);
        return bildlauf != nullptr ? static_cast<Provider::IScrollProvider*>(bildlauf) : nullptr;
    }
    default: return UIElementAutomationPeer::GetPattern(id);
    }
}

bool SelectorAutomationPeer::CanSelectMultiple() const
{
    return m_liste.Modell().Modus() != SelectionMode::Single;
}

bool SelectorAutomationPeer::IsSelectionRequired() const
{
    return false;
}

std::vector<UIElement*> SelectorAutomationPeer::GetSelection() const
{
    std::vector<UIElement*> auswahl;
    Panel* host = m_liste.Host();
    if (host == nullptr)
        return auswahl;
    for (std::int32_t i = 0; i < host->VisualChildrenCount(); ++i) {
        Visual* kind = host->GetVisualChild(i);
        // The runtime type is checked first because the static_cast below does not check it.
        if (kind == nullptr || !kind->LaufzeitTyp().IstGleichOderAbgeleitet(UIElement::kTyp))
            continue;
        auto* container = static_cast<UIElement*>(kind);
        // An index of -1 marks a child that the generator does not link to an item, so it is left
        // out even when flagged as selected.
        if (Selector::GetIsSelected(container) && m_liste.ItemContainerGenerator().IndexFromContainer(container) != -1)
            auswahl.push_back(container);
    }
    return auswahl;
}

std::int32_t SelectorAutomationPeer::RowCount() const
{
    // Counts items, not containers, so it can exceed the number of rows present as elements.
    return m_liste.Items().Count();
}

std::int32_t SelectorAutomationPeer::ColumnCount() const
{
    return 1;
}

}
