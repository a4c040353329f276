/*
 * Implements a menu entry that is itself an items control, so submenus nest with the same code.
 * The owner and the presence of items give the role, which steers hovering, arrow keys and the
 * template. Input ends in Betaetige, OnClick or a change of IsSubmenuOpen; that property's change
 * handler closes siblings or descendants, and the popup is bound to it. Methods that can close or
 * drop the entry first take a strong reference to it, so entries must be owned by a shared_ptr.
 */
#include "ui/controls/items/menus/MenuItem.h"
#include "ui/accessibility/SelectorItemAutomationPeer.h"

#include "base/Exception.h"
#include "base/GeneralCategoryTable.h"
#include "base/Unicode.h"
#include "base/Utf.h"
#include "ui/controls/basic/Popup.h"
#include "ui/controls/items/menus/ContextMenu.h"
#include "ui/controls/items/menus/Menu.h"
#include "ui/controls/items/menus/MenuBase.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/core/Anwendung.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/input/KeyEventArgs.h"
#include "ui/framework/input/PointerEventArgs.h"
#include "ui/framework/input/TextInputEventArgs.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/DockPanel.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/layout/PathIcon.h"
#include "ui/framework/styling/ContentPresenter.h"
#include "ui/framework/styling/ControlTemplate.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/tree/EventManager.h"
#include "ui/graphics/Brush.h"
#include "ui/theme/FluentGlyphe.h"

namespace Zerant::UI {

namespace {

// An exact type test, false for null. The casts to MenuItem in the climbing loops below depend on
// it.
bool IstEintrag(const ZerantObject* o) noexcept
{
    return o != nullptr && &o->LaufzeitTyp() == &MenuItem::kTyp;
}

bool IstSubmenuRolle(MenuItemRole r) noexcept
{
    return r == MenuItemRole::SubmenuItem || r == MenuItemRole::SubmenuHeader;
}

bool IstObenRolle(MenuItemRole r) noexcept
{
    return !IstSubmenuRolle(r);
}

char16_t Gross(char16_t c)
{
    // Clearing one bit turns ASCII lower case into upper case: a is 0x61 and becomes 0x41, A.
    // Other characters go through the general mapping.
    if (c >= u'a' && c <= u'z')
        return static_cast<char16_t>(c & ~0x20);
    return static_cast<char16_t>(GrossInvariant(static_cast<char32_t>(c)));
}

bool IstTastenzeichen(char16_t c) noexcept
{
    // An access key is a single UTF-16 unit, so half of a surrogate pair cannot be one.
    if (IstSurrogat(c))
        return false;
    return GeneralCategoryTable::IstBuchstabe(c) || GeneralCategoryTable::Of(c) == GeneralCategory::Nd;
}

// If the application accepts the report, the caller simply carries on; if not, the exception
// travels on to it.
void MeldeOderWirf(const std::exception_ptr& fehler)
{
    if (!Anwendung::MeldeAusnahme(fehler))
        std::rethrow_exception(fehler);
}

const std::shared_ptr<const Graphics::Brush>& Durchsichtig()
{
    static const std::shared_ptr<const Graphics::Brush> pinsel
        = std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{255, 255, 255, 0});
    return pinsel;
}

}

// --- Header scan ---

MenuItem::Kopftext MenuItem::Zerlege(std::u16string_view roh)
{
    // Splits a header at its underscores: Speichern _unter gives the text Speichern unter, the key
    // U and the index 10. The index counts UTF-16 units in the resulting text, not in the raw
    // header.
    Kopftext aus;
    for (std::size_t i = 0; i < roh.size(); ++i) {
        const char16_t c = roh[i];
        // An underscore at the very end has nothing to mark and is kept as text.
        if (c != u'_' || i + 1 == roh.size()) {
            aus.Text += c;
            continue;
        }
        const char16_t naechstes = roh[++i];
        // The first usable mark wins: _A_b gives the text Ab with the key A. A doubled underscore
        // stands for one in the text, so A__b gives A_b and no key.
        if (naechstes != u'_' && !aus.Taste && IstTastenzeichen(naechstes)) {
            aus.Taste = Gross(naechstes);
            aus.TastenIndex = aus.Text.size();
        }
        aus.Text += naechstes;
    }
    return aus;
}

// --- Registration ---

const TypedRoutedEvent<RoutedEventArgs>& MenuItem::ClickEvent()
{
    static const auto& e = EventManager::Register<RoutedEventArgs>("Click", RoutingStrategy::Bubble, &kTyp);
    return e;
}

const ZerantProperty<std::shared_ptr<ICommand>>& MenuItem::CommandProperty()
{
    static const auto& p = ZerantProperty<std::shared_ptr<ICommand>>::Register<MenuItem>("Command",
        {.Changed = [](ZerantObject& o, const std::shared_ptr<ICommand>&, const std::shared_ptr<ICommand>& neu) {
            static_cast<MenuItem&>(o).CommandGewechselt(neu);
        }});
    return p;
}

const ZerantProperty<Objekt>& MenuItem::CommandParameterProperty()
{
    // The parameter is part of what CanExecute is asked, so a new one can change whether the entry
    // is enabled.
    static const auto& p = ZerantProperty<Objekt>::Register<MenuItem>("CommandParameter",
        {.Changed = [](ZerantObject& o, const Objekt&, const Objekt&) { static_cast<MenuItem&>(o).PruefeCommand(); }});
    return p;
}

