#pragma once
// The rule that one flyout belongs to at most one button: the owner is
// written on the flyout, and a second button cannot take it until the
// first lets it go.

#include "ui/core/Typ.h"
#include "ui/core/ZerantObject.h"
#include "ui/core/ZerantProperty.h"

#include <memory>

namespace Zerant::UI {

class Control;
class FlyoutBase;

class Klappteil {
public:
    static constexpr Typ kTyp{"Klappteil", &ZerantObject::kTyp};

    Klappteil() = delete;

    // Attached to the flyout: the button that owns it, none by default. A
    // plain pointer: the button clears it before it goes.
    static const ZerantProperty<Control*>& KlappknopfBesitzerProperty();
    static Control* KlappknopfBesitzer(const FlyoutBase& flyout);

    // The coercion of a button's Flyout: the flyout itself, unless another
    // button owns it (InvalidOperationException).
    static std::shared_ptr<FlyoutBase> PruefeBesitz(Control& knopf, const std::shared_ptr<FlyoutBase>& flyout);
    // After the button's flyout changed: the old one is let go, the new one taken.
    static void Wechsel(Control& knopf, const std::shared_ptr<FlyoutBase>& alt, const std::shared_ptr<FlyoutBase>& neu);
};

}
