#pragma once
// The peer of an expander: named after its header, expanded and collapsed
// through IsExpanded.

#include "ui/accessibility/UIElementAutomationPeer.h"

namespace Zerant::UI {
class Expander;
}

namespace Zerant::UI::Automation {

class ExpanderAutomationPeer final : public UIElementAutomationPeer, public Provider::IExpandCollapseProvider {
public:
    explicit ExpanderAutomationPeer(Expander& owner) noexcept;

    // The stored name, else the header's.
    std::string GetName() const override;
    Provider::IProvider* GetPattern(PatternInterface id) override;

    UI::ExpandCollapseState ExpandCollapseState() const override;
    void Expand() override;
    void Collapse() override;

private:
    Expander& m_expander;
};

}
