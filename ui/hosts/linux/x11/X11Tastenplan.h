#pragma once
// The key maps the server had, by server time. Tools that type characters the
// layout lacks bind a spare key code, press it and free it again within a few
// milliseconds; a client busy with a frame reads the press only after that, and
// Xlib, which fetches the map when it translates, then finds nothing bound. A
// thread of its own with a connection of its own fetches each map as soon as
// the server announces it, so a key is translated with the map it was pressed
// under.

#include "ui/hosts/linux/Bibliotheken.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace Zerant::UI::Linux {

class X11Tastenplan {
public:
    static constexpr std::size_t kMaxPlaene = 16;

    // None when the server has no keyboard extension or no second connection
    // opens; keys are then translated as Xlib does alone.
    static std::unique_ptr<X11Tastenplan> Starte(const char* displayname);

    X11Tastenplan(const X11Tastenplan&) = delete;
    X11Tastenplan& operator=(const X11Tastenplan&) = delete;
    ~X11Tastenplan();

    // The keysym of the key under the map in force at the event's server
    // time, when a later map gives that key with that state another one;
    // otherwise none, and the current map stands.
    std::optional<unsigned long> Frueher(unsigned long zeit, unsigned int taste, unsigned int zustand) const;

    // The text a keysym types: Latin-1 and Unicode keysyms directly, others
    // through libxkbcommon where it is installed; none for keysyms that
    // type nothing.
    static std::optional<std::string> Text(unsigned long symbol);

private:
    struct Plan {
        unsigned long zeit = 0;
        bool vonAnfang = false;
        std::shared_ptr<void> beschreibung;
    };

    X11Tastenplan(XDisplay* display, int ereignisbasis, int weck);
    void Lauf();
    void Hole(unsigned long zeit, bool vonAnfang);

    const X11Einsprunge& m_x;
    XDisplay* m_display = nullptr;
    int m_ereignisbasis = 0;
    int m_weckLesen = -1;
    int m_weckSchreiben = -1;
    mutable std::mutex m_sperre;
    std::deque<Plan> m_plaene;
    std::thread m_faden;
};

}