const ZerantProperty<bool>& MenuItem::IsCheckableProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<MenuItem>(
        "IsCheckable", {.Changed = [](ZerantObject& o, const bool&, const bool&) { static_cast<MenuItem&>(o).AutomationNeu(); }});
    return p;
}

const ZerantProperty<bool>& MenuItem::IsCheckedProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<MenuItem>(
        "IsChecked", {.Changed = [](ZerantObject& o, const bool&, const bool&) { static_cast<MenuItem&>(o).AutomationNeu(); }});
    return p;
}

const ZerantProperty<Objekt>& MenuItem::IconProperty()
{
    static const auto& p = ZerantProperty<Objekt>::Register<MenuItem>("Icon");
    return p;
}

const ZerantProperty<std::string>& MenuItem::InputGestureTextProperty()
{
    static const auto& p = ZerantProperty<std::string>::Register<MenuItem>("InputGestureText");
    return p;
}

const ZerantProperty<bool>& MenuItem::IsSubmenuOpenProperty()
{
    // Keys, pointer and popup all open or close a submenu through this property, so the rules in
    // UntermenueGeaendert hold for each of those ways.
    static const auto& p = ZerantProperty<bool>::Register<MenuItem>("IsSubmenuOpen",
        {.Changed = [](ZerantObject& o, const bool&, const bool& neu) { static_cast<MenuItem&>(o).UntermenueGeaendert(neu); }});
    return p;
}

const ZerantPropertyKey<MenuItemRole>& MenuItem::RolePropertyKey()
{
    // Read-only from outside; AktualisiereRolle derives the value from the owner and the items.
    static const auto& k
        = ZerantProperty<MenuItemRole>::RegisterReadOnly<MenuItem>("Role", {.DefaultValue = MenuItemRole::TopLevelItem});
    return k;
}

const ZerantPropertyKey<Objekt>& MenuItem::AnzeigeKopfPropertyKey()
{
    static const auto& k = ZerantProperty<Objekt>::RegisterReadOnly<MenuItem>("AnzeigeKopf");
    return k;
}

void MenuItem::Registriere()
{
    static const bool einmal = [] {
        ClickEvent();
        CommandProperty();
        CommandParameterProperty();
        IsCheckableProperty();
        IsCheckedProperty();
        IconProperty();
        InputGestureTextProperty();
        IsSubmenuOpenProperty();
        RolePropertyKey();
        AnzeigeKopfPropertyKey();
        // Wraps a member function as an event handler that skips handled events. Events bubble, so
        // an entry also sees those of entries nested in it; the steps themselves check where the
        // event came from.
        const auto zeiger = [](void (MenuItem::*schritt)(PointerEventArgs&)) {
            return [schritt](UIElement& e, PointerEventArgs& a) {
                if (!a.Handled())
                    (static_cast<MenuItem&>(e).*schritt)(a);
            };
        };
        EventManager::RegisterClassHandler<PointerEventArgs>(&kTyp, PointerPressedEvent(), zeiger(&MenuItem::Gedrueckt));
        EventManager::RegisterClassHandler<PointerEventArgs>(&kTyp, PointerReleasedEvent(), zeiger(&MenuItem::Losgelassen));
        EventManager::RegisterClassHandler<PointerEventArgs>(&kTyp, PointerEnteredEvent(), [](UIElement& e, PointerEventArgs& a) {
            if (!a.Handled())
                static_cast<MenuItem&>(e).Betreten();
        });
        EventManager::RegisterClassHandler<KeyEventArgs>(&kTyp, KeyDownEvent(), [](UIElement& e, KeyEventArgs& a) {
            if (!a.Handled())
                static_cast<MenuItem&>(e).TasteRunter(a);
        });
        EventManager::RegisterClassHandler<TextInputEventArgs>(&kTyp, TextInputEvent(), [](UIElement& e, TextInputEventArgs& a) {
            if (!a.Handled())
                static_cast<MenuItem&>(e).TextRunter(a);
        });
        return true;
    }();
    (void)einmal;
}

MenuItem::MenuItem()
{
    Registriere();
    Automation().SetRolle(AutomationRolle::Menueeintrag);
    Automation().SetAktionen(AutomationAktionen::Ausloesen);
    // The Tab key skips the entries; they get the focus from arrow keys, access keys and the
    // pointer.
    SetValue(IsTabStopProperty(), false, Vorrang::Theme);
}

MenuItem::~MenuItem()
{
    // Detaches from the command, which may outlive the entry and must not report changes to it
    // afterwards.
    if (m_beobachter)
        m_beobachter->Loese();
}

HandlerZeiger MenuItem::AddClick(std::function<void(MenuItem&, RoutedEventArgs&)> handler)
{
    return AddHandler(ClickEvent(), [h = std::move(handler)](UIElement& e, RoutedEventArgs& a) {
        h(static_cast<MenuItem&>(e), a);
    });
}

// --- Header, role and automation ---

