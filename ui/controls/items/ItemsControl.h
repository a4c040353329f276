#pragma once
// The base of every control that shows a list of items. It owns Items,
// turns each shown item into a container element and keeps the containers
// of its items host, the panel its template places with ElementPanel, in
// step with every change of the items: record by record where the record
// allows it, else by a refill. A plain host holds at most kDeckel
// containers; a VirtualizingPanel host is told of the changes and asks for
// containers only for the rows it shows. ItemContainerGenerator maps
// indexes, items and containers.
//
// ItemsSource takes a std::shared_ptr<IAufzaehlbar>: a list held in an
// Objekt is a value of its own type, so the source kinds (ui/core/
// Elementquellen.h) are found on the pointer, never inside an Objekt.

#include "ui/controls/items/ItemCollection.h"
#include "ui/framework/layout/Panel.h"
#include "ui/framework/styling/Control.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Zerant::UI {

class ItemsControl;
class Style;
class VirtualizingPanel;

// Builds the host panel of an items control.
class ItemsPanelTemplate {
public:
    using Baufunktion = std::function<std::shared_ptr<Panel>()>;
    // ArgumentNullException "baue".
    explicit ItemsPanelTemplate(Baufunktion baue);
    // InvalidOperationException when the builder gives no panel.
    std::shared_ptr<Panel> Baue() const;

private:
    Baufunktion m_baue;
};

// The map between indexes, items and containers of one items control.
class ItemContainerGenerator {
public:
    explicit ItemContainerGenerator(const ItemsControl& besitzer) noexcept
        : m_besitzer(besitzer)
    {
    }
    UIElement* ContainerFromIndex(std::int32_t index) const;
    // ArgumentNullException "container".
    std::int32_t IndexFromContainer(const UIElement* container) const;
    // ArgumentNullException "container"; none outside the host.
    Objekt ItemFromContainer(const UIElement* container) const;

private:
    const ItemsControl& m_besitzer;
};

class ItemsControl : public Control {
    ZERANT_TYP(ItemsControl, Control)

    // Containers in a plain host.
    static constexpr std::int32_t kDeckel = 100000;
    // Refills after changes made while the containers were updated.
    static constexpr std::int32_t kNachfuellungen = 8;

    ItemsControl();
    ~ItemsControl() override;

    static const ZerantProperty<bool>& CanReorderItemsProperty();
    static const ZerantProperty<std::shared_ptr<IAufzaehlbar>>& ItemsSourceProperty();
    static const ZerantProperty<std::shared_ptr<const DataTemplate>>& ItemTemplateProperty();
    static const ZerantProperty<std::shared_ptr<const UI::Style>>& ItemContainerStyleProperty();
    static const ZerantProperty<std::shared_ptr<const ItemsPanelTemplate>>& ItemsPanelProperty();
    static const ZerantPropertyKey<bool>& HasItemsPropertyKey();
    static const ZerantProperty<std::string>& ItemStringFormatProperty();
    // Attached to a host panel: the control whose containers it holds.
    static const ZerantProperty<ItemsControl*>& ItemsOwnerProperty();
    // Attached to a container: its local value marks a prepared container;
    // read the item through ItemContainerGenerator.ItemFromContainer (an
    // element that is its own container holds a mark, not itself).
    static const ZerantProperty<Objekt>& ElementDesContainersProperty();

    bool CanReorderItems() const { return GetValue(CanReorderItemsProperty()); }
    void SetCanReorderItems(bool value) { SetValue(CanReorderItemsProperty(), value); }
    std::shared_ptr<IAufzaehlbar> ItemsSource() const { return GetValue(ItemsSourceProperty()); }
    void SetItemsSource(std::shared_ptr<IAufzaehlbar> value) { SetValue(ItemsSourceProperty(), std::move(value)); }
    std::shared_ptr<const DataTemplate> ItemTemplate() const { return GetValue(ItemTemplateProperty()); }
    void SetItemTemplate(std::shared_ptr<const DataTemplate> value)
    {
        SetValue(ItemTemplateProperty(), std::move(value));
    }
    std::shared_ptr<const UI::Style> ItemContainerStyle() const { return GetValue(ItemContainerStyleProperty()); }
    void SetItemContainerStyle(std::shared_ptr<const UI::Style> value)
    {
        SetValue(ItemContainerStyleProperty(), std::move(value));
    }
    std::shared_ptr<const ItemsPanelTemplate> ItemsPanel() const { return GetValue(ItemsPanelProperty()); }
    void SetItemsPanel(std::shared_ptr<const ItemsPanelTemplate> value)
    {
        SetValue(ItemsPanelProperty(), std::move(value));
    }
    bool HasItems() const { return GetValue(HasItemsPropertyKey().Property()); }
    std::string ItemStringFormat() const { return GetValue(ItemStringFormatProperty()); }
    void SetItemStringFormat(const std::string& value) { SetValue(ItemStringFormatProperty(), value); }

