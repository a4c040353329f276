/*
 * Keeps a ribbon's visual tree in step with its tabs, groups, quick-access items and application
 * menu. Property and collection changes run into Ribbon::ReiterGeaendert, which remakes the header
 * row, moves groups into the bar and shows those of the selected tab. It needs the parts that
 * Aufbau stores in the ribbon, so earlier changes become visible only when OnApplyTemplate runs
 * it. Tabs and the menu reach the ribbon through a plain owner pointer, which the tab collection,
 * SetApplicationMenu and the destructor maintain. Opening the menu takes its own path, from the
 * menu's IsOpen property to MenueGeoeffnet.
 */
#include "ui/controls/items/menus/Ribbon.h"

#include "ui/accessibility/RibbonAutomationPeers.h"
#include "ui/controls/basic/Popup.h"
#include "ui/controls/basic/ToggleButton.h"
#include "ui/framework/input/GestenArgumente.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/tree/EventManager.h"

#include "base/Exception.h"

#include <algorithm>

namespace Zerant::UI {

namespace {

using Pinsel = std::shared_ptr<const Graphics::Brush>;

Pinsel Farbe(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return std::make_shared<const Graphics::SolidColorBrush>(Graphics::Color{a, r, g, b});
}

Thickness Rundum(double d)
{
    return {d, d, d, d};
}

// A tab or menu without a ribbon passes null here: its change is just stored, and the rebuild
// after it joins a ribbon reads it.
void Aendern(Ribbon* ribbon)
{
    if (ribbon != nullptr)
        Ribbon::ReiterGeaendert(*ribbon);
}

// An element that hangs in a panel leaves it before it goes elsewhere.
void AusPanel(UIElement& element)
{
    // Only a Panel parent is handled; an element under another kind of parent, or under none, is
    // left as it is. Callers run this right before adding the element to a new panel, because an
    // element has one visual parent at a time.
    Visual* eltern = element.VisualParent();
    if (eltern != nullptr && eltern->LaufzeitTyp().IstGleichOderAbgeleitet(Panel::kTyp))
        static_cast<Panel*>(eltern)->Entferne(&element);
}

}

// --- Collections ---

void RibbonGroupCollection::Geaendert()
{
    // Groups find the ribbon through their tab, so a tab can be filled first and added to a ribbon
    // afterwards.
    Aendern(m_tab.Eigner());
}

// Refuses a tab of this same ribbon as well, so a tab cannot be inserted twice.
void RibbonTabCollection::VorEinfuegen(RibbonTab& tab)
{
    if (tab.Eigner() != nullptr)
        throw InvalidOperationException("Der Reiter gehört schon zu einem Ribbon.");
}

void RibbonTabCollection::VorSetzen(RibbonTab&, RibbonTab& neu)
{
    // A tab of another ribbon would end up in two, and removing it from
    // either would clear its owner for both.
    if (neu.Eigner() != nullptr && neu.Eigner() != &m_ribbon)
        throw InvalidOperationException("Der Reiter gehört schon zu einem Ribbon.");
}

void RibbonTabCollection::NachEinfuegen(RibbonTab& tab)
{
    // From here on the tab's property handlers and its group list find the ribbon through this
    // pointer. NachEntfernen cuts the link, which also lets the tab join another ribbon.
    tab.m_eigner = &m_ribbon;
}

void RibbonTabCollection::NachEntfernen(RibbonTab& tab)
{
    tab.m_eigner = nullptr;
}

void RibbonTabCollection::Geaendert()
{
    // The selected index is brought into the new range before the rebuild reads it: with three
    // tabs and index 2 selected, removing one tab gives index 1.
    m_ribbon.CoerceValue(Ribbon::SelectedIndexProperty());
    Ribbon::ReiterGeaendert(m_ribbon);
}

void RibbonQuickAccessCollection::Geaendert()
{
    Ribbon::ReiterGeaendert(m_ribbon);
}

// --- RibbonTab ---

const ZerantProperty<std::string>& RibbonTab::HeaderProperty()
{
    // A new text rebuilds the whole header row, because the tab's button holds only a copy of it.
    static const auto& p = ZerantProperty<std::string>::Register<RibbonTab>("Header",
        {.Changed = [](ZerantObject& o, const std::string&, const std::string&) {
            Aendern(static_cast<RibbonTab&>(o).Eigner());
        }});
    return p;
}

const ZerantProperty<bool>& RibbonTab::IsContextualProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<RibbonTab>("IsContextual",
        {.Changed = [](ZerantObject& o, const bool&, const bool&) { Aendern(static_cast<RibbonTab&>(o).Eigner()); }});
    return p;
}

