#pragma once
// Arguments of the pointer and wheel events, filled from an input record.
// The input manager reuses one object per kind; a handler keeps none.

#include "ui/framework/input/EingabeEreignis.h"
#include "ui/framework/tree/RoutedEvent.h"

namespace Zerant::UI {

class Visual;

class PointerEventArgs : public RoutedEventArgs {
public:
    using RoutedEventArgs::RoutedEventArgs;

    std::uint32_t ZeigerId = 0;
    UI::ZeigerArt ZeigerArt = UI::ZeigerArt::Maus;
    Graphics::Point Position{};
    ZeigerTasten Tasten = ZeigerTasten::Keine;
    ZeigerTasten GeaenderteTaste = ZeigerTasten::Keine;
    float Druck = 0;
    ModifierKeys Modifikatoren = ModifierKeys::None;
    std::int64_t Zeit = 0;

    // Copies the pointer fields; event, source and handled flag stay.
    void Uebernimm(const EingabeEreignis& e) noexcept;
    // Position in the element's own coordinates; (NaN, NaN) when its
    // transform to the window cannot be inverted. ArgumentNullException "element".
    Graphics::Point PositionIn(const Visual* element) const;
};

// A root point in the element's own coordinates, as PositionIn gives it.
Graphics::Point WurzelpunktIn(const Visual* element, Graphics::Point position);

class PointerWheelEventArgs : public PointerEventArgs {
public:
    using PointerEventArgs::PointerEventArgs;

    double RadX = 0;
    double RadY = 0;
};

}
