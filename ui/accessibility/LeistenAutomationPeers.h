#pragma once
// Stand-ins until the own peers of the status bar, the tool bar and the
// notices come.

#include "ui/accessibility/ElementPeerVon.h"

namespace Zerant::UI {

class NotificationCard;
class Snackbar;
class StatusBar;
class StatusBarItem;
class ToolBar;

class StatusBarAutomationPeer final : public ElementPeerVon<StatusBar> {
    using ElementPeerVon::ElementPeerVon;
};
class StatusBarItemAutomationPeer final : public ElementPeerVon<StatusBarItem> {
    using ElementPeerVon::ElementPeerVon;
};
class ToolBarAutomationPeer final : public ElementPeerVon<ToolBar> {
    using ElementPeerVon::ElementPeerVon;
};
class NotificationCardAutomationPeer final : public ElementPeerVon<NotificationCard> {
    using ElementPeerVon::ElementPeerVon;
};
class SnackbarAutomationPeer final : public ElementPeerVon<Snackbar> {
    using ElementPeerVon::ElementPeerVon;
};

}
