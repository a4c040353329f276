/*
 * Draws a background and a ring around one child and lays the child out inside thickness plus
 * padding. Property changes ask for a new measure, a redraw or both, depending on what the value
 * affects. Rendering and hit testing share two cached shapes, which Flaeche and Ring rebuild only
 * when the size, corners or, for the ring, the thicknesses differ from the stored key.
 */
#include "ui/framework/layout/Border.h"

#include "ui/framework/layout/Einzelkind.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/graphics/PathGeometry.h"
#include "ui/graphics/Wertgleichheit.h"

#include <algorithm>

namespace Zerant::UI {

namespace {

using BrushProperty = ZerantProperty<std::shared_ptr<const Graphics::Brush>>;

void Neuzeichnen(ZerantObject& o)
{
    static_cast<Border&>(o).InvalidateVisual();
}

// Thickness and padding both pass through this check, so the rest of the class can rely on finite
// sides of zero or more.
bool IstDicke(const Thickness& t)
{
    return t.IstEndlich() && t.Left >= 0 && t.Top >= 0 && t.Right >= 0 && t.Bottom >= 0;
}

// A transparent solid brush draws nothing, though it still takes hits.
const Graphics::Brush* Sichtbar(const std::shared_ptr<const Graphics::Brush>& b)
{
    if (b && b->Art() == Graphics::BrushArt::Solid && static_cast<const Graphics::SolidColorBrush&>(*b).Color().A == 0)
        return nullptr;
    return b.get();
}

}

const BrushProperty& Border::BackgroundProperty()
{
    static const auto& p = BrushProperty::Register<Border>(
        "Background", {.Changed = [](ZerantObject& o, const auto&, const auto&) { Neuzeichnen(o); }});
    return p;
}

const BrushProperty& Border::BorderBrushProperty()
{
    static const auto& p = BrushProperty::Register<Border>(
        "BorderBrush", {.Changed = [](ZerantObject& o, const auto&, const auto&) { Neuzeichnen(o); }});
    return p;
}

const ZerantProperty<Thickness>& Border::BorderThicknessProperty()
{
    static const auto& p = ZerantProperty<Thickness>::Register<Border>("BorderThickness",
        {.Changed =
                [](ZerantObject& o, const auto&, const auto&) {
                    // The thickness is part of the child's inset and of the ring's shape, so both
                    // the layout and the drawing are out of date.
                    static_cast<Border&>(o).InvalidateMeasure();
                    Neuzeichnen(o);
                },
            .Validate = IstDicke});
    return p;
}

const ZerantProperty<CornerRadius>& Border::CornerRadiusProperty()
{
    // The radius does not enter Einzug, so a change needs a redraw but no new measure.
    static const auto& p = ZerantProperty<UI::CornerRadius>::Register<Border>("CornerRadius",
        {.Changed = [](ZerantObject& o, const auto&, const auto&) { Neuzeichnen(o); },
            .Validate = [](const UI::CornerRadius& r) { return r.IstGueltig(); }});
    return p;
}

const ZerantProperty<Thickness>& Border::PaddingProperty()
{
    // Padding moves only the child. Neither cached shape depends on it, so no redraw is requested
    // here.
    static const auto& p = ZerantProperty<Thickness>::Register<Border>("Padding",
        {.Changed = [](ZerantObject& o, const auto&, const auto&) { static_cast<Border&>(o).InvalidateMeasure(); },
            .Validate = IstDicke});
    return p;
}

Border::Border()
{
    // Each accessor registers its property on the first call, so all five exist once a Border has
    // been built.
    BackgroundProperty();
    BorderBrushProperty();
    BorderThicknessProperty();
    CornerRadiusProperty();
    PaddingProperty();
}

void Border::SetChild(std::shared_ptr<UIElement> kind)
{
    SetzeEinzelkind(*this, m_child, std::move(kind));
}

void Border::KindEntfernt(Visual& kind)
{
    // While SetzeEinzelkind swaps children, m_child already holds the new one. The removed child
    // then does not match and the new one stays.
    if (&kind == m_child.get())
        m_child.reset();
    FrameworkElement::KindEntfernt(kind);
}

Thickness Border::Einzug() const
{
    const Thickness b = BorderThickness(), p = Padding();
    return {b.Left + p.Left, b.Top + p.Top, b.Right + p.Right, b.Bottom + p.Bottom};
}

// With a thickness of 1 and a padding of 4 on each side, the inset takes 10 in each direction. A
// width of 100 offers the child 90, and a child that wants 30 makes the border ask for 40.
Graphics::Size Border::MeasureOverride(double width, double height)
{
    const Thickness e = Einzug();
    if (!m_child)
        return {e.Waagrecht(), e.Senkrecht()};
    // An inset larger than the space offers the child 0 instead of a negative length.
    m_child->Measure(std::max(0.0, width - e.Waagrecht()), std::max(0.0, height - e.Senkrecht()));
    const Graphics::Size d = m_child->DesiredSize();
    return {e.Waagrecht() + d.Width, e.Senkrecht() + d.Height};
}

Graphics::Size Border::ArrangeOverride(double width, double height)
{
    if (m_child) {
        const Graphics::Rect r = CornerRadius::Eingerueckt({0, 0, width, height}, Einzug());
        m_child->Arrange(r.X, r.Y, r.Width, r.Height);
    }
    return {width, height};
}

// Returns the buffer with Gueltig set if its shape still fits the key, otherwise cleared so that
// the caller must refill it. A switch between round and square corners needs a new geometry,
// because the buffer is created for one of the two.
Border::Puffer& Border::Bereite(Puffer& puffer, int figuren, const std::array<double, 10>& schluessel, bool rund)
{
    if (!puffer.Geometrie || puffer.Rund != rund) {
        puffer.Geometrie = Graphics::PathGeometry::EigenerPuffer(rund, figuren, Graphics::FillRule::EvenOdd);
        puffer.Rund = rund;
        puffer.Gueltig = false;
    }
    if (puffer.Gueltig &&
        std::equal(schluessel.begin(), schluessel.end(), puffer.Schluessel.begin(), Graphics::GleichWert))
        return puffer;
    puffer.Schluessel = schluessel;
    puffer.Gueltig = false;
    return puffer;
}

const Graphics::PathGeometry& Border::Flaeche()
{
    const UI::CornerRadius r = CornerRadius();
    const double w = RenderWidth(), h = RenderHeight();
    // Only six of the ten key slots are used here; the others are zero on each call and so never
    // cause a rebuild.
    Puffer& p = Bereite(m_flaeche, 1, {w, h, r.TopLeft, r.TopRight, r.BottomRight, r.BottomLeft}, !r.IstEckig());
    if (!p.Gueltig) {
        const Graphics::Rect rect{0, 0, w, h};
        CornerRadius::Setze(
            *p.Geometrie, 0, CornerRadius::Berechne(CornerRadius::Ellipsen(r.Aussen(w, h)), rect), p.Rund);
        p.Geometrie->Fertig();
        // Set only after the shape is complete, so a fill that throws is repeated on the next
        // call.
        p.Gueltig = true;
    }
    return *p.Geometrie;
}

const Graphics::PathGeometry& Border::Ring()
{
    const UI::CornerRadius r = CornerRadius();
    const Thickness d = BorderThickness();
    const double w = RenderWidth(), h = RenderHeight();
    // Two figures under the even-odd rule: the area that lies inside both stays empty, which
    // leaves the ring.
    Puffer& p = Bereite(m_ring, 2,
        {w, h, d.Left, d.Top, d.Right, d.Bottom, r.TopLeft, r.TopRight, r.BottomRight, r.BottomLeft}, !r.IstEckig());
    if (!p.Gueltig) {
        r.FuelleRing(*p.Geometrie, p.Rund, {0, 0, w, h}, d);
        p.Gueltig = true;
    }
    return *p.Geometrie;
}

void Border::OnRender(Graphics::DrawingContext& kontext)
{
    const std::shared_ptr<const Graphics::Brush> hintergrund = Background(), rand = BorderBrush();
    // The background goes first, so the ring is painted over it. Square corners use a plain
    // rectangle and need no geometry.
    if (Sichtbar(hintergrund)) {
        if (CornerRadius().IstEckig())
            kontext.DrawRectangle(hintergrund, nullptr, 0, 0, RenderWidth(), RenderHeight());
        else {
            Flaeche();
            kontext.DrawGeometry(hintergrund, nullptr, m_flaeche.Geometrie);
        }
    }
    const Thickness d = BorderThickness();
    // No side can be negative, so a positive sum means that at least one side has a ring to draw.
    if (Sichtbar(rand) && d.Left + d.Top + d.Right + d.Bottom > 0) {
        Ring();
        kontext.DrawGeometry(rand, nullptr, m_ring.Geometrie);
    }
}

bool Border::HitTestCore(double x, double y)
{
    // Hits depend on whether a brush is set, not on whether it shows; that is why Sichtbar is not
    // used here.
    const bool hintergrund = Background() != nullptr, rand = BorderBrush() != nullptr;
    if (!hintergrund && !rand)
        return false;
    if (!Graphics::Rect{0, 0, RenderWidth(), RenderHeight()}.Contains(x, y))
        return false;
    // The background shape spans the full render size, including the area under the ring, so the
    // ring matters only when there is no background.
    if (hintergrund)
        return CornerRadius().IstEckig() || Flaeche().Contains(x, y);
    const Thickness d = BorderThickness();
    return d.Left + d.Top + d.Right + d.Bottom > 0 && Ring().Contains(x, y);
}

}
