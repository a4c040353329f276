#pragma once
// The row of a message card's result buttons: side by side, as wide as the
// widest or each as wide as it wants, aligned to the right; stacked from
// top to bottom when the row does not fit or the theme stacks three or
// more. The theme's switches are read at every measure and arrange.

#include "ui/framework/layout/Panel.h"

namespace Zerant::UI {

class Knopfreihe : public Panel {
    ZERANT_TYP(Knopfreihe, Panel)

    static constexpr double kStandardAbstand = 8;
    static constexpr double kGroessterAbstand = 1000;

    Knopfreihe() = default;

    // Whether the last measure stacked the buttons.
    bool Gestapelt() const noexcept { return m_gestapelt; }

    // "Theme.DialogKnopfAbstand" of the element's theme: 8 when missing,
    // not finite or negative, at most 1000.
    static double Abstand(const FrameworkElement& element);
    // A switch of the theme, false when missing.
    static bool Schalter(const FrameworkElement& element, const RessourcenSchluessel<bool>& schluessel);

protected:
    Graphics::Size MeasureOverride(double width, double height) override;
    Graphics::Size ArrangeOverride(double width, double height) override;

private:
    bool m_gestapelt = false;
};

}
