#pragma once
// Reduced motion: an inherited switch that controls with motion of their own
// and the visual states read.

#include "ui/core/ZerantProperty.h"

namespace Zerant::UI {

class ZerantObject;

class Bewegung {
public:
    static constexpr Typ kTyp{"Bewegung", nullptr};

    Bewegung() = delete;

    static const ZerantProperty<bool>& ReduziertProperty();
    // ArgumentNullException "element".
    static bool GetReduziert(const ZerantObject* element);
    static void SetReduziert(ZerantObject* element, bool wert);
};

}
