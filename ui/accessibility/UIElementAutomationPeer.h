#pragma once
// The default peer and the base of every control peer: it answers from the
// element's AutomationDaten and offers the patterns of the actions the
// element declares there (invoke, toggle, expand and collapse), carried out
// by its Ausfuehrer. CreatePeerForElement gives every element its one peer.

#include "ui/accessibility/AutomationPeer.h"

#include <memory>

namespace Zerant::UI::Automation {

class UIElementAutomationPeer : public AutomationPeer {
public:
    class DatenMuster;

    explicit UIElementAutomationPeer(UIElement& owner) noexcept;
    ~UIElementAutomationPeer() override;

    // The element's peer, made on first demand: its OnCreateAutomationPeer,
    // else a UIElementAutomationPeer. ArgumentNullException "element";
    // InvalidOperationException off the owner thread or when the element
    // made a peer for another element (it then keeps none).
    static AutomationPeer& CreatePeerForElement(UIElement* element);

    // The generic patterns of declared actions.
    Provider::IProvider* GetPattern(PatternInterface id) override;

private:
    std::unique_ptr<DatenMuster> m_muster;
};

class UIElementAutomationPeer::DatenMuster final : public Provider::IInvokeProvider,
                                                   public Provider::IToggleProvider,
                                                   public Provider::IExpandCollapseProvider {
public:
    explicit DatenMuster(UIElement& owner) noexcept : m_owner(owner) {}

    UI::ToggleState ToggleState() const override;
    UI::ExpandCollapseState ExpandCollapseState() const override;
    void Invoke() override;
    void Toggle() override;
    void Expand() override;
    void Collapse() override;

private:
    void FuehreAus(AutomationAktionen aktion, const std::string& name);

    UIElement& m_owner;
};

}
