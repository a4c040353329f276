/*
 * Gives cards their type-wide defaults, neither focusable nor a tab stop, and maps a kind number
 * to icon, brush key and caption. The first constructor call registers the defaults.
 */
#include "ui/controls/basic/Aufgabenkarte.h"

#include "ui/theme/ThemeSchluessel.h"

namespace Zerant::UI {

// Stops the build if these two captions are renumbered.
static_assert(static_cast<int>(Standardtext::Information) == 14 && static_cast<int>(Standardtext::Schild) == 18);

struct Aufgabenkarte::Registrierung {
    Registrierung()
    {
        // Registered mutable; the accessors only hand them out read-only.
        const_cast<ZerantProperty<bool>&>(FocusableProperty()).OverrideMetadata(&kTyp, false);
        const_cast<ZerantProperty<bool>&>(IsTabStopProperty()).OverrideMetadata(&kTyp, false);
    }
};

const Aufgabenkarte::Registrierung& Aufgabenkarte::R()
{
    // A local static, so the overrides are registered once however many cards are built.
    static const Registrierung r;
    return r;
}

Aufgabenkarte::Aufgabenkarte()
{
    R();
}

Kartensymbol Aufgabenkarte::Symbol(std::uint8_t art)
{
    switch (art) {
    case 0:
        // No icon, but still a usable brush and caption.
        return {nullptr, &ThemeFarben::SymbolInfo(), Standardtext::Information};
    case 1:
        return {Symbole::Info(), &ThemeFarben::SymbolInfo(), Standardtext::Information};
    case 2:
        return {Symbole::Warnung(), &ThemeFarben::SymbolWarnung(), Standardtext::Warnung};
    case 3:
        return {Symbole::Fehler(), &ThemeFarben::SymbolFehler(), Standardtext::Fehler};
    case 4:
        return {Symbole::SchildSymbol(), &ThemeFarben::SymbolInfo(), Standardtext::Schild};
    default:
        // Same shield as kind 4, with the banner text brush instead.
        return {Symbole::SchildSymbol(), &ThemeFarben::DialogKopfbandText(), Standardtext::Schild};
    }
}

}
