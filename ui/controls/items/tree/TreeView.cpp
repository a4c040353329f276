/*
 * Turns a hierarchy of nodes into a flat list of rows, m_zeilen, in which a node's visible
 * descendants directly follow it with greater depth. Neuaufbau reads all rows and Aktualisiere the
 * block of one node; selection, focus, containers and drag and drop work on row indexes, so a
 * block change also shifts the selection model. States come from the adapter in Baum and, where it
 * gives no answer, from notes kept in the control. Check changes run through Vorgang, FuehreRegeln
 * and Schreibe: plan, let handlers add wishes until nothing changes, then write with rollback.
 */
#include "ui/controls/items/tree/TreeView.h"
#include "ui/accessibility/TreeViewAutomationPeer.h"

#include "base/Exception.h"
#include "ui/controls/items/Gemeldet.h"
#include "ui/controls/items/ListBox.h"
#include "ui/controls/items/Selector.h"
#include "ui/controls/items/VirtualizingStackPanel.h"
#include "ui/controls/items/tree/TreeViewItem.h"
#include "ui/core/Anwendung.h"
#include "ui/core/Dispatcher.h"
#include "ui/core/ObservableCollection.h"
#include "ui/core/ThreadIdentitaet.h"
#include "ui/framework/input/DataObject.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/input/ZiehVorgang.h"
#include "ui/framework/input/KeyEventArgs.h"
#include "ui/framework/input/PointerEventArgs.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/tree/EventManager.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <utility>

namespace Zerant::UI {

using Elementmodell::Gemeldet;

namespace {

// The template is built on first use and shared by all trees; the panel itself is created by the
// function inside it.
const std::shared_ptr<const ItemsPanelTemplate>& Baumpanel()
{
    static const auto vorlage = std::make_shared<const ItemsPanelTemplate>(
        [] { return std::shared_ptr<Panel>(Neu<VirtualizingStackPanel>()); });
    return vorlage;
}

}

// One watched children list. A foreign thread reaches it only through the
// list's announcement and only posts; the tree is held weakly.
struct TreeView::AboZustand {
    std::weak_ptr<TreeView> baum;
    Objekt knoten;
    std::int32_t besitzer = 0;
    // Guards liste, token and kontext. The UI thread replaces the context while a foreign thread
    // may be reading it in Fremd.
    std::mutex sperre;
    std::shared_ptr<INotifyCollectionChanged> liste;
    EreignisToken token = 0;
    std::weak_ptr<Dispatcher> kontext;
    // Atomic because Rufe and the posted re-read test it without taking the lock.
    std::atomic<bool> aktiv{true};

    void Loese()
    {
        // The list is moved out under the lock but Remove runs after it is released, so no code of
        // the list runs while the lock is held. A second call finds no list and does nothing.
        std::shared_ptr<INotifyCollectionChanged> weg;
        EreignisToken t = 0;
        {
            std::scoped_lock s(sperre);
            aktiv = false;
            weg = std::move(liste);
            t = token;
        }
        if (weg)
            weg->CollectionChanged().Remove(t);
    }

    static void Rufe(const std::weak_ptr<AboZustand>& schwach) noexcept
    {
        const std::shared_ptr<AboZustand> z = schwach.lock();
        if (!z || !z->aktiv)
            return;
        // Rows and containers belong to the control's thread, so an announcement from elsewhere is
        // handed to Fremd, which posts.
        if (AktuelleThreadId() != z->besitzer) {
            Fremd(z);
            return;
        }
        const std::shared_ptr<TreeView> baum = z->baum.lock();
        if (!baum) {
            // The tree has gone but its list still announces; the watch takes itself off the list.
            z->Loese();
            return;
        }
        try {
            baum->MerkeKontext();
            baum->Aktualisiere(z->knoten);
        } catch (...) {
            try {
                Anwendung::MeldeAusnahme(std::current_exception());
            } catch (...) {
            }
        }
    }