void MenuItem::OnHeaderChanged(const Objekt& header)
{
    HeaderedItemsControl::OnHeaderChanged(header);
    // Cleared first, so that the access key of an old text does not survive a header that is not a
    // string.
    m_taste.reset();
    const std::string* text = header.Als<std::string>();
    if (text == nullptr) {
        SetValue(AnzeigeKopfPropertyKey(), header);
        return;
    }
    const Kopftext kopf = Zerlege(Utf8ZuUtf16(*text));
    m_taste = kopf.Taste;
    std::string anzeige = Utf16ZuUtf8(kopf.Text);
    // Assistive technology gets the text without the marking underscore: _Datei is announced as
    // Datei.
    Automation().SetName(anzeige);
    SetValue(AnzeigeKopfPropertyKey(), Objekt::Von(std::move(anzeige)));
}

void MenuItem::AktualisiereRolle()
{
    // The entries directly inside a menu bar are its top-level entries.
    const ItemsControl* besitzer = Besitzer();
    // An entry without an owner counts as a submenu entry until it is placed in a menu.
    const bool oben = besitzer != nullptr && besitzer->LaufzeitTyp().IstGleichOderAbgeleitet(Menu::kTyp);
    const bool kopf = HasItems();
    // Two yes-or-no questions give four roles: an entry with items directly in a bar is a
    // TopLevelHeader, one without items in a submenu a SubmenuItem.
    SetValue(RolePropertyKey(),
        oben ? (kopf ? MenuItemRole::TopLevelHeader : MenuItemRole::TopLevelItem)
             : (kopf ? MenuItemRole::SubmenuHeader : MenuItemRole::SubmenuItem));
    AutomationNeu();
}

void MenuItem::AutomationNeu()
{
    AutomationDaten& daten = Automation();
    // Starts from the present state and changes two bits, so flags set elsewhere are preserved.
    auto zustand = static_cast<std::uint16_t>(daten.Zustand());
    const auto setze = [&](AutomationZustand bit, bool an) {
        const auto b = static_cast<std::uint16_t>(bit);
        zustand = an ? static_cast<std::uint16_t>(zustand | b) : static_cast<std::uint16_t>(zustand & ~b);
    };
    // A check mark is reported only for a checkable entry, even if IsChecked is set.
    setze(AutomationZustand::Angekreuzt, IsCheckable() && IsChecked());
    setze(AutomationZustand::Aufgeklappt, IsSubmenuOpen());
    daten.SetZustand(static_cast<AutomationZustand>(zustand));
    // A submenu takes precedence: an entry that has items and is checkable too is offered as
    // expandable, not as a toggle.
    daten.SetAktionen(HasItems()       ? AutomationAktionen::AufZuklappen
                      : IsCheckable() ? AutomationAktionen::Umschalten
                                      : AutomationAktionen::Ausloesen);
}

void MenuItem::Vorbereiten(UIElement& container, const Objekt& element, std::shared_ptr<const DataTemplate> vorlage)
{
    // Separators come through here as well and need neither header nor role.
    if (!IstEintrag(&container))
        return;
    auto& eintrag = static_cast<MenuItem&>(container);
    // An entry placed in the menu directly is its own container and keeps the header it was given;
    // a generated one shows the data item.
    if (element.AlsObjekt().get() != &container) {
        eintrag.SetHeader(element);
        eintrag.SetHeaderTemplate(std::move(vorlage));
    }
    eintrag.AktualisiereRolle();
}

void MenuItem::OnItemsChanged(const Sammlungsaenderung& e)
{
    HeaderedItemsControl::OnItemsChanged(e);
    // Gaining the first item or losing the last one switches between header and plain item.
    AktualisiereRolle();
}

bool MenuItem::IsItemItsOwnContainerOverride(const Objekt& element)
{
    return IstMenueContainer(element);
}

std::shared_ptr<UIElement> MenuItem::GetContainerForItemOverride()
{
    return Neu<MenuItem>();
}

void MenuItem::PrepareContainerForItemOverride(UIElement& container, const Objekt& element)
{
    HeaderedItemsControl::PrepareContainerForItemOverride(container, element);
    Vorbereiten(container, element, ItemTemplate());
}

// --- Chain ---

ItemsControl* MenuItem::Besitzer() const
{
    return ItemsControl::ItemsControlFromItemContainer(this);
}

ContextMenu* MenuItem::Wurzel() const
{
    ItemsControl* besitzer = Besitzer();
    for (std::int32_t n = 0; IstEintrag(besitzer) && n < Visual::kMaxTiefe + 1; ++n)
        besitzer = static_cast<MenuItem*>(besitzer)->Besitzer();
    return besitzer != nullptr && &besitzer->LaufzeitTyp() == &ContextMenu::kTyp ? static_cast<ContextMenu*>(besitzer)
                                                                                 : nullptr;
}

std::int32_t MenuItem::Tiefe() const
{
    // Counts from 1 for an entry directly in a menu: an entry in a submenu of a submenu has depth
    // 3. UntermenueGeaendert compares this with the permitted depth.
    std::int32_t tiefe = 1;
    for (ItemsControl* b = Besitzer(); IstEintrag(b) && tiefe < Visual::kMaxTiefe;
         b = static_cast<MenuItem*>(b)->Besitzer())
        ++tiefe;
    return tiefe;
}

// Finds the nearest entry at or above an element. The pointer handlers use it to tell a hit on
// their own row from one on an entry nested inside.
MenuItem* MenuItem::Kopf(Visual* element)
{
    for (std::int32_t n = 0; element != nullptr && n <= Visual::kMaxTiefe; ++n, element = element->VisualParent()) {
        if (IstEintrag(element))
            return static_cast<MenuItem*>(element);
    }
    return nullptr;
}

