#pragma once
// The explicit styles and templates of the control types, registered in a
// Fluent theme while it is built. No control brings its Fluent look yet, so
// registering adds nothing so far.

#include "ui/framework/styling/Theme.h"

namespace Zerant::UI {

class FluentVorlagen {
public:
    FluentVorlagen() = delete;
    static void Trage(Theme& theme);
};

}
