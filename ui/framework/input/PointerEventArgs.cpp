/*
 * Fills pointer arguments from an input record and maps root points into an element's coordinates
 * through the inverse of its local-to-root transform.
 */
#include "ui/framework/input/PointerEventArgs.h"

#include "base/Exception.h"
#include "ui/framework/tree/Visual.h"

#include <limits>

namespace Zerant::UI {

void PointerEventArgs::Uebernimm(const EingabeEreignis& e) noexcept
{
    ZeigerId = e.ZeigerId;
    ZeigerArt = e.ZeigerArt;
    Position = e.Position;
    Tasten = e.Tasten;
    GeaenderteTaste = e.GeaenderteTaste;
    Druck = e.Druck;
    Modifikatoren = e.Modifikatoren;
    Zeit = e.Zeit;
}

Graphics::Point PointerEventArgs::PositionIn(const Visual* element) const
{
    return WurzelpunktIn(element, Position);
}

Graphics::Point WurzelpunktIn(const Visual* element, Graphics::Point position)
{
    if (element == nullptr)
        throw ArgumentNullException("element");
    Graphics::Matrix umkehr;
    // A transform that scales to zero has no inverse. The NaN pair then fails ordinary range
    // comparisons, so such a point does not count as inside.
    if (!element->LokalZuWurzel().TryInvert(umkehr)) {
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        return {nan, nan};
    }
    return umkehr.Transform(position.X, position.Y);
}

}
