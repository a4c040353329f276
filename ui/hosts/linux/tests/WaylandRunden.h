/*
 * Runs a lone Wayland connection for tests: each turn prepares, polls and reports back, and turns
 * repeat until a condition holds or the count runs out.
 */
#pragma once
// Loop turns for a Wayland connection alone, as the host's loop runs them.

#include "ui/hosts/linux/Libc.h"
#include "ui/hosts/linux/wayland/WaylandVerbindung.h"

#include <algorithm>

#include <poll.h>

namespace Zerant::Test {

inline void Runde(UI::Linux::WaylandVerbindung& v, int frist = 20)
{
    const std::int32_t t = v.Vorbereiten(UI::Linux::Libc::Millisekunden());
    pollfd p{ v.Deskriptor(), POLLIN, 0 };
    // A negative t leaves frist as the bound; t = 5 with frist 20 waits 5 ms.
    const int r = ::poll(&p, 1, t < 0 ? frist : std::min(t, frist));
    v.Bereit(r > 0, UI::Linux::Libc::Millisekunden());
}

template <typename F>
bool Bis(UI::Linux::WaylandVerbindung& v, F&& bedingung, int runden = 200)
{
    for (int i = 0; i < runden && !bedingung(); ++i)
        Runde(v);
    return bedingung();
}

}