    // The report goes with the re-read to the UI thread, so the
    // application's handlers never run on the list's thread.
    static void Fremd(const std::shared_ptr<AboZustand>& z) noexcept
    {
        try {
            if (z->baum.expired())
                return;
            std::shared_ptr<Dispatcher> dispatcher;
            {
                std::scoped_lock s(z->sperre);
                dispatcher = z->kontext.lock();
            }
            if (!dispatcher)
                return;
            // Built here and not in the posted function, where the current thread would already be
            // the control's and the message would name the wrong one.
            std::exception_ptr meldung = std::make_exception_ptr(InvalidOperationException(
                fmt::format("Eine Kinderliste hat auf Thread {} gemeldet; der Knoten wird auf dem Thread des Controls "
                            "neu gelesen.",
                    AktuelleThreadId())));
            // The queue holds the watch weakly, so a pending post does not keep it alive.
            dispatcher->PostKontext([schwach = std::weak_ptr<AboZustand>(z), meldung = std::move(meldung)] {
                try {
                    Anwendung::MeldeAusnahme(meldung);
                } catch (...) {
                }
                const std::shared_ptr<AboZustand> zustand = schwach.lock();
                // Between posting and running, the node may have been collapsed or the rows
                // rebuilt. The watch is then released and the re-read is not wanted.
                if (!zustand || !zustand->aktiv)
                    return;
                const std::shared_ptr<TreeView> baum = zustand->baum.lock();
                if (!baum)
                    return;
                try {
                    baum->Aktualisiere(zustand->knoten);
                } catch (...) {
                    try {
                        Anwendung::MeldeAusnahme(std::current_exception());
                    } catch (...) {
                    }
                }
            });
        } catch (...) {
            // Nothing on this thread can take a report.
        }
    }
};

// --- Zeile ---

std::string TreeView::Zeile::ToString() const
{
    return fmt::format("Zeile {{ Knoten = {}, Eltern = {}, Tiefe = {} }}", Knoten.HatWert() ? Knoten.ToString() : "",
        Eltern.HatWert() ? Eltern.ToString() : "", Tiefe);
}

// --- Zeilenliste ---

std::int64_t TreeView::Zeilenliste::ElternIndex(std::size_t i) const noexcept
{
    // The parent is the nearest earlier row with a smaller depth. For depths 0, 1, 2, 2, 1 the
    // parent of row 3 is row 1 and that of row 4 is row 0. The search is linear in the distance,
    // which is why the iterator keeps a path instead.
    const std::int32_t tiefe = m_tiefen[i];
    while (i > 0)
        if (m_tiefen[--i] < tiefe)
            return static_cast<std::int64_t>(i);
    return -1;
}

Objekt TreeView::Zeilenliste::Eltern(std::size_t i) const
{
    const std::int64_t e = ElternIndex(i);
    return e < 0 ? Objekt{} : m_knoten[static_cast<std::size_t>(e)];
}

TreeView::Zeile TreeView::Zeilenliste::Iterator::operator*() const
{
    // While iterating, m_pfad holds the index of the latest row on each level above, so a row of
    // depth 2 finds its parent in m_pfad[1] without a search.
    const std::int32_t tiefe = m_liste->m_tiefen[m_i];
    // A depth deeper than the way down (never in a consistent list) is
    // answered by a search.
    if (tiefe == 0 || static_cast<std::size_t>(tiefe) > m_pfad.size())
        return (*m_liste)[m_i];
    return {m_liste->m_knoten[m_i], m_liste->m_knoten[m_pfad[static_cast<std::size_t>(tiefe) - 1]], tiefe};
}

TreeView::Zeilenliste::Iterator& TreeView::Zeilenliste::Iterator::operator++()
{
    // The path is cut to the depth of the row being left, then that row is added. Leaving row 0 of
    // depths 0, 1, 1 gives {0}, leaving row 1 gives {0, 1}, and leaving row 2 gives {0, 2}. After
    // a jump over a level nothing is added, and the dereference falls back to the search.
    const auto tiefe = static_cast<std::size_t>(std::max(m_liste->m_tiefen[m_i], 0));
    m_pfad.resize(std::min(tiefe, m_pfad.size()));
    if (m_pfad.size() == tiefe)
        m_pfad.push_back(m_i);
    ++m_i;
    return *this;
}

bool operator==(const TreeView::Zeilenliste& a, const std::vector<TreeView::Zeile>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

void TreeView::Zeilenliste::Neu(Objekt knoten, std::int32_t tiefe)
{
    m_knoten.push_back(std::move(knoten));
    try {
        m_tiefen.push_back(tiefe);
    } catch (...) {
        // Nodes and depths are parallel arrays; if the second append fails, the first is undone so
        // that an index still means the same row in both.
        m_knoten.pop_back();
        throw;
    }
}

namespace {

// Nodes a run over a long list fetches ahead.
constexpr std::size_t kVoraus = 8;

// The first lines of a node, where a shared object keeps its counts and
// usually the fields an accessor reads: a long list's nodes lie scattered,
// and waiting for each in turn is what its read costs.
void Vorhole(const Objekt& knoten) noexcept
{
    if (const ZerantObject* o = knoten.AlsObjekt().get()) {
        // The address is computed as an integer because it lies partly in front of the object.
        // Prefetching is a hint to the processor and does not fault, and the 1 asks for the line
        // for writing, since reference counts are changed.
        const auto p = reinterpret_cast<std::uintptr_t>(o);
        __builtin_prefetch(reinterpret_cast<const void*>(p - 16), 1);
        __builtin_prefetch(reinterpret_cast<const void*>(p + 48), 1);
    }
}

}

void TreeView::Zeilenliste::Entferne(std::size_t von, std::size_t bis)
{
    // Removes the half-open range from von to bis. The nodes are released one by one while the
    // ones ahead are prefetched; the erase afterwards then only closes the gap.
    for (std::size_t i = von; i < bis; ++i) {
        if (i + kVoraus < bis)
            Vorhole(m_knoten[i + kVoraus]);
        m_knoten[i] = {};
    }
    m_knoten.erase(m_knoten.begin() + static_cast<std::ptrdiff_t>(von), m_knoten.begin() + static_cast<std::ptrdiff_t>(bis));
    m_tiefen.erase(m_tiefen.begin() + static_cast<std::ptrdiff_t>(von), m_tiefen.begin() + static_cast<std::ptrdiff_t>(bis));
}

TreeView::Zeilenliste TreeView::Zeilenliste::Abtrennen(std::size_t i)
{
    Zeilenliste rest;
    rest.m_knoten.assign(std::make_move_iterator(m_knoten.begin() + static_cast<std::ptrdiff_t>(i)),
        std::make_move_iterator(m_knoten.end()));
    rest.m_tiefen.assign(m_tiefen.begin() + static_cast<std::ptrdiff_t>(i), m_tiefen.end());
    // The resize cuts off the moved-from rows and leaves the capacity in place for the block that
    // is read in next.
    m_knoten.resize(i);
    m_tiefen.resize(i);
    return rest;
}

void TreeView::Zeilenliste::Anhaengen(Zeilenliste&& rest)
{
    // Room first: the two arrays never differ in length.
    m_knoten.reserve(m_knoten.size() + rest.size());
    m_tiefen.reserve(m_tiefen.size() + rest.size());
    m_knoten.insert(m_knoten.end(), std::make_move_iterator(rest.m_knoten.begin()),
        std::make_move_iterator(rest.m_knoten.end()));
    m_tiefen.insert(m_tiefen.end(), rest.m_tiefen.begin(), rest.m_tiefen.end());
}

// --- Projektion ---

std::int32_t TreeView::Projektion::Count() const
{
    // The projection keeps no copy: count and elements come from m_zeilen at the time of the call,
    // so it has to be read on the control's thread.
    return static_cast<std::int32_t>(m_baum.m_zeilen.size());
}

Objekt TreeView::Projektion::Element(std::int32_t index) const
{
    return m_baum.KnotenAn(index);
}

std::int32_t TreeView::Projektion::IndexOf(const Objekt& element) const
{
    // An empty element is answered here. For the rest this is a linear search through the rows.
    return element.HatWert() ? m_baum.IndexVon(element) : -1;
}

namespace {

[[noreturn]] void NurLesen()
{
    throw NotSupportedException("Die Zeilen einer Baumansicht lassen sich nicht ändern.");
}

}

void TreeView::Projektion::Insert(std::int32_t, Objekt)
{
    NurLesen();
}
void TreeView::Projektion::RemoveAt(std::int32_t)
{
    NurLesen();
}
void TreeView::Projektion::Add(Objekt)
{
    NurLesen();
}
void TreeView::Projektion::Clear()
{
    NurLesen();
}
void TreeView::Projektion::Set(std::int32_t, Objekt)
{
    NurLesen();
}

// --- TreeView ---

const ZerantProperty<std::shared_ptr<const BaumdatenBasis>>& TreeView::BaumProperty()
{
    static const auto& p = ZerantProperty<std::shared_ptr<const BaumdatenBasis>>::Register<TreeView>("Baum",
        {.Changed = [](ZerantObject& o, const std::shared_ptr<const BaumdatenBasis>&,
                        const std::shared_ptr<const BaumdatenBasis>&) {
            auto& baum = static_cast<TreeView&>(o);
            // The own notes answer wherever the adapter does not, so they have to go before the
            // rebuild reads expanded states; otherwise notes from the old adapter would decide
            // about the new nodes.
            baum.VergissMerkzettel();
            baum.Neuaufbau();
        }});
    return p;
}

const ZerantProperty<double>& TreeView::EinrueckungProperty()
{
    // The validation refuses negative values and infinity, and also NaN, for which v >= 0 is
    // false.
    static const auto& p = ZerantProperty<double>::Register<TreeView>("Einrueckung",
        {.DefaultValue = 16.0,
            .Changed =
                [](ZerantObject& o, const double&, const double&) {
                    // The indent is handed to a row while its container is prepared (16 times
                    // depth 3 is 48), so a change reports a reset to have the containers prepared
                    // again.
                    const Sammlungsaenderung reset;
                    static_cast<TreeView&>(o).MeldeAnzeigeGeaendert(&reset);
                },
            .Validate = [](const double& v) { return v >= 0 && std::isfinite(v); }});
    return p;
}

const ZerantProperty<SelectionMode>& TreeView::SelectionModeProperty()
{
    static const auto& p = ZerantProperty<UI::SelectionMode>::Register<TreeView>("SelectionMode",
        {.DefaultValue = UI::SelectionMode::Single,
            .Changed = [](ZerantObject& o, const UI::SelectionMode&,
                           const UI::SelectionMode& neu) { static_cast<TreeView&>(o).m_modell.SetModus(neu); },
            .Validate = [](const UI::SelectionMode& v) { return static_cast<std::uint8_t>(v) <= 2; }});
    return p;
}

const ZerantProperty<bool>& TreeView::StandardRegelAktivProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<TreeView>("StandardRegelAktiv", {.DefaultValue = true});
    return p;
}

const ZerantProperty<std::int32_t>& TreeView::MaxFolgeaenderungenProperty()
{
    // Vorgang also compares the number of triggers with this limit, so 0 refuses any check change
    // and not just the consequential ones.
    static const auto& p = ZerantProperty<std::int32_t>::Register<TreeView>("MaxFolgeaenderungen",
        {.DefaultValue = 10000000, .Validate = [](const std::int32_t& v) { return v >= 0; }});
    return p;
}

const TypedRoutedEvent<CheckRegelArgs>& TreeView::PreviewCheckRegelnAnwendenEvent()
{
    static const auto& e
        = EventManager::Register<CheckRegelArgs>("PreviewCheckRegelnAnwenden", RoutingStrategy::Tunnel, &kTyp);
    return e;
}

const TypedRoutedEvent<CheckRegelArgs>& TreeView::CheckRegelnAnwendenEvent()
{
    static const auto& e = EventManager::Register<CheckRegelArgs>("CheckRegelnAnwenden", RoutingStrategy::Bubble, &kTyp);
    return e;
}

const TypedRoutedEvent<CheckStatesChangedArgs>& TreeView::CheckStatesChangedEvent()
{
    static const auto& e
        = EventManager::Register<CheckStatesChangedArgs>("CheckStatesChanged", RoutingStrategy::Bubble, &kTyp);
    return e;
}

const TypedRoutedEvent<SelectionChangedEventArgs>& TreeView::SelectionChangedEvent()
{
    static const auto& e
        = EventManager::Register<SelectionChangedEventArgs>("SelectionChanged", RoutingStrategy::Bubble, &kTyp);
    return e;
}

void TreeView::Registriere()
{
    // The initializer of a local static runs once, even when the first trees are created on
    // several threads, so the class handlers are not registered twice.
    static const bool einmal = [] {
        BaumProperty();
        EinrueckungProperty();
        SelectionModeProperty();
        StandardRegelAktivProperty();
        MaxFolgeaenderungenProperty();
        SelectionChangedEvent();
        PreviewCheckRegelnAnwendenEvent();
        CheckRegelnAnwendenEvent();
        CheckStatesChangedEvent();
        EventManager::RegisterClassHandler<KeyEventArgs>(&kTyp, KeyDownEvent(), [](UIElement& e, KeyEventArgs& a) {
            if (!a.Handled())
                static_cast<TreeView&>(e).TasteRunter(a);
        });
        EventManager::RegisterClassHandler<RoutedEventArgs>(&kTyp, GotFocusEvent(), [](UIElement& e, RoutedEventArgs& a) {
            if (!a.Handled())
                static_cast<TreeView&>(e).m_fokus.Weiterreichen(a);
        });
        // The press is taken on the preview event to arm a possible drag. It is not marked as
        // handled, so the row still gets its click.
        EventManager::RegisterClassHandler<PointerEventArgs>(&kTyp, PreviewPointerPressedEvent(),
            [](UIElement& e, PointerEventArgs& a) { static_cast<TreeView&>(e).ZiehDruck(a); });
        EventManager::RegisterClassHandler<PointerEventArgs>(
            &kTyp, PreviewPointerReleasedEvent(), [](UIElement& e, PointerEventArgs&) {
                auto& baum = static_cast<TreeView&>(e);
                baum.m_ziehstart.Entschaerfe();
                baum.LoeseZieher();
            });
        const auto darueber = [](UIElement& e, DragEventArgs& a) { static_cast<TreeView&>(e).Darueber(a); };
        EventManager::RegisterClassHandler<DragEventArgs>(&kTyp, DragEnterEvent(), darueber);
        EventManager::RegisterClassHandler<DragEventArgs>(&kTyp, DragOverEvent(), darueber);
        EventManager::RegisterClassHandler<DragEventArgs>(
            &kTyp, DragLeaveEvent(), [](UIElement& e, DragEventArgs&) { static_cast<TreeView&>(e).m_marke.Verberge(); });
        EventManager::RegisterClassHandler<DragEventArgs>(
            &kTyp, DropEvent(), [](UIElement& e, DragEventArgs& a) { static_cast<TreeView&>(e).Abgelegt(a); });
        return true;
    }();
    (void)einmal;
}

// The selection model and the focus helper get functions instead of a copy of the rows, so they
// see the current state of m_zeilen. An index outside the rows gives an empty node.
TreeView::TreeView()
    : m_modell([this] { return static_cast<std::int32_t>(m_zeilen.size()); },
          [this](std::int32_t i) {
              return i >= 0 && i < static_cast<std::int32_t>(m_zeilen.size()) ? m_zeilen.Knoten(static_cast<std::size_t>(i))
                                                                               : Objekt{};
          })
    , m_fokus(*this, m_modell, TreeViewItem::kTyp, [this] { return FokusIndex(); })
{
    Registriere();
    SetValue(ItemsPanelProperty(), Baumpanel(), Vorrang::Theme);
    Automation().SetRolle(AutomationRolle::Baum);
    // The handler is kept as a member because ZiehDruck adds and LoeseZieher removes this same
    // object.
    m_zieher = NeuerRoutedEventHandler<PointerEventArgs>([this](UIElement&, PointerEventArgs& e) { ZiehBewegt(e); });
    m_auswahlToken = m_modell.Geaendert().Add(
        [this](const Auswahlmodell::Liste& neu, const Auswahlmodell::Liste& weg) { AuswahlGeaendert(neu, weg); });
}

TreeView::~TreeView()
{
    // The selection handler captures this, so it has to be gone before the members are destroyed.
    // The watches are released as well, so that the lists keep no callback for this tree.
    m_modell.Geaendert().Remove(m_auswahlToken);
    for (auto& [knoten, abo] : m_abos)
        abo->Loese();
}

std::shared_ptr<const ControlTemplate> TreeView::StandardVorlage() const
{
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<TreeView>([](TreeView&, VorlagenKontext& k) { return ListBox::Rahmen(&k); });
    return vorlage;
}

Graphics::Size TreeView::ArrangeOverride(double width, double height)
{
    // Rows found out of step during preparation are re-read here, before the base class places the
    // containers, and not while a container is being prepared. The focus follows last, when the
    // containers are in position.
    GleicheAb();
    const Graphics::Size s = ItemsControl::ArrangeOverride(width, height);
    m_fokus.NachAnordnung();
    return s;
}

std::shared_ptr<UIElement> TreeView::GetContainerForItemOverride()
{
    return Neu<TreeViewItem>();
}

void TreeView::PrepareContainerForItemOverride(UIElement& container, const Objekt& element)
{
    ItemsControl::PrepareContainerForItemOverride(container, element);
    if (&container.LaufzeitTyp() != &TreeViewItem::kTyp)
        return;
    auto& item = static_cast<TreeViewItem&>(container);
    const std::int32_t i = BereiteIndex();
    // Without a valid row the container is detached, so it does not go on showing the node it had
    // before.
    if (i < 0 || static_cast<std::size_t>(i) >= m_zeilen.size() || !element.HatWert()) {
        item.Loese();
        return;
    }
    const Objekt knoten = m_zeilen.Knoten(static_cast<std::size_t>(i));
    const std::int32_t tiefe = m_zeilen.Tiefe(static_cast<std::size_t>(i));
    const bool kinder = HatKinder(knoten);
    const bool offen = IstAufgeklappt(knoten);
    item.Zeige(*this, knoten, tiefe, kinder, offen, m_modell.IstGewaehlt(knoten), Einrueckung() * tiefe);
    const auto baum = Baum();
    item.ZeigeHaken(baum && baum->HatHakenZugriff(), LiesHaken(knoten), LiesSperre(knoten));
    // A node without children has no rows below it to disagree with its expanded state, so the
    // check is saved.
    if (kinder)
        PruefeZeile(i, offen);
}

void TreeView::ClearContainerForItemOverride(UIElement& container, const Objekt& element)
{
    ItemsControl::ClearContainerForItemOverride(container, element);
    if (container.LaufzeitTyp().IstGleichOderAbgeleitet(TreeViewItem::kTyp))
        static_cast<TreeViewItem&>(container).Loese();
}

std::optional<bool> TreeView::LiesHaken(const Objekt& knoten) const
{
    PruefeKnoten(knoten);
    if (const auto baum = Baum()) {
        // The outer optional says whether the adapter answered, the inner one is the state, where
        // absent means indeterminate. If the accessor fails and the failure is taken, the result
        // is unchecked and the own notes are not asked.
        const std::optional<Hakenzustand> antwort = Gemeldet(
            [&]() -> std::optional<Hakenzustand> {
                Hakenzustand wert = false;
                if (baum->LiesHaken(knoten, wert))
                    return wert;
                return std::nullopt;
            },
            std::optional<Hakenzustand>(Hakenzustand(false)));
        if (antwort)
            return *antwort;
    }
    const auto it = m_eigeneHaken.find(knoten);
    return it == m_eigeneHaken.end() ? Hakenzustand(false) : it->second;
}

std::optional<std::string> TreeView::LiesSperre(const Objekt& knoten) const
{
    PruefeKnoten(knoten);
    if (const auto baum = Baum()) {
        // Outer: whether the adapter answered.
        const std::optional<std::optional<std::string>> antwort = Gemeldet(
            [&]() -> std::optional<std::optional<std::string>> {
                std::optional<std::string> wert;
                if (baum->LiesSperre(knoten, wert))
                    return wert;
                return std::nullopt;
            },
            std::optional<std::optional<std::string>>(std::optional<std::string>()));
        if (antwort) {
            const std::optional<std::string>& grund = *antwort;
            // A reason from the adapter that consists of blanks counts as no lock.
            if (!grund || grund->find_first_not_of(" \t\r\n\f\v") == std::string::npos)
                return std::nullopt;
            return grund;
        }
    }
    const auto it = m_eigeneSperren.find(knoten);
    return it == m_eigeneSperren.end() ? std::nullopt : std::optional<std::string>(it->second);
}

void TreeView::SchreibeSperreRoh(const Objekt& knoten, std::optional<std::string> grund)
{
    PruefeKnoten(knoten);
    // The adapter comes first, and the own note is used when it declines. The call is not wrapped
    // in Gemeldet: a failure has to reach Schreibe, which then rolls back. The reason is passed as
    // a copy because the note below may still need it.
    if (const auto baum = Baum(); baum && baum->SchreibeSperre(knoten, grund))
        return;
    if (grund)
        m_eigeneSperren[knoten] = std::move(*grund);
    else
        m_eigeneSperren.erase(knoten);
}

void TreeView::SchreibeHakenRoh(const Objekt& knoten, Hakenzustand zustand)
{
    if (const auto baum = Baum(); baum && baum->SchreibeHaken(knoten, zustand))
        return;
    m_eigeneHaken[knoten] = zustand;
}

Objekt TreeView::ElternVon(const Objekt& knoten)
{
    PruefeKnoten(knoten);
    const auto baum = Baum();
    if (baum && baum->HatElternVon())
        return Gemeldet([&] { return baum->Eltern(knoten); }, Objekt{});
    // Without an accessor the parents are taken from the visible rows, in one pass on first need.
    // Roots are entered with an empty parent, so they are found here and do not lead to the
    // message below.
    if (!m_elternKarte) {
        m_elternKarte.emplace();
        for (const Zeile z : m_zeilen)
            m_elternKarte->emplace(z.Knoten, z.Eltern);
    }
    if (const auto it = m_elternKarte->find(knoten); it != m_elternKarte->end())
        return it->second;
    if (!m_elternGemeldet) {
        // The message comes once, until VergissMerkzettel resets the flag; a plan may ask for many
        // hidden nodes in a row.
        m_elternGemeldet = true;
        Elementmodell::MeldeOderWirf(InvalidOperationException(
            "Kontrollkästchen: Die Vorfahren eines nicht sichtbaren Knotens sind nicht ermittelbar "
            "(Baumdaten.ElternVon fehlt); sie werden nicht neu berechnet."));
    }
    return {};
}

HakenErgebnis TreeView::SchalteHaken(const Objekt& knoten, bool alleAusgewaehlten)
{
    PruefeKnoten(knoten);
    m_letzterVerstoss.reset();
    const Hakenzustand jetzt = LiesHaken(knoten);
    // Unchecked and indeterminate both go to checked, and only checked goes to unchecked.
    const bool ziel = !(jetzt && *jetzt);
    std::vector<Objekt> ausloeser;
    // The whole selection is switched when the node belongs to it; a node outside the selection is
    // switched alone. All of them get the target derived from this one node.
    if (alleAusgewaehlten && m_modell.AnzahlGewaehlt() > 1 && m_modell.IstGewaehlt(knoten)) {
        for (const Objekt& k : m_modell.Auswahl())
            if (k.HatWert())
                ausloeser.push_back(k);
    } else {
        ausloeser.push_back(knoten);
    }
    return Vorgang(ausloeser, ziel);
}

HakenErgebnis TreeView::Verstoss(const std::string& text)
{
    // Reset before reporting, so that the tree accepts new operations even if the report leaves
    // this method as an exception.
    m_phase = 0;
    m_letzterVerstoss = text;
    Elementmodell::MeldeOderWirf(
        InvalidOperationException("Kontrollkästchen: " + text + " Die ganze Änderung wird verworfen."));
    return HakenErgebnis::Verworfen;
}

HakenErgebnis TreeView::Vorgang(const std::vector<Objekt>& ausloeser, bool ziel)
{
    // Phase 1 is planning and rules, phase 2 is writing. A second operation in between would
    // change states that the running plan has already read.
    if (m_phase != 0) {
        // The name in the message is the one the application knows.
        Elementmodell::MeldeOderWirf(InvalidOperationException(std::string("SetzeHaken")
            + " während der Planung, der Regeln oder des Schreibens eines Vorgangs: nicht ausgeführt. "
              "Folgeänderungen meldet der Handler mit CheckRegelArgs.Setze an, Neues gehört in CheckStatesChanged."));
        return HakenErgebnis::Verworfen;
    }
    // CheckStatesChanged is raised with phase 0, so its handler may start another operation from
    // inside. A handler that does so each time would recurse without end; the depth is bounded and
    // the message given once until the outermost operation ends.
    if (m_verschachtelung >= kVerschachtelung) {
        if (m_verschachtelungGemeldet)
            return HakenErgebnis::Verworfen;
        m_verschachtelungGemeldet = true;
        Elementmodell::MeldeOderWirf(InvalidOperationException(fmt::format(
            "Kontrollkästchen: Vorgänge sind über {} Stufen verschachtelt (ein Handler ändert in der Meldung immer "
            "wieder); der Rest entfällt.",
            kVerschachtelung)));
        return HakenErgebnis::Verworfen;
    }
    const std::int32_t grenze = MaxFolgeaenderungen();
    if (ausloeser.size() > static_cast<std::size_t>(grenze))
        return Verstoss(fmt::format("{} Auslöser, erlaubt sind höchstens {}.", ausloeser.size(), grenze));

    std::vector<std::pair<Objekt, Hakenzustand>> paare;
    Knotenmenge gesehen;
    bool gesperrt = false;
    const Hakenzustand zielZustand(ziel);
    for (const Objekt& k : ausloeser) {
        // Empty nodes, duplicates, nodes already in the target state and locked ones drop out. A
        // lock decides the result only if nothing else remains: one finished and one locked node
        // give Gesperrt, while a third changeable node lets the operation run.
        if (!k.HatWert() || !gesehen.insert(k).second)
            continue;
        const Hakenzustand jetzt = LiesHaken(k);
        if (jetzt == zielZustand)
            continue;
        if (LiesSperre(k)) {
            gesperrt = true;
            continue;
        }
        paare.emplace_back(k, jetzt);
    }
    if (paare.empty())
        return gesperrt ? HakenErgebnis::Gesperrt : HakenErgebnis::Unveraendert;

    ++m_verschachtelung;
    std::optional<Knotenkarte<Objekt>> aeussereKarte = std::move(m_elternKarte);
    // Moving from an optional leaves it engaged, so without the reset ElternVon would take the
    // emptied map for a finished one. A nested operation builds its own map from the current rows,
    // and the outer one gets its map back at the end.
    m_elternKarte.reset();
    // Runs on the normal and on the exception path, so phase, parent map and nesting depth are
    // restored either way.
    const auto ende = [&] {
        m_phase = 0;
        m_elternKarte = std::move(aeussereKarte);
        if (--m_verschachtelung == 0)
            m_verschachtelungGemeldet = false;
    };
    HakenErgebnis ergebnis;
    try {
        CheckRegelArgs args(&PreviewCheckRegelnAnwendenEvent());
        args.Knoten = paare.front().first;
        args.AlterZustand = paare.front().second;
        args.NeuerZustand = zielZustand;
        try {
            ergebnis = FuehreRegeln(args, paare, ziel);
        } catch (...) {
            args.Abgeschlossen = true;
            throw;
        }
        args.Abgeschlossen = true;
    } catch (...) {
        ende();
        throw;
    }
    ende();
    return ergebnis;
}

HakenErgebnis TreeView::FuehreRegeln(
    CheckRegelArgs& args, const std::vector<std::pair<Objekt, Hakenzustand>>& paare, bool ziel)
{
    Hakenplan plan(*this, args);
    for (const auto& [knoten, jetzt] : paare)
        plan.Ausdruecklich(knoten, jetzt, ziel, true);
    const std::int32_t grenze = MaxFolgeaenderungen();
    const std::string zuViele = fmt::format("Mehr als {} Folgeänderungen.", grenze);
    m_phase = 1;
    if (StandardRegelAktiv() && !plan.Weitergeben(grenze, nullptr, nullptr))
        return Verstoss(zuViele);

    // Requests accumulate in args across the rounds, so the last state asked for each node is
    // remembered to tell a new wish from a repeated one.
    Knotenkarte<Hakenzustand> zuletzt;
    Knotenmenge alleAendernden;
    Knotenmenge alleAngefragten;
    std::size_t start = 0;
    // Each round raises both rule events and takes the wishes into the plan. It ends when the
    // wishes change nothing and no recomputation is asked for; handlers that keep contradicting
    // each other are stopped by kRunden.
    for (std::int32_t runde = 1;; ++runde) {
        if (runde > kRunden)
            return Verstoss(fmt::format("Die Regeln kommen nach {} Runden nicht zur Ruhe.", kRunden));
        args.Plan = Hakensicht([&plan] { return plan.Aenderungen(); });
        // start is captured before it moves on below. Neue therefore shows what has changed since
        // the previous round's events, and in the first round everything planned so far.
        args.Neue = Hakensicht([&plan, start] { return plan.NeueAb(start); });
        args.Runde = runde;
        args.SetHandled(false);
        start = plan.ProtokollLaenge();
        // If the number of reported exceptions has grown after the events, a handler has failed
        // and its wishes may be incomplete, so the operation is dropped before anything is
        // written.
        const std::int32_t meldungen = Anwendung::Meldungen();
        args.SetEvent(PreviewCheckRegelnAnwendenEvent());
        args.SetSource(nullptr);
        RaiseEvent(args);
        args.SetEvent(CheckRegelnAnwendenEvent());
        args.SetSource(nullptr);
        RaiseEvent(args);
        if (Anwendung::Meldungen() != meldungen)
            return (m_phase = 0, HakenErgebnis::Verworfen);
        if (args.Abbrechen)
            return (m_phase = 0, HakenErgebnis::Abgebrochen);

        bool geaendert = false;
        Knotenmenge aendernde;
        Knotenmenge angefragte;
        // A copy, because the state and lock reads in the loop run adapter code while the wishes
        // are being walked.
        const auto wuensche = args.Hakenwuensche;
        for (const auto& [knoten, zustand] : wuensche) {
            if (!knoten.HatWert())
                continue;
            const auto z = zuletzt.find(knoten);
            const bool neu = z == zuletzt.end() || z->second != zustand;
            zuletzt[knoten] = zustand;
            const Hakenzustand tatsaechlich = LiesHaken(knoten);
            const Hakenplan::Eintrag* e = plan.Finde(knoten);
            const Hakenzustand geplant = e ? e->Neu : tatsaechlich;
            const bool aendertPlan = zustand != geplant;
            if (const auto grund = LiesSperre(knoten); grund && !args.Entsperrt(knoten)) {
                // Asking for the state a locked node already has is allowed; any other request for
                // it ends the operation.
                if (zustand == tatsaechlich)
                    continue;
                return Verstoss("Die Regel ändert den gesperrten Knoten „" + knoten.ToString() + "“ (" + *grund + ").");
            }
            if (neu) {
                angefragte.insert(knoten);
                if (aendertPlan)
                    aendernde.insert(knoten);
            }
            // Repeated wishes are passed on too. If a changed descendant has meanwhile overridden
            // the explicit state of this node, the wish is put back and another round follows.
            if (plan.Ausdruecklich(knoten, tatsaechlich, zustand, false))
                geaendert = true;
        }
        const bool neuRechnen = !args.Neuberechnen.empty();
        args.Neuberechnen.clear();
        if (neuRechnen)
            plan.WeitergabeNeu();
        else if (!geaendert)
            break;
        // After WeitergabeNeu the ancestors are derived from scratch, so the nodes of all earlier
        // rounds have to be passed. Otherwise those of this round are enough: ancestors of
        // changing nodes are recomputed, even explicit ones, while the requested nodes themselves
        // keep their state.
        alleAendernden.insert(aendernde.begin(), aendernde.end());
        alleAngefragten.insert(angefragte.begin(), angefragte.end());
        if (StandardRegelAktiv()
            && !plan.Weitergeben(grenze, neuRechnen ? &alleAendernden : &aendernde,
                neuRechnen ? &alleAngefragten : &angefragte))
            return Verstoss(zuViele);
        // Weitergeben tests the limit for derived states. Explicit wishes of the handlers count as
        // consequential changes too, and they are also counted when the standard rule is off.
        if (plan.Folgeaenderungen() > grenze)
            return Verstoss(zuViele);
    }
    m_phase = 0;
    // Locks are read once more for the finished plan, including the triggers. Nothing has been
    // written yet, so a violation needs no rollback.
    const std::vector<Hakenaenderung> aenderungen = plan.Aenderungen();
    for (const Hakenaenderung& a : aenderungen)
        if (const auto grund = LiesSperre(a.Knoten); grund && !args.Entsperrt(a.Knoten))
            return Verstoss("Der Plan ändert den gesperrten Knoten „" + a.Knoten.ToString() + "“ (" + *grund + ").");
    return Schreibe(aenderungen, args);
}

// One undo entry: a check state or a lock reason before the write.
struct TreeView::Rueckschritt {
    Objekt knoten;
    // Selects which of the two following fields counts.
    bool sperre = false;
    Hakenzustand haken;
    std::optional<std::string> grund;
};

HakenErgebnis TreeView::Schreibe(const std::vector<Hakenaenderung>& aenderungen, const CheckRegelArgs& args)
{
    std::vector<Rueckschritt> log;
    log.reserve(aenderungen.size() + args.Sperrwuensche.size());
    std::vector<Objekt> sperrwechsel;
    m_phase = 2;
    try {
        // Unlocking comes first, then the check states, then the new locks. Data that refuses
        // check changes on locked nodes thus sees them open while the states are written.
        for (const auto& [knoten, grund] : args.Sperrwuensche) {
            if (grund || !knoten.HatWert())
                continue;
            if (auto alt = LiesSperre(knoten)) {
                log.push_back({knoten, true, {}, std::move(alt)});
                SchreibeSperreRoh(knoten, std::nullopt);
                sperrwechsel.push_back(knoten);
            }
        }
        for (const Hakenaenderung& a : aenderungen) {
            // Logged before the write, so a write that fails halfway is undone as well.
            log.push_back({a.Knoten, false, a.Alt, {}});
            SchreibeHakenRoh(a.Knoten, a.Neu);
        }
        for (const auto& [knoten, grund] : args.Sperrwuensche) {
            if (!grund || !knoten.HatWert())
                continue;
            // A lock that already has this reason is neither written nor reported as changed.
            auto alt = LiesSperre(knoten);
            if (alt == grund)
                continue;
            log.push_back({knoten, true, {}, std::move(alt)});
            SchreibeSperreRoh(knoten, grund);
            sperrwechsel.push_back(knoten);
        }
    } catch (...) {
        const std::exception_ptr start = std::current_exception();
        std::vector<std::exception_ptr> fehler{start};
        // Undone in reverse order, so a node written twice ends with its oldest value. A step that
        // fails is collected and the others still run.
        for (auto it = log.rbegin(); it != log.rend(); ++it) {
            try {
                if (it->sperre) {
                    // Values that are already back, such as one whose write failed before changing
                    // anything, are not written again.
                    if (LiesSperre(it->knoten) != it->grund)
                        SchreibeSperreRoh(it->knoten, it->grund);
                } else if (LiesHaken(it->knoten) != it->haken) {
                    SchreibeHakenRoh(it->knoten, it->haken);
                }
            } catch (...) {
                fehler.push_back(std::current_exception());
            }
        }
        m_phase = 0;
        AktualisiereZeilen();
        // A complete rollback passes on the original failure; otherwise a Sammelfehler carries it
        // first, followed by those of the rollback.
        const std::exception_ptr meldung = fehler.size() > 1
            ? std::make_exception_ptr(Sammelfehler("Kontrollkästchen: Das Zurücknehmen scheiterte teilweise; die Daten "
                                                   "können einen Zwischenstand zeigen.",
                  std::move(fehler)))
            : start;
        if (Anwendung::MeldeAusnahme(meldung))
            return HakenErgebnis::Verworfen;
        std::rethrow_exception(meldung);
    }
    // The phase is cleared and the rows are refreshed before the event, so a handler finds the new
    // states on screen and may start an operation of its own.
    m_phase = 0;
    AktualisiereZeilen();
    if (aenderungen.empty() && sperrwechsel.empty())
        return HakenErgebnis::Unveraendert;
    CheckStatesChangedArgs e(&CheckStatesChangedEvent(), aenderungen, std::move(sperrwechsel));
    RaiseEvent(e);
    return HakenErgebnis::Geaendert;
}

// A snapshot: showing a row may change the host's children.
std::vector<TreeViewItem*> TreeView::Zeilencontainer() const
{
    std::vector<TreeViewItem*> zeilen;
    Panel* host = Host();
    if (!host || host->VisualChildrenCount() == 0)
        return zeilen;
    UIElementCollection::Enumerator kinder(*host);
    while (kinder.MoveNext())
        if (kinder.Current()->LaufzeitTyp().IstGleichOderAbgeleitet(TreeViewItem::kTyp))
            zeilen.push_back(static_cast<TreeViewItem*>(kinder.Current()));
    return zeilen;
}

void TreeView::AktualisiereZeilen()
{
    // Only rows that have a container are refreshed; the others read their state when a container
    // is prepared for them.
    for (TreeViewItem* zeile : Zeilencontainer()) {
        const Objekt knoten = zeile->Knoten();
        if (knoten.HatWert())
            zeile->ZeigeHaken(true, LiesHaken(knoten), LiesSperre(knoten));
    }
}

Objekt TreeView::SelectedItem() const
{
    const auto& auswahl = m_modell.Auswahl();
    return auswahl.empty() ? Objekt{} : auswahl.front();
}

void TreeView::Auswaehlen(const Objekt& knoten)
{
    PruefeKnoten(knoten);
    m_modell.Waehle(knoten, IndexVon(knoten));
}

void TreeView::ScrollIntoView(const Objekt& knoten)
{
    PruefeKnoten(knoten);
    BringIndexIntoView(IndexVon(knoten));
}

std::int32_t TreeView::FokusIndex() const
{
    // Without a current row the first one takes the keyboard, and -1 means there are no rows at
    // all.
    if (m_modell.Aktuell() >= 0)
        return m_modell.Aktuell();
    return m_zeilen.empty() ? -1 : 0;
}

void TreeView::AuswahlGeaendert(const Auswahlmodell::Liste& neu, const Auswahlmodell::Liste& weg)
{
    // The shown rows are updated before the event is raised, so handlers see containers that match
    // the selection.
    for (TreeViewItem* zeile : Zeilencontainer())
        if (zeile->Knoten().HatWert())
            zeile->SetzeAusgewaehlt(m_modell.IstGewaehlt(zeile->Knoten()));
    Markiere(*this, false);
    SelectionChangedEventArgs e(&SelectionChangedEvent(), &neu, &weg);
    RaiseEvent(e);
}

void TreeView::ContainerFokussiert(TreeViewItem& container)
{
    m_fokus.Fokussiert(container);
}

void TreeView::Geklickt(TreeViewItem& container, PointerEventArgs& e, bool aufAufklapper, bool aufKaestchen)
{
    const Objekt knoten = container.Knoten();
    if (!knoten.HatWert())
        return;
    // A container that no longer stands for a row gives -1, and its click is ignored.
    const std::int32_t i = ItemContainerGenerator().IndexFromContainer(&container);
    if (i < 0)
        return;
    // The expander changes neither selection nor current row. The check box moves the current row
    // but leaves the selection alone, so that a click on it does not cost the user a multiple
    // selection.
    if (aufAufklapper) {
        if (HatKinder(knoten))
            SetzeAufgeklappt(knoten, !IstAufgeklappt(knoten));
        return;
    }
    if (aufKaestchen) {
        m_modell.SetzeAktuell(i);
        if (const auto baum = Baum(); baum && baum->HatHakenZugriff())
            SchalteHaken(knoten, false);
    } else if (e.GeaenderteTaste == ZeigerTasten::Rechts && m_modell.IstGewaehlt(knoten)) {
        // A right click keeps a selection for its context menu.
        m_modell.SetzeAktuell(i);
    } else {
        // Modifiers are dropped for the right button, so a right click outside the selection
        // selects just that row.
        m_modell.Klicke(i, e.GeaenderteTaste == ZeigerTasten::Rechts ? ModifierKeys::None : e.Modifikatoren);
    }
    Markiere(*this, false);
}

std::int32_t TreeView::ElternZeile(std::int32_t index) const
{
    return static_cast<std::int32_t>(m_zeilen.ElternIndex(static_cast<std::size_t>(index)));
}

void TreeView::TasteRunter(KeyEventArgs& e)
{
    if (m_zeilen.empty())
        return;
    const Key taste = Schreibrichtung::Waagrecht(this, e.Key);
    const std::int64_t f = FokusIndex();
    const std::int64_t letzte = static_cast<std::int64_t>(m_zeilen.size()) - 1;
    std::int64_t ziel = f + 1;
    ModifierKeys mods = e.Modifikatoren;
    const Objekt knoten = m_zeilen.Knoten(static_cast<std::size_t>(f));
    switch (taste) {
    case Key::Space:
        // With check boxes, the plain space bar switches the check state, for the whole selection
        // if the row is part of it. With a modifier, or without check boxes, it acts on the
        // selection instead.
        if (const auto baum = Baum(); mods == ModifierKeys::None && baum && baum->HatHakenZugriff()) {
            m_modell.SetzeAktuell(static_cast<std::int32_t>(f));
            SchalteHaken(knoten, true);
            e.SetHandled(true);
            return;
        }
        if (mods != ModifierKeys::None && mods != ModifierKeys::Control)
            return;
        m_modell.SetzeAktuell(static_cast<std::int32_t>(f));
        m_modell.Leertaste(mods);
        e.SetHandled(true);
        return;
    case Key::Left:
        e.SetHandled(true);
        // Left closes an open node first, and the next press goes to the parent. On a closed root
        // the key is still handled, so it does not reach an outer element.
        if (HatKinder(knoten) && IstAufgeklappt(knoten)) {
            SetzeAufgeklappt(knoten, false);
            return;
        }
        ziel = ElternZeile(static_cast<std::int32_t>(f));
        if (ziel < 0)
            return;
        // The modifiers are cleared because moving along the hierarchy is a plain step and should
        // not extend a selection.
        mods = ModifierKeys::None;
        break;
    case Key::Right:
        e.SetHandled(true);
        if (!HatKinder(knoten))
            return;
        mods = ModifierKeys::None;
        if (!IstAufgeklappt(knoten)) {
            SetzeAufgeklappt(knoten, true);
            return;
        }
        // The first child is the row directly below its expanded parent.
        ziel = f + 1;
        break;
    case Key::A:
        if (mods == ModifierKeys::Control && SelectionMode() != UI::SelectionMode::Single) {
            m_modell.AlleAuswaehlen();
            e.SetHandled(true);
        }
        return;
    default: {
        const std::optional<std::int64_t> z = m_fokus.Ziel(taste, f, letzte + 1);
        if (!z)
            return;
        ziel = *z;
        break;
    }
    }
    e.SetHandled(true);
    // The clamp works on 64-bit values before narrowing, so a target outside the rows lands on the
    // first or last row.
    m_fokus.Gehe(static_cast<std::int32_t>(std::clamp<std::int64_t>(ziel, 0, letzte)), mods);
}

void TreeView::PruefeKnoten(const Objekt& knoten)
{
    if (!knoten.HatWert())
        throw ArgumentNullException("knoten");
}

void TreeView::PruefeIndex(std::int32_t index) const
{
    const auto n = static_cast<std::int32_t>(m_zeilen.size());
    if (index < 0 || index >= n)
        throw ArgumentOutOfRangeException("index", fmt::format("Erlaubt ist 0 bis {}.", n - 1));
}

Objekt TreeView::KnotenAn(std::int32_t index) const
{
    PruefeIndex(index);
    return m_zeilen.Knoten(static_cast<std::size_t>(index));
}

std::int32_t TreeView::TiefeAn(std::int32_t index) const
{
    PruefeIndex(index);
    return m_zeilen.Tiefe(static_cast<std::size_t>(index));
}

std::int32_t TreeView::IndexVon(const Objekt& knoten) const
{
    // Compares by identity and returns the first match, so for a node listed twice this is the
    // upper row. The cost grows with the number of rows.
    for (std::size_t i = 0; i < m_zeilen.size(); ++i)
        if (Objekt::IstDasselbe(m_zeilen.Knoten(i), knoten))
            return static_cast<std::int32_t>(i);
    return -1;
}

bool TreeView::IstAufgeklappt(const Objekt& knoten) const
{
    PruefeKnoten(knoten);
    if (const auto baum = Baum())
        return IstAufgeklappt(*baum, knoten);
    return m_aufgeklappte.contains(knoten);
}

bool TreeView::IstAufgeklappt(const BaumdatenBasis& baum, const Objekt& knoten) const
{
    // A failed read, once taken, is "not expanded": the own notes are not
    // asked either.
    const std::optional<bool> antwort = Gemeldet(
        [&]() -> std::optional<bool> {
            bool wert = false;
            if (baum.LiesAufgeklappt(knoten, wert))
                return wert;
            return std::nullopt;
        },
        std::optional<bool>(false));
    // No answer from the adapter means it has no expanded state for this node, and the own note
    // decides.
    return antwort ? *antwort : m_aufgeklappte.contains(knoten);
}

void TreeView::SetzeAufgeklappt(const Objekt& knoten, bool aufgeklappt)
{
    PruefeKnoten(knoten);
    PruefeZugriff();
    if (const auto baum = Baum()) {
        bool geschrieben = false;
        m_schreibtAufgeklappt = true;
        try {
            geschrieben = Gemeldet([&] { return baum->SchreibeAufgeklappt(knoten, aufgeklappt); }, false);
        } catch (...) {
            m_schreibtAufgeklappt = false;
            throw;
        }
        m_schreibtAufgeklappt = false;
        if (geschrieben) {
            // The rows are re-read here even if the adapter took the value, so the change shows
            // without waiting for an announcement from the data.
            Aktualisiere(knoten);
            return;
        }
    }
    if (aufgeklappt)
        m_aufgeklappte.insert(knoten);
    else
        m_aufgeklappte.erase(knoten);
    Aktualisiere(knoten);
}

bool TreeView::HatKinder(const Objekt& knoten) const
{
    PruefeKnoten(knoten);
    return Anzahl(knoten) > 0;
}

Objekt TreeView::Wurzel(std::int32_t i) const
{
    return Gemeldet([&] { return Items().Element(i); }, Objekt{});
}

std::int32_t TreeView::Anzahl(const Objekt& knoten) const
{
    const auto baum = Baum();
    if (!baum)
        return 0;
    // Negative counts from the adapter are taken as 0, so loops over children and the casts behind
    // them need no check of their own.
    return std::max(0, Gemeldet([&] { return baum->AnzahlKinder(knoten); }, 0));
}

Objekt TreeView::Kind(const Objekt& knoten, std::int32_t i) const
{
    const auto baum = Baum();
    if (!baum)
        return {};
    return Gemeldet([&] { return baum->Kind(knoten, i); }, Objekt{});
}

void TreeView::MerkeKontext()
{
    Dispatcher::DispatcherKontext* kontext = Dispatcher::DispatcherKontext::Aktueller();
    if (!kontext)
        return;
    // The dispatcher is held weakly and passed on to the existing watches, each under its own
    // lock, because Fremd may be reading it. On a thread without a context the last known one
    // stays.
    m_kontext = kontext->DerDispatcher().weak_from_this();
    for (auto& [knoten, abo] : m_abos) {
        std::scoped_lock s(abo->sperre);
        abo->kontext = m_kontext;
    }
}

std::shared_ptr<IListe> TreeView::Kinderliste(const BaumdatenBasis& baum, const Objekt& knoten)
{
    return Gemeldet([&] { return baum.KinderListe(knoten); }, std::shared_ptr<IListe>());
}

std::int32_t TreeView::Zaehle(const std::shared_ptr<IListe>& liste)
{
    return liste ? std::max(0, Gemeldet([&] { return liste->Count(); }, 0)) : 0;
}

void TreeView::Beobachte(const Objekt& knoten, const std::shared_ptr<IListe>& liste)
{
    // One watch per node: a node listed in two places keeps its first one, since m_abos is keyed
    // by node.
    if (m_abos.contains(knoten))
        return;
    auto meldend = std::dynamic_pointer_cast<INotifyCollectionChanged>(liste);
    if (!meldend)
        return;
    auto zustand = std::make_shared<AboZustand>();
    zustand->baum = std::static_pointer_cast<TreeView>(shared_from_this());
    zustand->knoten = knoten;
    zustand->besitzer = Besitzer();
    zustand->kontext = m_kontext;
    Gemeldet([&] {
        // Subscribing comes first: if it fails, neither the list nor the map entry is stored and
        // the node simply has no watch. The callback holds the state weakly, so the list does not
        // keep it alive.
        zustand->token = meldend->CollectionChanged().Add(
            [schwach = std::weak_ptr<AboZustand>(zustand)](const Sammlungsaenderung&) { AboZustand::Rufe(schwach); });
        zustand->liste = std::move(meldend);
        m_abos.emplace(knoten, std::move(zustand));
    });
}

void TreeView::Loese(const Objekt& knoten)
{
    const auto it = m_abos.find(knoten);
    if (it == m_abos.end())
        return;
    // Unsubscribed before it is erased, so no announcement can start from a watch that the map has
    // already dropped.
    it->second->Loese();
    m_abos.erase(it);
}

void TreeView::LoeseAlle()
{
    for (auto& [knoten, abo] : m_abos)
        abo->Loese();
    m_abos.clear();
}

void TreeView::MeldeDeckel()
{
    if (m_deckelGemeldet)
        return;
    // Set before the report, which may leave by exception, so that later reads do not repeat it.
    m_deckelGemeldet = true;
    Elementmodell::MeldeOderWirf(InvalidOperationException(
        fmt::format("Mehr als {} sichtbare Knoten; der Rest wird nicht eingereiht.", kDeckel)));
}

// Appends the visible descendants of start in display order: a node is followed by its whole
// subtree before its next sibling. An explicit stack replaces recursion, so deep data does not use
// up the call stack. daneben is the number of rows set aside by the caller, which count towards
// the limit too.
void TreeView::SammleKinder(const Objekt& start, std::int32_t tiefe, std::size_t daneben)
{
    // Each children list is read once: its count and watch, then its
    // elements straight from it.
    struct Rahmen {
        Objekt knoten;
        std::shared_ptr<IListe> liste;
        std::int32_t naechstes;
        std::int32_t anzahl;
        std::int32_t tiefe;
        // The list's own array when it has one, to fetch ahead in.
        const ObservableCollection* feld = dynamic_cast<const ObservableCollection*>(liste.get());
    };
    const std::shared_ptr<const BaumdatenBasis> baum = Baum();
    if (!baum)
        return;
    std::vector<Rahmen> stapel;
    {
        std::shared_ptr<IListe> liste = Kinderliste(*baum, start);
        Beobachte(start, liste);
        const std::int32_t n = Zaehle(liste);
        stapel.push_back({start, std::move(liste), 0, n, tiefe});
    }
    while (!stapel.empty()) {
        // The reference is valid until a frame is pushed at the end of the pass, and nothing reads
        // it after that. The index is advanced before, so the frame continues at the next child
        // later.
        Rahmen& r = stapel.back();
        if (r.naechstes >= r.anzahl) {
            stapel.pop_back();
            continue;
        }
        const std::int32_t i = r.naechstes++;
        const std::int32_t t = r.tiefe + 1;
        // The sum is formed in 64 bits because i may be close to the largest 32-bit value.
        if (r.feld && i + std::int64_t{kVoraus} < r.feld->Count())
            Vorhole((*r.feld)[i + static_cast<std::int32_t>(kVoraus)]);
        Objekt kind = Gemeldet([&] { return r.liste->Element(i); }, Objekt{});
        if (!kind.HatWert())
            continue;
        if (m_zeilen.size() + daneben >= static_cast<std::size_t>(kDeckel)) {
            MeldeDeckel();
            return;
        }
        // Nothing changes the rows while they are read (m_liest), so the
        // new row's node is read in place.
        m_zeilen.Neu(std::move(kind), t);
        const Objekt& neu = m_zeilen.Knoten(m_zeilen.size() - 1);
        // The depth limit ends the descent in data that contains itself, where expanded nodes
        // would otherwise go on producing rows.
        if (t < kTiefengrenze && IstAufgeklappt(*baum, neu)) {
            std::shared_ptr<IListe> liste = Kinderliste(*baum, neu);
            const std::int32_t n = Zaehle(liste);
            if (n > 0) {
                Beobachte(neu, liste);
                stapel.push_back({neu, std::move(liste), 0, n, t});
            }
        }
    }
}

namespace {

// Counts one read of the rows for its scope.
struct Lesend {
    explicit Lesend(std::int32_t& z) noexcept
        : zaehler(z)
    {
        ++zaehler;
    }
    // Also runs when a read throws; otherwise m_liest would stay above 0 and later requests would
    // be queued and not carried out.
    ~Lesend() { --zaehler; }
    Lesend(const Lesend&) = delete;
    Lesend& operator=(const Lesend&) = delete;
    std::int32_t& zaehler;
};

// Rounds of re-reads after one read; what a list changing at every read
// still asks for waits for the next read.
constexpr int kNachleserunden = 8;

}

void TreeView::Neuaufbau()
{
    // Adapter code called during a read may ask for a rebuild. Changing the rows then would pull
    // them away from the running loop, so the wish is noted and carried out by Nachlesen.
    if (m_liest > 0) {
        m_neuaufbauNachholen = true;
        return;
    }
    {
        const Lesend lesend(m_liest);
        NeuaufbauJetzt();
    }
    Nachlesen();
}

void TreeView::Aktualisiere(const Objekt& knoten)
{
    PruefeKnoten(knoten);
    PruefeZugriff();
    if (m_liest > 0) {
        // A node is queued once, however often it is announced during the read.
        if (std::none_of(m_nachzulesen.begin(), m_nachzulesen.end(),
                [&](const Objekt& k) { return Objekt::IstDasselbe(k, knoten); }))
            m_nachzulesen.push_back(knoten);
        return;
    }
    {
        const Lesend lesend(m_liest);
        AktualisiereJetzt(knoten);
    }
    Nachlesen();
}

void TreeView::Nachlesen()
{
    for (int runde = 0; runde < kNachleserunden && (m_neuaufbauNachholen || !m_nachzulesen.empty()); ++runde) {
        // Each round counts as a read itself, so requests that arrive during it wait for the next
        // round.
        const Lesend lesend(m_liest);
        if (std::exchange(m_neuaufbauNachholen, false)) {
            // A full rebuild covers the queued nodes. The queue is emptied before the rebuild
            // starts, so requests arriving while it runs are kept.
            m_nachzulesen.clear();
            NeuaufbauJetzt();
            continue;
        }
        // The queue is taken out as a whole, because re-reading a node may add new entries to it.
        const std::vector<Objekt> liste = std::exchange(m_nachzulesen, {});
        for (const Objekt& k : liste)
            AktualisiereJetzt(k);
    }
}

void TreeView::NeuaufbauJetzt()
{
    const auto n = static_cast<std::int32_t>(m_zeilen.size());
    // Current row and anchor are indexes and lose their meaning with the old rows, so their nodes
    // are remembered and looked up again afterwards.
    const Objekt aktuell = m_modell.Aktuell() >= 0 && m_modell.Aktuell() < n
        ? m_zeilen.Knoten(static_cast<std::size_t>(m_modell.Aktuell()))
        : Objekt{};
    const Objekt anker = m_modell.Anker() >= 0 && m_modell.Anker() < n
        ? m_zeilen.Knoten(static_cast<std::size_t>(m_modell.Anker()))
        : Objekt{};
    MerkeKontext();
    LoeseAlle();
    // After a rebuild, nodes that could not be brought into step before get another try.
    m_unstimmig.clear();
    m_zeilen.Entferne(0, m_zeilen.size());

    const std::int32_t wurzeln = Items().Count();
    for (std::int32_t i = 0; i < wurzeln; ++i) {
        if (m_zeilen.size() >= static_cast<std::size_t>(kDeckel)) {
            MeldeDeckel();
            break;
        }
        Objekt wurzel = Wurzel(i);
        if (!wurzel.HatWert())
            continue;
        m_zeilen.Neu(wurzel, 0);
        if (IstAufgeklappt(wurzel))
            SammleKinder(wurzel, 0, 0);
    }

    // If the current node has no row any more, the first selected node takes its place; -1 leaves
    // the tree without a current row.
    std::int32_t neu = aktuell.HatWert() ? IndexVon(aktuell) : -1;
    if (neu < 0 && !m_modell.Auswahl().empty())
        neu = IndexVon(m_modell.Auswahl().front());
    m_modell.SetzeAktuell(neu);
    m_modell.SetzeAnker(anker.HatWert() ? IndexVon(anker) : -1);

    const Sammlungsaenderung reset;
    MeldeAnzeigeGeaendert(&reset);
    Markiere(*this, false);
}

void TreeView::AktualisiereJetzt(const Objekt& knoten)
{
    // A node without a row has nothing visible to update; its children are read when it appears.
    const std::int32_t b = IndexVon(knoten);
    if (b < 0)
        return;
    const auto ub = static_cast<std::size_t>(b);
    const std::int32_t d = m_zeilen.Tiefe(ub);
    // The block of a node reaches to the next row that is not deeper. For depths 0, 1, 2, 1, 0 and
    // the first node, e is 4 and the block is rows 1 to 3.
    std::size_t e = ub + 1;
    while (e < m_zeilen.size() && m_zeilen.Tiefe(e) > d)
        ++e;
    // The node's own watch first: often the only one, and then the block's
    // rows need no look-up each.
    Loese(knoten);
    if (e > ub + 1) {
        // Watches of collapsed rows are released before the rows go. The loop stops early once no
        // watch is left.
        for (std::size_t i = ub + 1; i < e && !m_abos.empty(); ++i)
            Loese(m_zeilen.Knoten(i));
        m_zeilen.Entferne(ub + 1, e);
        // The model holds indexes, so it has to follow the removal at once. In the example above,
        // three rows go and the indexes from 1 on move by -3.
        m_modell.Verschiebe(b + 1, -static_cast<std::int32_t>(e - ub - 1));
    }
    m_unstimmig.erase(knoten);
    MerkeKontext();
    if (IstAufgeklappt(knoten)) {
        // The rows behind the node step aside and the block is read straight
        // into place: a large block is neither copied nor turned, and the
        // rows keep their capacity between expands.
        Zeilenliste hinten = m_zeilen.Abtrennen(ub + 1);
        try {
            SammleKinder(knoten, d, hinten.size());
        } catch (...) {
            // The half-read block is dropped and the rows behind it come back. This matches the
            // shift already made in the model, so rows and indexes still agree when the exception
            // leaves.
            m_zeilen.Entferne(ub + 1, m_zeilen.size());
            m_zeilen.Anhaengen(std::move(hinten));
            throw;
        }
        const std::size_t neu = m_zeilen.size() - (ub + 1);
        m_zeilen.Anhaengen(std::move(hinten));
        // Shifted only when the rows are complete again, by the number of rows that came in.
        if (neu > 0)
            m_modell.Verschiebe(b + 1, static_cast<std::int32_t>(neu));
    }
    // The current row may have been inside the removed block; the first selected node then takes
    // over if it has a row.
    if (m_modell.Aktuell() < 0 && !m_modell.Auswahl().empty())
        m_modell.SetzeAktuell(IndexVon(m_modell.Auswahl().front()));
    const Sammlungsaenderung reset;
    MeldeAnzeigeGeaendert(&reset);
    Markiere(*this, false);
}

void TreeView::VergissMerkzettel()
{
    // The notes belong to nodes of one data source. They also hold those nodes, so clearing them
    // lets the old data go.
    m_aufgeklappte.clear();
    m_eigeneHaken.clear();
    m_eigeneSperren.clear();
    m_elternGemeldet = false;
    m_pruefliste.clear();
    m_unstimmig.clear();
}

void TreeView::OnItemsChanged(const Sammlungsaenderung& e)
{
    // A reset of the same source keeps the notes, so expanded nodes stay open. Only a different
    // source makes them void.
    if (e.Art == Aenderungsart::Reset && ItemsSource() != m_gemerkteQuelle) {
        m_gemerkteQuelle = ItemsSource();
        VergissMerkzettel();
    }
    Neuaufbau();
}

bool TreeView::Stimmt(std::int32_t index, bool aufgeklappt) const
{
    const auto i = static_cast<std::size_t>(index);
    // The last row has no row below it, so it agrees only when it is collapsed.
    if (i + 1 >= m_zeilen.size())
        return !aufgeklappt;
    // The next row one level down is this row's child; any other row's
    // parent lies further up, and is this node only when it is listed twice.
    const bool kind = m_zeilen.Tiefe(i + 1) == m_zeilen.Tiefe(i) + 1
        || Objekt::IstDasselbe(m_zeilen.Eltern(i + 1), m_zeilen.Knoten(i));
    return kind == aufgeklappt;
}

void TreeView::PruefeZeile(std::int32_t index, bool aufgeklappt)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_zeilen.size())
        return;
    const Objekt& knoten = m_zeilen.Knoten(static_cast<std::size_t>(index));
    // Near the depth limit, or with the list full, an expanded node may rightly have no child
    // rows. Such rows are left out, as re-reading could not bring them into step.
    if (m_zeilen.Tiefe(static_cast<std::size_t>(index)) >= kTiefengrenze - 1
        || m_zeilen.size() >= static_cast<std::size_t>(kDeckel))
        return;
    // A row that disagrees is queued for GleicheAb. A node that still disagreed after its last
    // re-read is in m_unstimmig and is not queued again, which keeps arranging and re-reading from
    // triggering each other endlessly.
    if (Stimmt(index, aufgeklappt))
        m_unstimmig.erase(knoten);
    else if (!m_unstimmig.contains(knoten))
        m_pruefliste.insert(knoten);
}

