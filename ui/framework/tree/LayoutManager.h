#pragma once
// The frame's layout: measure and arrange of a window root, repeated while
// its handlers invalidate it again, within a fixed number of passes.

namespace Zerant::UI {

class UIElement;

class LayoutManager {
public:
    static constexpr int kMaxDurchgaenge = 16;

    LayoutManager() = delete;

    // True when the tree is valid afterwards; false after kMaxDurchgaenge
    // passes or a failure the application took. ArgumentNullException "wurzel".
    static bool Aktualisiere(UIElement* wurzel, double breite, double hoehe);
};

}
