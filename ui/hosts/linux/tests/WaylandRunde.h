#pragma once
// The tests' loop for one Wayland connection without the host.

#include "ui/hosts/linux/Libc.h"
#include "ui/hosts/linux/WaylandVerbindung.h"

#include <algorithm>

#include <poll.h>

namespace {

using Zerant::UI::Linux::Libc;
using Zerant::UI::Linux::WaylandVerbindung;

// One turn of the loop for the connection alone.
void Runde(WaylandVerbindung& v, int frist = 20)
{
    const std::int32_t t = v.Vorbereiten(Libc::Millisekunden());
    pollfd p{ v.Deskriptor(), POLLIN, 0 };
    const int r = ::poll(&p, 1, t < 0 ? frist : std::min(t, frist));
    v.Bereit(r > 0, Libc::Millisekunden());
}

template <typename F>
bool Bis(WaylandVerbindung& v, F&& bedingung, int runden = 200)
{
    for (int i = 0; i < runden && !bedingung(); ++i)
        Runde(v);
    return bedingung();
}

}
