#pragma once
// The clipboard, undo and select-all keys that the text controls answer
// alike: one table from a key and its Control and Shift state to a command,
// and the step that runs the command on a control.

#include "ui/framework/input/EingabeEreignis.h"

#include <cstdint>

namespace Zerant::UI {

class Bearbeitungstasten {
public:
    Bearbeitungstasten() = delete;

    enum class Befehl : std::uint8_t {
        Keiner = 0, Kopieren, Ausschneiden, Einfuegen, Rueckgaengig, Wiederholen, AllesAuswaehlen,
    };

    // The command of the key; only Control and Shift count of the modifiers.
    static Befehl BefehlFuer(Key key, ModifierKeys m) noexcept;

    // Runs b on a control with Copy, Cut, Paste, Undo, Redo and SelectAll;
    // false for Keiner.
    template <typename Steuerung>
    static bool FuehreAus(Befehl b, Steuerung& s)
    {
        switch (b) {
        case Befehl::Kopieren:
            s.Copy();
            return true;
        case Befehl::Ausschneiden:
            s.Cut();
            return true;
        case Befehl::Einfuegen:
            s.Paste();
            return true;
        case Befehl::Rueckgaengig:
            s.Undo();
            return true;
        case Befehl::Wiederholen:
            s.Redo();
            return true;
        case Befehl::AllesAuswaehlen:
            s.SelectAll();
            return true;
        case Befehl::Keiner:
            break;
        }
        return false;
    }
};

}
