/*
 * Decides from each reported text input state whether the simulated keyboard is shown, changed or
 * left alone; once shown it counts as shown until a reset, and a state that wants none only makes
 * the next wanting one a change.
 */
#include "ui/hosts/Tastaturplan.h"

#include <utility>

namespace Zerant::UI {

bool Tastaturplan::WillTastatur(const TexteingabeZustand& zustand) noexcept
{
    return zustand.Aktiv && zustand.Tastatur != Tastaturart::Keine;
}

int Tastaturplan::Melde(const TexteingabeZustand& zustand) noexcept
{
    m_letzter = zustand;
    if (!WillTastatur(zustand)) {
        if (m_gezeigt)
            m_weg = true;
        return kNichts;
    }
    const bool warWeg = std::exchange(m_weg, false);
    const TexteingabeZustand& alt = m_fuer;
    // alt refers to m_fuer itself, so this comparison must precede the assignment.
    const bool anders = alt.Tastatur != zustand.Tastatur || alt.Aktion != zustand.Aktion
        || alt.Mehrzeilig != zustand.Mehrzeilig || alt.Kennwort != zustand.Kennwort
        || alt.ImeErlaubt != zustand.ImeErlaubt;
    m_fuer = zustand;
    if (!m_gezeigt) {
        m_gezeigt = true;
        return kZeigen;
    }
    return warWeg || anders ? kAendern : kNichts;
}

}
