#pragma once
// The peers of the tree view and of its row containers. A row answers for
// the node it shows: its level, its place among its siblings (through the
// data adapter, or the visible rows above when the adapter names no
// parents), expansion, selection through the tree's model, and its check
// box through the tree's check rules.

#include "ui/accessibility/UIElementAutomationPeer.h"
#include "ui/core/Objekt.h"

namespace Zerant::UI {
class TreeView;
class TreeViewItem;
}

namespace Zerant::UI::Automation {

class TreeViewAutomationPeer final : public UIElementAutomationPeer,
                                     public Provider::ISelectionProvider,
                                     public Provider::IGridProvider {
public:
    explicit TreeViewAutomationPeer(TreeView& owner) noexcept;

    AutomationZustand GetZustand() const override;
    Provider::IProvider* GetPattern(PatternInterface id) override;

    bool CanSelectMultiple() const override;
    bool IsSelectionRequired() const override { return false; }
    // Only realised rows.
    std::vector<UIElement*> GetSelection() const override;
    std::int32_t RowCount() const override;
    std::int32_t ColumnCount() const override { return 1; }

private:
    TreeView& m_baum;
};

class TreeViewItemAutomationPeer final : public UIElementAutomationPeer,
                                         public Provider::IExpandCollapseProvider,
                                         public Provider::IGridItemProvider,
                                         public Provider::ISelectionItemProvider,
                                         public Provider::IScrollItemProvider,
                                         public Provider::IToggleProvider {
public:
    // Searches over siblings and rows above stop after this many.
    static constexpr std::int32_t kSuchgrenze = 10000;

    explicit TreeViewItemAutomationPeer(TreeViewItem& owner) noexcept;

    Provider::IProvider* GetPattern(PatternInterface id) override;
    std::int32_t GetLevel() const override;
    std::int32_t GetPositionInSet() const override;
    std::int32_t GetSizeOfSet() const override;

    UI::ExpandCollapseState ExpandCollapseState() const override;
    void Expand() override;
    void Collapse() override;
    std::int32_t Row() const override;
    std::int32_t Column() const override { return 0; }
    UIElement* ContainingGrid() const override;
    UIElement* SelectionContainer() const override;
    void Select() override;
    void AddToSelection() override;
    void RemoveFromSelection() override;
    void ScrollIntoView() override;
    UI::ToggleState ToggleState() const override;
    void Toggle() override;

    // The node's parent: the adapter's answer, else the nearest shallower
    // visible row above; none when not found.
    Objekt Eltern() const;
    // Zero-based place among the siblings; -1 when not found.
    std::int32_t Stelle() const;
    std::int32_t Groesse() const;

private:
    TreeView& Baum() const;
    const Objekt& Knoten() const;
    // The row index, else the node's visible row.
    std::int32_t Zeile() const;
    void Klappe(bool auf, std::string_view aktion);

    TreeViewItem& m_zeile;
};

}
