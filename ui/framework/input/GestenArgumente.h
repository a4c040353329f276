#pragma once
// Argument classes of the manipulation, tap, swipe and drag events, declared
// with the events that carry them; gestures and drag and drop give them
// their data.

#include "ui/framework/input/EingabeEreignis.h"
#include "ui/framework/tree/RoutedEvent.h"

#include <memory>

namespace Zerant::UI {

class Visual;

// Translation x, y, scale factor, rotation in degrees; neutral (0, 0, 1, 0).
struct Manipulationswert {
    double X = 0;
    double Y = 0;
    double Skalierung = 1;
    double Drehung = 0;

    bool operator==(const Manipulationswert&) const = default;
};

// Units per second, degrees per second, natural logarithm of the scale per second.
struct ManipulationVelocities {
    double X = 0;
    double Y = 0;
    double Drehung = 0;
    double Ausdehnung = 0;

    bool operator==(const ManipulationVelocities&) const = default;
};

class ManipulationEventArgs : public RoutedEventArgs {
public:
    using RoutedEventArgs::RoutedEventArgs;

    UI::ZeigerArt ZeigerArt = UI::ZeigerArt::Maus;
    // In window-root coordinates.
    Graphics::Point Ursprung{};
    Manipulationswert Delta{};
    // The total since the start.
    Manipulationswert Kumuliert{};
    // Set by a ManipulationStarted handler: the manipulation ends at once.
    bool Abbrechen = false;
};

class ManipulationStartedEventArgs : public ManipulationEventArgs {
public:
    using ManipulationEventArgs::ManipulationEventArgs;
};
class ManipulationDeltaEventArgs : public ManipulationEventArgs {
public:
    using ManipulationEventArgs::ManipulationEventArgs;

    ManipulationVelocities Geschwindigkeiten{};
    bool Traegheit = false;
    // Set by a handler: the manipulation completes after this step.
    bool Abschliessen = false;
};
class ManipulationInertiaStartingEventArgs : public ManipulationEventArgs {
public:
    using ManipulationEventArgs::ManipulationEventArgs;

    // Both changeable by handlers.
    ManipulationVelocities Geschwindigkeiten{};
    double Verzoegerung = 4;
};
class ManipulationCompletedEventArgs : public ManipulationEventArgs {
public:
    using ManipulationEventArgs::ManipulationEventArgs;

    ManipulationVelocities Geschwindigkeiten{};
    bool Traegheit = false;
};
class TappedEventArgs : public RoutedEventArgs {
public:
    using RoutedEventArgs::RoutedEventArgs;

    // The down position in window-root coordinates.
    Graphics::Point Position{};
    UI::ZeigerArt ZeigerArt = UI::ZeigerArt::Maus;
};
enum class Wischrichtung : std::uint8_t { Links = 0, Rechts = 1, Hoch = 2, Runter = 3 };
class GewischtEventArgs : public RoutedEventArgs {
public:
    using RoutedEventArgs::RoutedEventArgs;

    Wischrichtung Richtung = Wischrichtung::Links;
    UI::ZeigerArt ZeigerArt = UI::ZeigerArt::Maus;
    Graphics::Point Geschwindigkeit{};
    Graphics::Point Start{};
};
class DragEventArgs : public RoutedEventArgs {
public:
    using RoutedEventArgs::RoutedEventArgs;

    std::shared_ptr<DataObject> Daten;
    // The effects the source allows.
    DragDropEffects Erlaubt = DragDropEffects::None;
    // Preset by the operation; handlers may change it.
    DragDropEffects Effekt = DragDropEffects::None;
    // In window-root coordinates.
    Graphics::Point Position {};
    ModifierKeys Modifikatoren = ModifierKeys::None;

    // Position in the element's coordinates. ArgumentNullException "element".
    Graphics::Point GetPosition(const Visual* element) const;
};

}