MenuItem* MenuItem::ObersterKopf() const
{
    // Starts at the owner, so a top-level header does not find itself. Null means that no
    // top-level header lies above.
    ItemsControl* b = Besitzer();
    for (std::int32_t n = 0; IstEintrag(b) && n < Visual::kMaxTiefe; ++n) {
        auto* m = static_cast<MenuItem*>(b);
        if (m->Role() == MenuItemRole::TopLevelHeader)
            return m;
        b = m->Besitzer();
    }
    return nullptr;
}

// --- Activation ---

bool MenuItem::IsEnabledCore() const
{
    // Returns the cached answer of the command, which PruefeCommand keeps up to date; without a
    // command it is true.
    return m_befehlAn;
}

void MenuItem::Betaetige(bool fokussiereErsten)
{
    // Held: a click may close the menu that holds the last reference.
    const std::shared_ptr<ZerantObject> halt = shared_from_this();
    if (!IsEnabled())
        return;
    // An entry without items is a command and is clicked; one with items just opens.
    if (!HasItems()) {
        OnClick();
        return;
    }
    // The popup comes from the template, so the template has to exist before the submenu opens.
    ApplyTemplate();
    SetIsSubmenuOpen(true);
    // Asked again because UntermenueGeaendert closes the submenu at once when it is nested too
    // deeply.
    if (fokussiereErsten && IsSubmenuOpen())
        FokussiereErsten();
}

void MenuItem::OnClick()
{
    const std::shared_ptr<ZerantObject> halt = shared_from_this();
    if (!IsEnabled())
        return;
    ContextMenu* wurzel = Wurzel();
    const std::shared_ptr<ZerantObject> halteWurzel = wurzel ? wurzel->shared_from_this() : nullptr;
    // Command and parameter are read before handlers run, so a click handler that changes them
    // does not affect this activation.
    const std::shared_ptr<ICommand> befehl = Command();
    const Objekt parameter = CommandParameter();
    // Toggled before the event, so click handlers already read the new state.
    if (IsCheckable())
        SetIsChecked(!IsChecked());
    // The context menu closes first, so whatever the handler opens does not compete with it.
    if (wurzel != nullptr)
        wurzel->SetIsOpen(false);
    // Click comes before the command. If a click handler throws, the command is not executed and
    // the exception goes to MeldeOderWirf.
    try {
        RoutedEventArgs args(&ClickEvent());
        RaiseEvent(args);
        // Asked again at this point, since the click handlers may just have changed the answer.
        if (befehl && befehl->CanExecute(parameter))
            befehl->Execute(parameter);
    } catch (...) {
        MeldeOderWirf(std::current_exception());
    }
}

bool MenuItem::FokussiereErsten()
{
    EingabeVerwaltung* eingabe = EingabeVerwaltung::Von(this);
    bool gefunden = false;
    MenuBase::KindEintraege(*this, [&](MenuItem& m) {
        // True means go on: disabled and hidden entries are skipped, and the walk ends at the
        // first one that takes the focus.
        if (!m.IsEnabled() || m.Visibility() != Visibility::Visible)
            return true;
        EingabeVerwaltung* hier = eingabe ? eingabe : EingabeVerwaltung::Von(&m);
        gefunden = hier != nullptr && hier->Fokussiere(&m);
        return !gefunden;
    });
    return gefunden;
}

// --- Submenu ---

void MenuItem::UntermenueGeaendert(bool offen)
{
    const std::shared_ptr<ZerantObject> halt = shared_from_this();
    // Too deep: the submenu is closed again before the error is reported. That assignment calls
    // this method a second time with false, which runs the normal closing path.
    if (offen && Tiefe() > kMaxUntermenueTiefe) {
        SetIsSubmenuOpen(false);
        try {
            // Thrown and caught on the spot, so that MeldeOderWirf receives a real current
            // exception to report or rethrow.
            throw InvalidOperationException(
                "Untermenüs sind höchstens " + std::to_string(kMaxUntermenueTiefe) + " Ebenen tief.");
        } catch (...) {
            MeldeOderWirf(std::current_exception());
        }
        return;
    }
    AutomationNeu();
    ContextMenu* wurzel = Wurzel();
    if (offen) {
        // At most one entry among siblings stays open, so opening this one closes the others, each
        // with its own descendants.
        if (ItemsControl* besitzer = Besitzer()) {
            MenuBase::KindEintraege(*besitzer, [this](MenuItem& m) {
                if (&m != this)
                    m.SetIsSubmenuOpen(false);
                return true;
            });
        }
        if (wurzel != nullptr)
            MenuBase::Angemeldet(*wurzel);
        return;
    }
    // Closing spreads downwards: each open child runs this method in turn, so no deeper popup is
    // left behind.
    MenuBase::KindEintraege(*this, [](MenuItem& m) {
        m.SetIsSubmenuOpen(false);
        return true;
    });
    // The popup's Closed handler leads to PopupZu, which changes nothing as the property is
    // already false; so the two do not keep calling each other.
    if (const auto popup = m_popup.lock(); popup && popup->IsOpen())
        popup->SetIsOpen(false);
    if (wurzel != nullptr && !wurzel->IsOpen())
        MenuBase::PruefeAnmeldung(*wurzel);
}

