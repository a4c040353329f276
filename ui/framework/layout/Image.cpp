/*
 * Scales a bitmap into the space it is given, centres it and draws it. Measure, drawing and hit
 * testing share one calculation: Skaliert applies the factors from Streckung::Faktor to the source
 * size, and Ziel centres that result in the render size. Property changes feed back through
 * Ungueltig, which repaints and, where the size may differ, measures again.
 */
#include "ui/framework/layout/Image.h"

#include "ui/graphics/DrawingContext.h"
#include "ui/graphics/PathGeometry.h"

#include <algorithm>
#include <cmath>

namespace Zerant::UI {

namespace {

void Ungueltig(ZerantObject& o, bool messen)
{
    // The cast relies on the callbacks being registered for Image alone.
    auto& bild = static_cast<Image&>(o);
    if (messen)
        bild.InvalidateMeasure();
    bild.InvalidateVisual();
}

}

// Content of 200x100 in a space of 100x100 gives the raw factors 0.5 and 1: Uniform takes 0.5 for
// both (100x50), UniformToFill takes 1 (200x100), and the remaining mode keeps them apart
// (100x100).
Streckung::Faktoren Streckung::Faktor(
    Stretch stretch, StretchDirection richtung, double cw, double ch, double aw, double ah) noexcept
{
    auto unbrauchbar = [](double v) { return std::isnan(v) || v == -std::numeric_limits<double>::infinity(); };
    // With nothing to scale against, such as both directions unbounded, the content keeps its
    // natural size.
    if (!std::isfinite(cw) || cw < 0 || !std::isfinite(ch) || ch < 0 || unbrauchbar(aw) || unbrauchbar(ah) ||
        stretch == Stretch::None || (std::isinf(aw) && std::isinf(ah)))
        return {1, 1};
    // Zero content would divide by zero, so its factor is 0.
    double sx = cw > 0 ? std::max(0.0, aw) / cw : 0;
    double sy = ch > 0 ? std::max(0.0, ah) / ch : 0;
    // An unbounded direction has no factor of its own and follows the bounded one, whatever the
    // stretch mode; this must come before the min and max.
    if (std::isinf(aw))
        sx = sy;
    else if (std::isinf(ah))
        sy = sx;
    else if (stretch == Stretch::Uniform)
        sx = sy = std::min(sx, sy);
    else if (stretch == Stretch::UniformToFill)
        sx = sy = std::max(sx, sy);
    auto richte = [richtung](double f) {
        // A tiny content size can overflow the quotient to infinity, which falls back to natural
        // size.
        if (!std::isfinite(f))
            return 1.0;
        if (richtung == StretchDirection::UpOnly)
            return std::max(f, 1.0);
        if (richtung == StretchDirection::DownOnly)
            return std::min(f, 1.0);
        return f;
    };
    return {richte(sx), richte(sy)};
}

const ZerantProperty<Image::Quelle>& Image::SourceProperty()
{
    static const auto& p = ZerantProperty<Quelle>::Register<Image>(
        "Source", {.Changed = [](ZerantObject& o, const auto&, const auto&) { Ungueltig(o, true); }});
    return p;
}

const ZerantProperty<Stretch>& Image::StretchProperty()
{
    // Without the range check, an unknown value would pass through Faktor as independent scaling
    // of both axes.
    static const auto& p = ZerantProperty<UI::Stretch>::Register<Image>("Stretch",
        {.DefaultValue = UI::Stretch::Uniform,
            .Changed = [](ZerantObject& o, const auto&, const auto&) { Ungueltig(o, true); },
            .Validate = [](const UI::Stretch& v) { return static_cast<std::uint8_t>(v) <= 3; }});
    return p;
}

const ZerantProperty<StretchDirection>& Image::StretchDirectionProperty()
{
    static const auto& p = ZerantProperty<UI::StretchDirection>::Register<Image>("StretchDirection",
        {.DefaultValue = UI::StretchDirection::Both,
            .Changed = [](ZerantObject& o, const auto&, const auto&) { Ungueltig(o, true); },
            .Validate = [](const UI::StretchDirection& v) { return static_cast<std::uint8_t>(v) <= 2; }});
    return p;
}

const ZerantProperty<Graphics::BitmapScalingMode>& Image::BitmapScalingModeProperty()
{
    // The scaling mode does not enter Skaliert, so a change only needs a repaint.
    static const auto& p = ZerantProperty<Graphics::BitmapScalingMode>::Register<Image>("BitmapScalingMode",
        {.Changed = [](ZerantObject& o, const auto&, const auto&) { Ungueltig(o, false); },
            .Validate = [](const Graphics::BitmapScalingMode& v) { return static_cast<std::uint8_t>(v) <= 3; }});
    return p;
}

Image::Image()
{
    // The properties register on first access; touching them here ensures that they exist once an
    // Image does.
    SourceProperty();
    StretchProperty();
    StretchDirectionProperty();
    BitmapScalingModeProperty();
}

Graphics::Size Image::Skaliert(double width, double height) const
{
    const Quelle quelle = Source();
    if (!quelle)
        return {0, 0};
    const double w = quelle->Width(), h = quelle->Height();
    const Streckung::Faktoren f = Streckung::Faktor(Stretch(), StretchDirection(), w, h, width, height);
    return {w * f.X, h * f.Y};
}

Graphics::Rect Image::Ziel() const
{
    const Graphics::Size s = Skaliert(RenderWidth(), RenderHeight());
    // An image larger than the element gets a negative origin: width 200 in 100 starts at -50 and
    // overhangs equally on both sides.
    return {(RenderWidth() - s.Width) / 2, (RenderHeight() - s.Height) / 2, s.Width, s.Height};
}

Graphics::Size Image::MeasureOverride(double width, double height)
{
    return Skaliert(width, height);
}

Graphics::Size Image::ArrangeOverride(double width, double height)
{
    // Takes the whole slot instead of the scaled size, leaving the centring to Ziel.
    return {width, height};
}

void Image::OnRender(Graphics::DrawingContext& kontext)
{
    Quelle quelle = Source();
    const double w = RenderWidth(), h = RenderHeight();
    // Written as !(w > 0) so that NaN also ends the drawing here.
    if (!quelle || !(w > 0) || !(h > 0))
        return;
    const Graphics::Rect z = Ziel();
    const bool ragtHeraus = z.X < 0 || z.Y < 0 || z.X + z.Width > w || z.Y + z.Height > h;
    if (ragtHeraus) {
        // Kept per size, so a steady frame records without allocating.
        if (!m_clip || m_clip->Grenzen().Width != w || m_clip->Grenzen().Height != h)
            m_clip = Graphics::PathGeometry::Rectangle(0, 0, w, h);
        // The push and the Pop below hang on the same flag, which keeps the clip stack balanced.
        kontext.PushClip(m_clip);
    }
    kontext.DrawImage(std::move(quelle), BitmapScalingMode(), z.X, z.Y, z.Width, z.Height);
    if (ragtHeraus)
        kontext.Pop();
}

bool Image::HitTestCore(double x, double y)
{
    if (!Source())
        return false;
    // Both tests are needed: the first excludes overhang that is clipped away, the second the
    // empty margins beside a Uniform image.
    return Graphics::Rect{0, 0, RenderWidth(), RenderHeight()}.Contains(x, y) && Ziel().Contains(x, y);
}

}
