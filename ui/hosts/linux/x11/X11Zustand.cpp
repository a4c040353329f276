/*
 * Maps between the atoms of _NET_WM_STATE and the window state numbers 0 to 3, and decodes the
 * property replies for the state and the frame. The functions hold no state and take the atoms
 * from the caller.
 */
#include "ui/hosts/linux/x11/X11Zustand.h"

#include <algorithm>
#include <cstring>

namespace Zerant::UI::Linux {

std::int32_t X11Zustand::Aus(std::span<const unsigned long> atome, const X11Atome& a) noexcept
{
    bool vollbild = false;
    bool senkrecht = false;
    bool waagrecht = false;
    for (unsigned long atom : atome.first(std::min(atome.size(), kMaxAtome))) {
        // Hidden wins over the other atoms, so a minimised window that is also maximised still
        // gives 1.
        if (atom == a.NetWmStateHidden)
            return 1;
        vollbild |= atom == a.NetWmStateFullscreen;
        senkrecht |= atom == a.NetWmStateMaximizedVert;
        waagrecht |= atom == a.NetWmStateMaximizedHorz;
    }
    if (vollbild)
        return 3;
    // One maximised axis alone counts as normal.
    return senkrecht && waagrecht ? 2 : 0;
}

std::vector<X11Zustand::Nachricht> X11Zustand::Nachrichten(std::int32_t zustand, const X11Atome& a)
{
    // Aktion 0 removes the named atoms and 1 adds them, as EWMH defines it.
    const Nachricht vollbild = { 0, a.NetWmStateFullscreen, 0 };
    const Nachricht maximiert = { 0, a.NetWmStateMaximizedVert, a.NetWmStateMaximizedHorz };
    switch (zustand) {
    case 0:
        return { vollbild, maximiert };
    case 2:
        return { vollbild, { 1, maximiert.Erstes, maximiert.Zweites } };
    case 3:
        return { { 1, vollbild.Erstes, 0 } };
    default:
        return {};
    }
}

std::vector<unsigned long> X11Zustand::Atomliste(int format, unsigned long anzahl, const unsigned char* daten)
{
    return X11Lesen::Langwoerter(format, anzahl, daten, kMaxAtome);
}

std::array<long, 2> X11Zustand::Rahmen(int format, unsigned long anzahl, const unsigned char* daten) noexcept
{
    if (format != 32 || anzahl < 4 || !daten)
        return { 0, 0 };
    long l[4];
    std::memcpy(l, daten, sizeof l);
    // EWMH orders the extents left, right, top, bottom, so the top is at index 2.
    return { std::clamp(l[0], 0L, 1000L), std::clamp(l[2], 0L, 1000L) };
}

}
