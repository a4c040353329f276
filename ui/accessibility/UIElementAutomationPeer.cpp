/*
 * Gives each element one stored peer and turns the actions declared in its automation data into
 * patterns. CreatePeerForElement creates and keeps the peer; GetPattern then hands out one shared
 * DatenMuster for invoke, toggle and expand or collapse. That object reads its state from the
 * element's data afresh and sends all actions through FuehreAus, which checks them again before
 * running the element's own function.
 */
#include "ui/accessibility/UIElementAutomationPeer.h"

#include "ui/accessibility/Peerregeln.h"
#include "ui/framework/tree/UIElement.h"

namespace Zerant::UI::Automation {

namespace {

bool Hat(AutomationAktionen alle, AutomationAktionen eine) noexcept
{
    // True when the two flag sets share at least one bit.
    return (static_cast<std::uint8_t>(alle) & static_cast<std::uint8_t>(eine)) != 0;
}

bool Hat(AutomationZustand alle, AutomationZustand einer) noexcept
{
    return (static_cast<std::uint16_t>(alle) & static_cast<std::uint16_t>(einer)) != 0;
}

}

UIElementAutomationPeer::UIElementAutomationPeer(UIElement& owner) noexcept
    : AutomationPeer(owner)
{
}

UIElementAutomationPeer::~UIElementAutomationPeer() = default;

AutomationPeer& UIElementAutomationPeer::CreatePeerForElement(UIElement* element)
{
    if (element == nullptr)
        throw ArgumentNullException("element");
    // The thread check comes before m_peer is read or written.
    element->PruefeZugriff();
    if (element->m_peer)
        return *element->m_peer;
    std::unique_ptr<AutomationPeer> peer = element->OnCreateAutomationPeer();
    if (!peer)
        peer = std::make_unique<UIElementAutomationPeer>(*element);
    // Checked before storing, so a peer for the wrong element is destroyed by the throw and a
    // later call asks the element again.
    if (&peer->Owner() != element)
        throw InvalidOperationException("OnCreateAutomationPeer hat einen Peer für ein anderes Element geliefert.");
    // A peer made while the element made its own stays the element's.
    if (!element->m_peer)
        element->m_peer = std::move(peer);
    // Read from the element, as the local pointer has either been moved from or holds a peer that
    // is dropped in favour of one stored meanwhile.
    return *element->m_peer;
}

Provider::IProvider* UIElementAutomationPeer::GetPattern(PatternInterface id)
{
    const AutomationDaten& daten = Owner().Automation();
    // Declared actions without a function to carry them out offer no pattern.
    if (!daten.AusfuehrerFunktion())
        return nullptr;
    AutomationAktionen noetig = AutomationAktionen::Keine;
    switch (id) {
    case PatternInterface::Invoke: noetig = AutomationAktionen::Ausloesen; break;
    case PatternInterface::ExpandCollapse: noetig = AutomationAktionen::AufZuklappen; break;
    case PatternInterface::Toggle: noetig = AutomationAktionen::Umschalten; break;
    default: return nullptr;
    }
    if (!Hat(daten.Aktionen(), noetig))
        return nullptr;
    // Created on first need and kept, so the pointer handed out stays valid as long as this peer
    // lives.
    if (!m_muster)
        m_muster = std::make_unique<DatenMuster>(Owner());
    return m_muster.get();
}

UI::ToggleState UIElementAutomationPeer::DatenMuster::ToggleState() const
{
    const AutomationZustand z = m_owner.Automation().Zustand();
    // Angekreuzt wins when both flags are set.
    if (Hat(z, AutomationZustand::Angekreuzt))
        return UI::ToggleState::On;
    return Hat(z, AutomationZustand::Unbestimmt) ? UI::ToggleState::Indeterminate : UI::ToggleState::Off;
}

UI::ExpandCollapseState UIElementAutomationPeer::DatenMuster::ExpandCollapseState() const
{
    return Hat(m_owner.Automation().Zustand(), AutomationZustand::Aufgeklappt) ? UI::ExpandCollapseState::Expanded
                                                                             : UI::ExpandCollapseState::Collapsed;
}

void UIElementAutomationPeer::DatenMuster::Invoke()
{
    FuehreAus(AutomationAktionen::Ausloesen, std::string(Aktion::Ausloesen));
}

void UIElementAutomationPeer::DatenMuster::Toggle()
{
    FuehreAus(AutomationAktionen::Umschalten, std::string(Aktion::Umschalten));
}

void UIElementAutomationPeer::DatenMuster::Expand()
{
    // One declared action covers both directions, so running it on an expanded element could fold
    // it; a state already reached returns before that, even on a disabled element.
    if (ExpandCollapseState() == UI::ExpandCollapseState::Expanded)
        return;
    FuehreAus(AutomationAktionen::AufZuklappen, std::string(Aktion::Aufklappen));
}

void UIElementAutomationPeer::DatenMuster::Collapse()
{
    if (ExpandCollapseState() != UI::ExpandCollapseState::Expanded)
        return;
    FuehreAus(AutomationAktionen::AufZuklappen, std::string(Aktion::Zuklappen));
}

void UIElementAutomationPeer::DatenMuster::FuehreAus(AutomationAktionen aktion, const std::string& name)
{
    ElementNotEnabledException::WennInaktiv(&m_owner, name);
    const AutomationDaten& daten = m_owner.Automation();
    // A copy: the action may replace the Ausfuehrer while it runs.
    const AutomationDaten::Ausfuehrer ausfuehrer = daten.AusfuehrerFunktion();
    // A client can hold the pattern after the element has withdrawn the action, so the offer is
    // tested anew at each call.
    if (!Hat(daten.Aktionen(), aktion) || !ausfuehrer)
        WirfNichtMehrAngeboten();
    ausfuehrer(aktion);
}

}
