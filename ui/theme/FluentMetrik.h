#pragma once
// How the templates read a theme value on the control they style. A size
// has three readings: clamped (usable values only, at most 1000), used
// unchanged (only a missing key takes the default) and used as found (any
// value type, only a missing key takes the default). A corner radius is
// read clamped like a size. A brush that is not found is none; a flag that
// is not found is false.

#include "ui/framework/styling/Control.h"
#include "ui/framework/styling/RessourcenSchluessel.h"
#include "ui/framework/tree/CornerRadius.h"
#include "ui/graphics/Brush.h"

#include <memory>

namespace Zerant::UI {

// The largest size a clamped reading gives.
inline constexpr double kGroessteMetrik = 1000;

// The double under the key; the default when it is missing, not finite or
// negative; at most 1000.
double MetrikBegrenzt(const Control& control, const RessourcenSchluessel<double>& schluessel, double standard);
// The double under the key as it is; the default only when it is missing.
double MetrikUnveraendert(const Control& control, const RessourcenSchluessel<double>& schluessel, double standard);

// The corner radius under the key, each corner at most 1000; the default
// when it is missing or a corner is not finite or negative, which a border
// would refuse.
UI::CornerRadius RadiusBegrenzt(
    const Control& control, const RessourcenSchluessel<UI::CornerRadius>& schluessel, UI::CornerRadius standard);

// The value under the key as it is, of any type; the default when missing.
template <typename T>
T MetrikWieGefunden(const Control& control, const RessourcenSchluessel<T>& schluessel, T standard)
{
    T wert{};
    return control.TryFindResource(schluessel, wert) ? wert : standard;
}

std::shared_ptr<const Graphics::Brush> PinselAus(
    const Control& control, const RessourcenSchluessel<std::shared_ptr<const Graphics::Brush>>& schluessel);
bool SchalterAus(const Control& control, const RessourcenSchluessel<bool>& schluessel);

}
