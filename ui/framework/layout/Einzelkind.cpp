/*
 * Replaces a parent's single child and keeps the parent's field and the visual tree in step.
 */
#include "ui/framework/layout/Einzelkind.h"

#include "base/Bereinigung.h"

namespace Zerant::UI {

void SetzeEinzelkind(UIElement& eltern, std::shared_ptr<UIElement>& feld, std::shared_ptr<UIElement> kind)
{
    eltern.PruefeZugriff();
    if (kind == feld)
        return;
    if (kind)
        eltern.AddVisualChild(kind);
    // If the child did not end up under this parent, the field keeps its old value.
    if (kind && kind->VisualParent() != &eltern)
        return;
    // The field changes before the old child is removed, so a removal callback that compares
    // against it leaves the new child alone.
    std::shared_ptr<UIElement> vorher = std::exchange(feld, std::move(kind));
    // Runs on leaving the function, even if the removal throws.
    const auto messen = BeimVerlassen([&eltern] { eltern.InvalidateMeasure(); });
    if (vorher)
        eltern.RemoveVisualChild(vorher.get());
}

}
