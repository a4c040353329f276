/*
 * Shows a list of items as containers in a panel, the host, which the control's template creates
 * through ElementPanel. ItemCollection reports changes to ElementeGeaendert, which hands them to a
 * virtualizing host or updates the children of a plain one. In a plain host the child at position
 * i belongs to item i, up to kDeckel; when a change cannot be applied under that rule, FuelleAlle
 * rebuilds the children. Containers are made by Container, filled by Bereite and emptied by
 * Raeume, and these call the overridable hooks under Gemeldet.
 */
#include "ui/controls/items/ItemsControl.h"

#include "base/Bereinigung.h"
#include "base/Exception.h"
#include "ui/controls/items/Gemeldet.h"
#include "ui/controls/items/VirtualizingStackPanel.h"
#include "ui/framework/layout/ScrollViewer.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/styling/ContentControl.h"
#include "ui/framework/styling/ContentPresenter.h"
#include "ui/framework/styling/Style.h"
#include "ui/framework/styling/VorlagenKontext.h"

#include <algorithm>
#include <exception>

#include <fmt/format.h>

namespace Zerant::UI {

namespace {

using Elementmodell::Gemeldet;
using Elementmodell::MeldeOderWirf;

const std::shared_ptr<const ItemsPanelTemplate>& StandardPanel()
{
    // One template serves every control; it runs its function on each Baue and so yields a new
    // panel each time.
    static const auto vorlage
        = std::make_shared<const ItemsPanelTemplate>([] { return std::shared_ptr<Panel>(Neu<StackPanel>()); });
    return vorlage;
}

bool IstPresenter(const UIElement& e) noexcept
{
    // Compares the exact type, so a class derived from ContentPresenter does not match and is not
    // given the item as content by the default hooks.
    return &e.LaufzeitTyp() == &ContentPresenter::kTyp;
}

// A reference of its own keeps the child alive after the panel has let go of it.
std::shared_ptr<UIElement> Teilen(UIElement& e)
{
    return std::static_pointer_cast<UIElement>(e.shared_from_this());
}

UIElement* KindAn(const Panel& panel, std::int32_t index)
{
    return dynamic_cast<UIElement*>(panel.GetVisualChild(index));
}

// An element shown as its own container would hold itself through its item
// value and never be freed; it holds this mark instead.
struct SelbstContainer {
    bool operator==(const SelbstContainer&) const = default;
};

Objekt ContainerWert(const UIElement& container, const Objekt& element)
{
    return element.AlsObjekt().get() == &container ? Objekt::Von(SelbstContainer{}) : element;
}

// Undoes ContainerWert: the mark is turned back into the container itself, so callers get the real
// item and never see the mark.
Objekt ElementVon(const UIElement& container)
{
    Objekt wert = container.GetValue(ItemsControl::ElementDesContainersProperty());
    if (wert.Als<SelbstContainer>())
        return Objekt(std::const_pointer_cast<UIElement>(
            std::static_pointer_cast<const UIElement>(container.shared_from_this())));
    return wert;
}

}

ItemsPanelTemplate::ItemsPanelTemplate(Baufunktion baue)
    : m_baue(std::move(baue))
{
    if (!m_baue)
        throw ArgumentNullException("baue");
}

std::shared_ptr<Panel> ItemsPanelTemplate::Baue() const
{
    std::shared_ptr<Panel> panel = m_baue();
    if (!panel)
        throw InvalidOperationException("Die Panel-Vorlage hat kein Panel geliefert.");
    return panel;
}

UIElement* ItemContainerGenerator::ContainerFromIndex(std::int32_t index) const
{
    // A virtualizing panel keeps its own mapping from item to container. In any other host the
    // child position is the item index.
    if (const VirtualizingPanel* virtuell = m_besitzer.VirtuellerHost())
        return index < 0 ? nullptr : virtuell->ContainerFuerIndex(index);
    const Panel* host = m_besitzer.m_host.get();
    if (!host || index < 0 || index >= host->VisualChildrenCount())
        return nullptr;
    return KindAn(*host, index);
}

std::int32_t ItemContainerGenerator::IndexFromContainer(const UIElement* container) const
{
    if (container == nullptr)
        throw ArgumentNullException("container");
    if (const VirtualizingPanel* virtuell = m_besitzer.VirtuellerHost())
        return virtuell->IndexVonContainer(container);
    Panel* host = m_besitzer.m_host.get();
    return host ? host->Children().IndexOf(container) : -1;
}

Objekt ItemContainerGenerator::ItemFromContainer(const UIElement* container) const
{
    if (container == nullptr)
        throw ArgumentNullException("container");
    const Panel* host = m_besitzer.m_host.get();
    // Only a direct child of the current host counts; an element deeper inside a row, or one
    // already removed, gives an empty item.
    if (!host || container->VisualParent() != host)
        return {};
    return ElementVon(*container);
}

ItemsControl::ItemsControl()
    : m_items(std::make_shared<ItemCollection>(*this))
{
}

// The thread test leaves the host untouched when the control is destroyed on a thread other than
// the host's.
ItemsControl::~ItemsControl()
{
    // A host that outlives its control must not name it.
    if (m_host && m_host->Besitzer() == AktuelleThreadId())
        m_host->ClearValue(ItemsOwnerProperty());
}

void ItemsControl::NachErzeugung()
{
    Control::NachErzeugung();
    // Registers the properties before the first change reaches them.
    HasItemsPropertyKey();
}

const ZerantProperty<bool>& ItemsControl::CanReorderItemsProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<ItemsControl>("CanReorderItems",
        {.Changed = [](ZerantObject& o, const bool&, const bool& neu) {
            // At the theme level, so a local or style value of AllowDrop wins.
            o.SetValue(UIElement::AllowDropProperty(), neu, Vorrang::Theme);
        }});
    return p;
}

