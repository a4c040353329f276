#pragma once
// How the item model calls code it does not own: a failure is reported to
// the application; taken, the model goes on (with a replacement answer),
// otherwise the failure propagates. A breached limit is reported the same
// way and thrown only when not taken.

#include "base/Exception.h"
#include "ui/core/Anwendung.h"

#include <exception>

namespace Zerant::UI::Elementmodell {

template <typename F, typename R>
auto Gemeldet(F&& aufruf, R ersatz) -> decltype(aufruf())
{
    try {
        return aufruf();
    } catch (...) {
        if (Anwendung::MeldeAusnahme(std::current_exception()))
            return ersatz;
        throw;
    }
}

template <typename F>
void Gemeldet(F&& aufruf)
{
    try {
        aufruf();
    } catch (...) {
        if (!Anwendung::MeldeAusnahme(std::current_exception()))
            throw;
    }
}

inline void MeldeOderWirf(const InvalidOperationException& fehler)
{
    const std::exception_ptr f = std::make_exception_ptr(fehler);
    if (!Anwendung::MeldeAusnahme(f))
        std::rethrow_exception(f);
}

}
