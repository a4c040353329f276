#pragma once
// Stand-ins until the ribbon's own peers come: each answers as an element's
// default peer and knows its element.

#include "ui/accessibility/UIElementAutomationPeer.h"

namespace Zerant::UI {

template <typename Element>
class RibbonPeerVon : public Automation::UIElementAutomationPeer {
public:
    explicit RibbonPeerVon(Element& element) noexcept
        : Automation::UIElementAutomationPeer(element)
        , m_element(element)
    {
    }
    Element& Besitzer() const noexcept { return m_element; }

private:
    Element& m_element;
};

class Ribbon;
class RibbonGroup;

class RibbonAutomationPeer final : public RibbonPeerVon<Ribbon> {
    using RibbonPeerVon::RibbonPeerVon;
};
class RibbonGroupAutomationPeer final : public RibbonPeerVon<RibbonGroup> {
    using RibbonPeerVon::RibbonPeerVon;
};

}
