#pragma once
// A top-level window. Until the windowing layer brings its root, it is an
// empty framework element: enough for name searches to stop at it.

#include "ui/framework/tree/FrameworkElement.h"

namespace Zerant::UI {

class Window : public FrameworkElement {
    ZERANT_TYP(Window, FrameworkElement)

    Window() = default;
};

}
