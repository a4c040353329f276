/*
 * Presents a tree as a selection and one-column grid, and its rows as items that can be expanded,
 * selected, scrolled to and checked. A row peer reads its state from the row container and sends
 * changes to the row, the tree or the tree's selection model. Queries tolerate a container without
 * tree or node and return a neutral value, while actions go through Baum and Knoten, which throw.
 * Place and size among siblings both rest on Eltern, which finds the parent through the data
 * adapter or the rows above.
 */
#include "ui/accessibility/TreeViewAutomationPeer.h"

#include "ui/accessibility/Listenhilfe.h"
#include "ui/accessibility/Peerregeln.h"
#include "ui/accessibility/ScrollViewerAutomationPeer.h"
#include "ui/controls/items/tree/TreeView.h"
#include "ui/controls/items/tree/TreeViewItem.h"
#include "ui/controls/items/Gemeldet.h"
#include "ui/framework/layout/Panel.h"

#include <algorithm>

namespace Zerant::UI::Automation {

namespace {

// The node's first place among the first kSuchgrenze items; -1 when not
// there.
std::int32_t StelleIn(const IListe& liste, const Objekt& knoten)
{
    const std::int32_t anzahl = liste.Count();
    // The list's own search compares in place; Element copies each item.
    if (anzahl <= TreeViewItemAutomationPeer::kSuchgrenze) {
        const std::int32_t i = liste.IndexOf(knoten);
        // An index outside 0 to anzahl - 1 is treated as not found, so callers can rely on a valid
        // place or -1.
        return i >= 0 && i < anzahl ? i : -1;
    }
    // In a longer list the places 0 to 9999 are compared. A node at place 10000 or later yields
    // -1, which GetPositionInSet turns into 0.
    for (std::int32_t i = 0; i < TreeViewItemAutomationPeer::kSuchgrenze; ++i) {
        if (liste.Element(i) == knoten)
            return i;
    }
    return -1;
}

}

// --- Tree ---

TreeViewAutomationPeer::TreeViewAutomationPeer(TreeView& owner) noexcept
    : UIElementAutomationPeer(owner)
    , m_baum(owner)
{
}

AutomationZustand TreeViewAutomationPeer::GetZustand() const
{
    const AutomationZustand basis = UIElementAutomationPeer::GetZustand();
    return CanSelectMultiple() ? basis | AutomationZustand::Mehrfachauswahl : basis;
}

Provider::IProvider* TreeViewAutomationPeer::GetPattern(PatternInterface id)
{
    switch (id) {
    case PatternInterface::Selection: return static_cast<Provider::ISelectionProvider*>(this);
    case PatternInterface::Grid: return static_cast<Provider::IGridProvider*>(this);
    case PatternInterface::Scroll: {
        // Scrolling is answered by the peer of the tree's scroll viewer, not by this object;
        // without one the pattern is not offered.
        ScrollViewerAutomationPeer* bildlauf = Listenhilfe::Bildlauf(m_baum);
        return bildlauf != nullptr ? static_cast<Provider::IScrollProvider*>(bildlauf) : nullptr;
    }
    default: return UIElementAutomationPeer::GetPattern(id);
    }
}

bool TreeViewAutomationPeer::CanSelectMultiple() const
{
    return m_baum.SelectionMode() != SelectionMode::Single;
}

std::vector<UIElement*> TreeViewAutomationPeer::GetSelection() const
{
    std::vector<UIElement*> auswahl;
    Panel* host = m_baum.Host();
    // Without a host panel there are no row containers to ask, so the selection is reported as
    // empty.
    if (host == nullptr)
        return auswahl;
    for (std::int32_t i = 0; i < host->VisualChildrenCount(); ++i) {
        Visual* kind = host->GetVisualChild(i);
        // The type test makes the static_cast below valid; other children of the panel are
        // skipped.
        if (kind == nullptr || !kind->LaufzeitTyp().IstGleichOderAbgeleitet(TreeViewItem::kTyp))
            continue;
        auto* zeile = static_cast<TreeViewItem*>(kind);
        // A container may show no node at the moment; its selected flag then stands for nothing
        // and is passed over.
        if (zeile->IsSelected() && zeile->Knoten().HatWert())
            auswahl.push_back(zeile);
    }
    return auswahl;
}

std::int32_t TreeViewAutomationPeer::RowCount() const
{
    return static_cast<std::int32_t>(m_baum.Zeilen().size());
}

// --- Row ---

TreeViewItemAutomationPeer::TreeViewItemAutomationPeer(TreeViewItem& owner) noexcept
    : UIElementAutomationPeer(owner)
    , m_zeile(owner)
{
}

// For actions, which cannot go on without a tree. Queries ask Besitzer themselves and handle null
// instead of throwing.
TreeView& TreeViewItemAutomationPeer::Baum() const
{
    TreeView* baum = m_zeile.Besitzer();
    if (baum == nullptr)
        throw InvalidOperationException("Die Zeile gehört zu keinem Baum.");
    return *baum;
}

const Objekt& TreeViewItemAutomationPeer::Knoten() const
{
    if (!m_zeile.Knoten().HatWert())
        throw InvalidOperationException("Die Zeile zeigt keinen Knoten.");
    return m_zeile.Knoten();
}

Provider::IProvider* TreeViewItemAutomationPeer::GetPattern(PatternInterface id)
{
    switch (id) {
    case PatternInterface::ExpandCollapse: return static_cast<Provider::IExpandCollapseProvider*>(this);
    case PatternInterface::GridItem: return static_cast<Provider::IGridItemProvider*>(this);
    case PatternInterface::SelectionItem: return static_cast<Provider::ISelectionItemProvider*>(this);
    case PatternInterface::ScrollItem: return static_cast<Provider::IScrollItemProvider*>(this);
    case PatternInterface::Toggle:
        // The pattern depends on the row's check box at the time of asking. Toggle tests this
        // again, since a client may still hold the pattern when the box is gone.
        if (!m_zeile.HatHaken())
            return nullptr;
        return static_cast<Provider::IToggleProvider*>(this);
    default: return UIElementAutomationPeer::GetPattern(id);
    }
}

std::int32_t TreeViewItemAutomationPeer::GetLevel() const
{
    // Tiefe counts from 0 and the level from 1, so a root node has level 1; 0 means that the row
    // shows no node.
    return m_zeile.Knoten().HatWert() ? m_zeile.Tiefe() + 1 : 0;
}

std::int32_t TreeViewItemAutomationPeer::GetPositionInSet() const
{
    // Turns the zero-based place into a one-based one: 0 becomes 1, and -1 for not found becomes
    // 0.
    return Stelle() + 1;
}

std::int32_t TreeViewItemAutomationPeer::GetSizeOfSet() const
{
    return Groesse();
}

UI::ExpandCollapseState TreeViewItemAutomationPeer::ExpandCollapseState() const
{
    // Tested first, so a node without children is a leaf whatever its expanded flag says.
    if (!m_zeile.HatKinder())
        return UI::ExpandCollapseState::LeafNode;
    return m_zeile.IsExpanded() ? UI::ExpandCollapseState::Expanded : UI::ExpandCollapseState::Collapsed;
}

// Shared by Expand and Collapse. It sets the wanted state instead of flipping it, so repeating a
// call asks for the same state again. aktion names the operation for the enabled check.
void TreeViewItemAutomationPeer::Klappe(bool auf, std::string_view aktion)
{
    PruefeAktiv(m_zeile, aktion);
    if (!m_zeile.HatKinder())
        throw InvalidOperationException("Der Knoten hat keine Kinder.");
    m_zeile.SetIsExpanded(auf);
}

void TreeViewItemAutomationPeer::Expand()
{
    Klappe(true, Aktion::Aufklappen);
}

void TreeViewItemAutomationPeer::Collapse()
{
    Klappe(false, Aktion::Zuklappen);
}

std::int32_t TreeViewItemAutomationPeer::Row() const
{
    const TreeView* baum = m_zeile.Besitzer();
    return baum != nullptr ? baum->ItemContainerGenerator().IndexFromContainer(&m_zeile) : -1;
}

std::int32_t TreeViewItemAutomationPeer::Zeile() const
{
    const std::int32_t zeile = Row();
    // When the generator gives no index, the node itself is looked up in the tree; that path
    // throws if the row has no tree or no node.
    return zeile >= 0 ? zeile : Baum().IndexVon(Knoten());
}

UIElement* TreeViewItemAutomationPeer::ContainingGrid() const
{
    return m_zeile.Besitzer();
}

UIElement* TreeViewItemAutomationPeer::SelectionContainer() const
{
    return m_zeile.Besitzer();
}

void TreeViewItemAutomationPeer::Select()
{
    PruefeAktiv(m_zeile, Aktion::Waehlen);
    TreeView& baum = Baum();
    const Objekt& knoten = Knoten();
    baum.Modell().Waehle(knoten, Zeile());
}

void TreeViewItemAutomationPeer::AddToSelection()
{
    PruefeAktiv(m_zeile, Aktion::Hinzufuegen);
    TreeView& baum = Baum();
    const Objekt& knoten = Knoten();
    // In single mode a second node is refused, but a row that is already selected passes, as does
    // the first selection. With A selected, adding A goes on to the model and adding B throws.
    if (!m_zeile.IsSelected() && baum.SelectionMode() == SelectionMode::Single && !baum.Modell().Auswahl().empty())
        throw InvalidOperationException("Der Baum erlaubt nur eine Auswahl.");
    baum.Modell().Fuege(knoten);
}

void TreeViewItemAutomationPeer::RemoveFromSelection()
{
    PruefeAktiv(m_zeile, Aktion::Entfernen);
    TreeView& baum = Baum();
    baum.Modell().Entferne(Knoten());
}

void TreeViewItemAutomationPeer::ScrollIntoView()
{
    TreeView& baum = Baum();
    baum.BringIndexIntoView(Zeile());
}

UI::ToggleState TreeViewItemAutomationPeer::ToggleState() const
{
    return Umschaltzustand(m_zeile.IsChecked());
}

void TreeViewItemAutomationPeer::Toggle()
{
    PruefeAktiv(m_zeile, Aktion::Umschalten);
    if (!m_zeile.HatHaken())
        throw InvalidOperationException("Der Baum zeigt keine Kontrollkästchen.");
    TreeView& baum = Baum();
    // A copy, where the other actions keep a reference: the node is still needed for the messages
    // after SchalteHaken has run, whatever the row shows by then.
    const Objekt knoten = Knoten();
    const std::string vorn = std::string(Aktion::Umschalten) + " ist nicht möglich: ";
    // The tree decides whether the check mark changes. A locked box, a cancelled and a rejected
    // change become exceptions carrying the best reason at hand; an unchanged mark counts as
    // success.
    switch (baum.SchalteHaken(knoten, false)) {
    case HakenErgebnis::Gesperrt:
        throw ElementNotEnabledException(baum.LiesSperre(knoten).value_or("Das Kästchen ist gesperrt."));
    case HakenErgebnis::Abgebrochen:
        throw InvalidOperationException(
            vorn + baum.LiesSperre(knoten).value_or("Eine Regel des Baums hat den Vorgang abgebrochen."));
    case HakenErgebnis::Verworfen: {
        // The reason is sought in order: the tree's last violation, then the node's lock text,
        // then a general sentence.
        std::optional<std::string> grund = baum.LetzterVerstoss();
        if (!grund)
            grund = baum.LiesSperre(knoten);
        throw InvalidOperationException(vorn + grund.value_or("Die Regeln des Baums haben den Vorgang verworfen."));
    }
    case HakenErgebnis::Geaendert:
    case HakenErgebnis::Unveraendert: break;
    }
}

Objekt TreeViewItemAutomationPeer::Eltern() const
{
    const TreeView* baum = m_zeile.Besitzer();
    if (baum == nullptr || !m_zeile.Knoten().HatWert())
        return {};
    const std::shared_ptr<const BaumdatenBasis> daten = baum->Baum();
    // An adapter that knows parents has the final word; even an empty answer is returned without
    // searching the rows.
    if (daten && daten->HatElternVon())
        return daten->Eltern(m_zeile.Knoten());
    const std::int32_t tiefe = m_zeile.Tiefe();
    const std::int32_t zeile = Row();
    // Walks upwards to the first shallower row. For a row of depth 2 at index 7 with depths 2, 2
    // and 1 at rows 6, 5 and 4, row 4 is the parent. With a row index of -1 the loop does not
    // start and no parent is found.
    for (std::int32_t i = zeile - 1, gesehen = 0; i >= 0 && gesehen < kSuchgrenze; --i, ++gesehen) {
        if (baum->TiefeAn(i) < tiefe)
            return baum->KnotenAn(i);
    }
    return {};
}

std::int32_t TreeViewItemAutomationPeer::Stelle() const
{
    return Elementmodell::Gemeldet([this]() -> std::int32_t {
        const TreeView* baum = m_zeile.Besitzer();
        const Objekt& knoten = m_zeile.Knoten();
        if (baum == nullptr || !knoten.HatWert())
            return -1;
        // Root nodes have no parent to ask; their siblings are the tree's own items.
        if (m_zeile.Tiefe() == 0)
            return StelleIn(baum->Items(), knoten);
        const Objekt eltern = Eltern();
        const std::shared_ptr<const BaumdatenBasis> daten = baum->Baum();
        if (!eltern.HatWert() || !daten)
            return -1;
        // The child list once: asking the adapter for each sibling fetched
        // it anew every time.
        const std::shared_ptr<IListe> kinder = daten->KinderListe(eltern);
        return kinder ? StelleIn(*kinder, knoten) : -1;
    }, -1);
}

std::int32_t TreeViewItemAutomationPeer::Groesse() const
{
    return Elementmodell::Gemeldet([this]() -> std::int32_t {
        const TreeView* baum = m_zeile.Besitzer();
        if (baum == nullptr || !m_zeile.Knoten().HatWert())
            return 0;
        if (m_zeile.Tiefe() == 0)
            return baum->Items().Count();
        const Objekt eltern = Eltern();
        const std::shared_ptr<const BaumdatenBasis> daten = baum->Baum();
        if (!eltern.HatWert() || !daten)
            return 0;
        // A negative count from the adapter is reported as 0. The size is not cut at kSuchgrenze,
        // so a node beyond that limit can have position 0 in a set of full size.
        return std::max(daten->AnzahlKinder(eltern), 0);
    }, 0);
}

}
