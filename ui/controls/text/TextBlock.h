#pragma once
// Stand-in until the text controls bring the real text block: the element a
// content presenter makes for text. It lays its text out as one 8 x 16 cell
// per UTF-16 unit and draws a filled box in each, in its foreground.

#include "ui/framework/tree/FrameworkElement.h"

#include <string>

namespace Zerant::UI {

class Hyperlink;

class TextBlock : public FrameworkElement {
    ZERANT_TYP(TextBlock, FrameworkElement)

    static constexpr double kZellbreite = 8;
    static constexpr double kZellhoehe = 16;

    TextBlock() = default;

    static const ZerantProperty<std::string>& TextProperty();
    std::string Text() const { return GetValue(TextProperty()); }
    void SetText(const std::string& value) { SetValue(TextProperty(), value); }

    // An inline below this block changed: lay out and draw again.
    void InlinesGeaendert();
    // The state of one of its links changed: draw again.
    void VerweisGeaendert(Hyperlink& verweis);

protected:
    Graphics::Size MeasureOverride(double width, double height) override;
    void OnRender(Graphics::DrawingContext& kontext) override;
};

}