const ZerantProperty<bool>& RibbonTab::IsVisibleProperty()
{
    // Hiding the selected tab makes ReiterGeaendert select the first visible one; hiding another
    // tab just leaves its button out of the row.
    static const auto& p = ZerantProperty<bool>::Register<RibbonTab>("IsVisible",
        {.DefaultValue = true,
            .Changed = [](ZerantObject& o, const bool&, const bool&) { Aendern(static_cast<RibbonTab&>(o).Eigner()); }});
    return p;
}

// A property registers itself on the first call of its getter. Calling the getters from a static
// initializer does this once, with the first tab constructed.
void RibbonTab::Registriere()
{
    static const bool einmal = [] {
        HeaderProperty();
        IsContextualProperty();
        IsVisibleProperty();
        return true;
    }();
    (void)einmal;
}

RibbonTab::RibbonTab()
{
    Registriere();
}

// --- RibbonApplicationMenu ---

const ZerantProperty<std::string>& RibbonApplicationMenu::HeaderProperty()
{
    static const auto& p = ZerantProperty<std::string>::Register<RibbonApplicationMenu>("Header",
        {.DefaultValue = "Datei", .Changed = [](ZerantObject& o, const std::string&, const std::string&) {
             Aendern(static_cast<RibbonApplicationMenu&>(o).Eigner());
         }});
    return p;
}

const ZerantProperty<bool>& RibbonApplicationMenu::IsOpenProperty()
{
    // The property drives the popup, not the other way round: code that opens or closes the menu
    // sets IsOpen. A menu without a ribbon only stores the value.
    static const auto& p = ZerantProperty<bool>::Register<RibbonApplicationMenu>("IsOpen",
        {.Changed = [](ZerantObject& o, const bool&, const bool& neu) {
            if (UI::Ribbon* r = static_cast<RibbonApplicationMenu&>(o).Eigner())
                Ribbon::MenueGeoeffnet(*r, neu);
        }});
    return p;
}

void RibbonApplicationMenu::Registriere()
{
    static const bool einmal = [] {
        HeaderProperty();
        IsOpenProperty();
        return true;
    }();
    (void)einmal;
}

RibbonApplicationMenu::RibbonApplicationMenu()
{
    Registriere();
}

const ZerantProperty<std::string>& RibbonApplicationMenuItem::HeaderProperty()
{
    // The header is copied into the button's content, so content set directly stays only until the
    // header changes again.
    static const auto& p = ZerantProperty<std::string>::Register<RibbonApplicationMenuItem>("Header",
        {.Changed = [](ZerantObject& o, const std::string&, const std::string& neu) {
            static_cast<RibbonApplicationMenuItem&>(o).SetContent(Objekt::Von(neu));
        }});
    return p;
}

RibbonApplicationMenuItem::RibbonApplicationMenuItem()
{
    HeaderProperty();
    SetHorizontalContentAlignment(HorizontalAlignment::Left);
    SetPadding({16, 6, 32, 6});
}

// --- Ribbon ---

const ZerantProperty<std::int32_t>& Ribbon::SelectedIndexProperty()
{
    static const auto& p = ZerantProperty<std::int32_t>::Register<Ribbon>("SelectedIndex",
        {.Changed = [](ZerantObject& o, const std::int32_t&, const std::int32_t&) {
            ReiterGeaendert(static_cast<Ribbon&>(o));
        },
            .Coerce = [](ZerantObject& o, const std::int32_t& wert) {
                // Without tabs the upper bound would be -1, below the lower one, which std::clamp
                // does not allow; max keeps it at 0. With three tabs, 5 becomes 2 and -1 becomes
                // 0.
                const std::int32_t hoechster = std::max(0, static_cast<Ribbon&>(o).m_tabs.Count() - 1);
                return std::clamp(wert, 0, hoechster);
            }});
    return p;
}

const ZerantProperty<bool>& Ribbon::IsMinimizedProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<Ribbon>("IsMinimized",
        {.Changed = [](ZerantObject& o, const bool&, const bool&) { ReiterGeaendert(static_cast<Ribbon&>(o)); }});
    return p;
}