void TreeView::GleicheAb()
{
    if (m_pruefliste.empty())
        return;
    // Works on a copy with the list already emptied, because a re-read may prepare containers that
    // queue nodes again.
    const std::vector<Objekt> liste(m_pruefliste.begin(), m_pruefliste.end());
    m_pruefliste.clear();
    for (const Objekt& knoten : liste) {
        Aktualisiere(knoten);
        const std::int32_t i = IndexVon(knoten);
        if (i >= 0 && !Stimmt(i, IstAufgeklappt(knoten)))
            m_unstimmig.insert(knoten);
    }
}

// --- Row drags ---

void TreeView::LoeseZieher()
{
    // May be called at any time: the flag makes sure that the handler is removed once for each
    // time it was added.
    if (std::exchange(m_zieherAn, false))
        RemoveHandler(PointerMovedEvent(), m_zieher);
}

void TreeView::ZiehDruck(PointerEventArgs& e)
{
    if (!CanReorderItems() || e.GeaenderteTaste != ZeigerTasten::Links)
        return;
    bool aufZeile = false;
    Visual* v = e.Source();
    // Walks from the pressed element up to a row container that currently stands for a row. A
    // press beside the rows, on a scroll bar for instance, does not arm a drag.
    for (std::int32_t n = 0; v && v != this && n < kTiefengrenze; ++n, v = v->VisualParent()) {
        if (v->LaufzeitTyp().IstGleichOderAbgeleitet(TreeViewItem::kTyp)
            && ItemContainerGenerator().IndexFromContainer(static_cast<UIElement*>(v)) >= 0) {
            aufZeile = true;
            break;
        }
    }
    if (!aufZeile)
        return;
    const Graphics::Point p = e.PositionIn(this);
    m_ziehstart.Scharf(p.X, p.Y);
    // Removed first, so a second press without a release in between does not leave the handler
    // attached twice.
    LoeseZieher();
    AddHandler(PointerMovedEvent(), m_zieher);
    m_zieherAn = true;
}

