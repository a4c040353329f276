#pragma once
// The command band at the top of the main window: a row with the
// application-menu button, quick-access items and one toggle button per
// visible tab, and below it the group bar that shows the selected tab's
// groups, shrinking them in size stages when space runs short. Tabs and the
// application menu are plain descriptions; the ribbon rebuilds its buttons
// from them whenever anything changes (ReiterGeaendert). Key tips let the
// keyboard drive it while the focus is inside it.

#include "ui/controls/basic/Button.h"
#include "ui/controls/items/menus/RibbonGroup.h"
#include "ui/framework/layout/Panel.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Zerant::UI {

class KeyEventArgs;
class Popup;
class Ribbon;
class RibbonTab;
class StackPanel;
class ToggleButton;

enum class RibbonDarstellung : std::uint8_t { Klassisch = 0, Vereinfacht = 1 };

class RibbonGroupCollection final : public Ribbonliste<RibbonGroup> {
public:
    explicit RibbonGroupCollection(RibbonTab& tab) noexcept
        : m_tab(tab)
    {
    }

protected:
    void Geaendert() override;

private:
    RibbonTab& m_tab;
};

class RibbonTab : public ZerantObject {
    ZERANT_TYP(RibbonTab, ZerantObject)

    RibbonTab();

    static const ZerantProperty<std::string>& HeaderProperty();
    static const ZerantProperty<bool>& IsContextualProperty();
    static const ZerantProperty<bool>& IsVisibleProperty();

    std::string Header() const { return GetValue(HeaderProperty()); }
    void SetHeader(const std::string& value) { SetValue(HeaderProperty(), value); }
    bool IsContextual() const { return GetValue(IsContextualProperty()); }
    void SetIsContextual(bool value) { SetValue(IsContextualProperty(), value); }
    bool IsVisible() const { return GetValue(IsVisibleProperty()); }
    void SetIsVisible(bool value) { SetValue(IsVisibleProperty(), value); }

    RibbonGroupCollection& Groups() noexcept { return m_groups; }
    const std::string& KeyTip() const noexcept { return m_keyTip; }
    void SetKeyTip(std::string value) { m_keyTip = std::move(value); }
    // The ribbon the tab belongs to, or none.
    UI::Ribbon* Eigner() const noexcept { return m_eigner; }

private:
    friend class Ribbon;
    friend class RibbonTabCollection;
    static void Registriere();

    RibbonGroupCollection m_groups{*this};
    std::string m_keyTip;
    UI::Ribbon* m_eigner = nullptr;
};

class RibbonTabCollection final : public Ribbonliste<RibbonTab> {
public:
    explicit RibbonTabCollection(Ribbon& ribbon) noexcept
        : m_ribbon(ribbon)
    {
    }

protected:
    // InvalidOperationException "Der Reiter gehört schon zu einem Ribbon."
    // for a tab of another ribbon, also when set.
    void VorEinfuegen(RibbonTab& tab) override;
    void VorSetzen(RibbonTab& alt, RibbonTab& neu) override;
    void NachEinfuegen(RibbonTab& tab) override;
    void NachEntfernen(RibbonTab& tab) override;
    void Geaendert() override;

private:
    Ribbon& m_ribbon;
};

class RibbonQuickAccessCollection final : public Ribbonliste<UIElement> {
public:
    explicit RibbonQuickAccessCollection(Ribbon& ribbon) noexcept
        : m_ribbon(ribbon)
    {
    }

protected:
    void Geaendert() override;

private:
    Ribbon& m_ribbon;
};

class RibbonApplicationMenu : public ZerantObject {
    ZERANT_TYP(RibbonApplicationMenu, ZerantObject)

    RibbonApplicationMenu();

    static const ZerantProperty<std::string>& HeaderProperty();
    static const ZerantProperty<bool>& IsOpenProperty();

    std::string Header() const { return GetValue(HeaderProperty()); }
    void SetHeader(const std::string& value) { SetValue(HeaderProperty(), value); }
    bool IsOpen() const { return GetValue(IsOpenProperty()); }
    void SetIsOpen(bool value) { SetValue(IsOpenProperty(), value); }

    Ribbonliste<UIElement>& Items() noexcept { return m_items; }
    UI::Ribbon* Eigner() const noexcept { return m_eigner; }

private:
    friend class Ribbon;
    static void Registriere();

    Ribbonliste<UIElement> m_items;
    UI::Ribbon* m_eigner = nullptr;
};

class RibbonApplicationMenuItem : public Button {
    ZERANT_TYP(RibbonApplicationMenuItem, Button)

    RibbonApplicationMenuItem();

    static const ZerantProperty<std::string>& HeaderProperty();
    std::string Header() const { return GetValue(HeaderProperty()); }
    void SetHeader(const std::string& value) { SetValue(HeaderProperty(), value); }
};

class Ribbon : public Control {
    ZERANT_TYP(Ribbon, Control)

    class Gruppenleiste;
    class KeyTipEbene;

    // A key tip's text and the element it drives.
    using KeyTipPaar = std::pair<std::string, std::shared_ptr<UIElement>>;

    Ribbon();
    ~Ribbon() override;

    static const ZerantProperty<std::int32_t>& SelectedIndexProperty();
    static const ZerantProperty<bool>& IsMinimizedProperty();
    static const ZerantProperty<RibbonDarstellung>& DarstellungProperty();

