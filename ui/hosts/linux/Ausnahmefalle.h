#pragma once
// Failures that must not unwind through native code (a callback from a C
// library, a loop source) wait here, one per thread, until the loop throws
// them again at its next fixed point. Further ones meanwhile go to the
// application's report.

#include <exception>
#include <utility>

namespace Zerant::UI::Linux {

class Ausnahmefalle {
public:
    Ausnahmefalle() = delete;

    // ArgumentNullException "ausnahme".
    static void Merke(std::exception_ptr ausnahme);
    // The failure being handled; for catch (...) blocks.
    static void MerkeAktuelle() noexcept;
    static bool Ausstehend() noexcept;
    // Throws the kept failure and empties the slot; nothing when empty.
    static void WirfAusstehende();

    // Calls every handler; each failure is offered to the application and
    // the rest still run; the first one it did not take is thrown afterwards.
    template <typename Liste, typename Arg>
    static void Rufe(const Liste& handler, Arg&& argument)
    {
        std::exception_ptr erste;
        for (const auto& h : handler) {
            try {
                h(argument);
            } catch (...) {
                auto f = std::current_exception();
                if (!Biete(f) && !erste)
                    erste = f;
            }
        }
        if (erste)
            std::rethrow_exception(erste);
    }

private:
    // Whether the application took the failure; never throws.
    static bool Biete(const std::exception_ptr& ausnahme) noexcept;
};

}
