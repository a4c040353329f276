#pragma once
// Argument classes of the manipulation, tap, swipe and drag events, declared
// with the events that carry them; gestures and drag and drop give them
// their data.

#include "ui/framework/tree/RoutedEvent.h"

namespace Zerant::UI {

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
};

}