// The way back from the popup: if it closes by itself, the property follows.
void MenuItem::PopupZu()
{
    if (IsSubmenuOpen())
        SetIsSubmenuOpen(false);
}

// --- Command ---

void MenuItem::CommandGewechselt(const std::shared_ptr<ICommand>& neu)
{
    // The observer gets a weak pointer, so a long-lived command does not keep the entry alive.
    BefehlsBeobachter::Wechsle(
        m_beobachter, weak_from_this(), neu, [](ZerantObject& o) { static_cast<MenuItem&>(o).PruefeCommand(); });
    PruefeCommand();
}

void MenuItem::PruefeCommand()
{
    const auto befehl = Command();
    // An entry without a command counts as enabled.
    const bool an = !befehl || befehl->CanExecute(CommandParameter());
    // Leaves early when the answer is the same, so frequent change reports from a command do not
    // recompute the enabled state.
    if (an == m_befehlAn)
        return;
    m_befehlAn = an;
    AktualisiereIsEnabled();
}

// --- Pointer ---

void MenuItem::Gedrueckt(PointerEventArgs& e)
{
    // Kopf rejects presses that belong to an entry nested in this one's visual tree.
    if (e.GeaenderteTaste != ZeigerTasten::Links || Kopf(e.Source()) != this)
        return;
    e.SetHandled(true);
    // A plain item consumes the press but acts on the release, in Losgelassen.
    if (!HasItems())
        return;
    const std::shared_ptr<ZerantObject> halt = shared_from_this();
    SetIsSubmenuOpen(!IsSubmenuOpen());
    if (!IsSubmenuOpen() && Role() == MenuItemRole::TopLevelHeader) {
        if (ContextMenu* wurzel = Wurzel())
            wurzel->SchliesseAlle(true);
    }
}

void MenuItem::Losgelassen(PointerEventArgs& e)
{
    // Entries with items have already reacted to the press. Where the press began is not asked, so
    // pressing elsewhere, dragging here and letting go can activate an item.
    if (e.GeaenderteTaste != ZeigerTasten::Links || HasItems() || Kopf(e.Source()) != this)
        return;
    e.SetHandled(true);
    if (IsEnabled())
        OnClick();
}

void MenuItem::Betreten()
{
    ItemsControl* besitzer = Besitzer();
    if (!IsEnabled() || besitzer == nullptr)
        return;
    // Hovering over the bar does nothing until one of its menus is open; from then on the open
    // menu follows the pointer.
    if (IstObenRolle(Role())) {
        bool offen = false;
        MenuBase::KindEintraege(*besitzer, [&](MenuItem& m) {
            offen = m.IsSubmenuOpen();
            return !offen;
        });
        if (!offen)
            return;
    }
    const std::shared_ptr<ZerantObject> halt = shared_from_this();
    // The focus follows the pointer, so arrow keys continue from the entry last hovered over.
    if (EingabeVerwaltung* eingabe = EingabeVerwaltung::Von(this))
        eingabe->Fokussiere(this);
    if (HasItems()) {
        ApplyTemplate();
        SetIsSubmenuOpen(true);
        return;
    }
    // An item without a submenu closes the submenu a sibling still has open.
    MenuBase::KindEintraege(*besitzer, [](MenuItem& m) {
        m.SetIsSubmenuOpen(false);
        return true;
    });
}

// --- Keys ---

std::optional<char16_t> MenuItem::Zeichen(Key taste) noexcept
{
    const int k = static_cast<int>(taste);
    // Relies on D0 to D9 and A to Z having consecutive values: D7 is 7 past D0 and gives the
    // character 7.
    if (k >= static_cast<int>(Key::D0) && k <= static_cast<int>(Key::D9))
        return static_cast<char16_t>(u'0' + (k - static_cast<int>(Key::D0)));
    if (k >= static_cast<int>(Key::A) && k <= static_cast<int>(Key::Z))
        return static_cast<char16_t>(u'A' + (k - static_cast<int>(Key::A)));
    return std::nullopt;
}

std::optional<char16_t> MenuItem::ZeichenAusText(std::int32_t zeichen) noexcept
{
    // Characters below 128 arrive as keys through Zeichen and would act twice here; those above
    // 0xFFFF do not fit into one char16_t.
    if (zeichen < 128 || zeichen > 0xFFFF || !IstTastenzeichen(static_cast<char16_t>(zeichen)))
        return std::nullopt;
    return static_cast<char16_t>(zeichen);
}

bool MenuItem::HatZugriffstaste(char16_t zeichen) const noexcept
{
    // The stored key is upper case already, so only the typed character needs converting.
    return m_taste && *m_taste == Gross(zeichen);
}

