/*
 * Keeps a context menu's open state and ties a menu to an element through an attached property,
 * which is registered on first use. Both accessors refuse a null element.
 */
#include "ui/controls/items/ContextMenu.h"

#include "base/Exception.h"

namespace Zerant::UI {

void ContextMenu::SetIsOpen(bool offen)
{
    PruefeZugriff();
    if (m_offen == offen)
        return;
    // Stored before the event, so a handler already reads IsOpen as true. Closing, or setting the
    // same value again, raises nothing.
    m_offen = offen;
    if (offen)
        m_geoeffnet.Raise();
}

const ZerantProperty<std::shared_ptr<ContextMenu>>& ContextMenuService::ContextMenuProperty()
{
    static const auto& p
        = ZerantProperty<std::shared_ptr<UI::ContextMenu>>::RegisterAttached<ContextMenuService>("ContextMenu");
    return p;
}

void ContextMenuService::SetContextMenu(ZerantObject* element, std::shared_ptr<UI::ContextMenu> menue)
{
    if (element == nullptr)
        throw ArgumentNullException("element");
    element->SetValue(ContextMenuProperty(), std::move(menue));
}

std::shared_ptr<ContextMenu> ContextMenuService::GetContextMenu(const ZerantObject* element)
{
    if (element == nullptr)
        throw ArgumentNullException("element");
    return element->GetValue(ContextMenuProperty());
}

}
