#pragma once
// The automation peer of an element; the automation model fills it in.
// Elements create theirs in UIElement::OnCreateAutomationPeer.

namespace Zerant::UI {

class AutomationPeer {
public:
    virtual ~AutomationPeer() = default;
};

}
