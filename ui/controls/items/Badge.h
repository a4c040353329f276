#pragma once
// The badge's part in layout: after an element that carries a badge was
// arranged, the badge opens its overlay entry (once).

namespace Zerant::UI {

class UIElement;

class Badge {
public:
    static void Angeordnet(UIElement& element);
};

}
