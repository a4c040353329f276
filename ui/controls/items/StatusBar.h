#pragma once
// The strip of fields at the bottom of a window: an items control whose
// fields sit in one row. A field marked Spring takes the free width, so the
// fields after it move to the right edge; separators between fields take
// the status bar's separator style from the nearest resources.

#include "ui/controls/items/ItemsControl.h"
#include "ui/framework/styling/ContentControl.h"
#include "ui/framework/styling/RessourcenSchluessel.h"

#include <memory>

namespace Zerant::UI {

class Separator;
class Style;

class StatusBar : public ItemsControl {
    ZERANT_TYP(StatusBar, ItemsControl)

    StatusBar();

    // The style of separators inside a status bar; the theme defines it.
    static const RessourcenSchluessel<std::shared_ptr<const UI::Style>>& SeparatorStyleKey();
    // The shared host template: a new StatusBarPanel each time.
    static const std::shared_ptr<const ItemsPanelTemplate>& Feldleiste();

    // Gives the separator the style found from the bar at the theme level,
    // so that a local style still wins.
    static void Trennerstil(StatusBar& leiste, Separator& trenner);

protected:
    bool IsItemItsOwnContainerOverride(const Objekt& element) override;
    std::shared_ptr<UIElement> GetContainerForItemOverride() override;
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;
    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;
};

class StatusBarItem : public ContentControl {
    ZERANT_TYP(StatusBarItem, ContentControl)

    StatusBarItem();

    static const ZerantProperty<bool>& SpringProperty();
    bool Spring() const { return GetValue(SpringProperty()); }
    void SetSpring(bool value) { SetValue(SpringProperty(), value); }

protected:
    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;
};

class StatusBarPanel : public Panel {
    ZERANT_TYP(StatusBarPanel, Panel)

    StatusBarPanel() = default;

protected:
    Graphics::Size MeasureOverride(double width, double height) override;
    Graphics::Size ArrangeOverride(double width, double height) override;
};

}
