#pragma once
// A bitmap element: the image scaled by its stretch rule into the space,
// centred, clipped to the element where it reaches outside.

#include "ui/framework/tree/FrameworkElement.h"
#include "ui/graphics/BitmapSource.h"
#include "ui/graphics/DrawingCommand.h"
#include "ui/graphics/Stretch.h"

#include <cstdint>
#include <memory>

namespace Zerant::UI {

using Graphics::Stretch;
enum class StretchDirection : std::uint8_t { UpOnly = 0, DownOnly = 1, Both = 2 };

class Streckung {
public:
    struct Faktoren {
        double X;
        double Y;
    };
    // The scale of content (cw, ch) into available (aw, ah).
    static Faktoren Faktor(
        Stretch stretch, StretchDirection richtung, double cw, double ch, double aw, double ah) noexcept;
};

class Image : public FrameworkElement {
    ZERANT_TYP(Image, FrameworkElement)

    using Quelle = std::shared_ptr<const Graphics::ImageSource>;
    static const ZerantProperty<Quelle>& SourceProperty();
    static const ZerantProperty<UI::Stretch>& StretchProperty();
    static const ZerantProperty<UI::StretchDirection>& StretchDirectionProperty();
    static const ZerantProperty<Graphics::BitmapScalingMode>& BitmapScalingModeProperty();

    Quelle Source() const { return GetValue(SourceProperty()); }
    void SetSource(Quelle value) { SetValue(SourceProperty(), std::move(value)); }
    UI::Stretch Stretch() const { return GetValue(StretchProperty()); }
    void SetStretch(UI::Stretch value) { SetValue(StretchProperty(), value); }
    UI::StretchDirection StretchDirection() const { return GetValue(StretchDirectionProperty()); }
    void SetStretchDirection(UI::StretchDirection value) { SetValue(StretchDirectionProperty(), value); }
    Graphics::BitmapScalingMode BitmapScalingMode() const { return GetValue(BitmapScalingModeProperty()); }
    void SetBitmapScalingMode(Graphics::BitmapScalingMode value) { SetValue(BitmapScalingModeProperty(), value); }

    // The image's size for that space.
    Graphics::Size Skaliert(double width, double height) const;
    // Where the image is drawn within the render size.
    Graphics::Rect Ziel() const;

    Image();

protected:
    Graphics::Size MeasureOverride(double width, double height) override;
    Graphics::Size ArrangeOverride(double width, double height) override;
    void OnRender(Graphics::DrawingContext& kontext) override;
    bool HitTestCore(double x, double y) override;

private:
    std::shared_ptr<const Graphics::PathGeometry> m_clip;
};

}
