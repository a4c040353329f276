#pragma once
// One entry of a menu: a header with an optional access key, an icon, a
// check mark, a gesture text and a submenu of child entries in an overlay
// popup. Pointer, keyboard, access keys, automation and the native menu
// export all invoke it through Betaetige.

#include "ui/controls/items/ItemsControl.h"
#include "ui/controls/items/menus/MenuBase.h"
#include "ui/framework/input/ICommand.h"
#include "ui/framework/tree/RoutedEvent.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Zerant::UI {

class Border;
class ContextMenu;
class KeyEventArgs;
class Popup;
class PointerEventArgs;
class TextInputEventArgs;

enum class MenuItemRole : std::uint8_t { TopLevelItem = 0, TopLevelHeader = 1, SubmenuItem = 2, SubmenuHeader = 3 };

class MenuItem : public HeaderedItemsControl {
    ZERANT_TYP(MenuItem, HeaderedItemsControl)

    static constexpr std::int32_t kMaxUntermenueTiefe = 32;

    MenuItem();
    ~MenuItem() override;

    static const TypedRoutedEvent<RoutedEventArgs>& ClickEvent();
    static const ZerantProperty<std::shared_ptr<ICommand>>& CommandProperty();
    static const ZerantProperty<Objekt>& CommandParameterProperty();
    static const ZerantProperty<bool>& IsCheckableProperty();
    static const ZerantProperty<bool>& IsCheckedProperty();
    static const ZerantProperty<Objekt>& IconProperty();
    static const ZerantProperty<std::string>& InputGestureTextProperty();
    static const ZerantProperty<bool>& IsSubmenuOpenProperty();
    static const ZerantPropertyKey<MenuItemRole>& RolePropertyKey();
    static const ZerantPropertyKey<Objekt>& AnzeigeKopfPropertyKey();

    std::shared_ptr<ICommand> Command() const { return GetValue(CommandProperty()); }
    void SetCommand(std::shared_ptr<ICommand> value) { SetValue(CommandProperty(), std::move(value)); }
    Objekt CommandParameter() const { return GetValue(CommandParameterProperty()); }
    void SetCommandParameter(Objekt value) { SetValue(CommandParameterProperty(), std::move(value)); }
    bool IsCheckable() const { return GetValue(IsCheckableProperty()); }
    void SetIsCheckable(bool value) { SetValue(IsCheckableProperty(), value); }
    bool IsChecked() const { return GetValue(IsCheckedProperty()); }
    void SetIsChecked(bool value) { SetValue(IsCheckedProperty(), value); }
    Objekt Icon() const { return GetValue(IconProperty()); }
    void SetIcon(Objekt value) { SetValue(IconProperty(), std::move(value)); }
    std::string InputGestureText() const { return GetValue(InputGestureTextProperty()); }
    void SetInputGestureText(const std::string& value) { SetValue(InputGestureTextProperty(), value); }
    bool IsSubmenuOpen() const { return GetValue(IsSubmenuOpenProperty()); }
    void SetIsSubmenuOpen(bool value) { SetValue(IsSubmenuOpenProperty(), value); }
    MenuItemRole Role() const { return GetValue(RolePropertyKey().Property()); }
    Objekt AnzeigeKopf() const { return GetValue(AnzeigeKopfPropertyKey().Property()); }
    // The access key, upper-cased; none without one.
    std::optional<char16_t> Zugriffstaste() const noexcept { return m_taste; }

    HandlerZeiger AddClick(std::function<void(MenuItem&, RoutedEventArgs&)> handler);
    void RemoveClick(const HandlerZeiger& handler) { RemoveHandler(ClickEvent(), handler); }

    // The one way in for keys, access keys, automation and native menus.
    void Betaetige(bool fokussiereErsten = false);
    virtual void OnClick();

    static void Vorbereiten(UIElement& container, const Objekt& element, std::shared_ptr<const DataTemplate> vorlage);
    void AktualisiereRolle();
    void AutomationNeu();
    // The context menu at the root of the entry's chain, or none.
    ContextMenu* Wurzel() const;
    std::int32_t Tiefe() const;
    bool FokussiereErsten();
    // The nearest entry from the element up, or none.
    static MenuItem* Kopf(Visual* element);
    static MenuItem* Nachbar(ItemsControl& besitzer, int richtung, const MenuItem& eintrag);
    static void WechsleLeiste(MenuItem& eintrag, int richtung);
    MenuItem* ObersterKopf() const;
    static std::optional<char16_t> Zeichen(Key taste) noexcept;
    static std::optional<char16_t> ZeichenAusText(std::int32_t zeichen) noexcept;
    bool HatZugriffstaste(char16_t zeichen) const noexcept;
    static bool ZugriffstasteDruecken(ItemsControl& besitzer, char16_t zeichen);

    // A text header as shown, with its access key (upper-cased) and the
    // key's index in the text; shared with the native menu export.
    struct Kopftext {
        std::u16string Text;
        std::optional<char16_t> Taste;
        std::size_t TastenIndex = 0;
    };
    static Kopftext Zerlege(std::u16string_view roh);

    // Template builders; ArgumentNullException "k" or "flaeche".
    static std::shared_ptr<Border> Zeile(VorlagenKontext* k, std::shared_ptr<Border> flaeche,
        std::shared_ptr<UIElement> haken, std::shared_ptr<UIElement> pfeil);
    static std::shared_ptr<Popup> Klappe(VorlagenKontext* k, std::shared_ptr<Border> flaeche);

    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;

protected:
    bool IsEnabledCore() const override;
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;
    void OnApplyTemplate() override;
    bool IsItemItsOwnContainerOverride(const Objekt& element) override;
    std::shared_ptr<UIElement> GetContainerForItemOverride() override;
    void PrepareContainerForItemOverride(UIElement& container, const Objekt& element) override;
    void OnItemsChanged(const Sammlungsaenderung& e) override;
    void OnHeaderChanged(const Objekt& header) override;

private:
    static void Registriere();
    void UntermenueGeaendert(bool offen);
    void PopupZu();
    void CommandGewechselt(const std::shared_ptr<ICommand>& neu);
    void PruefeCommand();
    void Gedrueckt(PointerEventArgs& e);
    void Losgelassen(PointerEventArgs& e);
    void Betreten();
    void TasteRunter(KeyEventArgs& e);
    void TextRunter(TextInputEventArgs& e);
    ItemsControl* Besitzer() const;

    bool m_befehlAn = true;
    std::optional<char16_t> m_taste;
    std::weak_ptr<Popup> m_popup;
    EreignisToken m_popupToken = 0;
    std::shared_ptr<BefehlsBeobachter> m_beobachter;
};

}
