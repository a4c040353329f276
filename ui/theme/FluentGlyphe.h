#pragma once
// Stand-in until the theme brings its glyphs: an element that draws one of
// the theme's vector glyphs; here the four arrows (shapes 3 to 6) as filled
// triangles in Fuellung. It is never hit.

#include "ui/framework/tree/FrameworkElement.h"
#include "ui/graphics/Brush.h"

#include <cstdint>
#include <memory>

namespace Zerant::UI {

enum class Glyphenform : std::uint8_t { Keine = 0, PfeilHoch = 3, PfeilRunter = 4, PfeilLinks = 5, PfeilRechts = 6 };

class FluentGlyphe : public FrameworkElement {
    ZERANT_TYP(FluentGlyphe, FrameworkElement)

    FluentGlyphe() = default;

    static const ZerantProperty<Glyphenform>& FormProperty();
    static const ZerantProperty<std::shared_ptr<const Graphics::Brush>>& FuellungProperty();
    Glyphenform Form() const { return GetValue(FormProperty()); }
    void SetForm(Glyphenform value) { SetValue(FormProperty(), value); }
    std::shared_ptr<const Graphics::Brush> Fuellung() const { return GetValue(FuellungProperty()); }
    void SetFuellung(std::shared_ptr<const Graphics::Brush> value) { SetValue(FuellungProperty(), std::move(value)); }

protected:
    void OnRender(Graphics::DrawingContext& kontext) override;
    bool HitTestCore(double, double) override { return false; }
};

}
