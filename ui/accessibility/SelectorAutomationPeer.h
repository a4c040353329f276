#pragma once
// Stand-in until the automation model brings its peers: the peer of a
// selector, which knows its element.

#include "ui/accessibility/AutomationPeer.h"

namespace Zerant::UI {

class UIElement;

class SelectorAutomationPeer final : public AutomationPeer {
public:
    explicit SelectorAutomationPeer(UIElement& element) noexcept
        : m_element(element)
    {
    }
    UIElement& Element() const noexcept { return m_element; }

private:
    UIElement& m_element;
};

}
