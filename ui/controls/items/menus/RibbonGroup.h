#pragma once
// A group of ribbon commands and its size stages: large buttons in one row,
// rows of medium buttons with labels, rows of small icon buttons, and at
// last one drop-down button whose popup shows the commands. A ribbon button
// rebuilds its icon and label for each stage (RibbonInhalt).

#include "ui/controls/basic/Button.h"
#include "ui/controls/items/menus/Ribbonliste.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Zerant::UI {

class Popup;
class RibbonGroup;
class StackPanel;
class TextBlock;

enum class RibbonGroupStufe : std::uint8_t { Gross = 0, Mittel = 1, Klein = 2, Zugeklappt = 3 };

class RibbonButton : public Button {
    ZERANT_TYP(RibbonButton, Button)

    RibbonButton();

    static const ZerantProperty<std::string>& LabelProperty();
    // A text glyph or an element.
    static const ZerantProperty<Objekt>& IconProperty();

    std::string Label() const { return GetValue(LabelProperty()); }
    void SetLabel(const std::string& value) { SetValue(LabelProperty(), value); }
    Objekt Icon() const { return GetValue(IconProperty()); }
    void SetIcon(Objekt value) { SetValue(IconProperty(), std::move(value)); }

    const std::string& KeyTip() const noexcept { return m_keyTip; }
    void SetKeyTip(std::string value) { m_keyTip = std::move(value); }
    // Written by the group and the ribbon's quick-access row; Baue applies it.
    RibbonGroupStufe Inhaltsstufe() const noexcept { return m_inhaltsstufe; }
    void SetInhaltsstufe(RibbonGroupStufe value) noexcept { m_inhaltsstufe = value; }

    static void Baue(RibbonButton& knopf);

private:
    static void Registriere();

    std::string m_keyTip;
    RibbonGroupStufe m_inhaltsstufe = RibbonGroupStufe::Gross;
};

struct RibbonInhalt {
    // The content of a ribbon button for a stage; names the button after the label.
    static Objekt Baue(const Objekt& icon, const std::string& label, RibbonGroupStufe stufe, RibbonButton& knopf);
};

class RibbonItemCollection final : public Ribbonliste<UIElement> {
public:
    explicit RibbonItemCollection(RibbonGroup& gruppe) noexcept
        : m_gruppe(gruppe)
    {
    }

protected:
    void NachEntfernen(UIElement& item) override;
    void Geaendert() override;

private:
    RibbonGroup& m_gruppe;
};

class RibbonGroup : public Control {
    ZERANT_TYP(RibbonGroup, Control)

    RibbonGroup();
    ~RibbonGroup() override;

    static const ZerantProperty<std::string>& HeaderProperty();
    static const ZerantProperty<RibbonGroupStufe>& StufeProperty();
    static const ZerantProperty<bool>& IsDropDownOpenProperty();

    std::string Header() const { return GetValue(HeaderProperty()); }
    void SetHeader(const std::string& value) { SetValue(HeaderProperty(), value); }
    RibbonGroupStufe Stufe() const { return GetValue(StufeProperty()); }
    void SetStufe(RibbonGroupStufe value) { SetValue(StufeProperty(), value); }
    bool IsDropDownOpen() const { return GetValue(IsDropDownOpenProperty()); }
    void SetIsDropDownOpen(bool value) { SetValue(IsDropDownOpenProperty(), value); }

    bool Einzeilig() const noexcept { return m_einzeilig; }
    void SetEinzeilig(bool value);
    RibbonItemCollection& Items() noexcept { return m_items; }

    // Content height and total height.
    double Hoehe() const noexcept { return m_einzeilig ? 32 : 66; }
    double Gesamthoehe() const noexcept { return m_einzeilig ? 32 : 84; }

    // Whether a level above the theme's holds the stage, so the bar's
    // fitting must leave it alone.
    bool StufeGepinnt() const noexcept;

    TextBlock& Titel() const noexcept { return *m_titel; }
    RibbonButton& Klappknopf() const noexcept { return *m_klappknopf; }
    Popup& Klappfenster() const noexcept { return *m_klappfenster; }
    StackPanel& Klappleiste() const noexcept { return *m_klappleiste; }
    const std::vector<std::shared_ptr<UIElement>>& Gehostet() const noexcept { return m_gehostet; }

    static void TitelGesetzt(RibbonGroup& gruppe, const std::string& header);
    static void EintraegeGeaendert(RibbonGroup& gruppe);
    static bool Entferne(RibbonGroup& gruppe, UIElement& item);
    static void StufeGeaendert(RibbonGroup& gruppe);
    static void KlappeGeaendert(RibbonGroup& gruppe, bool offen);
    static std::vector<std::vector<UIElement*>> Spalten(const RibbonGroup& gruppe);

    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;

protected:
    Graphics::Size MeasureOverride(double width, double height) override;
    Graphics::Size ArrangeOverride(double width, double height) override;

private:
    static void Registriere();
    bool Gehostet(const UIElement& item) const noexcept;
    // The row height of the columns when measuring.
    double Zeilenhoehe() const;

    std::shared_ptr<TextBlock> m_titel;
    std::shared_ptr<RibbonButton> m_klappknopf;
    std::shared_ptr<Popup> m_klappfenster;
    std::shared_ptr<StackPanel> m_klappleiste;
    RibbonItemCollection m_items{*this};
    std::vector<std::shared_ptr<UIElement>> m_gehostet;
    bool m_einzeilig = false;
    EreignisToken m_geschlossen = 0;
};

}