void TreeView::ZiehBewegt(PointerEventArgs& e)
{
    if (!m_ziehstart.IstScharf())
        return;
    const Graphics::Point p = e.PositionIn(this);
    if (!m_ziehstart.Ueberschritten(p.X, p.Y) || !CanReorderItems())
        return;
    // From here on further moves must not start a second drag while the first is running.
    LoeseZieher();
    std::vector<Objekt> gezogen;
    // Collected by walking the rows and not the selection, so the nodes are dragged in display
    // order, whatever order they were selected in.
    for (std::size_t i = 0; i < m_zeilen.size() && gezogen.size() < ListenEintraege::kHoechstens; ++i)
        if (m_modell.IstGewaehlt(m_zeilen.Knoten(i)))
            gezogen.push_back(m_zeilen.Knoten(i));
    if (gezogen.empty())
        return;
    Knotenkarte<std::shared_ptr<IAenderbareListe>> herkunft;
    // The list each node comes from is determined before the drag begins, while the rows still
    // show where it belongs.
    for (const Objekt& k : gezogen)
        herkunft.emplace(k, GeschwisterVon(k));
    const auto selbst = std::static_pointer_cast<UIElement>(shared_from_this());
    auto eintraege = std::make_shared<const ListenEintraege>(selbst, std::move(gezogen), [&herkunft](const Objekt& o) {
        const auto it = herkunft.find(o);
        return it == herkunft.end() ? nullptr : it->second;
    });
    DragDrop::DoDragDrop(selbst, Listenziehen::Daten(std::move(eintraege), nullptr),
        static_cast<DragDropEffects>(
            static_cast<std::uint32_t>(DragDropEffects::Copy) | static_cast<std::uint32_t>(DragDropEffects::Move)));
}