bool MenuItem::ZugriffstasteDruecken(ItemsControl& besitzer, char16_t zeichen)
{
    // Strong references, because focusing or activating an entry can change the items while the
    // list is in use.
    std::vector<std::shared_ptr<MenuItem>> kandidaten;
    MenuBase::KindEintraege(besitzer, [&](MenuItem& m) {
        if (m.IsEnabled() && m.Visibility() == Visibility::Visible && m.HatZugriffstaste(zeichen))
            kandidaten.push_back(std::static_pointer_cast<MenuItem>(m.shared_from_this()));
        return true;
    });
    if (kandidaten.empty())
        return false;
    std::shared_ptr<MenuItem> ziel = kandidaten.front();
    EingabeVerwaltung* eingabe = EingabeVerwaltung::Von(&besitzer);
    const UIElement* fokus = eingabe ? eingabe->FocusedElement() : nullptr;
    // Several entries share the key: the focus moves to the one after the focused entry and wraps
    // around. With three of them and the last focused, (2 + 1) % 3 gives 0, the first.
    if (kandidaten.size() != 1) {
        for (std::size_t i = 0; i < kandidaten.size(); ++i) {
            if (kandidaten[i].get() == fokus)
                ziel = kandidaten[(i + 1) % kandidaten.size()];
        }
    }
    if (EingabeVerwaltung* hier = EingabeVerwaltung::Von(ziel.get()))
        hier->Fokussiere(ziel.get());
    // Only a unique match is activated; with several, the user still has to confirm with Enter or
    // Space.
    if (kandidaten.size() == 1)
        ziel->Betaetige(true);
    return true;
}

MenuItem* MenuItem::Nachbar(ItemsControl& besitzer, int richtung, const MenuItem& eintrag)
{
    const std::int32_t anzahl = besitzer.Items().Count();
    std::int32_t i = -1;
    for (std::int32_t j = 0; j < anzahl; ++j) {
        if (besitzer.ItemContainerGenerator().ContainerFromIndex(j) == &eintrag) {
            i = j;
            break;
        }
    }
    // The entry has no container in this owner, so it has no neighbour either.
    if (i < 0)
        return nullptr;
    // Stops one step short of a full round, so the entry is not returned as its own neighbour.
    // Separators, disabled and hidden entries are stepped over.
    for (std::int32_t j = 1; j < anzahl; ++j) {
        // The second modulo is needed because % keeps the sign: one step left from index 0 of 4
        // gives -1, then 3.
        const std::int32_t k = ((i + richtung * j) % anzahl + anzahl) % anzahl;
        UIElement* c = besitzer.ItemContainerGenerator().ContainerFromIndex(k);
        if (IstEintrag(c) && c->IsEnabled() && c->Visibility() == Visibility::Visible)
            return static_cast<MenuItem*>(c);
    }
    return nullptr;
}

void MenuItem::WechsleLeiste(MenuItem& eintrag, int richtung)
{
    ItemsControl* besitzer = eintrag.Besitzer();
    MenuItem* n = besitzer ? Nachbar(*besitzer, richtung, eintrag) : nullptr;
    if (n == nullptr)
        return;
    const std::shared_ptr<ZerantObject> halt = n->shared_from_this();
    // Read before the submenu closes, since it decides whether the neighbour opens in its place.
    const bool warOffen = eintrag.IsSubmenuOpen();
    eintrag.SetIsSubmenuOpen(false);
    if (EingabeVerwaltung* eingabe = EingabeVerwaltung::Von(n))
        eingabe->Fokussiere(n);
    // A neighbour without items just gets the focus; opening it would mean clicking it.
    if (warOffen && n->HasItems())
        n->Betaetige(true);
}

void MenuItem::TasteRunter(KeyEventArgs& e)
{
    // Keys bubble from nested entries up to their owners; without this test the owner would react
    // to the same key as well.
    if (e.Source() != this)
        return;
    const std::shared_ptr<ZerantObject> halt = shared_from_this();
    ItemsControl* besitzer = Besitzer();
    if (e.Modifikatoren == ModifierKeys::None) {
        // Access keys among the siblings come before navigation. Within a menu they work without
        // Alt.
        if (const auto zeichen = Zeichen(e.Key); zeichen && besitzer && ZugriffstasteDruecken(*besitzer, *zeichen)) {
            e.SetHandled(true);
            return;
        }
    }
    if (e.Modifikatoren != ModifierKeys::None)
        return;
    const bool oben = IstObenRolle(Role());
    auto* eigner = IstEintrag(besitzer) ? static_cast<MenuItem*>(besitzer) : nullptr;
    const auto fokussiere = [](MenuItem* m) {
        if (m == nullptr)
            return;
        if (EingabeVerwaltung* eingabe = EingabeVerwaltung::Von(m))
            eingabe->Fokussiere(m);
    };
    // Assumed handled; the branches that find nothing to do take it back, and the key then travels
    // on.
    bool behandelt = true;
    switch (Schreibrichtung::Waagrecht(this, e.Key)) {
    case Key::Enter:
    case Key::Space:
        Betaetige(true);
        break;
    case Key::Escape:
        // One level per press: first this entry's own submenu, then the one it sits in with the
        // focus going back to its header, and last the whole context menu.
        if (IsSubmenuOpen()) {
            SetIsSubmenuOpen(false);
        } else if (!oben && eigner != nullptr) {
            eigner->SetIsSubmenuOpen(false);
            fokussiere(eigner);
        } else if (ContextMenu* wurzel = Wurzel()) {
            wurzel->SchliesseAlle(true);
        }
        break;
    case Key::Up:
    case Key::Down:
        // In a bar both vertical keys open the submenu. An item without one swallows the key.
        if (oben) {
            if (HasItems())
                Betaetige(true);
        } else if (besitzer != nullptr) {
            // Moves with wrap-around. Without another usable entry the focus stays, yet the key
            // counts as handled.
            fokussiere(Nachbar(*besitzer, e.Key == Key::Down ? 1 : -1, *this));
        } else {
            behandelt = false;
        }
        break;
    case Key::Left:
        if (oben && besitzer != nullptr) {
            WechsleLeiste(*this, -1);
        } else if (!oben && eigner != nullptr) {
            // From the first submenu level Left goes to the previous menu of the bar; deeper down
            // it closes just the current level and returns to its header.
            if (eigner->Role() == MenuItemRole::TopLevelHeader) {
                WechsleLeiste(*eigner, -1);
            } else {
                eigner->SetIsSubmenuOpen(false);
                fokussiere(eigner);
            }
        } else {
            behandelt = false;
        }
        break;
    case Key::Right:
        if (oben && besitzer != nullptr) {
            // Right moves along the bar from a top-level entry, opens a submenu from its header,
            // and from a plain item goes to the next menu of the bar.
            WechsleLeiste(*this, 1);
        } else if (Role() == MenuItemRole::SubmenuHeader) {
            Betaetige(true);
        } else if (MenuItem* kopf = ObersterKopf()) {
            WechsleLeiste(*kopf, 1);
        } else {
            behandelt = false;
        }
        break;
    default:
        behandelt = false;
        break;
    }
    if (behandelt)
        e.SetHandled(true);
}

