#pragma once
// The peers of list rows and menu entries. A row is an item of the list
// that owns its container, selected through the list; a menu entry is
// invoked, toggled when checkable, or opens its submenu.

#include "ui/accessibility/UIElementAutomationPeer.h"

namespace Zerant::UI {
class ListBoxItem;
class MenuItem;
class Selector;
}

namespace Zerant::UI::Automation {

class SelectorItemAutomationPeer final : public UIElementAutomationPeer,
                                         public Provider::ISelectionItemProvider,
                                         public Provider::IGridItemProvider,
                                         public Provider::IScrollItemProvider {
public:
    explicit SelectorItemAutomationPeer(ListBoxItem& owner) noexcept;

    Provider::IProvider* GetPattern(PatternInterface id) override;
    std::int32_t GetPositionInSet() const override;
    std::int32_t GetSizeOfSet() const override;

    UIElement* SelectionContainer() const override;
    void Select() override;
    void AddToSelection() override;
    void RemoveFromSelection() override;
    std::int32_t Row() const override;
    std::int32_t Column() const override { return 0; }
    UIElement* ContainingGrid() const override;
    void ScrollIntoView() override;

    // The list box that owns the container; none once it left the list.
    Selector* Liste() const;

private:
    Selector& Gefunden(std::string_view aktion) const;

    ListBoxItem& m_zeile;
};

class MenuItemAutomationPeer final : public UIElementAutomationPeer,
                                     public Provider::IInvokeProvider,
                                     public Provider::IExpandCollapseProvider,
                                     public Provider::IToggleProvider {
public:
    explicit MenuItemAutomationPeer(MenuItem& owner) noexcept;

    AutomationZustand GetZustand() const override;
    Provider::IProvider* GetPattern(PatternInterface id) override;

    void Invoke() override;
    UI::ExpandCollapseState ExpandCollapseState() const override;
    // Opens the submenu with focus on its first entry.
    void Expand() override;
    void Collapse() override;
    UI::ToggleState ToggleState() const override;
    void Toggle() override;

private:
    MenuItem& m_eintrag;
};

}