std::shared_ptr<IAenderbareListe> TreeView::GeschwisterVon(const Objekt& knoten)
{
    const std::int32_t i = IndexVon(knoten);
    if (i < 0)
        return nullptr;
    const Zeile& z = m_zeilen[static_cast<std::size_t>(i)];
    // A root has no parent to ask for its list; its siblings are the items of the control itself.
    if (!z.Eltern.HatWert())
        return Listenziehen::Veraenderbar(*this);
    const auto baum = Baum();
    if (!baum)
        return nullptr;
    return Listenziehen::Veraenderbar(Gemeldet([&] { return baum->KinderListe(z.Eltern); }, std::shared_ptr<IListe>()));
}

bool TreeView::InGezogenen(const Objekt& knoten, const Knotenmenge& gezogen) const
{
    // Follows the parents through the rows. This keeps a node from being dropped into its own
    // subtree, which would cut that subtree off from the tree.
    Objekt k = knoten;
    for (std::int32_t n = 0; k.HatWert() && n <= kTiefengrenze; ++n) {
        if (gezogen.contains(k))
            return true;
        const std::int32_t i = IndexVon(k);
        if (i < 0)
            return false;
        k = m_zeilen.Eltern(static_cast<std::size_t>(i));
    }
    return false;
}

// A node the tree already holds must not be copied into it: it would get
// a second parent and the identity maps would break.
bool TreeView::ImBaum(const Objekt& knoten) const
{
    if (IndexVon(knoten) >= 0)
        return true;
    const auto baum = Baum();
    // A node below a collapsed parent has no row, so the adapter is asked whether it has a parent.
    // Without that accessor only the visible rows can tell.
    return baum && baum->HatElternVon() && Gemeldet([&] { return baum->Eltern(knoten).HatWert(); }, false);
}

