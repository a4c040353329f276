#pragma once
// A background and a ring with rounded corners around one child, inset by
// the border's thickness and its padding. Both shapes live in geometry
// buffers rewritten in place while the corners stay round or square.

#include "ui/framework/tree/CornerRadius.h"
#include "ui/framework/tree/FrameworkElement.h"
#include "ui/graphics/Brush.h"

#include <array>
#include <memory>

namespace Zerant::UI::Graphics {
class PathGeometry;
}

namespace Zerant::UI {

class Border : public FrameworkElement {
    ZERANT_TYP(Border, FrameworkElement)

    static const ZerantProperty<std::shared_ptr<const Graphics::Brush>>& BackgroundProperty();
    static const ZerantProperty<std::shared_ptr<const Graphics::Brush>>& BorderBrushProperty();
    static const ZerantProperty<Thickness>& BorderThicknessProperty();
    static const ZerantProperty<UI::CornerRadius>& CornerRadiusProperty();
    static const ZerantProperty<Thickness>& PaddingProperty();

    std::shared_ptr<const Graphics::Brush> Background() const { return GetValue(BackgroundProperty()); }
    void SetBackground(std::shared_ptr<const Graphics::Brush> value) { SetValue(BackgroundProperty(), std::move(value)); }
    std::shared_ptr<const Graphics::Brush> BorderBrush() const { return GetValue(BorderBrushProperty()); }
    void SetBorderBrush(std::shared_ptr<const Graphics::Brush> value) { SetValue(BorderBrushProperty(), std::move(value)); }
    Thickness BorderThickness() const { return GetValue(BorderThicknessProperty()); }
    void SetBorderThickness(const Thickness& value) { SetValue(BorderThicknessProperty(), value); }
    UI::CornerRadius CornerRadius() const { return GetValue(CornerRadiusProperty()); }
    void SetCornerRadius(const UI::CornerRadius& value) { SetValue(CornerRadiusProperty(), value); }
    Thickness Padding() const { return GetValue(PaddingProperty()); }
    void SetPadding(const Thickness& value) { SetValue(PaddingProperty(), value); }

    UIElement* Child() const noexcept { return m_child.get(); }
    // InvalidOperationException when the element has another parent.
    void SetChild(std::shared_ptr<UIElement> kind);

    // The background and ring shapes for the render size, rebuilt on a key change.
    const Graphics::PathGeometry& Flaeche();
    const Graphics::PathGeometry& Ring();

    Border();

protected:
    Graphics::Size MeasureOverride(double width, double height) override;
    Graphics::Size ArrangeOverride(double width, double height) override;
    void OnRender(Graphics::DrawingContext& kontext) override;
    bool HitTestCore(double x, double y) override;
    void KindEntfernt(Visual& kind) override;

private:
    Thickness Einzug() const;

    struct Puffer {
        std::shared_ptr<Graphics::PathGeometry> Geometrie;
        bool Rund = false;
        bool Gueltig = false;
        std::array<double, 10> Schluessel{};
    };
    Puffer& Bereite(Puffer& puffer, int figuren, const std::array<double, 10>& schluessel, bool rund);

    std::shared_ptr<UIElement> m_child;
    Puffer m_flaeche;
    Puffer m_ring;
};

}