const ZerantProperty<std::shared_ptr<IAufzaehlbar>>& ItemsControl::ItemsSourceProperty()
{
    static const auto& p = ZerantProperty<std::shared_ptr<IAufzaehlbar>>::Register<ItemsControl>("ItemsSource",
        {.Changed = [](ZerantObject& o, const auto&, const std::shared_ptr<IAufzaehlbar>& neu) {
            static_cast<ItemsControl&>(o).Items().SetzeQuelle(neu);
        }});
    return p;
}

const ZerantProperty<std::shared_ptr<const DataTemplate>>& ItemsControl::ItemTemplateProperty()
{
    static const auto& p = ZerantProperty<std::shared_ptr<const DataTemplate>>::Register<ItemsControl>(
        "ItemTemplate", {.Changed = [](ZerantObject& o, const auto&, const auto&) {
            // The template reaches a container only while it is being prepared, so existing
            // containers have to be rebuilt to pick it up. The container style and the string
            // format work the same way.
            static_cast<ItemsControl&>(o).AlleNeu();
        }});
    return p;
}

const ZerantProperty<std::shared_ptr<const UI::Style>>& ItemsControl::ItemContainerStyleProperty()
{
    static const auto& p = ZerantProperty<std::shared_ptr<const UI::Style>>::Register<ItemsControl>(
        "ItemContainerStyle", {.Changed = [](ZerantObject& o, const auto&, const auto&) {
            static_cast<ItemsControl&>(o).AlleNeu();
        }});
    return p;
}

const ZerantProperty<std::shared_ptr<const ItemsPanelTemplate>>& ItemsControl::ItemsPanelProperty()
{
    static const auto& p = ZerantProperty<std::shared_ptr<const ItemsPanelTemplate>>::Register<ItemsControl>(
        "ItemsPanel", {.Changed = [](ZerantObject& o, const auto&, const auto&) {
            // The panel is made while the control's template is applied, so refilling the present
            // host would not be enough.
            static_cast<ItemsControl&>(o).VorlageVeraltet();
        }});
    return p;
}

const ZerantPropertyKey<bool>& ItemsControl::HasItemsPropertyKey()
{
    static const auto& k = ZerantProperty<bool>::RegisterReadOnly<ItemsControl>("HasItems");
    return k;
}

