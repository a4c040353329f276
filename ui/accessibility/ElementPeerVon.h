#pragma once
// The stand-in of a control's own peer until that peer is built: it answers
// as the element's default peer and knows its element, through which the
// real peer will read the control.

#include "ui/accessibility/UIElementAutomationPeer.h"

namespace Zerant::UI {

template <typename Element>
class ElementPeerVon : public Automation::UIElementAutomationPeer {
public:
    explicit ElementPeerVon(Element& element) noexcept
        : Automation::UIElementAutomationPeer(element)
        , m_element(element)
    {
    }
    Element& Besitzer() const noexcept { return m_element; }

private:
    Element& m_element;
};

}
