#pragma once
// Per-thread bookkeeping of the rule for exceptions from code the toolkit
// calls: every handler runs, each exception is reported once through
// Anwendung::Melde, the first one the application did not take is thrown
// again after everything has run. A caller opens a scope around the
// handlers; an exception already reported in the current outermost scope is
// not reported again.

#include <cstdint>
#include <exception>

namespace Zerant::UI {

class SignalArgs {
public:
    SignalArgs() = delete;

    static void Betrete() noexcept;
    // Closing the outermost scope forgets the reported exception.
    static void Verlasse() noexcept;
    // True when the application took the exception; false when it did not or
    // when this exception was already reported in the current scope.
    static bool MeldeEinmal(const std::exception_ptr& ausnahme);
    // Marks an already reported exception that a scope owner lets propagate.
    static void MerkeUnbehandelt(const std::exception_ptr& ausnahme) noexcept;

    static std::int32_t Verschachtelung() noexcept;
    static std::exception_ptr Gemeldet() noexcept;

    // Betrete on construction, Verlasse on destruction.
    class Bereich {
    public:
        Bereich() noexcept { Betrete(); }
        ~Bereich() { Verlasse(); }
        Bereich(const Bereich&) = delete;
        Bereich& operator=(const Bereich&) = delete;
    };
};

}
