/*
 * Keeps a per-thread list of open menus and closes them when the pointer is pressed outside. Menus
 * enter the list through Angemeldet and leave it through Abmelden, which SchliesseAlle and
 * PruefeAnmeldung call. Constructing a menu registers the window handlers once, and DruckIrgendwo
 * then goes through the list for the window that was pressed. The containers for data items are
 * menu entries, prepared by MenuItem::Vorbereiten. The separator at the end is a plain control
 * with its own template.
 */
#include "ui/controls/items/menus/MenuBase.h"

#include "ui/controls/basic/ToolTipService.h"
#include "ui/controls/items/menus/ContextMenu.h"
#include "ui/controls/items/menus/Menu.h"
#include "ui/controls/items/menus/MenuItem.h"
#include "ui/controls/text/TextElement.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/input/PointerEventArgs.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/styling/ControlTemplate.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/tree/EventManager.h"
#include "ui/framework/tree/Fensterwurzel.h"
#include "ui/framework/tree/OverlayEbene.h"

#include <algorithm>
#include <memory>

namespace Zerant::UI {

namespace {

// Weak: a menu that went away without closing must not be kept for ever.
std::vector<std::weak_ptr<MenuBase>>& Register()
{
    thread_local std::vector<std::weak_ptr<MenuBase>> offen;
    return offen;
}

// Compares the exact type, so a class derived from MenuItem does not count as one here. Null gives
// false.
bool IstGenau(const ZerantObject* o, const Typ& typ) noexcept
{
    return o != nullptr && &o->LaufzeitTyp() == &typ;
}

}

bool IstMenueContainer(const Objekt& element)
{
    // An item that holds no object gives null here and so needs a generated container.
    const std::shared_ptr<ZerantObject> o = element.AlsObjekt();
    return IstGenau(o.get(), MenuItem::kTyp) || IstGenau(o.get(), Separator::kTyp);
}

// --- MenuBase ---

MenuBase::MenuBase()
{
    RegistriereFensterklassen();
    // HatFokus relies on this scope to recognise a focused entry as belonging to the menu.
    FocusManager::SetIsFocusScope(this, true);
    Automation().SetRolle(AutomationRolle::Menue);
}

void MenuBase::RegistriereFensterklassen()
{
    // The static makes repeated calls from the constructors free. Nothing called inside may
    // construct a menu, since entering this initialization again on the same thread is undefined.
    static const bool einmal = [] {
        EventManager::RegisterClassHandler<PointerEventArgs>(&Fensterwurzel::kTyp, UIElement::PreviewPointerPressedEvent(),
            [](UIElement& wurzel, PointerEventArgs& e) { DruckIrgendwo(wurzel, e); }, true);
        ContextMenuService::Registriere();
        Menu::Registriere();
        ToolTipService::Registriere();
        return true;
    }();
    (void)einmal;
}

// The callback returns false to stop the walk. Indexes without a container, and separators, are
// passed over.
void MenuBase::KindEintraege(ItemsControl& besitzer, const std::function<bool(MenuItem&)>& tue)
{
    for (std::int32_t i = 0; i < besitzer.Items().Count(); ++i) {
        UIElement* c = besitzer.ItemContainerGenerator().ContainerFromIndex(i);
        if (IstGenau(c, MenuItem::kTyp) && !tue(static_cast<MenuItem&>(*c)))
            return;
    }
}

void MenuBase::SchliesseAlle(bool fokusZurueck)
{
    // Closing runs change handlers that may drop the last reference to the menu.
    const std::shared_ptr<ZerantObject> halt = shared_from_this();
    // Closing the direct entries is enough, because MenuItem closes its own children when its
    // submenu closes.
    KindEintraege(*this, [](MenuItem& m) {
        m.SetIsSubmenuOpen(false);
        return true;
    });
    Abmelden(*this);
    // Asked after the closing: if the focus has gone elsewhere by then, it is not pulled back.
    if (fokusZurueck && HatFokus())
        FocusManager::FokusZurueck(this);
}

bool MenuBase::HatFokus() const
{
    const EingabeVerwaltung* eingabe = EingabeVerwaltung::Von(this);
    UIElement* fokus = eingabe ? eingabe->FocusedElement() : nullptr;
    if (fokus == nullptr)
        return false;
    // Either the menu itself is focused, or the focused element has this menu as its focus scope.
    return fokus == this || FocusManager::GetFocusScope(fokus) == this;
}

void MenuBase::Angemeldet(MenuBase& menue)
{
    auto& offen = Register();
    std::erase_if(offen, [](const std::weak_ptr<MenuBase>& m) { return m.expired(); });
    // A menu already listed keeps its place, so opening a second submenu in it does not change the
    // order of the list.
    for (const auto& m : offen) {
        if (m.lock().get() == &menue)
            return;
    }
    offen.push_back(std::static_pointer_cast<MenuBase>(menue.shared_from_this()));
}

void MenuBase::Abmelden(MenuBase& menue)
{
    std::erase_if(Register(), [&](const std::weak_ptr<MenuBase>& m) {
        const auto s = m.lock();
        return !s || s.get() == &menue;
    });
}

// Checks the direct entries only. That suffices, since a deeper submenu is closed together with
// the one above it.
void MenuBase::PruefeAnmeldung(MenuBase& menue)
{
    bool offen = false;
    KindEintraege(menue, [&](MenuItem& m) {
        offen = m.IsSubmenuOpen();
        return !offen;
    });
    if (!offen)
        Abmelden(menue);
}

// Returns a copy, so a caller can close menus while going through it. The pointers do not keep the
// menus alive.
std::vector<MenuBase*> MenuBase::Offene()
{
    std::vector<MenuBase*> alle;
    for (const auto& m : Register()) {
        if (const auto s = m.lock())
            alle.push_back(s.get());
    }
    return alle;
}

void MenuBase::DruckIrgendwo(UIElement& wurzel, PointerEventArgs& e)
{
    auto& offen = Register();
    if (offen.empty())
        return;
    // Menus are matched to the pressed window by their overlay layer, so those open in another
    // window stay open.
    const OverlayEbene* eigene = &static_cast<Fensterwurzel&>(wurzel).Ebene();
    // Runs from the newest to the oldest; with three entries i takes 2, 1, 0. Counting down this
    // way keeps the unsigned index from wrapping below zero.
    for (std::size_t i = offen.size(); i-- > 0;) {
        // Closing a menu takes entries out: re-read and skip what went.
        if (i >= offen.size())
            continue;
        const std::shared_ptr<MenuBase> menue = offen[i].lock();
        const OverlayEbene* ebene = menue ? OverlayEbene::Von(menue.get()) : nullptr;
        // The menu is gone or no longer belongs to an overlay layer, so its entry is removed on
        // the spot.
        if (ebene == nullptr) {
            offen.erase(offen.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // A press inside the menu leaves it open, and this menu does not consume the event, which
        // the entry needs.
        if (ebene != eigene || Enthaelt(*menue, e.Source()))
            continue;
        if (menue->LaufzeitTyp().IstGleichOderAbgeleitet(ContextMenu::kTyp))
            static_cast<ContextMenu&>(*menue).ContextMenu::SchliesseAlle(false);
        else
            menue->SchliesseAlle(false);
        // Marks the press as used, so that it does not also act on what lies under the pointer.
        // The loop goes on to older menus of the window.
        e.SetHandled(true);
    }
}

bool MenuBase::Enthaelt(const MenuBase& menue, const Visual* element)
{
    // Follows the event route, not just the visual parents. The step limit ends the climb should
    // the chain ever form a loop. A null element is outside.
    for (std::int32_t n = 0; element != nullptr && n <= Visual::kMaxTiefe; ++n, element = element->RoutenEltern()) {
        if (element == &menue)
            return true;
    }
    return false;
}

bool MenuBase::IsItemItsOwnContainerOverride(const Objekt& element)
{
    return IstMenueContainer(element);
}

std::shared_ptr<UIElement> MenuBase::GetContainerForItemOverride()
{
    return Neu<MenuItem>();
}

void MenuBase::PrepareContainerForItemOverride(UIElement& container, const Objekt& element)
{
    // The base class prepares the container first; header and role are then set on top of that.
    ItemsControl::PrepareContainerForItemOverride(container, element);
    MenuItem::Vorbereiten(container, element, ItemTemplate());
}

// --- Separator ---

Separator::Separator()
{
    SetValue(FocusableProperty(), false, Vorrang::Theme);
    SetValue(PaddingProperty(), Thickness{0, 4, 0, 4}, Vorrang::Theme);
    Automation().SetRolle(AutomationRolle::Trennlinie);
}

std::shared_ptr<const ControlTemplate> Separator::StandardVorlage() const
{
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<Separator>([](Separator&, VorlagenKontext& k) {
              auto linie = Neu<Border>();
              linie->SetHeight(1);
              // The line takes the separator's background and, if there is none, the text colour.
              // Both properties are listed as sources so that a change to either updates the line.
              k.Binde<std::shared_ptr<const Graphics::Brush>>(linie.get(), &Border::BackgroundProperty(), nullptr,
                  [](UI::Control& c) {
                      auto hinten = c.GetValue(Control::BackgroundProperty());
                      return hinten ? hinten : c.GetValue(TextElement::ForegroundProperty());
                  },
                  nullptr, {&Control::BackgroundProperty(), &TextElement::ForegroundProperty()});
              // The padding becomes the line's margin: with the default of 4 above and below, a
              // line of height 1 takes up 9.
              k.Binde(linie.get(), &FrameworkElement::MarginProperty(), &Control::PaddingProperty());
              return std::shared_ptr<UIElement>(linie);
          });
    return vorlage;
}

}
