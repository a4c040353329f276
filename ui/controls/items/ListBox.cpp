/*
 * Turns pointer, keyboard and drag events into calls on the selection model of a list whose rows
 * sit in a virtualizing panel. A row handles its own press and focus events and passes them to the
 * list that owns it, while keys and drags are handled by the list itself. Press, move and release
 * share the drag start, the index of a postponed click and a move handler that is attached while a
 * drag may begin. A drag carries the selected items, and a drop inserts them at a place worked out
 * from the row positions, then selects them in the target list.
 */
#include "ui/controls/items/ListBox.h"
#include "ui/accessibility/SelectorItemAutomationPeer.h"

#include "base/Exception.h"
#include "ui/controls/items/VirtualizingStackPanel.h"
#include "ui/framework/input/DataObject.h"
#include "ui/framework/input/GestenArgumente.h"
#include "ui/framework/input/KeyEventArgs.h"
#include "ui/framework/input/PointerEventArgs.h"
#include "ui/framework/input/ZiehVorgang.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/ScrollViewer.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/tree/EventManager.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace Zerant::UI {

namespace {

// One template serves all list boxes, but its builder makes a new panel at each call, so no two
// controls share a host.
const std::shared_ptr<const ItemsPanelTemplate>& VirtuellesPanel()
{
    static const auto vorlage = std::make_shared<const ItemsPanelTemplate>(
        [] { return std::shared_ptr<Panel>(Neu<VirtualizingStackPanel>()); });
    return vorlage;
}

// Compares the whole modifier set, so Control together with Shift does not count.
bool NurSteuerung(ModifierKeys m) noexcept
{
    return m == ModifierKeys::Control;
}

// Wraps a member function as a class handler that skips events already handled. The cast holds
// because Registriere registers the result for the list box type.
template <typename A>
auto Klasse(void (ListBox::*schritt)(A&))
{
    return [schritt](UIElement& e, A& a) {
        if (!a.Handled())
            (static_cast<ListBox&>(e).*schritt)(a);
    };
}

}

// --- ListBox ---

const ZerantProperty<SelectionMode>& ListBox::SelectionModeProperty()
{
    // A change goes straight to the selection model, so the property and the model's mode stay in
    // step. Validation accepts the numeric values 0 to 2 and refuses, for instance, 3.
    static const auto& p = ZerantProperty<UI::SelectionMode>::Register<ListBox>("SelectionMode",
        {.DefaultValue = UI::SelectionMode::Single,
            .Changed = [](ZerantObject& o, const UI::SelectionMode&,
                           const UI::SelectionMode& neu) { static_cast<ListBox&>(o).Modell().SetModus(neu); },
            .Validate = [](const UI::SelectionMode& v) { return static_cast<std::uint8_t>(v) <= 2; }});
    return p;
}

void ListBox::Registriere()
{
    // The static initializer runs once per process, however many lists are built. Registering in
    // every constructor would add the class handlers again and run each step several times per
    // event.
    static const bool einmal = [] {
        SelectionModeProperty();
        EventManager::RegisterClassHandler<KeyEventArgs>(&kTyp, KeyDownEvent(), Klasse(&ListBox::TasteRunter));
        EventManager::RegisterClassHandler<RoutedEventArgs>(&kTyp, GotFocusEvent(), Klasse(&ListBox::FokusErhalten));
        EventManager::RegisterClassHandler<PointerEventArgs>(
            &kTyp, PreviewPointerPressedEvent(), Klasse(&ListBox::Scharf));
        EventManager::RegisterClassHandler<PointerEventArgs>(
            &kTyp, PreviewPointerReleasedEvent(), Klasse(&ListBox::Losgelassen));
        EventManager::RegisterClassHandler<DragEventArgs>(&kTyp, DragEnterEvent(), Klasse(&ListBox::Schwebt));
        EventManager::RegisterClassHandler<DragEventArgs>(&kTyp, DragOverEvent(), Klasse(&ListBox::Schwebt));
        EventManager::RegisterClassHandler<DragEventArgs>(&kTyp, DragLeaveEvent(), [](UIElement& e, DragEventArgs& a) {
            if (!a.Handled())
                static_cast<ListBox&>(e).m_marke.Verberge();
        });
        EventManager::RegisterClassHandler<DragEventArgs>(&kTyp, DropEvent(), [](UIElement& e, DragEventArgs& a) {
            // The marker goes whoever takes the drop.
            static_cast<ListBox&>(e).m_marke.Verberge();
            if (!a.Handled())
                static_cast<ListBox&>(e).Abgelegt(a);
        });
        return true;
    }();
    (void)einmal;
}