// Finds the row under y and splits it by height: the upper quarter means before the node, the
// lower quarter after it, and the middle into it. With a height of 24, offsets below 6 go before
// and from 18 on after. Early returns leave Gueltig unset, which refuses the drop.
TreeView::Ablagestelle TreeView::Stelle(double y, const ListenEintraege& eintraege)
{
    Ablagestelle stelle;
    Knotenmenge gezogen(eintraege.Elemente().begin(), eintraege.Elemente().end());
    // Rows and control are both measured from the root, so their difference is the row's position
    // within the control, whatever the scroll offset is.
    const double oben = Listenziehen::ZuWurzel(*this, 0, 0).Y;
    double unten = 0;
    for (TreeViewItem* zeile : Zeilencontainer()) {
        const std::int32_t i = ItemContainerGenerator().IndexFromContainer(zeile);
        if (i < 0 || static_cast<std::size_t>(i) >= m_zeilen.size())
            continue;
        const double top = Listenziehen::ZuWurzel(*zeile, 0, 0).Y - oben;
        const double h = zeile->RenderHeight();
        unten = std::max(unten, top + h);
        const double g = y - top;
        // Written as a negation so that NaN is skipped too.
        if (!(g >= 0 && g < h))
            continue;
        const Zeile z = m_zeilen[static_cast<std::size_t>(i)];
        stelle.X = z.Tiefe * Einrueckung();
        if (g < h / 4 || g >= 3 * h / 4) {
            const bool davor = g < h / 4;
            // A place beside the node lies inside its parent, so it is the parent that must not be
            // among the dragged nodes or below one.
            if (z.Eltern.HatWert() && InGezogenen(z.Eltern, gezogen))
                return stelle;
            stelle.Ziel = GeschwisterVon(z.Knoten);
            if (!stelle.Ziel)
                return stelle;
            // The index counts within the list of siblings, not in rows; a place after the node is
            // one further.
            stelle.Index = Listenziehen::Stelle(*stelle.Ziel, z.Knoten) + (davor ? 0 : 1);
            stelle.Oben = davor ? top : top + h;
        } else {
            if (InGezogenen(z.Knoten, gezogen))
                return stelle;
            const auto baum = Baum();
            if (!baum)
                return stelle;
            stelle.Ziel = Listenziehen::Veraenderbar(
                Gemeldet([&] { return baum->KinderListe(z.Knoten); }, std::shared_ptr<IListe>()));
            if (!stelle.Ziel)
                return stelle;
            // Appended as the last child. The whole row is marked, and the node is noted so that
            // Abgelegt opens it and the new child can be seen.
            stelle.Index = stelle.Ziel->Count();
            stelle.Oben = top;
            stelle.Hoehe = h;
            stelle.Aufklappen = z.Knoten;
        }
        stelle.Gueltig = true;
        return stelle;
    }
    // No shown row contains y, so the nodes go to the end of the root list.
    stelle.Ziel = Listenziehen::Veraenderbar(*this);
    if (!stelle.Ziel)
        return stelle;
    // The end of the root list: the marker below the last shown row.
    stelle.Index = stelle.Ziel->Count();
    stelle.Oben = unten;
    stelle.Gueltig = true;
    return stelle;
}