const ZerantProperty<std::string>& ItemsControl::ItemStringFormatProperty()
{
    static const auto& p = ZerantProperty<std::string>::Register<ItemsControl>(
        "ItemStringFormat", {.Changed = [](ZerantObject& o, const auto&, const auto&) {
            static_cast<ItemsControl&>(o).AlleNeu();
        }});
    return p;
}

const ZerantProperty<ItemsControl*>& ItemsControl::ItemsOwnerProperty()
{
    // A plain pointer that keeps nothing alive: ErzeugeHost sets it, and LoeseHost or the
    // destructor clears it.
    static const auto& p = ZerantProperty<ItemsControl*>::RegisterAttached<ItemsControl>("ItemsOwner");
    return p;
}

const ZerantProperty<Objekt>& ItemsControl::ElementDesContainersProperty()
{
    static const auto& p = ZerantProperty<Objekt>::RegisterAttached<ItemsControl>("ElementDesContainers");
    return p;
}

std::int32_t ItemsControl::AnzeigeAnzahl() const
{
    // The item collection handles failures of its source itself; another shown list gets the same
    // treatment here, and a negative count becomes 0.
    if (AnzeigeIstItems())
        return m_items->Count();
    return Gemeldet([&] { return std::max(0, Anzeige().Count()); }, 0);
}

Objekt ItemsControl::LiesElement(std::int32_t index) const
{
    return Gemeldet([&] { return Anzeige().Element(index); }, Objekt());
}

VirtualizingPanel* ItemsControl::VirtuellerHost() const noexcept
{
    return dynamic_cast<VirtualizingPanel*>(m_host.get());
}

bool ItemsControl::IstSelbstContainer(const UIElement& container)
{
    return container.GetValue(ElementDesContainersProperty()).Als<SelbstContainer>() != nullptr;
}

double ItemsControl::ZeilenHoehe(std::int32_t index) const
{
    if (const VirtualizingPanel* virtuell = VirtuellerHost()) {
        // A row height the virtualizing panel can name goes first, since it needs no realized
        // container. Otherwise the rendered container is measured, and without one the result is
        // 0.
        if (const double h = virtuell->WirksameZeilenhoehe(); h > 0)
            return h;
    }
    const UIElement* container = m_generator.ContainerFromIndex(index);
    return container ? container->RenderHeight() : 0;
}

void ItemsControl::BringIndexIntoView(std::int32_t index)
{
    PruefeZugriff();
    if (index < 0 || index >= AnzeigeAnzahl())
        return;
    if (VirtualizingPanel* virtuell = VirtuellerHost()) {
        virtuell->BringIndexIntoView(index);
        return;
    }
    UIElement* container = m_generator.ContainerFromIndex(index);
    if (!container)
        return;
    ScrollViewer* viewer = nullptr;
    Visual* v = container->VisualParent();
    // Climbs from the container to the nearest ScrollViewer; the step limit ends the walk in any
    // case.
    for (std::int32_t schritt = 0; v && schritt < 1025 && !viewer; ++schritt, v = v->VisualParent())
        viewer = dynamic_cast<ScrollViewer*>(v);
    if (!viewer || !viewer->Content())
        return;
    Graphics::Matrix umkehr;
    // Without an inverse the container's place in the content cannot be computed, so nothing
    // scrolls.
    if (!viewer->Content()->LokalZuWurzel().TryInvert(umkehr))
        return;
    // Leads from the container to the root and from there back into the viewer's content, the
    // space in which the rectangle is handed over.
    const Graphics::Matrix m = container->LokalZuWurzel() * umkehr;
    const Graphics::Point a = m.Transform(0, 0);
    const Graphics::Point b = m.Transform(container->RenderWidth(), container->RenderHeight());
    // A mirrored or rotated container can swap its corners: (50, 10) and (0, 30) still give the
    // rectangle at 0, 10 with width 50 and height 20.
    viewer->ScrollIntoView(std::min(a.X, b.X), std::min(a.Y, b.Y), std::abs(b.X - a.X), std::abs(b.Y - a.Y));
}

