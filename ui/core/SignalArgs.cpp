/*
 * Keeps the scope depth and one unhandled exception per thread. Exceptions compare by
 * exception_ptr identity, so one travelling outward through nested scopes is recognised.
 */
#include "ui/core/SignalArgs.h"

#include "ui/core/Anwendung.h"

namespace Zerant::UI {

namespace {
thread_local std::int32_t t_verschachtelung = 0;
thread_local std::exception_ptr t_gemeldet;
}

void SignalArgs::Betrete() noexcept
{
    ++t_verschachtelung;
}

void SignalArgs::Verlasse() noexcept
{
    if (--t_verschachtelung <= 0) {
        t_verschachtelung = 0;
        if (t_gemeldet)
            t_gemeldet = nullptr;
    }
}

bool SignalArgs::MeldeEinmal(const std::exception_ptr& ausnahme)
{
    if (ausnahme == t_gemeldet)
        return false;
    if (Anwendung::Melde(ausnahme))
        return true;
    // Only a refused exception is kept; one the application took leaves the older mark alone.
    t_gemeldet = ausnahme;
    return false;
}

void SignalArgs::MerkeUnbehandelt(const std::exception_ptr& ausnahme) noexcept
{
    // Outside a scope nothing is marked, since no Verlasse would clear it.
    if (t_verschachtelung > 0)
        t_gemeldet = ausnahme;
}

std::int32_t SignalArgs::Verschachtelung() noexcept
{
    return t_verschachtelung;
}

std::exception_ptr SignalArgs::Gemeldet() noexcept
{
    return t_gemeldet;
}

}
