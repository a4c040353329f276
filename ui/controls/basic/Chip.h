/*
 * Declares four types that refer to each other at run time. A ChipGroup uses Chipreihe as its
 * items panel, and the panel asks the group back for the spacing; a Chip's template creates a
 * Schliessknopf, which points back to the chip. Chip and ChipGroup have no fields of their own:
 * their accessors read and write the property system, so bindings and styles see the same values.
 */
#pragma once
// Chips: compact toggles with an icon or check mark, content and an
// optional close button, wrapped into lines by a chip group. The templates,
// the close button and the wrapping panel are complete; the chip's and the
// group's own key handling and selection are not built yet.

#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/ToggleButton.h"
#include "ui/controls/items/ItemsControl.h"
#include "ui/controls/items/SelectionMode.h"
#include "ui/framework/layout/Panel.h"

#include <memory>

namespace Zerant::UI {

class Chip;

// A small button without keyboard focus by default, whose pointer zone can reach past its edges.
// It sets its own template and sizes in the constructor at theme level.
class Schliessknopf : public Button {
    ZERANT_TYP(Schliessknopf, Button)

    Schliessknopf();

    // Never smaller than the button: 48 square for touch, 24 otherwise.
    static constexpr double kZoneBeruehrung = 48;
    static constexpr double kZoneZeiger = 24;
    // Takes the button's own coordinates; points outside its bounds, even negative ones, can lie
    // in the zone.
    bool InZone(ZeigerArt art, double x, double y) const;

    // Null when no chip was set or the chip is gone. The pointer does not keep the chip alive, so
    // a caller that holds on to it needs a reference of its own.
    Chip* ZugehoerigerChip() const noexcept { return m_chip.lock().get(); }
    void SetZugehoerigerChip(const std::shared_ptr<Chip>& chip) noexcept { m_chip = chip; }
    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;

protected:
    // This and HitTestCore both answer through InZone; change them together, so that hits and
    // clicks agree.
    bool ImKlickbereich(ZeigerArt art, double x, double y) override;
    bool HitTestCore(double x, double y) override;

private:
    static const std::shared_ptr<const ControlTemplate>& Vorlage();
    // Weak, because the chip's template holds this button; a strong pointer back would form a
    // cycle that frees neither.
    std::weak_ptr<Chip> m_chip;
};

class Chip : public ToggleButton {
    ZERANT_TYP(Chip, ToggleButton)

    Chip();

    using Geometrie = std::shared_ptr<const Graphics::PathGeometry>;

    static const RoutedEvent& CloseIconClickEvent();
    static const ZerantProperty<bool>& IsCheckableProperty();
    static const ZerantProperty<Geometrie>& IconProperty();
    static const ZerantProperty<bool>& IsCheckedIconVisibleProperty();
    static const ZerantProperty<bool>& IsCloseIconVisibleProperty();
    // Writing takes this key; bindings read through HakenSichtbarProperty.
    static const ZerantPropertyKey<bool>& HakenSichtbarPropertyKey();
    static const ZerantProperty<bool>& HakenSichtbarProperty() { return HakenSichtbarPropertyKey().Property(); }

    bool IsCheckable() const { return GetValue(IsCheckableProperty()); }
    void SetIsCheckable(bool v) { SetValue(IsCheckableProperty(), v); }
    Geometrie Icon() const { return GetValue(IconProperty()); }
    void SetIcon(Geometrie v) { SetValue(IconProperty(), std::move(v)); }
    bool IsCheckedIconVisible() const { return GetValue(IsCheckedIconVisibleProperty()); }
    void SetIsCheckedIconVisible(bool v) { SetValue(IsCheckedIconVisibleProperty(), v); }
    bool IsCloseIconVisible() const { return GetValue(IsCloseIconVisibleProperty()); }
    void SetIsCloseIconVisible(bool v) { SetValue(IsCloseIconVisibleProperty(), v); }
    bool HakenSichtbar() const { return GetValue(HakenSichtbarProperty()); }

    // ArgumentNullException "k".
    static std::shared_ptr<UIElement> Baue(VorlagenKontext* k);

protected:
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;

private:
    static void Registriere();
};

// Holds the settings and builds the scrolling template, while the breaking into lines is left to
// Chipreihe.
class ChipGroup : public ItemsControl {
    ZERANT_TYP(ChipGroup, ItemsControl)

    ChipGroup();

    static const ZerantProperty<UI::SelectionMode>& SelectionModeProperty();
    static const ZerantProperty<bool>& IsSelectionRequiredProperty();
    static const ZerantProperty<bool>& IsSingleLineProperty();
    // Values are coerced into 0 to 1000, and NaN to 0.
    static const ZerantProperty<double>& ChipSpacingProperty();

    UI::SelectionMode SelectionMode() const { return GetValue(SelectionModeProperty()); }
    void SetSelectionMode(UI::SelectionMode v) { SetValue(SelectionModeProperty(), v); }
    bool IsSelectionRequired() const { return GetValue(IsSelectionRequiredProperty()); }
    void SetIsSelectionRequired(bool v) { SetValue(IsSelectionRequiredProperty(), v); }
    bool IsSingleLine() const { return GetValue(IsSingleLineProperty()); }
    void SetIsSingleLine(bool v) { SetValue(IsSingleLineProperty(), v); }
    double ChipSpacing() const { return GetValue(ChipSpacingProperty()); }
    void SetChipSpacing(double v) { SetValue(ChipSpacingProperty(), v); }

    // ArgumentNullException "k".
    static std::shared_ptr<UIElement> Baue(VorlagenKontext* k);

protected:
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;

private:
    static void Registriere();
};

// Wrapping lines with the owning group's ChipSpacing (8 without a group)
// between chips and between lines.
class Chipreihe : public Panel {
    ZERANT_TYP(Chipreihe, Panel)

    static constexpr double kAbstand = 8;
    // Looked up again for each layout pass, so a changed spacing or owner takes effect without a
    // cached copy.
    double Abstand() const;

protected:
    Graphics::Size MeasureOverride(double width, double height) override;
    Graphics::Size ArrangeOverride(double width, double height) override;

private:
    // Const although it stores the height, which is why m_hoehe is mutable. Read m_hoehe right
    // after the call, since the next pass overwrites it.
    template <typename F>
    double Zeilen(double breite, F&& platziere) const;
    // The height of the lines Zeilen made last.
    mutable double m_hoehe = 0;
};

}
