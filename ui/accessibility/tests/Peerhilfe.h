#pragma once
// Test-only helpers of the peer tests: an element's peer as its class, its
// patterns and state flags, and the message of a call's failure.

#include "ui/accessibility/UIElementAutomationPeer.h"
#include "ui/framework/tree/UIElement.h"

#include <cstdint>
#include <exception>
#include <set>
#include <string>

namespace Zerant::UI::Automation::Test {

template <typename P = AutomationPeer>
P& PeerVon(UIElement& element)
{
    return dynamic_cast<P&>(UIElementAutomationPeer::CreatePeerForElement(&element));
}

// The patterns the peer offers, by id.
inline std::set<PatternInterface> Muster(AutomationPeer& p)
{
    std::set<PatternInterface> ids;
    for (std::int32_t i = 0; i < kMusterAnzahl; ++i) {
        if (p.Muster(static_cast<PatternInterface>(i)) != nullptr)
            ids.insert(static_cast<PatternInterface>(i));
    }
    return ids;
}

// Whether the peer's state holds the flag.
inline bool Hat(AutomationPeer& p, AutomationZustand z)
{
    return (static_cast<std::uint16_t>(p.GetZustand()) & static_cast<std::uint16_t>(z)) != 0;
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
