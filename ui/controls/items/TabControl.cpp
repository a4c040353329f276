/*
 * Supplies the tab row, the content area and the tab containers for a selector. The template puts
 * the items panel above a border whose presenter takes its content from SelectedItem, so choosing
 * a tab changes the content without further code here. Because the class follows its containers,
 * setting IsSelected on a tab item also changes the selection.
 */
#include "ui/controls/items/TabControl.h"

#include "ui/controls/items/Tabellenteile.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/DockPanel.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/styling/ContentPresenter.h"
#include "ui/framework/styling/VorlagenKontext.h"

namespace Zerant::UI {

TabControl::TabControl()
{
    static const auto reihe = std::make_shared<const ItemsPanelTemplate>([] {
        auto panel = Neu<StackPanel>();
        panel->SetOrientation(Orientation::Horizontal);
        return std::shared_ptr<Panel>(panel);
    });
    // Set at theme level, so that a panel template set locally on the control still wins.
    SetValue(ItemsPanelProperty(), reihe, Vorrang::Theme);
}

std::shared_ptr<const ControlTemplate> TabControl::StandardVorlage() const
{
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<TabControl>([](TabControl&, VorlagenKontext& k) -> std::shared_ptr<UIElement> {
              auto reiter = ElementPanel(&k);
              DockPanel::SetDock(reiter.get(), Dock::Top);
              auto inhalt = Neu<ContentPresenter>();
              // The content is computed from the selected item, and SelectedItem is listed as the
              // property it depends on. An item that is not a TabItem yields an empty Objekt.
              k.Binde<Objekt>(inhalt.get(), &ContentPresenter::ContentProperty(), nullptr,
                  [](Control& c) {
                      const Objekt gewaehlt = static_cast<TabControl&>(c).SelectedItem();
                      if (gewaehlt.IstObjekt() && gewaehlt.AlsObjekt()->LaufzeitTyp().IstGleichOderAbgeleitet(TabItem::kTyp))
                          return static_cast<const TabItem&>(*gewaehlt.AlsObjekt()).Content();
                      return Objekt{};
                  },
                  nullptr, {&SelectedItemProperty()});
              auto rahmen = Neu<Border>();
              k.Binde(rahmen.get(), &Border::BackgroundProperty(), &BackgroundProperty());
              k.Binde(rahmen.get(), &Border::BorderBrushProperty(), &BorderBrushProperty());
              k.Binde(rahmen.get(), &Border::BorderThicknessProperty(), &BorderThicknessProperty());
              k.Binde(rahmen.get(), &Border::CornerRadiusProperty(), &CornerRadiusProperty());
              k.Binde(rahmen.get(), &Border::PaddingProperty(), &PaddingProperty());
              rahmen->SetChild(inhalt);
              auto wurzel = Neu<DockPanel>();
              // The row is added first, so it takes its strip at the top before the frame gets the
              // rest.
              wurzel->FuegeHinzu(reiter);
              wurzel->FuegeHinzu(rahmen);
              return wurzel;
          });
    return vorlage;
}

bool TabControl::IsItemItsOwnContainerOverride(const Objekt& element)
{
    // Classes derived from TabItem count as containers too, unlike in StatusBar, where the type
    // must match exactly.
    return element.IstObjekt() && element.AlsObjekt()->LaufzeitTyp().IstGleichOderAbgeleitet(TabItem::kTyp);
}

std::shared_ptr<UIElement> TabControl::GetContainerForItemOverride()
{
    return Neu<TabItem>();
}

void TabControl::PrepareContainerForItemOverride(UIElement& container, const Objekt& element)
{
    Selector::PrepareContainerForItemOverride(container, element);
    // A tab item placed in the list directly keeps its own header; only a generated one gets the
    // element as its header. The type test guards the cast.
    if (!IstSelbstContainer(container) && container.LaufzeitTyp().IstGleichOderAbgeleitet(TabItem::kTyp))
        static_cast<TabItem&>(container).SetHeader(element);
}

}