void ItemsControl::MeldeAnzeigeGeaendert(const Sammlungsaenderung* e)
{
    PruefeZugriff();
    if (e == nullptr)
        throw ArgumentNullException("e");
    // ElementeGeaendert updates the host only while Items is the list shown, so a change of
    // another shown list reaches the host through here.
    if (VirtualizingPanel* virtuell = VirtuellerHost())
        virtuell->OnItemsChanged(*e);
    else if (const std::shared_ptr<Panel> host = m_host)
        Nachfuehren(*host, *e);
}

std::shared_ptr<Panel> ItemsControl::ElementPanel(VorlagenKontext* k)
{
    if (k == nullptr)
        throw ArgumentNullException("k");
    auto* control = dynamic_cast<ItemsControl*>(&k->Control());
    if (!control)
        throw InvalidOperationException("ElementPanel gehört in die Vorlage eines ItemsControl.");
    return control->ErzeugeHost();
}

ItemsControl* ItemsControl::GetItemsOwner(const UIElement* element)
{
    if (element == nullptr)
        throw ArgumentNullException("element");
    // The owner is set on host panels only, so other elements need no lookup.
    if (!dynamic_cast<const Panel*>(element))
        return nullptr;
    return element->GetValue(ItemsOwnerProperty());
}

ItemsControl* ItemsControl::ItemsControlFromItemContainer(const UIElement* container)
{
    if (container == nullptr)
        throw ArgumentNullException("container");
    const Panel* eltern = AlsTyp<Panel>(container->VisualParent());
    return eltern ? eltern->GetValue(ItemsOwnerProperty()) : nullptr;
}

std::shared_ptr<UIElement> ItemsControl::NeuerContainer()
{
    std::shared_ptr<UIElement> container = GetContainerForItemOverride();
    if (!container)
        throw InvalidOperationException("GetContainerForItemOverride hat keinen Container geliefert.");
    return container;
}

std::shared_ptr<UIElement> ItemsControl::Container(std::int32_t index)
{
    const Objekt element = LiesElement(index);
    std::shared_ptr<UIElement> container;
    if (IsItemItsOwnContainerOverride(element)) {
        auto selbst = std::dynamic_pointer_cast<UIElement>(element.AlsObjekt());
        // An item that is an element can sit in one place only. If it already has a parent, for
        // example because the list names it twice, a new container is made and the item becomes
        // its content.
        if (selbst && !selbst->VisualParent())
            container = std::move(selbst);
    }
    if (!container)
        container = NeuerContainer();
    Bereite(*container, element, index);
    return container;
}

void ItemsControl::Bereite(UIElement& container, const Objekt& element, std::int32_t index)
{
    // Stored before the hook runs, so the hook can already look the item up from the container.
    container.SetValue(ElementDesContainersProperty(), ContainerWert(container, element));
    // Saved and put back on every way out, because preparing one container can lead to preparing
    // another.
    const std::int32_t vorher = std::exchange(m_bereiteIndex, index);
    const auto zurueck = BeimVerlassen([&]() noexcept { m_bereiteIndex = vorher; });
    Gemeldet([&] { PrepareContainerForItemOverride(container, element); });
}

void ItemsControl::Raeume(UIElement& container)
{
    // Read before the value is cleared, as the hook still needs the item.
    const Objekt element = ElementVon(container);
    container.ClearValue(ElementDesContainersProperty());
    Gemeldet([&] { ClearContainerForItemOverride(container, element); });
}

bool ItemsControl::IsItemItsOwnContainerOverride(const Objekt& element)
{
    return element.IstObjekt() && element.AlsObjekt()->LaufzeitTyp().IstGleichOderAbgeleitet(UIElement::kTyp);
}

std::shared_ptr<UIElement> ItemsControl::GetContainerForItemOverride()
{
    return Neu<ContentPresenter>();
}

