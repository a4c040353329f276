#pragma once
// Lays one child out under a linear transform: the child gets the largest
// size whose transformed box fits the space, and is drawn transformed and
// centred. The translation of the transform never takes effect.

#include "ui/framework/tree/FrameworkElement.h"
#include "ui/graphics/Matrix.h"

#include <memory>

namespace Zerant::UI {

// The inner element that carries the child and the render transform; it
// is never hit itself, only its child.
class TransformTraeger : public FrameworkElement {
    ZERANT_TYP(TransformTraeger, FrameworkElement)

    UIElement* Kind() const noexcept { return m_kind.get(); }
    // InvalidOperationException when the element has another parent.
    void SetKind(std::shared_ptr<UIElement> kind);

protected:
    bool HitTestCore(double x, double y) override;
    void KindEntfernt(Visual& kind) override;

private:
    std::shared_ptr<UIElement> m_kind;
};

class LayoutTransformControl : public FrameworkElement {
    ZERANT_TYP(LayoutTransformControl, FrameworkElement)

    static const ZerantProperty<Graphics::Matrix>& LayoutTransformProperty();
    Graphics::Matrix LayoutTransform() const { return GetValue(LayoutTransformProperty()); }
    void SetLayoutTransform(const Graphics::Matrix& value) { SetValue(LayoutTransformProperty(), value); }

    UIElement* Child() const noexcept { return m_traeger->Kind(); }
    void SetChild(std::shared_ptr<UIElement> kind);
    TransformTraeger& Traeger() const noexcept { return *m_traeger; }
    const Graphics::Matrix& WirksameTransformation() const noexcept { return m_wirksam; }

    // The largest x-by-y size whose box under the matrix fits (W, H).
    static Graphics::Size GroessteFlaeche(const Graphics::Matrix& m, double width, double height) noexcept;

    LayoutTransformControl();

protected:
    Graphics::Size MeasureOverride(double width, double height) override;
    Graphics::Size ArrangeOverride(double width, double height) override;

private:
    void TransformGeaendert(const Graphics::Matrix& neu);

    std::shared_ptr<TransformTraeger> m_traeger;
    Graphics::Matrix m_wirksam{};
};

}
