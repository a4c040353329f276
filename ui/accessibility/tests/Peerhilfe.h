#pragma once
// Test-only helpers of the peer tests: an element's peer as its class, and
// the message of a call's failure.

#include "ui/accessibility/UIElementAutomationPeer.h"
#include "ui/framework/tree/UIElement.h"

#include <exception>
#include <string>

namespace Zerant::UI::Automation::Test {

template <typename P = AutomationPeer>
P& PeerVon(UIElement& element)
{
    return dynamic_cast<P&>(UIElementAutomationPeer::CreatePeerForElement(&element));
}

// The failure's message; empty when the call succeeded.
template <typename F>
std::string Fehler(F&& aufruf)
{
    try {
        aufruf();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

}
