#pragma once
// The peer of a list: its selection as the realised containers that are
// selected, one column of rows, and the scroll pattern of the scroll viewer
// its items host sits in.

#include "ui/accessibility/UIElementAutomationPeer.h"

namespace Zerant::UI {
class Selector;
}

namespace Zerant::UI::Automation {

class SelectorAutomationPeer : public UIElementAutomationPeer,
                               public Provider::ISelectionProvider,
                               public Provider::IGridProvider {
public:
    explicit SelectorAutomationPeer(Selector& owner) noexcept;

    AutomationZustand GetZustand() const override;
    Provider::IProvider* GetPattern(PatternInterface id) override;

    bool CanSelectMultiple() const override;
    bool IsSelectionRequired() const override;
    // Only realised containers; none without an items host.
    std::vector<UIElement*> GetSelection() const override;
    std::int32_t RowCount() const override;
    std::int32_t ColumnCount() const override;

protected:
    Selector& Liste() const noexcept { return m_liste; }

private:
    Selector& m_liste;
};

}