// The focus helper receives FokusIndex as a callback, so it reads the start row when it needs it
// and not a value frozen at construction.
ListBox::ListBox()
    : m_fokus(*this, Modell(), ListBoxItem::kTyp, [this] { return FokusIndex(); })
{
    Registriere();
    SetValue(ItemsPanelProperty(), VirtuellesPanel(), Vorrang::Theme);
    Automation().SetRolle(AutomationRolle::Liste);
    // The handler is kept in a field because LoeseBewegung must remove the very handler that
    // Scharf added.
    m_bewegung = NeuerRoutedEventHandler<PointerEventArgs>(
        [this](UIElement&, PointerEventArgs& e) { ZeigerBewegt(e); });
}

ListBox::~ListBox() = default;

// Nests the items host in a scroll viewer and that in a border. Padding is bound to the scroll
// viewer's margin, so it stays outside the scrolled area and does not move with the rows. Throws
// ArgumentNullException for a null context.
std::shared_ptr<UIElement> ListBox::Rahmen(VorlagenKontext* k)
{
    if (k == nullptr)
        throw ArgumentNullException("k");
    auto rahmen = Neu<Border>();
    k->Binde(rahmen.get(), &Border::BackgroundProperty(), &BackgroundProperty());
    k->Binde(rahmen.get(), &Border::BorderBrushProperty(), &BorderBrushProperty());
    k->Binde(rahmen.get(), &Border::BorderThicknessProperty(), &BorderThicknessProperty());
    k->Binde(rahmen.get(), &Border::CornerRadiusProperty(), &CornerRadiusProperty());
    auto bildlauf = k->Teil("PART_ScrollViewer", Neu<ScrollViewer>());
    k->Binde(bildlauf.get(), &FrameworkElement::MarginProperty(), &PaddingProperty());
    bildlauf->SetContent(ItemsControl::ElementPanel(k));
    rahmen->SetChild(bildlauf);
    return rahmen;
}

std::shared_ptr<const ControlTemplate> ListBox::StandardVorlage() const
{
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<ListBox>([](ListBox&, VorlagenKontext& k) { return Rahmen(&k); });
    return vorlage;
}

// An item that already is a ListBoxItem, or derives from one, is shown as it is instead of being
// wrapped in a new container.
bool ListBox::IsItemItsOwnContainerOverride(const Objekt& element)
{
    return element.IstObjekt() && element.AlsObjekt()->LaufzeitTyp().IstGleichOderAbgeleitet(ListBoxItem::kTyp);
}

std::shared_ptr<UIElement> ListBox::GetContainerForItemOverride()
{
    return Neu<ListBoxItem>();
}

void ListBox::ScrollIntoView(const Objekt& element)
{
    BringIndexIntoView(Items().IndexOf(element));
}

// The row that keyboard steps start from: the model's current row, else the selected one, else the
// first. It is -1 when nothing is current or selected and the list is empty.
std::int32_t ListBox::FokusIndex() const
{
    if (Modell().Aktuell() >= 0)
        return Modell().Aktuell();
    if (SelectedIndex() >= 0)
        return SelectedIndex();
    return Items().Count() > 0 ? 0 : -1;
}

std::int32_t ListBox::IndexVon(UIElement& container) const
{
    return ItemContainerGenerator().IndexFromContainer(&container);
}

Graphics::Size ListBox::ArrangeOverride(double width, double height)
{
    // The base arranges first, so the focus helper runs when the rows have their places.
    const Graphics::Size s = Selector::ArrangeOverride(width, height);
    m_fokus.NachAnordnung();
    return s;
}

void ListBox::FokusErhalten(RoutedEventArgs& e)
{
    m_fokus.Weiterreichen(e);
}

void ListBox::ContainerFokussiert(UIElement& container)
{
    m_fokus.Fokussiert(container);
}

// Called by a row for a left or right press. A container that no longer maps to an index is
// ignored and the event stays unhandled.
void ListBox::Geklickt(UIElement& container, PointerEventArgs& e)
{
    const std::int32_t index = IndexVon(container);
    if (index < 0)
        return;
    const bool gewaehlt = Modell().IstGewaehlt(ItemContainerGenerator().ItemFromContainer(&container));
    if (e.GeaenderteTaste == ZeigerTasten::Rechts) {
        // A right click keeps a selection for its context menu.
        if (gewaehlt)
            Modell().SetzeAktuell(index);
        else
            Modell().Klicke(index, ModifierKeys::None);
        return;
    }
    // A plain press on a selected row of a reorderable list waits for the release, since clicking
    // at once could reduce the selection before a drag can carry it. With rows 2, 5 and 7
    // selected, a press on 5 stores 5; Losgelassen then clicks it, unless ZeigerBewegt has started
    // a drag and reset the index to -1.
    if (CanReorderItems() && e.Modifikatoren == ModifierKeys::None && gewaehlt)
        m_aufgeschoben = index;
    else
        Modell().Klicke(index, e.Modifikatoren);
    e.SetHandled(true);
}

