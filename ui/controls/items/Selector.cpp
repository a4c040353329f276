/*
 * Keeps the selection model, the SelectedIndex and SelectedItem properties and the IsSelected
 * flags of the prepared containers in agreement. A write from outside goes through a property
 * callback into the model, and the model's notification comes back through AuswahlGeaendert, which
 * lets Uebernimm write the result to the views before the event is raised. Uebernimm and Markiere
 * write with m_synchron set, which makes the callbacks return early, so a view update does not
 * start another model operation. Item changes first correct the stored positions, then drop
 * selected items that are gone, and end in Uebernimm too.
 */
#include "ui/controls/items/Selector.h"

#include "base/Bereinigung.h"
#include "base/Exception.h"
#include "ui/accessibility/SelectorAutomationPeer.h"
#include "ui/controls/items/Gemeldet.h"
#include "ui/framework/tree/EventManager.h"

#include <exception>
#include <unordered_set>

namespace Zerant::UI {

namespace {

// Above this many selected items a reset builds one set of all items
// instead of searching the list per item.
constexpr std::size_t kSuchGrenze = 16;

}

SelectionChangedEventArgs::SelectionChangedEventArgs(
    const RoutedEvent* ereignis, const Liste* addedItems, const Liste* removedItems)
    : RoutedEventArgs(ereignis)
{
    if (addedItems == nullptr)
        throw ArgumentNullException("addedItems");
    if (removedItems == nullptr)
        throw ArgumentNullException("removedItems");
    // Both lists are copied, so a handler that changes the selection does not alter the arguments
    // that later handlers see.
    m_hinzu = *addedItems;
    m_weg = *removedItems;
}

Selector::Selector()
    : m_modell([this] { return Items().Count(); }, [this](std::int32_t i) { return LiesElement(i); })
{
    m_token = m_modell.Geaendert().Add(
        [this](const Auswahlmodell::Liste& neu, const Auswahlmodell::Liste& weg) { AuswahlGeaendert(neu, weg); });
}

Selector::~Selector()
{
    // The handler captures this, so it is taken off before the members it works on are destroyed.
    m_modell.Geaendert().Remove(m_token);
}

const TypedRoutedEvent<SelectionChangedEventArgs>& Selector::SelectionChangedEvent()
{
    static const auto& e
        = EventManager::Register<SelectionChangedEventArgs>("SelectionChanged", RoutingStrategy::Bubble, &kTyp);
    return e;
}

const ZerantProperty<std::int32_t>& Selector::SelectedIndexProperty()
{
    // Validate refuses -2 but lets any large index through, because the upper bound depends on the
    // items at the time; IndexGesetzt deals with an index past the end.
    static const auto& p = ZerantProperty<std::int32_t>::Register<Selector>("SelectedIndex",
        {.DefaultValue = -1,
            .Changed = [](ZerantObject& o, const std::int32_t&,
                           const std::int32_t& neu) { static_cast<Selector&>(o).IndexGesetzt(neu); },
            .Validate = [](const std::int32_t& v) { return v >= -1; }});
    return p;
}

const ZerantProperty<Objekt>& Selector::SelectedItemProperty()
{
    static const auto& p = ZerantProperty<Objekt>::Register<Selector>("SelectedItem",
        {.Changed = [](ZerantObject& o, const Objekt&, const Objekt& neu) {
            static_cast<Selector&>(o).ElementGesetzt(neu);
        }});
    return p;
}

const ZerantProperty<bool>& Selector::IsSelectedProperty()
{
    static const auto& p = ZerantProperty<bool>::RegisterAttached<Selector>("IsSelected",
        {.Changed = [](ZerantObject& o, const bool&, const bool& neu) { ContainerGeaendert(o, neu); }});
    return p;
}

bool Selector::GetIsSelected(const UIElement* container)
{
    if (container == nullptr)
        throw ArgumentNullException("container");
    return container->GetValue(IsSelectedProperty());
}

void Selector::SetIsSelected(UIElement* container, bool value)
{
    if (container == nullptr)
        throw ArgumentNullException("container");
    container->SetValue(IsSelectedProperty(), value);
}

void Selector::WaehleNur(UIElement* container)
{
    const std::int32_t index = ItemContainerGenerator().IndexFromContainer(container);
    if (index < 0)
        throw InvalidOperationException("Der Container zeigt kein Element.");
    // The index goes along with the item, so that with equal items in the list the model knows
    // which position was meant.
    m_modell.Waehle(LiesElement(index), index);
}

void Selector::Uebernimm()
{
    PruefeZugriff();
    m_modell.Verdichte();
    const Auswahlmodell::Liste& auswahl = m_modell.Auswahl();
    const Objekt erstes = auswahl.empty() ? Objekt() : auswahl.front();
    // Stays -1 for an empty selection. With the items A, B, A and the last one chosen by its
    // index, the result is 2, while a plain search would give 0.
    std::int32_t index = -1;
    if (!auswahl.empty()) {
        const std::int32_t zuletzt = m_modell.ZuletztGewaehlt();
        // When the item is in the list twice, the index that was clicked wins.
        if (zuletzt >= 0 && zuletzt < Items().Count() && Items()[zuletzt] == erstes)
            index = zuletzt;
        else
            index = ErsteStelle(erstes);
    }
    // The previous value is restored rather than false, because Markiere sets the flag again
    // inside this scope and must not clear it for the remaining containers.
    const bool vorher = std::exchange(m_synchron, true);
    const auto zurueck = BeimVerlassen([&]() noexcept { m_synchron = vorher; });
    SetValue(SelectedItemProperty(), erstes);
    SetValue(SelectedIndexProperty(), index);
    Panel* host = Host();
    if (!host || host->VisualChildrenCount() == 0)
        return;
    UIElementCollection::Enumerator kinder(*host);
    while (kinder.MoveNext()) {
        UIElement* container = kinder.Current();
        // Only children that carry the generator's item as a local value are prepared containers;
        // others in the panel are left alone.
        if (!container->HasLocalValue(ElementDesContainersProperty()))
            continue;
        Markiere(*container, m_modell.IstGewaehlt(ItemContainerGenerator().ItemFromContainer(container)));
    }
}

std::int32_t Selector::ErsteStelle(const Objekt& element)
{
    // A source that changes without telling cannot be followed.
    const std::shared_ptr<IAufzaehlbar>& quelle = Items().Quelle();
    const bool folgbar = !quelle || dynamic_cast<const INotifyCollectionChanged*>(quelle.get()) != nullptr;
    // The stored position is used only when the source reports its changes, no version of Items
    // was missed and the very same element is asked for. Otherwise the list is searched from the
    // front.
    if (folgbar && m_erstes.gueltig && m_erstes.version == Items().Version()
        && Objekt::IstDasselbe(m_erstes.element, element))
        return m_erstes.index;
    const std::int32_t index = Items().IndexOf(element);
    // A result of -1 is stored as well, which spares a repeated search for an absent item. For a
    // source that cannot be followed the entry is stored as invalid, so the next call searches
    // again.
    m_erstes = {element, index, Items().Version(), folgbar};
    return index;
}

// Carries the stored position across one change record, or drops it when the record does not
// settle where the first equal item now is. It has to see every record, because the version may
// only have advanced by one since the last.
void Selector::FolgeErsterStelle(const Sammlungsaenderung& e)
{
    if (!m_erstes.gueltig)
        return;
    std::int32_t& p = m_erstes.index;
    bool gueltig = ItemCollection::Passt(e) && Items().Version() == m_erstes.version + 1;
    m_erstes.version = Items().Version();
    // An earlier equal item among the new ones becomes the first.
    const auto frueher = [&](std::int32_t start) {
        const std::vector<Objekt>& neu = *e.NeueElemente;
        for (std::size_t j = 0; j < neu.size(); ++j) {
            const std::int64_t stelle = static_cast<std::int64_t>(start) + static_cast<std::int64_t>(j);
            // Once the known position is reached, a later equal item cannot be the first. With p
            // at -1 there is no such limit and all new elements are compared.
            if (p >= 0 && stelle >= p)
                return;
            if (neu[j] == m_erstes.element) {
                p = static_cast<std::int32_t>(stelle);
                return;
            }
        }
    };
    try {
        if (gueltig) {
            switch (e.Art) {
            case Aenderungsart::Add: {
                const auto k = static_cast<std::int64_t>(e.NeueElemente->size());
                // The shift comes before the search among the new elements. With p = 5 and two
                // items inserted at 3, p becomes 7, and then positions 3 and 4 are checked for an
                // equal item.
                if (p >= e.NeuerIndex)
                    p = static_cast<std::int32_t>(std::min<std::int64_t>(p + k, INT32_MAX));
                frueher(e.NeuerIndex);
                break;
            }
            case Aenderungsart::Remove: {
                const auto k = static_cast<std::int64_t>(e.AlteElemente->size());
                // With p = 7 and two items removed at 3, 7 >= 5 holds and p becomes 5. If p is 3
                // or 4 the item itself was removed, and another equal one may follow further back,
                // so only a new search can tell.
                if (p >= static_cast<std::int64_t>(e.AlterIndex) + k)
                    p = static_cast<std::int32_t>(p - k);
                else if (p >= e.AlterIndex)
                    gueltig = false;
                break;
            }
            case Aenderungsart::Replace:
                if (p >= e.NeuerIndex
                    && p < static_cast<std::int64_t>(e.NeuerIndex) + static_cast<std::int64_t>(e.NeueElemente->size()))
                    gueltig = false;
                else
                    frueher(e.NeuerIndex);
                break;
            case Aenderungsart::Move:
                // A move shifts only the positions between its two ends. From 6 to 2 it leaves p =
                // 1 and p = 8 as they are, but anything from 2 to 6 is dropped.
                if (p >= std::min(e.AlterIndex, e.NeuerIndex) && p <= std::max(e.AlterIndex, e.NeuerIndex))
                    gueltig = false;
                break;
            default:
                gueltig = false;
            }
        }
    } catch (...) {
        // The search in Uebernimm meets the same failure and reports it.
        gueltig = false;
    }
    if (!gueltig)
        m_erstes = {};
}

// Sets a container's flag without the write reaching the model. A flag that already has the value
// is not written again.
void Selector::Markiere(UIElement& container, bool wert)
{
    if (container.GetValue(IsSelectedProperty()) == wert)
        return;
    const bool vorher = std::exchange(m_synchron, true);
    const auto zurueck = BeimVerlassen([&]() noexcept { m_synchron = vorher; });
    container.SetValue(IsSelectedProperty(), wert);
}

// The views are brought up to date first, so that OnSelectionChanged and the event handlers read
// properties that match the lists they are given. The virtual method runs before the event.
void Selector::AuswahlGeaendert(const Auswahlmodell::Liste& neu, const Auswahlmodell::Liste& weg)
{
    Uebernimm();
    SelectionChangedEventArgs e(&SelectionChangedEvent(), &neu, &weg);
    Elementmodell::Gemeldet([&] { OnSelectionChanged(e); });
    RaiseEvent(e);
}

void Selector::OnSelectionChanged(SelectionChangedEventArgs&)
{
    InvalidateArrange();
}

// Handles a written index or item that is not in the list by ending with no selection. If nothing
// was selected there is nothing to clear, so Uebernimm is called directly to take the refused
// value back: with three items, writing index 7 ends at -1 again.
void Selector::LasseUngueltige()
{
    m_modell.Verdichte();
    if (m_modell.AnzahlGewaehlt() == 0)
        Uebernimm();
    else
        m_modell.Leere();
}

void Selector::IndexGesetzt(std::int32_t wert)
{
    if (m_synchron)
        return;
    if (wert >= 0 && wert < Items().Count())
        m_modell.Waehle(Items()[wert], wert);
    else
        LasseUngueltige();
}

void Selector::ElementGesetzt(const Objekt& element)
{
    if (m_synchron)
        return;
    // The search finds the first equal item, so writing SelectedItem selects the earliest of
    // several duplicates.
    const std::int32_t index = element.HatWert() ? Items().IndexOf(element) : -1;
    if (index < 0)
        LasseUngueltige();
    else
        m_modell.Waehle(element, index);
}

void Selector::ContainerGeaendert(ZerantObject& objekt, bool wert)
{
    auto* container = dynamic_cast<UIElement*>(&objekt);
    if (!container)
        return;
    auto* besitzer = dynamic_cast<Selector*>(ItemsControlFromItemContainer(container));
    // The write counts only for a selector that follows its containers, outside its own updates,
    // and for a prepared container. In all other cases the flag changes on the container alone.
    if (!besitzer || !besitzer->FolgtContainern() || besitzer->m_synchron
        || !container->HasLocalValue(ElementDesContainersProperty()))
        return;
    const Objekt element = besitzer->ItemContainerGenerator().ItemFromContainer(container);
    if (wert)
        besitzer->m_modell.Fuege(element);
    else
        besitzer->m_modell.Entferne(element);
}

void Selector::PrepareContainerForItemOverride(UIElement& container, const Objekt& element)
{
    ItemsControl::PrepareContainerForItemOverride(container, element);
    Markiere(container, m_modell.IstGewaehlt(element));
}

void Selector::ClearContainerForItemOverride(UIElement& container, const Objekt& element)
{
    ItemsControl::ClearContainerForItemOverride(container, element);
    // Clearing goes through Markiere, so that letting go of a container does not deselect its item
    // in the model.
    Markiere(container, false);
}

void Selector::OnItemsChanged(const Sammlungsaenderung& e)
{
    const auto ersatz = [] { return -1; };
    const auto nochDa = [this](const Objekt& element) { return NochDa(element); };
    // Must run for every record and before Uebernimm, which otherwise finds an outdated version
    // and has to search the list.
    FolgeErsterStelle(e);
    if (ItemCollection::Passt(e)) {
        switch (e.Art) {
        case Aenderungsart::Add:
            m_modell.Verschiebe(e.NeuerIndex, static_cast<std::int32_t>(e.NeueElemente->size()));
            break;
        case Aenderungsart::Remove:
            m_modell.Verschiebe(e.AlterIndex, -static_cast<std::int32_t>(e.AlteElemente->size()));
            // Positions are shifted before the check. A removed element stays selected if an equal
            // one is still in the list, which is what nochDa tests.
            m_modell.Bereinige(e.AlteElemente.get(), nochDa, ersatz);
            break;
        case Aenderungsart::Replace:
            m_modell.Bereinige(e.AlteElemente.get(), nochDa, ersatz);
            break;
        case Aenderungsart::Move:
            // The moved item's indexes follow it; removing it and inserting
            // it again would leave them on its old neighbour.
            m_modell.VerschiebeEines(e.AlterIndex, e.NeuerIndex);
            break;
        default:
            break;
        }
    } else {
        BereinigeAlles();
    }
    Uebernimm();
}

void Selector::BereinigeAlles()
{
    const auto ersatz = [] { return -1; };
    if (Items().Count() == 0) {
        m_modell.Bereinige([](const Objekt&) { return false; }, ersatz);
        return;
    }
    m_modell.Verdichte();
    if (m_modell.AnzahlGewaehlt() <= kSuchGrenze) {
        m_modell.Bereinige([this](const Objekt& element) { return NochDa(element); }, ersatz);
        return;
    }
    // With 17 selected items and 10000 in the list, single searches could take 170000 comparisons;
    // the set takes 10000 insertions and then one lookup per selected item.
    std::unordered_set<Objekt, ObjektHash> alle;
    const std::int32_t n = Items().Count();
    for (std::int32_t i = 0; i < n; ++i)
        alle.insert(Items()[i]);
    m_modell.Bereinige([&alle](const Objekt& element) { return alle.contains(element); }, ersatz);
}

std::unique_ptr<AutomationPeer> Selector::OnCreateAutomationPeer()
{
    return std::make_unique<Automation::SelectorAutomationPeer>(*this);
}

}
