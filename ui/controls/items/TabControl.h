#pragma once
// The selector whose containers are tab items: the tabs run in a row above
// a framed area that shows the selected tab's content. An item that is not
// a tab item becomes the header of a new one.

#include "ui/controls/items/Selector.h"

namespace Zerant::UI {

class TabControl : public Selector {
    ZERANT_TYP(TabControl, Selector)

    TabControl();

protected:
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;
    bool IsItemItsOwnContainerOverride(const Objekt& element) override;
    std::shared_ptr<UIElement> GetContainerForItemOverride() override;
    void PrepareContainerForItemOverride(UIElement& container, const Objekt& element) override;
    bool FolgtContainern() const override { return true; }
};

}