void ItemsControl::PrepareContainerForItemOverride(UIElement& container, const Objekt& element)
{
    // An item that is its own container keeps its content, data context and style; setting it as
    // its own content would make it contain itself.
    if (element.AlsObjekt().get() == &container)
        return;
    if (auto* c = dynamic_cast<ContentControl*>(&container)) {
        // Template and format go in before the content, so the content meets both already in
        // place.
        c->SetContentTemplate(ItemTemplate());
        c->SetContentStringFormat(ItemStringFormat());
        c->SetContent(element);
    } else if (IstPresenter(container)) {
        auto& p = static_cast<ContentPresenter&>(container);
        p.SetContentTemplate(ItemTemplate());
        p.SetContentStringFormat(ItemStringFormat());
        p.SetContent(element);
    }
    if (auto* f = dynamic_cast<FrameworkElement*>(&container)) {
        f->SetDataContext(element);
        // Without a container style nothing is set, and the container keeps the style it has.
        if (std::shared_ptr<const UI::Style> stil = ItemContainerStyle())
            f->SetStyle(std::move(stil));
    }
}

void ItemsControl::ClearContainerForItemOverride(UIElement& container, const Objekt& element)
{
    if (element.AlsObjekt().get() == &container)
        return;
    // Emptying the content lets go of the item, so a container that lives on does not hold it.
    if (auto* c = dynamic_cast<ContentControl*>(&container))
        c->SetContent({});
    else if (IstPresenter(container))
        static_cast<ContentPresenter&>(container).SetContent({});
}

const IListe& ItemsControl::Anzeige() const
{
    return *m_items;
}

void ItemsControl::OnItemsChanged(const Sammlungsaenderung&) {}

std::shared_ptr<const ControlTemplate> ItemsControl::StandardVorlage() const
{
    static const std::shared_ptr<const ControlTemplate> vorlage = ControlTemplate::Fuer<ItemsControl>(
        [](ItemsControl&, VorlagenKontext& k) { return std::shared_ptr<UIElement>(ElementPanel(&k)); });
    return vorlage;
}

Graphics::Size ItemsControl::MeasureOverride(double width, double height)
{
    const bool angewandt = ApplyTemplate();
    // The template was applied again but did not ask for a panel, so the old host no longer
    // belongs to the control's tree and is released. The flag is reset for the next measure.
    if (angewandt && !m_hostErzeugt)
        LoeseHost();
    m_hostErzeugt = false;
    return Control::MeasureOverride(width, height);
}

std::shared_ptr<Panel> ItemsControl::ErzeugeHost()
{
    // Runs before the new panel is filled: items that are their own containers must lose their old
    // parent first, or Container would wrap them.
    LoeseHost();
    const std::shared_ptr<const ItemsPanelTemplate> vorlage = ItemsPanel();
    std::shared_ptr<Panel> panel = (vorlage ? vorlage : StandardPanel())->Baue();
    // A template that hands out the same panel twice, or one with children, would break the match
    // between child position and item index.
    if (panel->VisualParent() || panel->VisualChildrenCount() > 0)
        throw InvalidOperationException("Die Panel-Vorlage muss ein neues, leeres Panel liefern.");
    panel->SetValue(ItemsOwnerProperty(), this);
    m_host = panel;
    m_hostErzeugt = true;
    // A virtualizing panel gets a reset and sees to its containers itself; a plain one is filled
    // at once.
    if (VirtualizingPanel* virtuell = VirtuellerHost())
        virtuell->OnItemsChanged(Sammlungsaenderung::Zurueckgesetzt());
    else
        FuelleAlle(*panel);
    return panel;
}

void ItemsControl::LoeseHost()
{
    if (!m_host)
        return;
    // Taken out of the member first, so hooks that run during the clearing find no host and get no
    // container from the generator.
    const std::shared_ptr<Panel> host = std::move(m_host);
    Leere(*host);
    if (auto* virtuell = dynamic_cast<VirtualizingPanel*>(host.get()))
        virtuell->HostVerloren();
    host->ClearValue(ItemsOwnerProperty());
}

