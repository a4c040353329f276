// Apart from the rest of the box: the list's headers and the text box's
// cannot meet in one file, since both name an enumeration Aenderungsart.

#include "ui/controls/text/AutoCompleteBox.h"

#include "base/Exception.h"
#include "ui/controls/basic/Popup.h"
#include "ui/controls/items/ListBox.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/styling/VorlagenKontext.h"

namespace Zerant::UI {

// Builds from the inside out: the list goes into the frame and the frame into the popup. The list
// and popup are registered as named parts through the context, which also ties their look to the
// templated control.
std::shared_ptr<Popup> AutoCompleteBox::Klappe(VorlagenKontext* kontext, std::shared_ptr<Border> rahmen)
{
    if (kontext == nullptr)
        throw ArgumentNullException("kontext");
    VorlagenKontext& k = *kontext;
    auto liste = k.Teil("PART_SelectingItemsControl", Neu<ListBox>());
    // The frame around the list draws the background and border, so the list gives up its own.
    liste->SetBackground(nullptr);
    liste->SetBorderThickness(Thickness{});
    liste->SetFocusable(false);
    k.Binde(liste.get(), &FrameworkElement::MaxHeightProperty(), &MaxDropDownHeightProperty());
    k.Binde(liste.get(), &ItemsControl::ItemTemplateProperty(), &ItemTemplateProperty());
    // A frame the caller passes keeps its own brushes and thickness; only its child is set.
    if (!rahmen) {
        rahmen = Neu<Border>();
        k.Binde(rahmen.get(), &Border::BackgroundProperty(), &BackgroundProperty());
        k.Binde(rahmen.get(), &Border::BorderBrushProperty(), &BorderBrushProperty());
        k.Binde(rahmen.get(), &Border::BorderThicknessProperty(), &BorderThicknessProperty());
    }
    rahmen->SetChild(liste);
    auto klappe = k.Teil("PART_Popup", Neu<Popup>());
    klappe->SetStaysOpen(true);
    klappe->SetPlacement(PlacementMode::Bottom);
    // shared_from_this needs the control to be held by a shared_ptr already, otherwise it throws
    // std::bad_weak_ptr.
    klappe->SetPlacementTarget(std::static_pointer_cast<UIElement>(k.Control().shared_from_this()));
    klappe->SetChild(std::move(rahmen));
    return klappe;
}

}
