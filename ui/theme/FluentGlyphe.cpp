#include "ui/theme/FluentGlyphe.h"

#include "ui/graphics/DrawingContext.h"
#include "ui/graphics/PathBuilder.h"

namespace Zerant::UI {

namespace {

void Neuzeichnen(ZerantObject& o)
{
    static_cast<FluentGlyphe&>(o).InvalidateVisual();
}

}

const ZerantProperty<Glyphenform>& FluentGlyphe::FormProperty()
{
    static const auto& p = ZerantProperty<Glyphenform>::Register<FluentGlyphe>(
        "Form", {.Changed = [](ZerantObject& o, const auto&, const auto&) { Neuzeichnen(o); }});
    return p;
}

const ZerantProperty<std::shared_ptr<const Graphics::Brush>>& FluentGlyphe::FuellungProperty()
{
    static const auto& p = ZerantProperty<std::shared_ptr<const Graphics::Brush>>::Register<FluentGlyphe>(
        "Fuellung", {.Changed = [](ZerantObject& o, const auto&, const auto&) { Neuzeichnen(o); }});
    return p;
}

void FluentGlyphe::OnRender(Graphics::DrawingContext& kontext)
{
    const std::shared_ptr<const Graphics::Brush> pinsel = Fuellung();
    const double w = RenderWidth(), h = RenderHeight();
    if (!pinsel || w <= 0 || h <= 0)
        return;
    Graphics::PathBuilder b;
    switch (Form()) {
    case Glyphenform::PfeilHoch:
        b.MoveTo(0, h * 0.75);
        b.LineTo(w / 2, h * 0.25);
        b.LineTo(w, h * 0.75);
        break;
    case Glyphenform::PfeilRunter:
        b.MoveTo(0, h * 0.25);
        b.LineTo(w, h * 0.25);
        b.LineTo(w / 2, h * 0.75);
        break;
    case Glyphenform::PfeilLinks:
        b.MoveTo(w * 0.75, 0);
        b.LineTo(w * 0.75, h);
        b.LineTo(w * 0.25, h / 2);
        break;
    case Glyphenform::PfeilRechts:
        b.MoveTo(w * 0.25, 0);
        b.LineTo(w * 0.75, h / 2);
        b.LineTo(w * 0.25, h);
        break;
    default:
        return;
    }
    b.Close();
    kontext.DrawGeometry(pinsel, nullptr, b.Build(Graphics::FillRule::Nonzero));
}

}