const ZerantProperty<RibbonDarstellung>& Ribbon::DarstellungProperty()
{
    // Validate accepts just the two enumerators, so a number cast to the enum, such as 2, is
    // refused.
    static const auto& p = ZerantProperty<RibbonDarstellung>::Register<Ribbon>("Darstellung",
        {.Changed = [](ZerantObject& o, const RibbonDarstellung&,
                        const RibbonDarstellung&) { ReiterGeaendert(static_cast<Ribbon&>(o)); },
            .Validate = [](const RibbonDarstellung& d) { return static_cast<std::uint8_t>(d) <= 1; }});
    return p;
}

void Ribbon::Registriere()
{
    static const bool einmal = [] {
        SelectedIndexProperty();
        IsMinimizedProperty();
        DarstellungProperty();
        // A class handler serves every ribbon, so it is registered once per type and gets the
        // ribbon from the sender. Registering it in the constructor would run Taste once for each
        // ribbon ever made.
        EventManager::RegisterClassHandler<KeyEventArgs>(
            &kTyp, KeyDownEvent(), [](UIElement& sender, KeyEventArgs& e) { Taste(static_cast<Ribbon&>(sender), e); });
        return true;
    }();
    (void)einmal;
}

Ribbon::Ribbon()
{
    Registriere();
    Automation().SetRolle(AutomationRolle::Registerliste);
}

Ribbon::~Ribbon()
{
    // The Closed handler holds a raw pointer to this ribbon while the popup is held by shared
    // pointers, so it is taken off before the ribbon goes.
    if (m_menuefenster)
        m_menuefenster->Closed().Remove(m_menueZu);
    // The descriptions outlive the ribbon; they must not point at it.
    for (const auto& tab : m_tabs.Liste())
        tab->m_eigner = nullptr;
    if (m_menue)
        m_menue->m_eigner = nullptr;
}

RibbonQuickAccessCollection& Ribbon::QuickAccessItems()
{
    // Made on first use; BaueKopfzeile takes a null m_schnell to mean that there are no
    // quick-access items.
    if (!m_schnell)
        m_schnell = std::make_unique<RibbonQuickAccessCollection>(*this);
    return *m_schnell;
}

void Ribbon::SetApplicationMenu(std::shared_ptr<RibbonApplicationMenu> menue)
{
    // Must come before the owner check, or setting the current menu again would throw.
    if (menue == m_menue)
        return;
    if (menue && menue->Eigner() != nullptr)
        throw InvalidOperationException("Das Menü gehört schon zu einem Ribbon.");
    // The old menu is released first, so it can be given to another ribbon. Passing null just
    // removes the menu, and the rebuild then leaves its button out.
    if (m_menue)
        m_menue->m_eigner = nullptr;
    m_menue = std::move(menue);
    if (m_menue)
        m_menue->m_eigner = this;
    ReiterGeaendert(*this);
}

RibbonTab* Ribbon::SelectedTab() const
{
    const std::int32_t i = SelectedIndex();
    // The check is needed although the index is coerced: without tabs the index is 0 and the count
    // is 0 too.
    return i >= 0 && i < m_tabs.Count() ? m_tabs[i].get() : nullptr;
}

// Gives null for a hidden tab, an unknown index and before the first rebuild. The pointer is good
// only until the next rebuild, which replaces the buttons.
ToggleButton* Ribbon::Reiterknopf(std::int32_t index) const
{
    const auto it = m_reiterknoepfe.find(index);
    return it != m_reiterknoepfe.end() ? it->second.get() : nullptr;
}

