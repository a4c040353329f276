/*
 * Looks up the editing command for a key press in a constant table; FuehreAus in the header then
 * runs the result on a control.
 */
#include "ui/controls/text/Bearbeitungstasten.h"

#include <array>

namespace Zerant::UI {

namespace {

struct Zeile {
    Key Taste;
    bool Strg;
    bool Umschalt;
    Bearbeitungstasten::Befehl Befehl;
};

using B = Bearbeitungstasten::Befehl;

// Both flags must match exactly, so Ctrl+Z undoes, Ctrl+Shift+Z redoes, and Ctrl+Shift+C finds no
// row.
constexpr std::array kTabelle{
    Zeile{Key::C, true, false, B::Kopieren},
    Zeile{Key::Insert, true, false, B::Kopieren},
    Zeile{Key::X, true, false, B::Ausschneiden},
    Zeile{Key::Delete, false, true, B::Ausschneiden},
    Zeile{Key::V, true, false, B::Einfuegen},
    Zeile{Key::Insert, false, true, B::Einfuegen},
    Zeile{Key::Z, true, false, B::Rueckgaengig},
    Zeile{Key::Z, true, true, B::Wiederholen},
    Zeile{Key::Y, true, false, B::Wiederholen},
    Zeile{Key::A, true, false, B::AllesAuswaehlen},
};

}

Bearbeitungstasten::Befehl Bearbeitungstasten::BefehlFuer(Key key, ModifierKeys m) noexcept
{
    // Other modifiers are dropped here: Ctrl+Alt+C still yields Kopieren.
    const bool strg = Hat(m, ModifierKeys::Control);
    const bool umschalt = Hat(m, ModifierKeys::Shift);
    for (const Zeile& z : kTabelle)
        if (z.Taste == key && z.Strg == strg && z.Umschalt == umschalt)
            return z.Befehl;
    return Befehl::Keiner;
}

}
