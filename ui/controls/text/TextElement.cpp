#include "ui/controls/text/TextElement.h"

#include "ui/framework/tree/FrameworkElement.h"
#include "ui/framework/styling/Theme.h"

namespace Zerant::UI {

const ZerantProperty<std::shared_ptr<const Graphics::Brush>>& TextElement::ForegroundProperty()
{
    static const auto& p = ZerantProperty<std::shared_ptr<const Graphics::Brush>>::RegisterAttached<TextElement>(
        "Foreground", {.Inherits = true});
    return p;
}

std::shared_ptr<const Graphics::Brush> TextElement::WirksamerVordergrund(const FrameworkElement& element)
{
    if (auto b = element.GetValue(ForegroundProperty()))
        return b;
    std::shared_ptr<const Graphics::Brush> b;
    if (element.TryFindResource(Theme::Textfarbe(), b) && b)
        return b;
    static const auto schwarz = std::make_shared<const Graphics::SolidColorBrush>(Graphics::Color{255, 0, 0, 0});
    return schwarz;
}

}
