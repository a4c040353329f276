/*
 * Measures and arranges a symbol and a text block, stacked or side by side as a theme switch says.
 * Both passes look the children up anew and read the same switch, so their branches have to stay
 * alike for the measured size to fit. The symbol gets its natural size and the text what is left.
 */
#include "ui/controls/basic/Meldungsinhalt.h"

#include "ui/controls/basic/Knopfreihe.h"
#include "ui/theme/ThemeSchluessel.h"

#include <algorithm>
#include <limits>

namespace Zerant::UI {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

}

Meldungsinhalt::Teile Meldungsinhalt::Finde()
{
    Teile t;
    // Moves the children through the pair so that the last two remain: A, B, C ends as symbol B
    // and text C. A single child ends as text with a null symbol.
    JedesKind([&](UIElement& kind) {
        t.symbol = t.text;
        t.text = &kind;
    });
    return t;
}

Graphics::Size Meldungsinhalt::MeasureOverride(double width, double height)
{
    const Teile t = Finde();
    if (!t.text)
        return {};
    if (!t.symbol) {
        t.text->Measure(width, height);
        return t.text->DesiredSize();
    }
    t.symbol->Measure(kInf, kInf);
    const Graphics::Size s = t.symbol->DesiredSize();
    if (Knopfreihe::Schalter(*this, ThemeMasse::DialogTextMittig())) {
        t.text->Measure(width, std::max(0.0, height - s.Height - kAbstand));
        const Graphics::Size b = t.text->DesiredSize();
        return { std::max(s.Width, b.Width), Endlich(s.Height + kAbstand + b.Height) };
    }
    // With a width of 400 and a symbol 32 wide the text gets 400 - 32 - 16 = 352; below 48 it gets
    // 0, not a negative width.
    t.text->Measure(std::max(0.0, width - s.Width - kAbstand), height);
    const Graphics::Size b = t.text->DesiredSize();
    return { Endlich(s.Width + kAbstand + b.Width), std::max(s.Height, b.Height) };
}

Graphics::Size Meldungsinhalt::ArrangeOverride(double width, double height)
{
    const Teile t = Finde();
    if (!t.text)
        return { width, height };
    if (!t.symbol) {
        t.text->Arrange(0, 0, width, height);
        return { width, height };
    }
    const Graphics::Size s = t.symbol->DesiredSize();
    if (Knopfreihe::Schalter(*this, ThemeMasse::DialogTextMittig())) {
        t.symbol->Arrange(std::max(0.0, (width - s.Width) / 2), 0, s.Width, s.Height);
        const double y = s.Height + kAbstand;
        t.text->Arrange(0, y, width, std::max(0.0, height - y));
    } else {
        t.symbol->Arrange(0, 0, s.Width, s.Height);
        const double x = s.Width + kAbstand;
        t.text->Arrange(x, 0, std::max(0.0, width - x), height);
    }
    return { width, height };
}

}
