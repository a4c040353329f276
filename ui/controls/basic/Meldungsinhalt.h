#pragma once
// The body of a message card: its last child holds the texts, the one
// before it, when there is one, the symbol, 16 apart: beside the texts, or
// centred above them when the theme centres dialog text.

#include "ui/framework/layout/Panel.h"

namespace Zerant::UI {

class Meldungsinhalt : public Panel {
    ZERANT_TYP(Meldungsinhalt, Panel)

    static constexpr double kAbstand = 16;

    Meldungsinhalt() = default;

protected:
    Graphics::Size MeasureOverride(double width, double height) override;
    Graphics::Size ArrangeOverride(double width, double height) override;

private:
    struct Teile {
        UIElement* symbol = nullptr;
        UIElement* text = nullptr;
    };
    Teile Finde();
};

}