void MenuItem::TextRunter(TextInputEventArgs& e)
{
    // The counterpart of TasteRunter for characters outside ASCII, with the same two conditions:
    // own event, no modifiers.
    if (e.Source() != this || e.Modifikatoren != ModifierKeys::None)
        return;
    ItemsControl* besitzer = Besitzer();
    if (const auto zeichen = ZeichenAusText(e.Zeichen); zeichen && besitzer && ZugriffstasteDruecken(*besitzer, *zeichen))
        e.SetHandled(true);
}

// --- Template ---

std::shared_ptr<Border> MenuItem::Zeile(
    VorlagenKontext* k, std::shared_ptr<Border> flaeche, std::shared_ptr<UIElement> haken, std::shared_ptr<UIElement> pfeil)
{
    if (k == nullptr)
        throw ArgumentNullException("k");
    if (!flaeche)
        throw ArgumentNullException("flaeche");
    auto leiste = Neu<DockPanel>();
    flaeche->SetChild(leiste);
    const auto rolle = [](UI::Control& c) { return static_cast<MenuItem&>(c).Role(); };
    const ZerantProperty<>* rolleP = &RolePropertyKey().Property();
    if (haken) {
        DockPanel::SetDock(haken.get(), Dock::Left);
        if (auto* fe = dynamic_cast<FrameworkElement*>(haken.get()))
            fe->SetMargin(Thickness{0, 0, 8, 0});
        // A checked entry shows its mark. If an icon takes the place, the mark collapses;
        // otherwise it is merely hidden in submenus, which reserves the width so that the headers
        // line up.
        k->Binde<UI::Visibility>(haken.get(), &VisibilityProperty(), nullptr, [rolle](UI::Control& c) {
            auto& m = static_cast<MenuItem&>(c);
            if (m.IsChecked())
                return Visibility::Visible;
            if (m.Icon().HatWert())
                return Visibility::Collapsed;
            return IstSubmenuRolle(rolle(c)) ? Visibility::Hidden : Visibility::Collapsed;
        }, nullptr, {&IsCheckedProperty(), &IconProperty(), rolleP});
        leiste->FuegeHinzu(haken);
    }
    auto icon = Neu<PathIcon>();
    icon->SetWidth(16);
    icon->SetHeight(16);
    icon->SetVerticalAlignment(VerticalAlignment::Center);
    icon->SetMargin(Thickness{0, 0, 8, 0});
    DockPanel::SetDock(icon.get(), Dock::Left);
    // An icon that is not a path geometry leaves the data null.
    k->Binde<std::shared_ptr<const Graphics::PathGeometry>>(icon.get(), &PathIcon::DataProperty(), nullptr,
        [](UI::Control& c) {
            const Objekt icon = static_cast<MenuItem&>(c).Icon();
            const auto* daten = icon.Als<std::shared_ptr<const Graphics::PathGeometry>>();
            return daten ? *daten : nullptr;
        },
        nullptr, {&IconProperty()});
    // The icon shares its place with the check mark and gives way to it. Entries directly in a bar
    // show no icon.
    k->Binde<UI::Visibility>(icon.get(), &VisibilityProperty(), nullptr, [rolle](UI::Control& c) {
        auto& m = static_cast<MenuItem&>(c);
        return !m.IsChecked() && m.Icon().HatWert() && IstSubmenuRolle(rolle(c)) ? Visibility::Visible
                                                                                 : Visibility::Collapsed;
    }, nullptr, {&IsCheckedProperty(), &IconProperty(), rolleP});
    leiste->FuegeHinzu(icon);
    if (pfeil) {
        DockPanel::SetDock(pfeil.get(), Dock::Right);
        if (auto* fe = dynamic_cast<FrameworkElement*>(pfeil.get()))
            fe->SetMargin(Thickness{16, 0, 0, 0});
        // In a bar the submenu drops down, so the arrow marks nested headers only.
        k->Binde<UI::Visibility>(pfeil.get(), &VisibilityProperty(), nullptr, [rolle](UI::Control& c) {
            return rolle(c) == MenuItemRole::SubmenuHeader ? Visibility::Visible : Visibility::Collapsed;
        }, nullptr, {rolleP});
        leiste->FuegeHinzu(pfeil);
    }
    auto kuerzel = Neu<TextBlock>();
    DockPanel::SetDock(kuerzel.get(), Dock::Right);
    kuerzel->SetMargin(Thickness{24, 0, 0, 0});
    kuerzel->SetVerticalAlignment(VerticalAlignment::Center);
    k->Binde(kuerzel.get(), &TextBlock::TextProperty(), &InputGestureTextProperty());
    // The shortcut text is for entries that can be triggered directly, so headers and bar entries
    // leave it out.
    k->Binde<UI::Visibility>(kuerzel.get(), &VisibilityProperty(), nullptr, [rolle](UI::Control& c) {
        return !static_cast<MenuItem&>(c).InputGestureText().empty() && rolle(c) == MenuItemRole::SubmenuItem
            ? Visibility::Visible
            : Visibility::Collapsed;
    }, nullptr, {&InputGestureTextProperty(), rolleP});
    leiste->FuegeHinzu(kuerzel);
    auto kopf = k->Teil("PART_Kopf", Neu<ContentPresenter>());
    kopf->SetVerticalAlignment(VerticalAlignment::Center);
    // Bound to the derived header, not the raw one, which would show the marking underscores.
    k->Binde(kopf.get(), &ContentPresenter::ContentProperty(), &AnzeigeKopfPropertyKey().Property());
    k->Binde(kopf.get(), &ContentPresenter::ContentTemplateProperty(), &HeaderTemplateProperty());
    leiste->FuegeHinzu(kopf);
    return flaeche;
}

