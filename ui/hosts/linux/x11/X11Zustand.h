#pragma once
// The window states as the window manager keeps them in _NET_WM_STATE
// (EWMH), read from its property replies and asked for by client messages.

#include "ui/hosts/linux/x11/X11Verbindung.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Zerant::UI::Linux {

class X11Zustand {
public:
    static constexpr std::size_t kMaxAtome = 64;
    struct Nachricht {
        long Aktion;
        unsigned long Erstes;
        unsigned long Zweites;
    };

    X11Zustand() = delete;
    // 0 normal, 1 minimised, 2 maximised, 3 full screen.
    static std::int32_t Aus(std::span<const unsigned long> atome, const X11Atome& a) noexcept;
    static std::vector<Nachricht> Nachrichten(std::int32_t zustand, const X11Atome& a);
    // The atoms of a format-32 property reply, at most kMaxAtome.
    static std::vector<unsigned long> Atomliste(int format, unsigned long anzahl, const unsigned char* daten);
    // Left and top of _NET_FRAME_EXTENTS, each within 0..1000.
    static std::array<long, 2> Rahmen(int format, unsigned long anzahl, const unsigned char* daten) noexcept;
};

}
