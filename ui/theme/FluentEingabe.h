#pragma once
// The styles of the input controls, registered last while a Fluent theme is
// built. None is registered yet.

#include "ui/framework/styling/Theme.h"

namespace Zerant::UI {

class FluentEingabe {
public:
    FluentEingabe() = delete;
    static void Trage(Theme& theme);
};

}