    std::int32_t SelectedIndex() const { return GetValue(SelectedIndexProperty()); }
    void SetSelectedIndex(std::int32_t value) { SetValue(SelectedIndexProperty(), value); }
    bool IsMinimized() const { return GetValue(IsMinimizedProperty()); }
    void SetIsMinimized(bool value) { SetValue(IsMinimizedProperty(), value); }
    RibbonDarstellung Darstellung() const { return GetValue(DarstellungProperty()); }
    void SetDarstellung(RibbonDarstellung value) { SetValue(DarstellungProperty(), value); }

    RibbonTabCollection& Tabs() noexcept { return m_tabs; }
    RibbonQuickAccessCollection& QuickAccessItems();
    const std::shared_ptr<RibbonApplicationMenu>& ApplicationMenu() const noexcept { return m_menue; }
    // InvalidOperationException "Das Menü gehört schon zu einem Ribbon."
    void SetApplicationMenu(std::shared_ptr<RibbonApplicationMenu> menue);
    RibbonTab* SelectedTab() const;

    // The template's parts, none before it was built.
    StackPanel* Kopfzeile() const noexcept { return m_kopfzeile.get(); }
    Gruppenleiste* Leiste() const noexcept { return m_leiste.get(); }
    KeyTipEbene* Ebene() const noexcept { return m_ebene.get(); }
    Popup* Menuefenster() const noexcept { return m_menuefenster.get(); }
    // The toggle button made for the tab at the index, or none.
    ToggleButton* Reiterknopf(std::int32_t index) const;
    Button* Anwendungsknopf() const noexcept { return m_anwendungsknopf.get(); }

    // -1 no tips, 0 tips on the tabs, 1 on the selected tab's commands.
    std::int32_t KeyTipStufe() const noexcept { return m_keyTipStufe; }
    const std::vector<KeyTipPaar>& KeyTips() const noexcept { return m_keyTips; }

    static void ReiterGeaendert(Ribbon& ribbon);
    static void BaueKopfzeile(Ribbon& ribbon, StackPanel& zeile);
    static std::shared_ptr<Button> NeuerAnwendungsknopf(Ribbon& ribbon);
    static void MeldeMenueeintrag(UIElement& item, RibbonApplicationMenu& menue);
    static void MenueGeoeffnet(Ribbon& ribbon, bool offen);
    // The default template; stores its parts in the ribbon.
    static std::shared_ptr<UIElement> Aufbau(Ribbon& ribbon);

    static void Taste(Ribbon& ribbon, KeyEventArgs& e);
    static void ZeigeKeyTips(Ribbon& ribbon, std::int32_t stufe);

    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;

protected:
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;
    void OnApplyTemplate() override;

private:
    static void Registriere();
    // A key of stage 0 or 1 against the tips: true when it was taken.
    static bool Passe(Ribbon& ribbon, Key taste);

    RibbonTabCollection m_tabs{*this};
    std::unique_ptr<RibbonQuickAccessCollection> m_schnell;
    std::shared_ptr<RibbonApplicationMenu> m_menue;
    std::shared_ptr<StackPanel> m_kopfzeile;
    std::shared_ptr<Gruppenleiste> m_leiste;
    std::shared_ptr<KeyTipEbene> m_ebene;
    std::shared_ptr<Popup> m_menuefenster;
    EreignisToken m_menueZu = 0;
    std::map<std::int32_t, std::shared_ptr<ToggleButton>> m_reiterknoepfe;
    std::shared_ptr<Button> m_anwendungsknopf;
    std::set<const UIElement*> m_verdrahtet;
    std::int32_t m_keyTipStufe = -1;
    std::vector<KeyTipPaar> m_keyTips;
    // The keys typed so far towards a tip of more than one character.
    std::string m_keyTipPraefix;
};

// The panel of the group bar: all groups of all tabs, fitted to the width
// one size stage at a time from the last group towards the first.
class Ribbon::Gruppenleiste : public Panel {
    ZERANT_TYP(Gruppenleiste, Panel)

    Gruppenleiste();

    // Group measures so far, and the widths' total of the last fitting.
    std::int64_t Messungen() const noexcept { return m_messungen; }
    double Summe() const noexcept { return m_summe; }

protected:
    Graphics::Size MeasureOverride(double width, double height) override;
    Graphics::Size ArrangeOverride(double width, double height) override;
    void OnRender(Graphics::DrawingContext& kontext) override;

private:
    std::int64_t m_messungen = 0;
    double m_summe = 0;
};

// A transparent layer over the whole ribbon that draws the key-tip badges;
// it never takes pointer input.
class Ribbon::KeyTipEbene : public FrameworkElement {
    ZERANT_TYP(KeyTipEbene, FrameworkElement)

    explicit KeyTipEbene(Ribbon& eigner) noexcept;

    // A badge's rectangle in the layer's coordinates, as drawn; empty when
    // the element has no place relative to the layer.
    Graphics::Rect Tippfeld(const UIElement& element, double textBreite, double textHoehe) const;

protected:
    bool HitTestCore(double x, double y) override;
    void OnRender(Graphics::DrawingContext& kontext) override;

private:
    Ribbon& m_eigner;
};

}
