#pragma once
// The base of the menu bar and the popup menu: an items control whose
// containers are menu entries, a focus scope, and the owner of the thread's
// list of open menus. A press anywhere in a window outside an open menu of
// that window closes the menu and is consumed. Separator is the thin line
// between entries and its own container.

#include "ui/controls/items/ItemsControl.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Zerant::UI {

class MenuItem;
class PointerEventArgs;

class MenuBase : public ItemsControl {
    ZERANT_TYP(MenuBase, ItemsControl)

    MenuBase();

    // Closes every submenu, leaves the open list and, when asked and the
    // menu holds the focus, gives the focus back.
    virtual void SchliesseAlle(bool fokusZurueck);
    bool HatFokus() const;

    static void Angemeldet(MenuBase& menue);
    static void Abmelden(MenuBase& menue);
    // Leaves the open list when no entry has its submenu open.
    static void PruefeAnmeldung(MenuBase& menue);
    static void DruckIrgendwo(UIElement& wurzel, PointerEventArgs& e);
    // Whether the menu lies on the element's route upward.
    static bool Enthaelt(const MenuBase& menue, const Visual* element);
    // The open menus of this thread, oldest first.
    static std::vector<MenuBase*> Offene();

    // The entries of a menu or an entry: realized containers that are
    // exactly a MenuItem; the count is read afresh at every step.
    static void KindEintraege(ItemsControl& besitzer, const std::function<bool(MenuItem&)>& tue);

    // Window-root handlers of the menus and the tool tips, in one fixed
    // order after the gesture tracker's: the open-menu registry, the
    // context-menu openers, the menu bar's keys, the tool tips.
    static void RegistriereFensterklassen();

protected:
    bool IsItemItsOwnContainerOverride(const Objekt& element) override;
    std::shared_ptr<UIElement> GetContainerForItemOverride() override;
    void PrepareContainerForItemOverride(UIElement& container, const Objekt& element) override;
};

class Separator : public Control {
    ZERANT_TYP(Separator, Control)

    Separator();

protected:
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;
};

// Whether the item holds exactly a MenuItem or a Separator.
bool IstMenueContainer(const Objekt& element);

}
