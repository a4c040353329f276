#pragma once
// A row of buttons and separators whose items that do not fit move into an
// overflow. The tool bar itself exists as its registrations, resource keys
// and templates; ToolBarPanel, its items host, decides which items overflow,
// marks them with IsOverflowItem and hides them. Since that measure writes
// Visibility, a change settles in the layout round after it.

#include "ui/controls/items/ItemsControl.h"
#include "ui/framework/styling/RessourcenSchluessel.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Zerant::UI {

class Style;

enum class OverflowMode : std::uint8_t { AsNeeded = 0, Always = 1, Never = 2 };

class ToolBar : public ItemsControl {
    ZERANT_TYP(ToolBar, ItemsControl)

    ToolBar();

    // Attached to the items.
    static const ZerantProperty<UI::OverflowMode>& OverflowModeProperty();
    static const ZerantPropertyKey<bool>& IsOverflowItemPropertyKey();
    static const ZerantProperty<std::optional<std::string>>& OverflowTextProperty();
    // The bar's own.
    static const ZerantProperty<UI::Orientation>& OrientationProperty();
    static const ZerantPropertyKey<bool>& HasOverflowItemsPropertyKey();
    static const ZerantProperty<std::int32_t>& BandProperty();
    static const ZerantProperty<std::int32_t>& BandIndexProperty();
    static const ZerantProperty<bool>& IsOverflowOpenProperty();

    // Styles of the items, defined by the theme.
    using Stilschluessel = RessourcenSchluessel<std::shared_ptr<const UI::Style>>;
    static const Stilschluessel& ButtonStyleKey();
    static const Stilschluessel& ToggleButtonStyleKey();
    static const Stilschluessel& SeparatorStyleKey();
    static const Stilschluessel& VerticalSeparatorStyleKey();

    // The host template (a new ToolBarPanel each time), the grip thumb's
    // template and the bar's default template.
    static const std::shared_ptr<const ItemsPanelTemplate>& Ablage();
    static const std::shared_ptr<const ControlTemplate>& Griffvorlage();
    static const std::shared_ptr<const ControlTemplate>& Vorlage();

    // ArgumentNullException "element".
    static UI::OverflowMode GetOverflowMode(const UIElement* element);
    static void SetOverflowMode(UIElement* element, UI::OverflowMode value);
    static bool GetIsOverflowItem(const UIElement* element);
    // Writes IsOverflowItem through its key when it differs.
    static void SetzeIstUeberlauf(UIElement& element, bool value);
    // Buttons and plain separators may move into the overflow.
    static bool KannUeberlaufen(const UIElement& element);
    // Re-measures the tool-bar panel the element sits in.
    static void MesseLeiste(ZerantObject& element);

    UI::Orientation Orientation() const { return GetValue(OrientationProperty()); }
    void SetOrientation(UI::Orientation value) { SetValue(OrientationProperty(), value); }
    bool HasOverflowItems() const { return GetValue(HasOverflowItemsPropertyKey().Property()); }
    std::int32_t Band() const { return GetValue(BandProperty()); }
    void SetBand(std::int32_t value) { SetValue(BandProperty(), value); }
    std::int32_t BandIndex() const { return GetValue(BandIndexProperty()); }
    void SetBandIndex(std::int32_t value) { SetValue(BandIndexProperty(), value); }
    bool IsOverflowOpen() const { return GetValue(IsOverflowOpenProperty()); }
    void SetIsOverflowOpen(bool value) { SetValue(IsOverflowOpenProperty(), value); }

protected:
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;
    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;

private:
    static void Registriere();
};

class ToolBarPanel : public Panel {
    ZERANT_TYP(ToolBarPanel, Panel)

    ToolBarPanel() = default;

    // The panel always lays out from left to right.
    static constexpr bool Waagrecht() noexcept { return true; }
    // Visible children take part, hidden ones only when the panel hid them.
    static bool Mitzaehlen(const UIElement& kind);
    // Records the decision: IsOverflowItem and Hidden or Visible.
    static void Setze(UIElement& kind, bool ueberlauf);

protected:
    Graphics::Size MeasureOverride(double width, double height) override;
    Graphics::Size ArrangeOverride(double width, double height) override;
};

}
