#pragma once
// When the headless window's simulated on-screen keyboard comes up or
// changes, from the text input state the focused control reports.

#include "ui/framework/input/TexteingabeZustand.h"

namespace Zerant::UI {

class Tastaturplan {
public:
    static constexpr int kNichts = 0;
    static constexpr int kZeigen = 1;
    static constexpr int kAendern = 2;

    static bool WillTastatur(const TexteingabeZustand& zustand) noexcept;
    int Melde(const TexteingabeZustand& zustand) noexcept;
    void Zuruecksetzen() noexcept { *this = Tastaturplan(); }
    bool Gezeigt() const noexcept { return m_gezeigt; }

private:
    bool m_gezeigt = false;
    bool m_weg = false;
    TexteingabeZustand m_letzter{};
    TexteingabeZustand m_fuer{};
};

}