    ItemCollection& Items() noexcept { return *m_items; }
    const ItemCollection& Items() const noexcept { return *m_items; }
    const std::shared_ptr<ItemCollection>& ItemsZeiger() const noexcept { return m_items; }
    const UI::ItemContainerGenerator& ItemContainerGenerator() const noexcept { return m_generator; }
    Panel* Host() const noexcept { return m_host.get(); }
    // The index whose container is being prepared, -1 outside a preparation.
    std::int32_t BereiteIndex() const noexcept { return m_bereiteIndex; }

    // The shown list (Anzeige) read with failures reported: taken, a count
    // of 0 and an item of none.
    std::int32_t AnzeigeAnzahl() const;
    Objekt LiesElement(std::int32_t index) const;
    // The height the container at the index received at its last arrange.
    double ZeilenHoehe(std::int32_t index) const;
    void BringIndexIntoView(std::int32_t index);
    // For controls whose Anzeige is not Items. ArgumentNullException "e".
    void MeldeAnzeigeGeaendert(const Sammlungsaenderung* e);

    // For control templates: the host panel. ArgumentNullException "k";
    // InvalidOperationException outside an items control's template.
    static std::shared_ptr<Panel> ElementPanel(VorlagenKontext* k);
    // ArgumentNullException "element".
    static ItemsControl* GetItemsOwner(const UIElement* element);
    // ArgumentNullException "container".
    static ItemsControl* ItemsControlFromItemContainer(const UIElement* container);

    // The container steps, also for a virtualizing host.
    std::shared_ptr<UIElement> NeuerContainer();
    std::shared_ptr<UIElement> Container(std::int32_t index);
    void Bereite(UIElement& container, const Objekt& element, std::int32_t index);
    void Raeume(UIElement& container);
    bool IstEigenerContainer(const Objekt& element) { return IsItemItsOwnContainerOverride(element); }
    // Whether the container is the item it shows.
    static bool IstSelbstContainer(const UIElement& container);
    // The host when it virtualizes, else none.
    VirtualizingPanel* VirtuellerHost() const noexcept;

    // Items tells its owner of every change before its other listeners.
    void ElementeGeaendert(const Sammlungsaenderung& e);

protected:
    void NachErzeugung() override;

    virtual bool IsItemItsOwnContainerOverride(const Objekt& element);
    virtual std::shared_ptr<UIElement> GetContainerForItemOverride();
    virtual void PrepareContainerForItemOverride(UIElement& container, const Objekt& element);
    virtual void ClearContainerForItemOverride(UIElement& container, const Objekt& element);
    // The list whose items are shown; Items by default.
    virtual const IListe& Anzeige() const;
    virtual void OnItemsChanged(const Sammlungsaenderung& e);

    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;
    Graphics::Size MeasureOverride(double width, double height) override;

private:
    friend class UI::ItemContainerGenerator;

    std::shared_ptr<Panel> ErzeugeHost();
    void LoeseHost();
    void AlleNeu();
    void FuelleAlle(Panel& panel);
    void Leere(Panel& panel);
    void Nachfuehren(Panel& panel, const Sammlungsaenderung& e);
    void NachfuehrenGeschuetzt(Panel& panel, const Sammlungsaenderung& e);
    void NachfuehrenEinzeln(Panel& panel, const Sammlungsaenderung& e);
    void MeldeDeckel(std::int32_t anzahl);
    bool AnzeigeIstItems() const { return &Anzeige() == m_items.get(); }

    std::shared_ptr<ItemCollection> m_items;
    UI::ItemContainerGenerator m_generator{*this};
    std::shared_ptr<Panel> m_host;
    std::int32_t m_bereiteIndex = -1;
    bool m_hostErzeugt = false;
    bool m_deckelGemeldet = false;
    bool m_aktualisiert = false;
    bool m_nochmal = false;
};

// An items control with a header: the base of menu items.
class HeaderedItemsControl : public ItemsControl {
    ZERANT_TYP(HeaderedItemsControl, ItemsControl)

    HeaderedItemsControl() = default;

    static const ZerantProperty<Objekt>& HeaderProperty();
    static const ZerantProperty<std::shared_ptr<const DataTemplate>>& HeaderTemplateProperty();

    Objekt Header() const { return GetValue(HeaderProperty()); }
    void SetHeader(Objekt value) { SetValue(HeaderProperty(), std::move(value)); }
    std::shared_ptr<const DataTemplate> HeaderTemplate() const { return GetValue(HeaderTemplateProperty()); }
    void SetHeaderTemplate(std::shared_ptr<const DataTemplate> v) { SetValue(HeaderTemplateProperty(), std::move(v)); }

protected:
    // A text header becomes the automation name; any other changes nothing.
    virtual void OnHeaderChanged(const Objekt& header);
};

}
