#pragma once
// A row of joined buttons of which one or several are selected. The
// templates and the row panel are complete; choosing segments by pointer
// and keys, and setting each item's Lage and IsPressed, are not built yet.

#include "ui/controls/items/ItemsControl.h"
#include "ui/controls/items/SelectionMode.h"
#include "ui/framework/layout/Panel.h"
#include "ui/framework/styling/ContentControl.h"

#include <cstdint>
#include <memory>

namespace Zerant::UI {

enum class SegmentLage : std::uint8_t { Einzeln = 0, Erstes = 1, Mitte = 2, Letztes = 3 };

class SegmentedControl : public ItemsControl {
    ZERANT_TYP(SegmentedControl, ItemsControl)

    SegmentedControl();

    static const ZerantProperty<UI::SelectionMode>& SelectionModeProperty();
    static const ZerantProperty<bool>& IsSelectionRequiredProperty();
    static const ZerantProperty<bool>& IsEqualWidthProperty();

    UI::SelectionMode SelectionMode() const { return GetValue(SelectionModeProperty()); }
    void SetSelectionMode(UI::SelectionMode v) { SetValue(SelectionModeProperty(), v); }
    bool IsSelectionRequired() const { return GetValue(IsSelectionRequiredProperty()); }
    void SetIsSelectionRequired(bool v) { SetValue(IsSelectionRequiredProperty(), v); }
    bool IsEqualWidth() const { return GetValue(IsEqualWidthProperty()); }
    void SetIsEqualWidth(bool v) { SetValue(IsEqualWidthProperty(), v); }

    // ArgumentNullException "k".
    static std::shared_ptr<UIElement> Baue(VorlagenKontext* k);

protected:
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;
    bool IsItemItsOwnContainerOverride(const Objekt& element) override;
    std::shared_ptr<UIElement> GetContainerForItemOverride() override;

private:
    static void Registriere();
};

class SegmentedControlItem : public ContentControl {
    ZERANT_TYP(SegmentedControlItem, ContentControl)

    SegmentedControlItem();

    using Geometrie = std::shared_ptr<const Graphics::PathGeometry>;

    static const ZerantProperty<Geometrie>& IconProperty();
    static const ZerantPropertyKey<SegmentLage>& LagePropertyKey();
    static const ZerantProperty<SegmentLage>& LageProperty() { return LagePropertyKey().Property(); }
    static const ZerantPropertyKey<bool>& IsPressedPropertyKey();
    static const ZerantProperty<bool>& IsPressedProperty() { return IsPressedPropertyKey().Property(); }

    Geometrie Icon() const { return GetValue(IconProperty()); }
    void SetIcon(Geometrie v) { SetValue(IconProperty(), std::move(v)); }
    SegmentLage Lage() const { return GetValue(LageProperty()); }
    bool IsPressed() const { return GetValue(IsPressedProperty()); }

    // Selected, and the theme's "Theme.SegmentHaken" is true.
    static bool MitHaken(const Control& item);
    // ArgumentNullException "k".
    static std::shared_ptr<UIElement> Baue(VorlagenKontext* k);

protected:
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;

private:
    static void Registriere();
};

// One row of segments, of equal width unless the owning control says not.
class Segmentreihe : public Panel {
    ZERANT_TYP(Segmentreihe, Panel)

    bool GleicheBreite() const;

protected:
    Graphics::Size MeasureOverride(double width, double height) override;
    Graphics::Size ArrangeOverride(double width, double height) override;
};

}