namespace {

bool Verschiebt(const ListenEintraege& eintraege, const UIElement* baum, DragDropEffects effekt)
{
    // Within the same tree a drop moves, whatever effect is set, because a copy would put the same
    // node into the tree twice.
    return eintraege.Quelle().get() == baum || effekt == DragDropEffects::Move;
}

}

void TreeView::Darueber(DragEventArgs& e)
{
    if (e.Handled())
        return;
    const std::shared_ptr<const ListenEintraege> eintraege = Listenziehen::Eintraege(e);
    Ablagestelle stelle;
    if (eintraege) {
        stelle = Stelle(e.GetPosition(this).Y, *eintraege);
        // A copy from elsewhere is refused as soon as one of its nodes is already in this tree.
        if (stelle.Gueltig && !Verschiebt(*eintraege, this, e.Effekt))
            for (const Objekt& k : eintraege->Elemente())
                if (ImBaum(k)) {
                    stelle.Gueltig = false;
                    break;
                }
    }
    if (!stelle.Gueltig) {
        e.Effekt = DragDropEffects::None;
        m_marke.Verberge();
        return;
    }
    const double breite = RenderWidth() - stelle.X;
    // For a drop into a node the marker gets the middle and the height of the row: a top of 48 and
    // a height of 24 give 60 and 24. Between rows it gets the edge and a height of 2.
    if (stelle.Aufklappen.HatWert())
        m_marke.Zeige(*this, stelle.X, stelle.Oben + stelle.Hoehe / 2, breite, stelle.Hoehe);
    else
        m_marke.Zeige(*this, stelle.X, stelle.Oben, breite, 2);
    if (eintraege->Quelle().get() == this) {
        // The tree's own nodes are only moved. If the source does not allow moving, no effect is
        // offered, not even a copy.
        const bool verschiebbar
            = (static_cast<std::uint32_t>(e.Erlaubt) & static_cast<std::uint32_t>(DragDropEffects::Move)) != 0;
        e.Effekt = verschiebbar ? DragDropEffects::Move : DragDropEffects::None;
    }
    e.SetHandled(true);
}

