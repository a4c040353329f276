#pragma once
// One step of an operation that keeps going after a failure: the failure
// is reported once, and the first one the application did not take is
// kept for the caller to rethrow after its last step.

#include "ui/core/SignalArgs.h"

#include <exception>

namespace Zerant::UI {

template <typename F>
void Meldeschritt(std::exception_ptr& gehalten, F&& f)
{
    try {
        f();
    } catch (...) {
        const std::exception_ptr fehler = std::current_exception();
        if (!SignalArgs::MeldeEinmal(fehler) && !gehalten)
            gehalten = fehler;
    }
}

}
