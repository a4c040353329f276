#pragma once
// Stand-in until the items controls arrive: only what the native menu reads,
// the items and whether there are any. No containers are generated yet.

#include "ui/controls/items/ItemCollection.h"
#include "ui/framework/tree/FrameworkElement.h"

namespace Zerant::UI {

class ItemsControl : public FrameworkElement {
    ZERANT_TYP(ItemsControl, FrameworkElement)
public:
    ItemCollection& Items() noexcept { return m_items; }
    const ItemCollection& Items() const noexcept { return m_items; }
    bool HasItems() const noexcept { return m_items.Count() > 0; }
    // The generated container of an item; none while nothing generates them.
    UIElement* ContainerFromIndex(std::int32_t) const noexcept { return nullptr; }

private:
    ItemCollection m_items;
};

}
