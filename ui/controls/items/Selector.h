#pragma once
// The items control whose items can be selected: the base of list boxes.
// The selection lives in an Auswahlmodell; the selector keeps three views of
// it in step, SelectedIndex and SelectedItem, the IsSelected flag of every
// prepared container and the SelectionChanged event, and turns a write to
// any of them into a model operation. Item changes move the model's indexes
// and let go of selected items that left the list.

#include "ui/controls/items/Auswahlmodell.h"
#include "ui/controls/items/ItemsControl.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Zerant::UI {

class SelectionChangedEventArgs final : public RoutedEventArgs {
public:
    using Liste = std::vector<Objekt>;
    // ArgumentNullException "addedItems", "removedItems".
    SelectionChangedEventArgs(const RoutedEvent* ereignis, const Liste* addedItems, const Liste* removedItems);

    const Liste& AddedItems() const noexcept { return m_hinzu; }
    const Liste& RemovedItems() const noexcept { return m_weg; }

private:
    Liste m_hinzu;
    Liste m_weg;
};

class Selector : public ItemsControl {
    ZERANT_TYP(Selector, ItemsControl)

    Selector();
    ~Selector() override;

    static const TypedRoutedEvent<SelectionChangedEventArgs>& SelectionChangedEvent();
    // At least -1.
    static const ZerantProperty<std::int32_t>& SelectedIndexProperty();
    static const ZerantProperty<Objekt>& SelectedItemProperty();
    // Attached to containers.
    static const ZerantProperty<bool>& IsSelectedProperty();

    std::int32_t SelectedIndex() const { return GetValue(SelectedIndexProperty()); }
    void SetSelectedIndex(std::int32_t value) { SetValue(SelectedIndexProperty(), value); }
    Objekt SelectedItem() const { return GetValue(SelectedItemProperty()); }
    void SetSelectedItem(Objekt value) { SetValue(SelectedItemProperty(), std::move(value)); }
    // ArgumentNullException "container".
    static bool GetIsSelected(const UIElement* container);
    static void SetIsSelected(UIElement* container, bool value);

    Auswahlmodell& Modell() noexcept { return m_modell; }
    const Auswahlmodell& Modell() const noexcept { return m_modell; }

    // Selects exactly the item the container shows.
    // InvalidOperationException when it shows none of this selector's.
    void WaehleNur(UIElement* container);
    // Brings the properties and the prepared containers in line with the model.
    void Uebernimm();

    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;

protected:
    void PrepareContainerForItemOverride(UIElement& container, const Objekt& element) override;
    void ClearContainerForItemOverride(UIElement& container, const Objekt& element) override;
    void OnItemsChanged(const Sammlungsaenderung& e) override;
    // Invalidates the arrangement by default.
    virtual void OnSelectionChanged(SelectionChangedEventArgs& e);

    // Whether a write to a container's IsSelected reaches the model.
    virtual bool FolgtContainern() const { return false; }

private:
    void AuswahlGeaendert(const Auswahlmodell::Liste& neu, const Auswahlmodell::Liste& weg);
    void IndexGesetzt(std::int32_t wert);
    void ElementGesetzt(const Objekt& element);
    static void ContainerGeaendert(ZerantObject& container, bool wert);
    void Markiere(UIElement& container, bool wert);
    void LasseUngueltige();
    void BereinigeAlles();
    bool NochDa(const Objekt& element) const { return Items().IndexOf(element) >= 0; }
    std::int32_t ErsteStelle(const Objekt& element);
    void FolgeErsterStelle(const Sammlungsaenderung& e);

    // Where Items.IndexOf found the earliest selected item, moved along with
    // every change record, so that a change of a long list needs no search
    // from the front; -1 when it is not in the list.
    struct Fund {
        Objekt element;
        std::int32_t index = -1;
        // The version of Items it is true for; a record missed breaks the chain.
        std::uint32_t version = 0;
        bool gueltig = false;
    };

    Auswahlmodell m_modell;
    Fund m_erstes;
    EreignisToken m_token = 0;
    bool m_synchron = false;
};

}