// Brings the visual tree to the current state and may be called again at will. The selection is
// settled first, since the buttons and the groups' visibility depend on it. Groups of unselected
// tabs stay in the bar but collapsed, so switching tabs moves no group between panels.
void Ribbon::ReiterGeaendert(Ribbon& ribbon)
{
    if (!ribbon.m_kopfzeile || !ribbon.m_leiste)
        return;
    RibbonTab* gewaehlt = ribbon.SelectedTab();
    if (gewaehlt != nullptr && !gewaehlt->IsVisible()) {
        const auto& tabs = ribbon.m_tabs.Liste();
        const auto erster = std::find_if(tabs.begin(), tabs.end(), [](const auto& t) { return t->IsVisible(); });
        // Setting the index calls this method again through the property's Changed handler, and
        // that inner run does the rebuild, hence the return. With tab 0 hidden, tab 1 visible and
        // index 0, the index becomes 1. When no tab is visible, the rebuild goes on with the
        // hidden one.
        if (erster != tabs.end() && erster - tabs.begin() != ribbon.SelectedIndex()) {
            ribbon.SetSelectedIndex(static_cast<std::int32_t>(erster - tabs.begin()));
            return;
        }
    }
    if (ribbon.m_menue) {
        for (const auto& item : ribbon.m_menue->Items().Liste()) {
            // This runs at every rebuild; insert reports true only the first time it meets a
            // pointer, so an item does not collect a further Click handler each time.
            if (ribbon.m_verdrahtet.insert(item.get()).second)
                MeldeMenueeintrag(*item, *ribbon.m_menue);
        }
    }
    BaueKopfzeile(ribbon, *ribbon.m_kopfzeile);

    Gruppenleiste& leiste = *ribbon.m_leiste;
    const bool einfach = ribbon.Darstellung() == RibbonDarstellung::Vereinfacht;
    // Groups are placed 2 below the top edge. The title row ends at 84 within a group, so 86 fit
    // into 88; a single row of 32 ends at 34 and fits into 36.
    leiste.SetHeight(einfach ? 36 : 88);
    leiste.SetVisibility(ribbon.IsMinimized() ? Visibility::Collapsed : Visibility::Visible);

    std::vector<std::pair<RibbonGroup*, const RibbonTab*>> alle;
    for (const auto& tab : ribbon.m_tabs.Liste()) {
        for (const auto& gruppe : tab->Groups().Liste()) {
            gruppe->SetEinzeilig(einfach);
            alle.emplace_back(gruppe.get(), tab.get());
        }
    }
    const auto inListe = [&alle](const UIElement* e) {
        return std::any_of(alle.begin(), alle.end(), [e](const auto& p) { return p.first == e; });
    };
    // The groups to drop are collected first, because removing a child inside the index loop would
    // shift those after it.
    std::vector<UIElement*> fort;
    for (std::int32_t i = 0; i < leiste.VisualChildrenCount(); ++i) {
        Visual* kind = leiste.GetVisualChild(i);
        if (kind->LaufzeitTyp().IstGleichOderAbgeleitet(RibbonGroup::kTyp) && !inListe(static_cast<UIElement*>(kind)))
            fort.push_back(static_cast<UIElement*>(kind));
    }
    for (UIElement* kind : fort)
        leiste.Entferne(kind);
    for (const auto& tab : ribbon.m_tabs.Liste()) {
        for (const auto& gruppe : tab->Groups().Liste()) {
            // A group already in this bar keeps its place. After a new template the parent is
            // still the old bar, so the group is moved over.
            if (gruppe->VisualParent() == &leiste)
                continue;
            AusPanel(*gruppe);
            leiste.FuegeHinzu(gruppe);
        }
    }
    gewaehlt = ribbon.SelectedTab();
    for (const auto& [gruppe, tab] : alle) {
        // The second condition matters when no tab is visible: the selected tab is then hidden
        // itself, and its groups stay collapsed.
        const bool zeigen = tab == gewaehlt && tab->IsVisible();
        gruppe->SetVisibility(zeigen ? Visibility::Visible : Visibility::Collapsed);
    }
    leiste.InvalidateMeasure();
    // The tab row was made anew: shown tips must drive its new buttons, not
    // the ones just dropped.
    if (ribbon.m_keyTipStufe >= 0)
        ZeigeKeyTips(ribbon, ribbon.m_keyTipStufe);
}

