#pragma once
// An icon from path data drawn for a square of the design size, scaled
// uniformly into the element and centred; its size comes from the theme.

#include "ui/framework/tree/FrameworkElement.h"
#include "ui/graphics/Brush.h"
#include "ui/graphics/PathGeometry.h"

#include <memory>
#include <optional>

namespace Zerant::UI {

class PathIcon : public FrameworkElement {
    ZERANT_TYP(PathIcon, FrameworkElement)

    static constexpr double kGroesstes = 1000;

    static const ZerantProperty<std::shared_ptr<const Graphics::PathGeometry>>& DataProperty();
    static const ZerantProperty<std::optional<bool>>& MirrorInRightToLeftProperty();
    static const ZerantProperty<double>& EntwurfsgroesseProperty();

    std::shared_ptr<const Graphics::PathGeometry> Data() const { return GetValue(DataProperty()); }
    void SetData(std::shared_ptr<const Graphics::PathGeometry> value) { SetValue(DataProperty(), std::move(value)); }
    std::optional<bool> MirrorInRightToLeft() const { return GetValue(MirrorInRightToLeftProperty()); }
    void SetMirrorInRightToLeft(std::optional<bool> value) { SetValue(MirrorInRightToLeftProperty(), value); }
    double Entwurfsgroesse() const { return GetValue(EntwurfsgroesseProperty()); }
    void SetEntwurfsgroesse(double value) { SetValue(EntwurfsgroesseProperty(), value); }

    // The inherited foreground, else the theme's icon brush for the enabled
    // state, else the effective text colour.
    std::shared_ptr<const Graphics::Brush> Fuellung() const;

    PathIcon();

protected:
    Graphics::Size MeasureOverride(double width, double height) override;
    Graphics::Size ArrangeOverride(double width, double height) override;
    void OnRender(Graphics::DrawingContext& kontext) override;
    bool BleibtUngespiegelt() const override;
    void NachErzeugung() override;

private:
    Abmeldung m_aktiv;
};

}
