#pragma once
// A top-level window. Until the windowing layer brings its root, it is a
// framework element that records the keys its window root hands it: enough
// for name searches to stop at it and for the root's key handling.

#include "ui/framework/input/KeyEventArgs.h"
#include "ui/framework/tree/FrameworkElement.h"

#include <vector>

namespace Zerant::UI {

class Window : public FrameworkElement {
    ZERANT_TYP(Window, FrameworkElement)

    Window() = default;

    // Enter and Escape not handled elsewhere (default and cancel buttons).
    void StandardTaste(KeyEventArgs& e) { StandardTasten.push_back(e.Key); }
    // Alt+Space (the window menu).
    void SystemTaste(KeyEventArgs& e) { SystemTasten.push_back(e.Key); }

    std::vector<Key> StandardTasten;
    std::vector<Key> SystemTasten;
};

}
