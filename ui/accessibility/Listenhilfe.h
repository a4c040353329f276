#pragma once
// Helpers several peers share: the scroll pattern of a list and the name of
// a header or content value.

#include "ui/core/Objekt.h"

#include <string>

namespace Zerant::UI {
class ItemsControl;
}

namespace Zerant::UI::Automation {

class ScrollViewerAutomationPeer;

class Listenhilfe {
public:
    Listenhilfe() = delete;

    // The scroll viewer's peer when the control's items host sits directly
    // in a scroll viewer; none otherwise.
    static ScrollViewerAutomationPeer* Bildlauf(const ItemsControl& liste);
    // A string unchanged, an element its peer's name, anything else empty.
    static std::string Kopfname(const Objekt& wert);
};

}
