/*
 * Keeps the owner mark on a flyout: PruefeBesitz refuses one marked for another button, and
 * Wechsel moves the mark once the change has happened. Both go by the same attached property.
 */
#include "ui/controls/basic/Klappteil.h"

#include "base/Exception.h"
#include "ui/controls/basic/FlyoutBase.h"

namespace Zerant::UI {

const ZerantProperty<Control*>& Klappteil::KlappknopfBesitzerProperty()
{
    static const auto& p = ZerantProperty<Control*>::RegisterAttached<Klappteil>("KlappknopfBesitzer");
    return p;
}

Control* Klappteil::KlappknopfBesitzer(const FlyoutBase& flyout)
{
    return flyout.GetValue(KlappknopfBesitzerProperty());
}

std::shared_ptr<FlyoutBase> Klappteil::PruefeBesitz(Control& knopf, const std::shared_ptr<FlyoutBase>& flyout)
{
    if (!flyout)
        return flyout;
    const Control* besitzer = KlappknopfBesitzer(*flyout);
    if (besitzer != nullptr && besitzer != &knopf)
        throw InvalidOperationException("Das Flyout hängt schon an einem anderen Knopf; erst dort entfernen.");
    return flyout;
}

void Klappteil::Wechsel(Control& knopf, const std::shared_ptr<FlyoutBase>& alt, const std::shared_ptr<FlyoutBase>& neu)
{
    // Only a flyout still marked for this button is hidden and released. If alt and neu are the
    // same flyout, it is hidden and then marked again.
    if (alt && KlappknopfBesitzer(*alt) == &knopf) {
        alt->Verberge();
        alt->ClearValue(KlappknopfBesitzerProperty());
    }
    if (neu)
        neu->SetValue(KlappknopfBesitzerProperty(), &knopf);
}

}
