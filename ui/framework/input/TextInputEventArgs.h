#pragma once
// Arguments of the committed-text and the IME composition events.

#include "ui/framework/input/EingabeEreignis.h"
#include "ui/framework/tree/RoutedEvent.h"

#include <string>

namespace Zerant::UI {

class TextInputEventArgs : public RoutedEventArgs {
public:
    using RoutedEventArgs::RoutedEventArgs;

    // A Unicode scalar value; -1 for none.
    std::int32_t Zeichen = -1;
    ModifierKeys Modifikatoren = ModifierKeys::None;
    std::int64_t Zeit = 0;
};

class TextCompositionEventArgs : public RoutedEventArgs {
public:
    using RoutedEventArgs::RoutedEventArgs;

    // 0 begin, 1 update, 2 end.
    std::uint8_t Phase = 0;
    std::u16string Text;
    std::int32_t Cursor = 0;
    std::int64_t Zeit = 0;
};

}
