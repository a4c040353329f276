/*
 * Defines the class-wide setup of tab items, data grid rows and data grid column headers, along
 * with the tab item's template. Each constructor calls its class's Registriere, where a static
 * initialised by a lambda makes the registration of properties, focus defaults and event handlers
 * happen once, with the first instance. The read-only properties are registered through keys, and
 * their change callbacks ask for a redraw where the look depends on the value.
 */
#include "ui/controls/items/Tabellenteile.h"

#include "ui/controls/items/ItemsControl.h"
#include "ui/controls/items/ListBox.h"
#include "ui/framework/input/GestenArgumente.h"
#include "ui/framework/input/PointerEventArgs.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/tree/EventManager.h"

namespace Zerant::UI {

namespace {

// Takes the type out of the Tab order in either case. Only with focusable false does it also turn
// off the Focusable default, so a TabItem can still receive focus by other means while rows and
// column headers cannot by default.
void KeinFokus(const Typ* typ, bool focusable)
{
    // Registered mutable; the accessors only hand them out read-only.
    if (!focusable)
        const_cast<ZerantProperty<bool>&>(UIElement::FocusableProperty()).OverrideMetadata(typ, false);
    const_cast<ZerantProperty<bool>&>(UIElement::IsTabStopProperty()).OverrideMetadata(typ, false);
}

// Looks up the owning items control, as later tab strips will; changes nothing.
template <typename A>
void Nachschlagen(UIElement& e, A&)
{
    (void)ItemsControl::ItemsControlFromItemContainer(&e);
}

}

// --- TabItem ---

const ZerantPropertyKey<Reiterlage>& TabItem::TabStripPlacementPropertyKey()
{
    static const auto& k = ZerantProperty<Reiterlage>::RegisterReadOnly<TabItem>("TabStripPlacement");
    return k;
}

void TabItem::Registriere()
{
    // The language guarantees that the initialiser runs once even when several threads construct
    // the first items. If it throws, the next construction tries again from the start.
    static const bool einmal = [] {
        TabStripPlacementPropertyKey();
        KeinFokus(&kTyp, true);
        // A drop on a tab is marked as handled here. The other handlers below leave the handled
        // state as it is.
        EventManager::RegisterClassHandler<DragEventArgs>(&kTyp, DropEvent(), [](UIElement&, DragEventArgs& a) {
            a.SetHandled(true);
        });
        EventManager::RegisterClassHandler<RoutedEventArgs>(&kTyp, GotFocusEvent(), &Nachschlagen<RoutedEventArgs>);
        EventManager::RegisterClassHandler<RoutedEventArgs>(&kTyp, LostFocusEvent(), &Nachschlagen<RoutedEventArgs>);
        EventManager::RegisterClassHandler<DragEventArgs>(&kTyp, DragEnterEvent(), &Nachschlagen<DragEventArgs>);
        EventManager::RegisterClassHandler<DragEventArgs>(&kTyp, DragOverEvent(), &Nachschlagen<DragEventArgs>);
        EventManager::RegisterClassHandler<DragEventArgs>(&kTyp, DragLeaveEvent(), &Nachschlagen<DragEventArgs>);
        EventManager::RegisterClassHandler<PointerEventArgs>(
            &kTyp, PointerPressedEvent(), &Nachschlagen<PointerEventArgs>);
        return true;
    }();
    (void)einmal;
}

TabItem::TabItem()
{
    Registriere();
}

std::shared_ptr<const ControlTemplate> TabItem::StandardVorlage() const
{
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<TabItem>([](TabItem&, VorlagenKontext& k) -> std::shared_ptr<UIElement> {
              auto rahmen = Neu<Border>();
              k.Binde<Pinsel>(rahmen.get(), &Border::BackgroundProperty(), nullptr,
                  [](Control& c) {
                      Pinsel p = c.Background();
                      // A tab without a background falls back to the brush that ListBoxItem
                      // provides; the function runs again when Background changes.
                      return p ? p : Pinsel(ListBoxItem::Durchsichtig());
                  },
                  nullptr, {&BackgroundProperty()});
              k.Binde(rahmen.get(), &Border::PaddingProperty(), &PaddingProperty());
              // Only the header is placed in the tab itself. The content of the selected tab is
              // shown by the TabControl's template.
              rahmen->SetChild(HeaderedContentControl::Kopfdarsteller(&k));
              return rahmen;
          });
    return vorlage;
}

// --- DataGridRow ---

const ZerantPropertyKey<bool>& DataGridRow::IsSelectedPropertyKey()
{
    // A property of its own, separate from the one Selector attaches to its containers, so a
    // change here does not reach Selector's callback.
    static const auto& k = ZerantProperty<bool>::RegisterReadOnly<DataGridRow>("IsSelected",
        {.Changed = [](ZerantObject& o, const bool&, const bool&) {
            // The row's look is its template's: its root draws anew.
            auto& zeile = static_cast<DataGridRow&>(o);
            // Before the template has been applied there is no visual child and so nothing to
            // redraw.
            if (zeile.VisualChildrenCount() > 0) {
                if (auto* wurzel = dynamic_cast<UIElement*>(zeile.GetVisualChild(0)))
                    wurzel->InvalidateVisual();
            }
        }});
    return k;
}

const ZerantPropertyKey<std::int32_t>& DataGridRow::AlternationIndexPropertyKey()
{
    // Registered without a change callback, so a new index does not by itself request a redraw
    // here.
    static const auto& k = ZerantProperty<std::int32_t>::RegisterReadOnly<DataGridRow>("AlternationIndex");
    return k;
}

void DataGridRow::Registriere()
{
    static const bool einmal = [] {
        IsSelectedPropertyKey();
        AlternationIndexPropertyKey();
        KeinFokus(&kTyp, false);
        return true;
    }();
    (void)einmal;
}

DataGridRow::DataGridRow()
{
    Registriere();
}

// --- DataGridColumnHeader ---

const ZerantPropertyKey<std::optional<SortDirection>>& DataGridColumnHeader::SortDirectionPropertyKey()
{
    // The value is optional, so a header can also have no sort direction. Unlike a row, which
    // redraws its template's root, the header invalidates itself.
    static const auto& k = ZerantProperty<std::optional<UI::SortDirection>>::RegisterReadOnly<DataGridColumnHeader>(
        "SortDirection", {.Changed = [](ZerantObject& o, const auto&, const auto&) {
            auto& kopf = static_cast<DataGridColumnHeader&>(o);
            kopf.PruefeZugriff();
            kopf.InvalidateVisual();
        }});
    return k;
}

void DataGridColumnHeader::Registriere()
{
    static const bool einmal = [] {
        SortDirectionPropertyKey();
        KeinFokus(&kTyp, false);
        return true;
    }();
    (void)einmal;
}

DataGridColumnHeader::DataGridColumnHeader()
{
    Registriere();
}

}
