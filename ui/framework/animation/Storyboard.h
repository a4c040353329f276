#pragma once
// Storyboards exist only by name in this toolkit: nothing creates one, so an
// element never holds any and detaching them does nothing.

namespace Zerant::UI {

class UIElement;

class Storyboard {
public:
    Storyboard() = delete;
    static void LoeseAb(UIElement&) noexcept {}
};

}