// Fills the row in a fixed order: menu button, quick-access items, tab buttons. Tab buttons are
// made anew each time, while the menu button and the quick-access elements are reused.
void Ribbon::BaueKopfzeile(Ribbon& ribbon, StackPanel& zeile)
{
    zeile.Children().Clear();
    ribbon.m_reiterknoepfe.clear();
    if (ribbon.m_menue) {
        if (!ribbon.m_anwendungsknopf)
            ribbon.m_anwendungsknopf = NeuerAnwendungsknopf(ribbon);
        ribbon.m_anwendungsknopf->SetContent(Objekt::Von(ribbon.m_menue->Header()));
        zeile.FuegeHinzu(ribbon.m_anwendungsknopf);
    }
    if (ribbon.m_schnell) {
        for (const auto& item : ribbon.m_schnell->Liste()) {
            if (item->LaufzeitTyp().IstGleichOderAbgeleitet(RibbonButton::kTyp)) {
                auto& knopf = static_cast<RibbonButton&>(*item);
                // Quick-access buttons take the smallest content, the symbol alone or the label if
                // there is no symbol. The check avoids rebuilding that content on later runs.
                if (knopf.Inhaltsstufe() != RibbonGroupStufe::Klein) {
                    knopf.SetInhaltsstufe(RibbonGroupStufe::Klein);
                    RibbonButton::Baue(knopf);
                }
            }
            AusPanel(*item);
            zeile.FuegeHinzu(item);
        }
    }
    static const Pinsel kontextuell = Farbe(64, 242, 142, 43);
    for (std::int32_t i = 0; i < ribbon.m_tabs.Count(); ++i) {
        const RibbonTab& tab = *ribbon.m_tabs[i];
        if (!tab.IsVisible())
            continue;
        auto knopf = Neu<ToggleButton>();
        knopf->SetContent(Objekt::Von(tab.Header()));
        knopf->SetIsChecked(i == ribbon.SelectedIndex());
        knopf->SetPadding({12, 4, 12, 4});
        if (tab.IsContextual())
            knopf->SetBackground(kontextuell);
        knopf->Automation().SetRolle(AutomationRolle::Registerkarte);
        Ribbon* r = &ribbon;
        // The handlers keep the tab's index, not the tab. That holds because a change to the tab
        // list replaces the buttons together with their indices.
        knopf->AddHandler(ButtonBase::ClickEvent(), [r, i](UIElement& sender, RoutedEventArgs&) {
            // The chosen tab stays chosen: a click on it must not leave its
            // button unchecked while its groups show.
            if (r->SelectedIndex() == i)
                static_cast<ToggleButton&>(sender).SetIsChecked(true);
            r->SetSelectedIndex(i);
        });
        knopf->AddHandler(UIElement::DoubleTappedEvent(),
            [r](UIElement&, TappedEventArgs&) { r->SetIsMinimized(!r->IsMinimized()); });
        // The key is the index in the tab list, not the place in the row: with tab 1 of three
        // hidden, the keys are 0 and 2.
        ribbon.m_reiterknoepfe[i] = knopf;
        zeile.FuegeHinzu(knopf);
    }
}

std::shared_ptr<Button> Ribbon::NeuerAnwendungsknopf(Ribbon& ribbon)
{
    auto knopf = Neu<Button>();
    knopf->SetPadding({12, 4, 12, 4});
    Ribbon* r = &ribbon;
    knopf->AddHandler(ButtonBase::ClickEvent(), [r](UIElement&, RoutedEventArgs&) {
        if (r->m_menue)
            r->m_menue->SetIsOpen(!r->m_menue->IsOpen());
    });
    // The popup and this button can appear in either order. Here the later button is linked to an
    // existing popup; Aufbau does the reverse when the button is already there.
    if (ribbon.m_menuefenster)
        ribbon.m_menuefenster->SetPlacementTarget(knopf);
    return knopf;
}

void Ribbon::MeldeMenueeintrag(UIElement& item, RibbonApplicationMenu& menue)
{
    // The menu holds its items and an item holds this handler, so a shared pointer here would form
    // a cycle that keeps the menu alive. The menu must itself be held by a shared_ptr for
    // shared_from_this to work.
    std::weak_ptr<RibbonApplicationMenu> schwach = std::static_pointer_cast<RibbonApplicationMenu>(menue.shared_from_this());
    item.AddHandler(ButtonBase::ClickEvent(), [schwach](UIElement&, RoutedEventArgs&) {
        if (const auto m = schwach.lock())
            m->SetIsOpen(false);
    });
}