std::shared_ptr<Popup> MenuItem::Klappe(VorlagenKontext* k, std::shared_ptr<Border> flaeche)
{
    if (k == nullptr)
        throw ArgumentNullException("k");
    if (!flaeche)
        throw ArgumentNullException("flaeche");
    flaeche->SetChild(ElementPanel(k));
    auto popup = k->Teil("PART_Popup", Neu<Popup>());
    // The open-menu registry closes submenus on outside presses, not the popup.
    popup->SetStaysOpen(true);
    popup->SetChild(flaeche);
    popup->SetPlacementTarget(std::static_pointer_cast<UIElement>(k->Control().shared_from_this()));
    // Carries the property to the popup; the other direction runs through the Closed handler
    // attached in OnApplyTemplate.
    k->Binde(popup.get(), &Popup::IsOpenProperty(), &IsSubmenuOpenProperty());
    // A menu of the bar opens below its header, a nested one beside its entry.
    k->Binde<PlacementMode>(popup.get(), &Popup::PlacementProperty(), nullptr, [](UI::Control& c) {
        return static_cast<MenuItem&>(c).Role() == MenuItemRole::TopLevelHeader ? PlacementMode::Bottom
                                                                                : PlacementMode::Right;
    }, nullptr, {&RolePropertyKey().Property()});
    return popup;
}

std::shared_ptr<const ControlTemplate> MenuItem::StandardVorlage() const
{
    // The template object is shared, while its factory builds new elements for the entry passed in
    // through the context.
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<MenuItem>([](MenuItem&, VorlagenKontext& k) {
              auto gitter = Neu<Grid>();
              auto flaeche = Neu<Border>();
              k.Binde<std::shared_ptr<const Graphics::Brush>>(flaeche.get(), &Border::BackgroundProperty(), nullptr,
                  [](UI::Control& c) {
                      auto hinten = c.GetValue(Control::BackgroundProperty());
                      return hinten ? hinten : Durchsichtig();
                  },
                  nullptr, {&Control::BackgroundProperty()});
              k.Binde(flaeche.get(), &Border::PaddingProperty(), &Control::PaddingProperty());
              auto haken = Neu<FluentGlyphe>();
              haken->SetWidth(16);
              haken->SetHeight(16);
              haken->SetForm(GlyphenForm::Haken);
              auto pfeil = Neu<FluentGlyphe>();
              pfeil->SetWidth(12);
              pfeil->SetHeight(12);
              pfeil->SetForm(GlyphenForm::DreieckRechts);
              gitter->FuegeHinzu(Zeile(&k, flaeche, haken, pfeil));
              gitter->FuegeHinzu(Klappe(&k, Neu<Border>()));
              return std::shared_ptr<UIElement>(gitter);
          });
    return vorlage;
}

void MenuItem::OnApplyTemplate()
{
    HeaderedItemsControl::OnApplyTemplate();
    // A new template brings a new popup. The old one has to lose its handler, or its closing would
    // shut the submenu of the new one.
    if (const auto alt = m_popup.lock())
        alt->Closed().Remove(m_popupToken);
    m_popup.reset();
    m_popupToken = 0;
    if (const auto popup = GetTemplateChild<Popup>("PART_Popup")) {
        // Captured weakly: the popup belongs to the entry's template, and a strong pointer in its
        // handler would keep the two alive in a cycle.
        std::weak_ptr<MenuItem> selbst = std::static_pointer_cast<MenuItem>(shared_from_this());
        m_popupToken = popup->Closed().Add([selbst](Popup&) {
            if (const auto m = selbst.lock())
                m->PopupZu();
        });
        m_popup = popup;
    }
    AktualisiereRolle();
}

std::unique_ptr<AutomationPeer> MenuItem::OnCreateAutomationPeer()
{
    return std::make_unique<Automation::MenuItemAutomationPeer>(*this);
}

}
