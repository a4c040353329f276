/*
 * Keeps one failure per thread until WirfAusstehende throws it; while the slot is full, Merke
 * hands further ones to Anwendung::MeldeAusnahme through Biete.
 */
#include "ui/hosts/linux/Ausnahmefalle.h"

#include "base/Exception.h"
#include "ui/core/Anwendung.h"

namespace Zerant::UI::Linux {

namespace {
thread_local std::exception_ptr t_ausstehend;
}

void Ausnahmefalle::Merke(std::exception_ptr ausnahme)
{
    if (!ausnahme)
        throw ArgumentNullException("ausnahme");
    if (!t_ausstehend)
        t_ausstehend = std::move(ausnahme);
    else
        Biete(ausnahme);
}

void Ausnahmefalle::MerkeAktuelle() noexcept
{
    try {
        Merke(std::current_exception());
    } catch (...) {
    }
}

bool Ausnahmefalle::Ausstehend() noexcept
{
    return static_cast<bool>(t_ausstehend);
}

void Ausnahmefalle::WirfAusstehende()
{
    // The slot is emptied before the throw, so a failure kept while this one unwinds finds it
    // free.
    if (auto f = std::exchange(t_ausstehend, nullptr))
        std::rethrow_exception(f);
}

bool Ausnahmefalle::Biete(const std::exception_ptr& ausnahme) noexcept
{
    try {
        return Anwendung::MeldeAusnahme(ausnahme);
    } catch (...) {
        return false;
    }
}

}