void Ribbon::MenueGeoeffnet(Ribbon& ribbon, bool offen)
{
    if (!ribbon.m_menuefenster || !ribbon.m_menue)
        return;
    if (offen) {
        auto stapel = Neu<StackPanel>();
        stapel->SetOrientation(Orientation::Vertical);
        for (const auto& item : ribbon.m_menue->Items().Liste()) {
            // On a second opening the items still hang in the stack made last time, and must leave
            // it before they join the new one.
            AusPanel(*item);
            stapel->FuegeHinzu(item);
        }
        auto rahmen = Neu<Border>();
        rahmen->SetBackground(Farbe(255, 250, 250, 250));
        rahmen->SetBorderBrush(Farbe(255, 200, 200, 200));
        rahmen->SetBorderThickness(Rundum(1));
        rahmen->SetPadding(Rundum(4));
        rahmen->SetChild(stapel);
        ribbon.m_menuefenster->SetChild(rahmen);
    }
    ribbon.m_menuefenster->SetIsOpen(offen);
}

std::shared_ptr<UIElement> Ribbon::Aufbau(Ribbon& ribbon)
{
    // When a template is applied again, the handler must leave the old popup before the members
    // below are overwritten and the popup is out of reach.
    if (ribbon.m_menuefenster)
        ribbon.m_menuefenster->Closed().Remove(ribbon.m_menueZu);
    auto gitter = Neu<Grid>();
    for (int i = 0; i < 2; ++i) {
        auto zeile = std::make_shared<RowDefinition>();
        zeile->SetHeight(GridLength::Auto());
        gitter->RowDefinitions().Add(zeile);
    }
    ribbon.m_kopfzeile = Neu<StackPanel>();
    ribbon.m_kopfzeile->SetOrientation(Orientation::Horizontal);
    Grid::SetRow(*ribbon.m_kopfzeile, 0);
    ribbon.m_leiste = Neu<Gruppenleiste>();
    ribbon.m_leiste->SetHeight(88);
    Grid::SetRow(*ribbon.m_leiste, 1);
    // The layer spans both rows and joins the grid after them, so the tips are drawn over the tab
    // buttons and the commands alike.
    ribbon.m_ebene = Neu<KeyTipEbene>(ribbon);
    Grid::SetRowSpan(*ribbon.m_ebene, 2);
    ribbon.m_menuefenster = Neu<Popup>();
    ribbon.m_menuefenster->SetPlacement(PlacementMode::Bottom);
    ribbon.m_menuefenster->SetStaysOpen(false);
    if (ribbon.m_anwendungsknopf)
        ribbon.m_menuefenster->SetPlacementTarget(ribbon.m_anwendungsknopf);
    Ribbon* r = &ribbon;
    // A popup that closes by itself, as on a click outside, must reset IsOpen. Otherwise the menu
    // button's next click would flip a stale true to false and open nothing.
    ribbon.m_menueZu = ribbon.m_menuefenster->Closed().Add([r](Popup&) {
        if (r->m_menue)
            r->m_menue->SetIsOpen(false);
    });
    gitter->FuegeHinzu(ribbon.m_kopfzeile);
    gitter->FuegeHinzu(ribbon.m_leiste);
    gitter->FuegeHinzu(ribbon.m_ebene);
    gitter->FuegeHinzu(ribbon.m_menuefenster);

    auto wurzel = Neu<Border>();
    wurzel->SetChild(gitter);
    return wurzel;
}

std::shared_ptr<const ControlTemplate> Ribbon::StandardVorlage() const
{
    // One template serves all ribbons, so the lambda captures nothing and works on the ribbon it
    // is given.
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<Ribbon>([](Ribbon& r, VorlagenKontext& k) {
              auto wurzel = Aufbau(r);
              // Relies on Aufbau returning a Border as its root; changing that root means changing
              // this cast.
              auto* rahmen = static_cast<Border*>(wurzel.get());
              k.Binde(rahmen, &Border::BackgroundProperty(), &BackgroundProperty());
              k.Binde(rahmen, &Border::BorderBrushProperty(), &BorderBrushProperty());
              k.Binde(rahmen, &Border::BorderThicknessProperty(), &BorderThicknessProperty());
              return wurzel;
          });
    return vorlage;
}

void Ribbon::OnApplyTemplate()
{
    Control::OnApplyTemplate();
    // The header row and the bar exist from here on, so this run catches up on what was set
    // before.
    ReiterGeaendert(*this);
}

std::unique_ptr<AutomationPeer> Ribbon::OnCreateAutomationPeer()
{
    return std::make_unique<RibbonAutomationPeer>(*this);
}

}