void TreeView::Abgelegt(DragEventArgs& e)
{
    m_marke.Verberge();
    if (e.Handled())
        return;
    const std::shared_ptr<const ListenEintraege> eintraege = Listenziehen::Eintraege(e);
    if (!eintraege)
        return;
    // The place is computed again from the drop position instead of being kept from the last
    // Darueber, as the rows may have changed since.
    const Ablagestelle stelle = Stelle(e.GetPosition(this).Y, *eintraege);
    if (!stelle.Gueltig)
        return;
    const bool verschieben = Verschiebt(*eintraege, this, e.Effekt);
    if (!verschieben) {
        for (const Objekt& k : eintraege->Elemente())
            if (ImBaum(k)) {
                e.Effekt = DragDropEffects::None;
                return;
            }
    }
    if (!Listenziehen::Lege(*stelle.Ziel, stelle.Index, *eintraege, verschieben))
        return;
    e.Effekt = verschieben ? DragDropEffects::Move : DragDropEffects::Copy;
    e.SetHandled(true);
    // Opened before selecting and scrolling: the dropped nodes get their rows here, and
    // ScrollIntoView looks them up by row.
    if (stelle.Aufklappen.HatWert())
        SetzeAufgeklappt(stelle.Aufklappen, true);
    // The dropped nodes become the new selection, and the first of them is brought into view.
    m_modell.Leere();
    for (const Objekt& k : eintraege->Elemente())
        m_modell.Fuege(k);
    if (!eintraege->Elemente().empty())
        ScrollIntoView(eintraege->Elemente().front());
}

std::unique_ptr<AutomationPeer> TreeView::OnCreateAutomationPeer()
{
    return std::make_unique<Automation::TreeViewAutomationPeer>(*this);
}

}
