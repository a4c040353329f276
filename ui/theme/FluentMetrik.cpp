/*
 * Looks up theme values from a control and supplies a default where there is none. The clamped
 * readers also reject unusable values before they cap the rest, while the others leave everything
 * to MetrikWieGefunden.
 */
#include "ui/theme/FluentMetrik.h"

#include <algorithm>
#include <cmath>

namespace Zerant::UI {

double MetrikBegrenzt(const Control& control, const RessourcenSchluessel<double>& schluessel, double standard)
{
    double wert = 0;
    // Tested before the cap, so infinity gives the default and not 1000. A found 2500 becomes
    // 1000, and -1 gives the default.
    if (!control.TryFindResource(schluessel, wert) || !std::isfinite(wert) || wert < 0)
        return standard;
    return std::min(wert, kGroessteMetrik);
}

double MetrikUnveraendert(const Control& control, const RessourcenSchluessel<double>& schluessel, double standard)
{
    return MetrikWieGefunden(control, schluessel, standard);
}

UI::CornerRadius RadiusBegrenzt(
    const Control& control, const RessourcenSchluessel<UI::CornerRadius>& schluessel, UI::CornerRadius standard)
{
    UI::CornerRadius r;
    if (!control.TryFindResource(schluessel, r) || !r.IstGueltig())
        return standard;
    // Corners are capped one by one: 2000, 8, 8, 8 becomes 1000, 8, 8, 8.
    const auto kappe = [](double v) { return std::min(v, kGroessteMetrik); };
    return {kappe(r.TopLeft), kappe(r.TopRight), kappe(r.BottomRight), kappe(r.BottomLeft)};
}

std::shared_ptr<const Graphics::Brush> PinselAus(
    const Control& control, const RessourcenSchluessel<std::shared_ptr<const Graphics::Brush>>& schluessel)
{
    return MetrikWieGefunden<std::shared_ptr<const Graphics::Brush>>(control, schluessel, nullptr);
}

bool SchalterAus(const Control& control, const RessourcenSchluessel<bool>& schluessel)
{
    return MetrikWieGefunden(control, schluessel, false);
}

}
