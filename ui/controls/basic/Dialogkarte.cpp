/*
 * Measures a dialog card in two passes: the content's natural width is held between two theme
 * widths, then the content is measured again at that width so the height fits its final line
 * breaks.
 */
#include "ui/controls/basic/Dialogkarte.h"

#include "ui/theme/ThemeSchluessel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zerant::UI {

namespace {

// A theme value that is missing, not finite or not above zero yields the fallback.
double Breite(const FrameworkElement& element, const RessourcenSchluessel<double>& schluessel, double ersatz)
{
    double wert = ersatz;
    if (!element.TryFindResource(schluessel, wert) || !std::isfinite(wert) || wert <= 0)
        return ersatz;
    return wert;
}

}

const ZerantProperty<bool>& Dialogkarte::SchwebendProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<Dialogkarte>("Schwebend",
        {.Changed = [](ZerantObject& o, const auto&, const auto&) { static_cast<Dialogkarte&>(o).InvalidateVisual(); }});
    return p;
}

Dialogkarte::Dialogkarte() { SchwebendProperty(); }

Graphics::Size Dialogkarte::MeasureOverride(double width, double height)
{
    double kleinste = Breite(*this, ThemeMasse::DialogBreiteMin(), kBreiteMin);
    double groesste = Breite(*this, ThemeMasse::DialogBreiteMax(), kBreiteMax);
    // std::clamp needs ordered bounds, so a smallest of 600 lifts a largest of 548 to 600.
    if (kleinste > groesste)
        groesste = kleinste;
    // With room for 300 and bounds of 320 and 548, both bounds become 300.
    if (std::isfinite(width) && width < groesste) {
        groesste = std::max(0.0, width);
        kleinste = std::min(kleinste, groesste);
    }
    const Graphics::Size natuerlich = Control::MeasureOverride(std::numeric_limits<double>::infinity(), height);
    const double breite = std::clamp(natuerlich.Width, kleinste, groesste);
    const Graphics::Size zweite = Control::MeasureOverride(breite, height);
    return { breite, zweite.Height };
}

}
