/*
 * Gives key event handlers the key, the modifiers, a repeat flag and a time beside the routed
 * event's own state.
 */
#pragma once
// Arguments of the key events.

#include "ui/framework/input/EingabeEreignis.h"
#include "ui/framework/tree/RoutedEvent.h"

namespace Zerant::UI {

class KeyEventArgs : public RoutedEventArgs {
public:
    using RoutedEventArgs::RoutedEventArgs;

    UI::Key Key = UI::Key::None;
    ModifierKeys Modifikatoren = ModifierKeys::None;
    bool Wiederholung = false;
    std::int64_t Zeit = 0;
};

}
