#pragma once
// The selector that shows its items as ListBoxItem rows in a virtualizing
// panel inside a scroll viewer. It keeps one tab stop among its rows, the
// row of the current item, or itself while that row is not realized; a
// keyboard move that lands on a row not yet realized focuses it after the
// layout that realizes it. With CanReorderItems its selected rows can be
// dragged and dropped (Listenziehen).

#include "ui/controls/items/Fokuszeile.h"
#include "ui/controls/items/Listenziehen.h"
#include "ui/controls/items/SelectionMode.h"
#include "ui/core/Abmeldung.h"
#include "ui/controls/items/Selector.h"
#include "ui/framework/styling/ContentControl.h"
#include "ui/graphics/Brush.h"

#include <cstdint>
#include <memory>

namespace Zerant::UI {

class DragEventArgs;
class KeyEventArgs;
class PointerEventArgs;
class VorlagenKontext;

class ListBox : public Selector {
    ZERANT_TYP(ListBox, Selector)

    ListBox();
    ~ListBox() override;

    // Single, Multiple, Extended; a change sets the selection model's mode.
    static const ZerantProperty<UI::SelectionMode>& SelectionModeProperty();
    UI::SelectionMode SelectionMode() const { return GetValue(SelectionModeProperty()); }
    void SetSelectionMode(UI::SelectionMode value) { SetValue(SelectionModeProperty(), value); }

    // An item not in the list does nothing.
    void ScrollIntoView(const Objekt& element);
    // The current row, else the selected one, else 0 (-1 in an empty list).
    std::int32_t FokusIndex() const;
    std::int32_t AusstehenderFokus() const noexcept { return m_fokus.Ausstehend(); }

    // The default template, also the tree view's. ArgumentNullException "k".
    static std::shared_ptr<UIElement> Rahmen(VorlagenKontext* k);

    // Called by the rows of a list box (not of a subclass).
    void Geklickt(UIElement& container, PointerEventArgs& e);
    void ContainerFokussiert(UIElement& container);

    Ablagemarke& Marke() noexcept { return m_marke; }
    // Where a drop at y (list-box coordinates) inserts, and the marker's y.
    struct Stelle {
        std::int32_t Index = 0;
        double Y = 0;
    };
    Stelle Einfuegestelle(double y);

protected:
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;
    bool IsItemItsOwnContainerOverride(const Objekt& element) override;
    std::shared_ptr<UIElement> GetContainerForItemOverride() override;
    Graphics::Size ArrangeOverride(double width, double height) override;
    bool FolgtContainern() const override { return true; }

private:
    static void Registriere();
    void TasteRunter(KeyEventArgs& e);
    void FokusErhalten(RoutedEventArgs& e);
    std::int32_t IndexVon(UIElement& container) const;

    // Row drags.
    UIElement* ContainerVon(Visual* quelle) const;
    void Scharf(PointerEventArgs& e);
    void ZeigerBewegt(PointerEventArgs& e);
    void Losgelassen(PointerEventArgs& e);
    void Schwebt(DragEventArgs& e);
    void Abgelegt(DragEventArgs& e);
    void LoeseBewegung();

    Fokuszeile m_fokus;
    std::int32_t m_aufgeschoben = -1;
    Ziehbeginn m_ziehbeginn;
    Ablagemarke m_marke;
    HandlerZeiger m_bewegung;
    bool m_bewegungAn = false;
};

class ListBoxItem : public ContentControl {
    ZERANT_TYP(ListBoxItem, ContentControl)

    ListBoxItem();

    // The transparent brush rows (and the theme's drop-down and link
    // templates) draw where nothing else is set, so the whole area is hit.
    static const std::shared_ptr<const Graphics::SolidColorBrush>& Durchsichtig();
    // The default template, also the theme's. ArgumentNullException "k".
    static std::shared_ptr<UIElement> Zeile(VorlagenKontext* k);

    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;

protected:
    void NachErzeugung() override;
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;

private:
    static void Registriere();
    ListBox* Liste() const;
    Abmeldung m_auswahlAbo;
};

}