void ListBox::TasteRunter(KeyEventArgs& e)
{
    const std::int32_t n = Items().Count();
    if (n == 0)
        return;
    // The list is not empty here, so FokusIndex has at least row 0 to give and the start is not
    // -1.
    const std::int64_t c = FokusIndex();
    switch (e.Key) {
    case Key::Space:
        if (e.Modifikatoren != ModifierKeys::None && !NurSteuerung(e.Modifikatoren))
            return;
        // Leertaste takes no index, so the current row must be set before it is called.
        Modell().SetzeAktuell(static_cast<std::int32_t>(c));
        Modell().Leertaste(e.Modifikatoren);
        e.SetHandled(true);
        return;
    case Key::A:
        // In single mode the key stays unhandled and can be used by others.
        if (!NurSteuerung(e.Modifikatoren) || SelectionMode() == UI::SelectionMode::Single)
            return;
        Modell().AlleAuswaehlen();
        e.SetHandled(true);
        return;
    default:
        break;
    }
    // No target means the key does not navigate, and the event stays unhandled. Otherwise the
    // 64-bit result is clamped to the list before it is narrowed: with 10 items, 14 becomes 9 and
    // -3 becomes 0.
    const std::optional<std::int64_t> ziel = m_fokus.Ziel(e.Key, c, n);
    if (!ziel)
        return;
    e.SetHandled(true);
    m_fokus.Gehe(static_cast<std::int32_t>(std::clamp<std::int64_t>(*ziel, 0, n - 1)), e.Modifikatoren);
}

// --- Row drags ---

UIElement* ListBox::ContainerVon(Visual* quelle) const
{
    // Climbs from the event source towards this list and gives the first row that belongs to it.
    // The bound ends the walk even in an extremely deep tree.
    constexpr std::int32_t kMaxTiefe = 1024;
    for (std::int32_t n = 0; quelle && quelle != this && n < kMaxTiefe; ++n, quelle = quelle->VisualParent()) {
        if (!quelle->LaufzeitTyp().IstGleichOderAbgeleitet(ListBoxItem::kTyp))
            continue;
        auto* container = static_cast<UIElement*>(quelle);
        // A row of another list nested inside one of ours has no index here, so the climb goes on
        // to the outer row.
        if (ItemContainerGenerator().IndexFromContainer(container) >= 0)
            return container;
    }
    return nullptr;
}

void ListBox::LoeseBewegung()
{
    // The flag makes repeated calls harmless: the handler is removed once for each time it was
    // added.
    if (std::exchange(m_bewegungAn, false))
        RemoveHandler(PreviewPointerMovedEvent(), m_bewegung);
}

// A left press on a row arms a possible drag and remembers the start point in list coordinates,
// the same ones ZeigerBewegt compares with.
void ListBox::Scharf(PointerEventArgs& e)
{
    if (!CanReorderItems() || e.GeaenderteTaste != ZeigerTasten::Links || !ContainerVon(e.Source()))
        return;
    const Graphics::Point p = e.PositionIn(this);
    m_ziehbeginn.Scharf(p.X, p.Y);
    // A press that was not followed by a release may have left the handler attached; detaching
    // first keeps it from being added twice.
    LoeseBewegung();
    AddHandler(PreviewPointerMovedEvent(), m_bewegung);
    m_bewegungAn = true;
}

void ListBox::ZeigerBewegt(PointerEventArgs& e)
{
    const Graphics::Point p = e.PositionIn(this);
    if (!m_ziehbeginn.Ueberschritten(p.X, p.Y) || !CanReorderItems())
        return;
    // From here the gesture is a drag, so the postponed click is dropped. The handler is detached
    // before DoDragDrop, so further moves do not start a second drag.
    m_aufgeschoben = -1;
    LoeseBewegung();
    std::vector<Objekt> gewaehlt;
    const std::int32_t n = Items().Count();
    // Collects in list order, not in the order of selection: rows chosen as 7, then 2, travel as
    // 2, 7. Items without a value are skipped and the number is capped at kHoechstens.
    for (std::int32_t i = 0; i < n && gewaehlt.size() < ListenEintraege::kHoechstens; ++i) {
        Objekt element = Items()[i];
        if (element.HatWert() && Modell().IstGewaehlt(element))
            gewaehlt.push_back(std::move(element));
    }
    if (gewaehlt.empty())
        return;
    const auto selbst = std::static_pointer_cast<UIElement>(shared_from_this());
    const std::shared_ptr<IAenderbareListe> liste = Listenziehen::Veraenderbar(*this);
    auto eintraege = std::make_shared<const ListenEintraege>(
        selbst, std::move(gewaehlt), [&liste](const Objekt&) { return liste; });
    // Offers both copy and move; the drop target settles which one applies.
    DragDrop::DoDragDrop(selbst, Listenziehen::Daten(std::move(eintraege), nullptr),
        static_cast<DragDropEffects>(
            static_cast<std::uint32_t>(DragDropEffects::Copy) | static_cast<std::uint32_t>(DragDropEffects::Move)));
}