void ItemsControl::AlleNeu()
{
    if (VirtualizingPanel* virtuell = VirtuellerHost())
        virtuell->OnItemsChanged(Sammlungsaenderung::Zurueckgesetzt());
    else if (const std::shared_ptr<Panel> host = m_host)
        FuelleAlle(*host);
}

void ItemsControl::Leere(Panel& panel)
{
    // Runs backwards, so each removal leaves the positions still to come unchanged.
    for (std::int32_t i = panel.VisualChildrenCount() - 1; i >= 0; --i) {
        UIElement* kind = KindAn(panel, i);
        if (!kind)
            continue;
        const std::shared_ptr<UIElement> halt = Teilen(*kind);
        // Removed before it is cleared, so the clearing hook sees a container without a parent;
        // the reference above keeps it alive until then.
        panel.Entferne(kind);
        Raeume(*halt);
    }
}

void ItemsControl::FuelleAlle(Panel& panel)
{
    Leere(panel);
    const std::int32_t n = AnzeigeAnzahl();
    for (std::int32_t i = 0; i < n && i < kDeckel; ++i)
        panel.FuegeHinzu(Container(i));
    if (n > kDeckel)
        MeldeDeckel(n);
}

void ItemsControl::MeldeDeckel(std::int32_t anzahl)
{
    // Set before the report, so each control reports this once at most, even if the report throws.
    if (std::exchange(m_deckelGemeldet, true))
        return;
    MeldeOderWirf(InvalidOperationException(
        fmt::format("{} Elemente in einem nicht virtualisierenden Panel: gezeigt werden die ersten {}. Für grosse "
                    "Listen ein VirtualizingStackPanel als ItemsPanel nehmen.",
            anzahl, kDeckel)));
}

// Preparing containers runs application code that may change the items again. Such a nested change
// is not applied in the middle of the running update; it only asks for another pass.
void ItemsControl::NachfuehrenGeschuetzt(Panel& panel, const Sammlungsaenderung& e)
{
    if (m_aktualisiert) {
        m_nochmal = true;
        return;
    }
    m_aktualisiert = true;
    // Resets both marks on an exception too; otherwise every later change would be taken for a
    // nested one and never shown.
    const auto zurueck = BeimVerlassen([&]() noexcept {
        m_aktualisiert = false;
        m_nochmal = false;
    });
    Nachfuehren(panel, e);
    for (std::int32_t nachfuellungen = 0; m_nochmal; ++nachfuellungen) {
        // Cleared before the refill, so a change made during the refill asks for one more pass.
        m_nochmal = false;
        // With a limit of N, passes 0 to N - 1 refill and the next one reports and stops, so items
        // that change on every refill cannot loop forever.
        if (nachfuellungen == kNachfuellungen) {
            MeldeOderWirf(InvalidOperationException(
                "Die Elemente ändern sich bei jedem Nachführen der Container erneut; der Rest entfällt."));
            break;
        }
        // Reads the list as it is now, so several nested changes are covered by one refill.
        FuelleAlle(panel);
    }
}

void ItemsControl::Nachfuehren(Panel& panel, const Sammlungsaenderung& e)
{
    NachfuehrenEinzeln(panel, e);
    // Catches a panel that fell behind: with 3 children, 5 items and a record that adds one, the
    // step yields 4 children and the refill makes it 5.
    if (panel.VisualChildrenCount() < std::min(kDeckel, AnzeigeAnzahl()))
        FuelleAlle(panel);
}

