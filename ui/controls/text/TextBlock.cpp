#include "ui/controls/text/TextBlock.h"

#include "base/Utf.h"
#include "ui/controls/text/TextElement.h"
#include "ui/graphics/DrawingContext.h"

namespace Zerant::UI {

const ZerantProperty<std::string>& TextBlock::TextProperty()
{
    static const auto& p = ZerantProperty<std::string>::Register<TextBlock>("Text",
        {.Changed = [](ZerantObject& o, const std::string&, const std::string&) {
            auto& t = static_cast<TextBlock&>(o);
            t.InvalidateMeasure();
            t.InvalidateVisual();
        }});
    return p;
}

void TextBlock::InlinesGeaendert()
{
    InvalidateMeasure();
    InvalidateVisual();
}

void TextBlock::VerweisGeaendert(Hyperlink&)
{
    InvalidateVisual();
}

Graphics::Size TextBlock::MeasureOverride(double, double)
{
    return {kZellbreite * static_cast<double>(Utf16Laenge(Text())), kZellhoehe};
}

void TextBlock::OnRender(Graphics::DrawingContext& kontext)
{
    const std::size_t n = Utf16Laenge(Text());
    if (n == 0)
        return;
    const std::shared_ptr<const Graphics::Brush> pinsel = TextElement::WirksamerVordergrund(*this);
    for (std::size_t i = 0; i < n; ++i)
        kontext.DrawRectangle(pinsel, nullptr, static_cast<double>(i) * kZellbreite + 1, 3, kZellbreite - 2, 10);
}

}