void ListBox::Losgelassen(PointerEventArgs&)
{
    m_ziehbeginn.Entschaerfe();
    LoeseBewegung();
    // The index is taken and cleared in one step, so a later release cannot repeat the click. The
    // range check covers items removed between press and release.
    const std::int32_t index = std::exchange(m_aufgeschoben, -1);
    if (index >= 0 && index < Items().Count())
        Modell().Klicke(index, ModifierKeys::None);
}

// Finds the insertion index and the marker height for a pointer at y, from the rows that currently
// have containers. A row's upper half inserts before it. With rows 0 to 2, each 20 high and
// starting at 0, y = 25 gives index 1 at 20, y = 35 gives index 2 at 40, and y = 55 gives index 3
// at 60.
ListBox::Stelle ListBox::Einfuegestelle(double y)
{
    const double oben = Listenziehen::ZuWurzel(*this, 0, 0).Y;
    bool gefunden = false;
    std::int32_t kleinster = std::numeric_limits<std::int32_t>::max();
    std::int32_t groesster = -1;
    double kleinsterY = 0;
    double groessterY = 0;
    if (Panel* host = Host(); host && host->VisualChildrenCount() > 0) {
        UIElementCollection::Enumerator kinder(*host);
        while (kinder.MoveNext()) {
            UIElement* kind = kinder.Current();
            if (!kind->LaufzeitTyp().IstGleichOderAbgeleitet(ListBoxItem::kTyp))
                continue;
            const std::int32_t index = ItemContainerGenerator().IndexFromContainer(kind);
            if (index < 0)
                continue;
            // Both tops are measured from the root, so their difference is the row's top in the
            // list's coordinates, the same space as y.
            const double top = Listenziehen::ZuWurzel(*kind, 0, 0).Y - oben;
            const double h = kind->RenderHeight();
            // Keeps the smallest matching index rather than the first match, so the result does
            // not depend on the order of the host's children.
            if (y < top + h / 2 && index < kleinster) {
                gefunden = true;
                kleinster = index;
                kleinsterY = top;
            }
            if (index > groesster) {
                groesster = index;
                groessterY = top + h;
            }
        }
    }
    if (gefunden)
        return {kleinster, kleinsterY};
    if (groesster >= 0)
        return {groesster + 1, groessterY};
    // Without any row container the drop appends, with the marker at the top.
    return {Items().Count(), 0};
}

// Serves both drag enter and drag over. Foreign data or a list that cannot be changed refuses the
// drop and leaves the event unhandled.
void ListBox::Schwebt(DragEventArgs& e)
{
    const std::shared_ptr<const ListenEintraege> eintraege = Listenziehen::Eintraege(e);
    if (!eintraege || !Listenziehen::Veraenderbar(*this)) {
        e.Effekt = DragDropEffects::None;
        m_marke.Verberge();
        return;
    }
    const Stelle stelle = Einfuegestelle(e.GetPosition(this).Y);
    m_marke.Zeige(*this, 0, stelle.Y, RenderWidth(), 2);
    // Within the same list the drop is a move or nothing, so a source that forbids moving gets no
    // effect. For entries from elsewhere the effect is left as it came.
    if (eintraege->Quelle().get() == this) {
        const bool verschiebbar
            = (static_cast<std::uint32_t>(e.Erlaubt) & static_cast<std::uint32_t>(DragDropEffects::Move)) != 0;
        e.Effekt = verschiebbar ? DragDropEffects::Move : DragDropEffects::None;
    }
    e.SetHandled(true);
}

