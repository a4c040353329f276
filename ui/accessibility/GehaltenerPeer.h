#pragma once
// A peer kept across frames (the snapshot's maps, a posted action): it holds
// the element weakly, since the peer refers to its element and dies with it.
// A gone element has no peer, and an action on it is one no longer offered.

#include "ui/accessibility/AutomationPeer.h"
#include "ui/accessibility/Peerregeln.h"
#include "ui/framework/tree/UIElement.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace Zerant::UI::Automation {

class GehaltenerPeer {
public:
    GehaltenerPeer() = default;
    // The element's current peer; none when the element has none yet or is
    // not held by a shared pointer.
    explicit GehaltenerPeer(UIElement& element)
        : m_element(element.weak_from_this())
        , m_id(element.Peer() != nullptr ? element.Peer()->Id() : 0)
    {
    }

    std::uint32_t Id() const noexcept { return m_id; }
    bool Lebt() const noexcept { return m_id != 0 && !m_element.expired(); }

    // The element while it lives, so that its peer stays valid while held.
    std::shared_ptr<UIElement> Element() const noexcept
    {
        return std::static_pointer_cast<UIElement>(m_element.lock());
    }

    // Runs the action with the peer while its element lives;
    // InvalidOperationException "Das Element bietet diese Aktion nicht mehr
    // an." once it is gone.
    template <typename F>
    decltype(auto) FuehreAus(F&& aktion) const
    {
        const std::shared_ptr<UIElement> element = Element();
        if (!element || element->Peer() == nullptr || element->Peer()->Id() != m_id)
            WirfNichtMehrAngeboten();
        return std::forward<F>(aktion)(*element->Peer());
    }

private:
    std::weak_ptr<ZerantObject> m_element;
    std::uint32_t m_id = 0;
};

}
