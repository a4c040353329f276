/*
 * Draws a small vector mark, a check, a dash or a triangle, in a single brush. The form picks a
 * point list, which OnRender scales to the element's smaller side, centres, and then strokes or
 * fills. Changing the form or the brush asks for a redraw.
 */
#include "ui/theme/FluentGlyphe.h"

#include "ui/graphics/DrawingContext.h"
#include "ui/graphics/PathBuilder.h"
#include "ui/graphics/Pen.h"

#include <algorithm>
#include <span>

namespace Zerant::UI {

namespace {

// The cast holds because both properties using this callback are registered for FluentGlyphe.
void Neuzeichnen(ZerantObject& o)
{
    static_cast<FluentGlyphe&>(o).InvalidateVisual();
}

struct Entwurfspunkt {
    double X;
    double Y;
};

// Each mark's points in the 20 x 20 design box; the first two are open
// strokes, the triangles closed fills.
constexpr Entwurfspunkt kHaken[] = {{5.5, 10.5}, {8.5, 13.5}, {14.5, 6.5}};
constexpr Entwurfspunkt kStrich[] = {{6, 10}, {14, 10}};
// Y grows downwards, so 7.5 is the tip. Each triangle starts at its tip and spans 8 by 5 around
// (10, 10).
constexpr Entwurfspunkt kOben[] = {{10, 7.5}, {14, 12.5}, {6, 12.5}};
constexpr Entwurfspunkt kUnten[] = {{10, 12.5}, {6, 7.5}, {14, 7.5}};
constexpr Entwurfspunkt kLinks[] = {{7.5, 10}, {12.5, 6}, {12.5, 14}};
constexpr Entwurfspunkt kRechts[] = {{12.5, 10}, {7.5, 14}, {7.5, 6}};

// The spans point into static arrays and stay valid. Keine yields an empty span, so callers must
// rule it out before reading the first point.
std::span<const Entwurfspunkt> Punkte(GlyphenForm form) noexcept
{
    switch (form) {
    case GlyphenForm::Haken:
        return kHaken;
    case GlyphenForm::Strich:
        return kStrich;
    case GlyphenForm::DreieckOben:
        return kOben;
    case GlyphenForm::DreieckUnten:
        return kUnten;
    case GlyphenForm::DreieckLinks:
        return kLinks;
    case GlyphenForm::DreieckRechts:
        return kRechts;
    case GlyphenForm::Keine:
        break;
    }
    return {};
}

}

const ZerantProperty<GlyphenForm>& FluentGlyphe::FormProperty()
{
    // Values above 6 are refused because Punkte would return no points for them, and OnRender
    // reads the first one unchecked. A new form needs this bound and a case there.
    static const auto& p = ZerantProperty<GlyphenForm>::Register<FluentGlyphe>("Form",
        {.Changed = [](ZerantObject& o, const auto&, const auto&) { Neuzeichnen(o); },
            .Validate = [](const GlyphenForm& f) { return static_cast<std::uint8_t>(f) <= 6; }});
    return p;
}

// Null is accepted and simply draws nothing.
const ZerantProperty<std::shared_ptr<const Graphics::Brush>>& FluentGlyphe::FuellungProperty()
{
    static const auto& p = ZerantProperty<std::shared_ptr<const Graphics::Brush>>::Register<FluentGlyphe>(
        "Fuellung", {.Changed = [](ZerantObject& o, const auto&, const auto&) { Neuzeichnen(o); }});
    return p;
}

// Registers both properties by the time the first glyph exists.
FluentGlyphe::FluentGlyphe()
{
    FormProperty();
    FuellungProperty();
}

void FluentGlyphe::OnRender(Graphics::DrawingContext& kontext)
{
    const std::shared_ptr<const Graphics::Brush> pinsel = Fuellung();
    const GlyphenForm form = Form();
    if (!pinsel || form == GlyphenForm::Keine)
        return;
    const double w = RenderWidth(), h = RenderHeight();
    // For a box of 20, an element of 40 x 30 gives s = 1.5, x0 = 5 and y0 = 0.
    const double s = std::min(w, h) / kEntwurf;
    // Written as a negation so that a NaN scale returns too, not just zero or less.
    if (!(s > 0))
        return;
    const double x0 = (w - kEntwurf * s) / 2, y0 = (h - kEntwurf * s) / 2;
    const std::span<const Entwurfspunkt> punkte = Punkte(form);
    Graphics::PathBuilder b;
    b.MoveTo(x0 + punkte[0].X * s, y0 + punkte[0].Y * s);
    for (const Entwurfspunkt& p : punkte.subspan(1))
        b.LineTo(x0 + p.X * s, y0 + p.Y * s);
    // Closing a check would add an edge from its last point back to its first.
    const bool gestrichen = form == GlyphenForm::Haken || form == GlyphenForm::Strich;
    if (!gestrichen)
        b.Close();
    const auto geometrie = b.Build(Graphics::FillRule::EvenOdd);
    // The pen is made on each render because its width follows the scale: 1.5 at s = 1, 2.25 at s
    // = 1.5.
    if (gestrichen)
        kontext.DrawGeometry(nullptr,
            std::make_shared<const Graphics::Pen>(
                pinsel, 1.5 * s, Graphics::PenLineJoin::Round, Graphics::PenLineCap::Round, 10),
            geometrie);
    else
        kontext.DrawGeometry(pinsel, nullptr, geometrie);
}

}
