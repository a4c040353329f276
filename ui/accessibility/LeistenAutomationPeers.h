#pragma once
// Stand-ins until the own peers of the status bar, the tool bar and the
// notices come: each answers as an element's default peer and knows its
// element, through which those peers will read the control.

#include "ui/accessibility/UIElementAutomationPeer.h"

namespace Zerant::UI {

template <typename Element>
class LeistenPeerVon : public Automation::UIElementAutomationPeer {
public:
    explicit LeistenPeerVon(Element& element) noexcept
        : Automation::UIElementAutomationPeer(element)
        , m_element(element)
    {
    }
    Element& Besitzer() const noexcept { return m_element; }

private:
    Element& m_element;
};

class NotificationCard;
class Snackbar;
class StatusBar;
class StatusBarItem;
class ToolBar;

class StatusBarAutomationPeer final : public LeistenPeerVon<StatusBar> {
    using LeistenPeerVon::LeistenPeerVon;
};
class StatusBarItemAutomationPeer final : public LeistenPeerVon<StatusBarItem> {
    using LeistenPeerVon::LeistenPeerVon;
};
class ToolBarAutomationPeer final : public LeistenPeerVon<ToolBar> {
    using LeistenPeerVon::LeistenPeerVon;
};
class NotificationCardAutomationPeer final : public LeistenPeerVon<NotificationCard> {
    using LeistenPeerVon::LeistenPeerVon;
};
class SnackbarAutomationPeer final : public LeistenPeerVon<Snackbar> {
    using LeistenPeerVon::LeistenPeerVon;
};

}