void ItemsControl::NachfuehrenEinzeln(Panel& panel, const Sammlungsaenderung& e)
{
    // Beyond the limit only the first items have containers, so a removal would have to bring in a
    // later item; a refill does that.
    if (!ItemCollection::Passt(e) || AnzeigeAnzahl() > kDeckel) {
        FuelleAlle(panel);
        return;
    }
    const std::int64_t c = panel.VisualChildrenCount();
    const std::int64_t neu = e.NeuerIndex;
    const std::int64_t alt = e.AlterIndex;
    const auto nimmHeraus = [&](std::int32_t index) {
        UIElement* kind = KindAn(panel, index);
        std::shared_ptr<UIElement> halt = kind ? Teilen(*kind) : nullptr;
        if (kind)
            panel.Entferne(kind);
        return halt;
    };
    switch (e.Art) {
    case Aenderungsart::Add: {
        // A position past the last child shows that the panel does not match the record; one equal
        // to the count appends.
        if (neu > c) {
            FuelleAlle(panel);
            return;
        }
        const auto k = static_cast<std::int32_t>(e.NeueElemente->size());
        // The containers read their items from the current list, not from the record, and go in
        // ascending order: 2 items at 1 take places 1 and 2 and push the rest back.
        for (std::int32_t j = 0; j < k; ++j)
            panel.FuegeEin(e.NeuerIndex + j, Container(e.NeuerIndex + j));
        return;
    }
    case Aenderungsart::Remove: {
        const auto k = static_cast<std::int64_t>(e.AlteElemente->size());
        if (alt + k > c) {
            FuelleAlle(panel);
            return;
        }
        for (std::int64_t j = 0; j < k; ++j) {
            // The index stays the same because the remaining children move up after each removal.
            if (std::shared_ptr<UIElement> kind = nimmHeraus(e.AlterIndex))
                Raeume(*kind);
        }
        return;
    }
    case Aenderungsart::Replace: {
        const auto k = static_cast<std::int32_t>(e.NeueElemente->size());
        if (neu + k > c) {
            FuelleAlle(panel);
            return;
        }
        for (std::int32_t j = 0; j < k; ++j) {
            const std::int32_t i = e.NeuerIndex + j;
            // Taken out before the new container is made, so an element put back in the same place
            // has no parent and can serve as its own container again.
            if (std::shared_ptr<UIElement> kind = nimmHeraus(i))
                Raeume(*kind);
            panel.FuegeEin(i, Container(i));
        }
        return;
    }
    case Aenderungsart::Move: {
        if (alt >= c || neu >= c) {
            FuelleAlle(panel);
            return;
        }
        // The same container moves on, neither cleared nor prepared again, so it keeps its state.
        // The new index counts without it, as in the collection's copy.
        if (std::shared_ptr<UIElement> kind = nimmHeraus(e.AlterIndex))
            panel.FuegeEin(e.NeuerIndex, std::move(kind));
        return;
    }
    default:
        FuelleAlle(panel);
    }
}

void ItemsControl::ElementeGeaendert(const Sammlungsaenderung& e)
{
    // Set first, so HasItems is already right when containers are prepared and when the hook below
    // runs.
    SetValue(HasItemsPropertyKey(), m_items->Count() > 0);
    if (AnzeigeIstItems()) {
        if (VirtualizingPanel* virtuell = VirtuellerHost())
            virtuell->OnItemsChanged(e);
        else if (const std::shared_ptr<Panel> host = m_host)
            NachfuehrenGeschuetzt(*host, e);
    }
    // Called last, so an override finds a plain host already updated; it is called even when the
    // list shown is not Items.
    Gemeldet([&] { OnItemsChanged(e); });
}

const ZerantProperty<Objekt>& HeaderedItemsControl::HeaderProperty()
{
    static const auto& p = ZerantProperty<Objekt>::Register<HeaderedItemsControl>("Header",
        {.Changed = [](ZerantObject& o, const Objekt&, const Objekt& neu) {
            static_cast<HeaderedItemsControl&>(o).OnHeaderChanged(neu);
        }});
    return p;
}

const ZerantProperty<std::shared_ptr<const DataTemplate>>& HeaderedItemsControl::HeaderTemplateProperty()
{
    static const auto& p
        = ZerantProperty<std::shared_ptr<const DataTemplate>>::Register<HeaderedItemsControl>("HeaderTemplate");
    return p;
}

void HeaderedItemsControl::OnHeaderChanged(const Objekt& header)
{
    // A text header also becomes the name that automation reports; any other header leaves the
    // name as it is.
    if (const std::string* text = header.Als<std::string>())
        Automation().SetName(*text);
}

}
