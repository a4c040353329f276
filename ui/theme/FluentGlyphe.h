#pragma once
// The theme's small vector marks (check mark, dash, four filled triangles),
// designed in a 20 x 20 box, scaled uniformly into the element and centred.
// Pure decoration: never hit, so a click reaches the control beneath.

#include "ui/framework/tree/FrameworkElement.h"
#include "ui/graphics/Brush.h"

#include <cstdint>
#include <memory>

namespace Zerant::UI {

enum class GlyphenForm : std::uint8_t {
    Keine = 0,
    Haken = 1,
    Strich = 2,
    DreieckOben = 3,
    DreieckUnten = 4,
    DreieckLinks = 5,
    DreieckRechts = 6,
};

class FluentGlyphe : public FrameworkElement {
    ZERANT_TYP(FluentGlyphe, FrameworkElement)

    FluentGlyphe();

    static constexpr double kEntwurf = 20;

    // Values above 6 are refused.
    static const ZerantProperty<GlyphenForm>& FormProperty();
    static const ZerantProperty<std::shared_ptr<const Graphics::Brush>>& FuellungProperty();
    GlyphenForm Form() const { return GetValue(FormProperty()); }
    void SetForm(GlyphenForm value) { SetValue(FormProperty(), value); }
    std::shared_ptr<const Graphics::Brush> Fuellung() const { return GetValue(FuellungProperty()); }
    void SetFuellung(std::shared_ptr<const Graphics::Brush> value) { SetValue(FuellungProperty(), std::move(value)); }

protected:
    void OnRender(Graphics::DrawingContext& kontext) override;
    bool HitTestCore(double, double) override { return false; }
};

}
