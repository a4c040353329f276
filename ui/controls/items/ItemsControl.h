#pragma once
// Stand-in until the items controls arrive: only what the native menu reads,
// the items and whether there are any. No containers are generated yet.

#include "ui/core/Objekt.h"
#include "ui/framework/tree/FrameworkElement.h"

#include <vector>

namespace Zerant::UI {

class ItemsControl : public FrameworkElement {
    ZERANT_TYP(ItemsControl, FrameworkElement)
public:
    std::vector<Objekt>& Items() noexcept { return m_items; }
    const std::vector<Objekt>& Items() const noexcept { return m_items; }
    bool HasItems() const noexcept { return !m_items.empty(); }
    // The generated container of an item; none while nothing generates them.
    UIElement* ContainerFromIndex(std::size_t) const noexcept { return nullptr; }

private:
    std::vector<Objekt> m_items;
};

}
