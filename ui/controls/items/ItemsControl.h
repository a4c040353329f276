#pragma once
// Stand-in until the items controls arrive: only what the native menu and
// the completion drop-down read, the items, whether there are any and the
// item template. No containers are generated yet.

#include "ui/controls/items/ItemCollection.h"
#include "ui/framework/styling/Control.h"

#include <memory>

namespace Zerant::UI {

class ItemsControl : public Control {
    ZERANT_TYP(ItemsControl, Control)
public:
    static const ZerantProperty<std::shared_ptr<const DataTemplate>>& ItemTemplateProperty()
    {
        static const auto& p
            = ZerantProperty<std::shared_ptr<const DataTemplate>>::Register<ItemsControl>("ItemTemplate");
        return p;
    }
    std::shared_ptr<const DataTemplate> ItemTemplate() const { return GetValue(ItemTemplateProperty()); }
    void SetItemTemplate(std::shared_ptr<const DataTemplate> value)
    {
        SetValue(ItemTemplateProperty(), std::move(value));
    }

    ItemCollection& Items() noexcept { return m_items; }
    const ItemCollection& Items() const noexcept { return m_items; }
    bool HasItems() const noexcept { return m_items.Count() > 0; }
    // The generated container of an item; none while nothing generates them.
    UIElement* ContainerFromIndex(std::int32_t) const noexcept { return nullptr; }

private:
    ItemCollection m_items;
};

}
