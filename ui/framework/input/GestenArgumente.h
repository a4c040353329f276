#pragma once
// Argument classes of the manipulation, tap, swipe and drag events, declared
// with the events that carry them; gestures and drag and drop give them
// their data.

#include "ui/framework/input/EingabeEreignis.h"
#include "ui/framework/tree/RoutedEvent.h"

#include <memory>

namespace Zerant::UI {

class Visual;

class ManipulationStartedEventArgs : public RoutedEventArgs {
public:
    using RoutedEventArgs::RoutedEventArgs;
};
class ManipulationDeltaEventArgs : public RoutedEventArgs {
public:
    using RoutedEventArgs::RoutedEventArgs;
};
class ManipulationInertiaStartingEventArgs : public RoutedEventArgs {
public:
    using RoutedEventArgs::RoutedEventArgs;
};
class ManipulationCompletedEventArgs : public RoutedEventArgs {
public:
    using RoutedEventArgs::RoutedEventArgs;
};
class TappedEventArgs : public RoutedEventArgs {
public:
    using RoutedEventArgs::RoutedEventArgs;
};
class GewischtEventArgs : public RoutedEventArgs {
public:
    using RoutedEventArgs::RoutedEventArgs;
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