void ListBox::Abgelegt(DragEventArgs& e)
{
    const std::shared_ptr<const ListenEintraege> eintraege = Listenziehen::Eintraege(e);
    const std::shared_ptr<IAenderbareListe> liste = Listenziehen::Veraenderbar(*this);
    if (!eintraege || !liste)
        return;
    const Stelle stelle = Einfuegestelle(e.GetPosition(this).Y);
    // A drop onto the source list is a move whatever the effect says; from another list the effect
    // decides, and anything but a move is a copy.
    const bool verschieben = eintraege->Quelle().get() == this || e.Effekt == DragDropEffects::Move;
    // When the insertion fails, the selection is left alone and the event stays unhandled.
    if (!Listenziehen::Lege(*liste, stelle.Index, *eintraege, verschieben))
        return;
    e.Effekt = verschieben ? DragDropEffects::Move : DragDropEffects::Copy;
    e.SetHandled(true);
    // The dropped items replace the former selection in this list, and the first of them is
    // scrolled into view.
    Modell().Leere();
    for (const Objekt& element : eintraege->Elemente())
        Modell().Fuege(element);
    if (!eintraege->Elemente().empty())
        ScrollIntoView(eintraege->Elemente().front());
}

// --- ListBoxItem ---

const std::shared_ptr<const Graphics::SolidColorBrush>& ListBoxItem::Durchsichtig()
{
    static const auto pinsel = std::make_shared<const Graphics::SolidColorBrush>(Graphics::Color{0, 255, 255, 255});
    return pinsel;
}

void ListBoxItem::Registriere()
{
    static const bool einmal = [] {
        EventManager::RegisterClassHandler<PointerEventArgs>(
            &kTyp, PointerPressedEvent(), [](UIElement& e, PointerEventArgs& a) {
                if (a.Handled()
                    || (a.GeaenderteTaste != ZeigerTasten::Links && a.GeaenderteTaste != ZeigerTasten::Rechts))
                    return;
                if (ListBox* liste = static_cast<ListBoxItem&>(e).Liste())
                    liste->Geklickt(e, a);
            });
        EventManager::RegisterClassHandler<RoutedEventArgs>(&kTyp, GotFocusEvent(), [](UIElement& e, RoutedEventArgs& a) {
            // Focus gained by an element inside the row also reaches this handler; only focus on
            // the row itself is reported to the list.
            if (a.Handled() || a.Source() != &e)
                return;
            if (ListBox* liste = static_cast<ListBoxItem&>(e).Liste())
                liste->ContainerFokussiert(e);
        });
        return true;
    }();
    (void)einmal;
}

ListBoxItem::ListBoxItem()
{
    Registriere();
    SetValue(BackgroundProperty(), Pinsel(Durchsichtig()), Vorrang::Theme);
    Automation().SetRolle(AutomationRolle::Listeneintrag);
    Automation().SetAktionen(AutomationAktionen::Auswaehlen);
}

void ListBoxItem::NachErzeugung()
{
    ContentControl::NachErzeugung();
    // Mirrors the selection into the automation state. Only the selected bit is set or cleared, so
    // the other state flags survive.
    m_auswahlAbo = Abonniere<bool>(Selector::IsSelectedProperty(), [this](ZerantObject&, const bool&, const bool& neu) {
        const auto bit = static_cast<std::uint16_t>(AutomationZustand::Ausgewaehlt);
        const auto alt = static_cast<std::uint16_t>(Automation().Zustand());
        Automation().SetZustand(static_cast<AutomationZustand>(neu ? alt | bit : alt & ~bit));
    });
}

ListBox* ListBoxItem::Liste() const
{
    ItemsControl* besitzer = ItemsControl::ItemsControlFromItemContainer(this);
    // The types are compared for identity, so an owner of any other type, even one derived from
    // ListBox, gives none, and this row then forwards neither clicks nor focus.
    return besitzer && &besitzer->LaufzeitTyp() == &ListBox::kTyp ? static_cast<ListBox*>(besitzer) : nullptr;
}

// Wraps the content presenter in a border that takes just the background from the item. Throws
// ArgumentNullException for a null context.
std::shared_ptr<UIElement> ListBoxItem::Zeile(VorlagenKontext* k)
{
    if (k == nullptr)
        throw ArgumentNullException("k");
    auto rahmen = Neu<Border>();
    k->Binde(rahmen.get(), &Border::BackgroundProperty(), &BackgroundProperty());
    rahmen->SetChild(ContentControl::Darsteller(k));
    return rahmen;
}

std::shared_ptr<const ControlTemplate> ListBoxItem::StandardVorlage() const
{
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<ListBoxItem>([](ListBoxItem&, VorlagenKontext& k) { return Zeile(&k); });
    return vorlage;
}

std::unique_ptr<AutomationPeer> ListBoxItem::OnCreateAutomationPeer()
{
    return std::make_unique<Automation::SelectorItemAutomationPeer>(*this);
}

}
