#pragma once
// What the host window needs to know about the focused text field: whether
// one is active, where its caret is and which on-screen keyboard it wishes.
// The all-false, all-zero value is the inactive state.

#include "ui/graphics/Rect.h"

#include <cstdint>
#include <string>

namespace Zerant::UI {

enum class Tastaturart : std::uint8_t {
    Text = 0, Keine = 1, Ziffern = 2, Zahl = 3, Dezimalzahl = 4, Telefon = 5, EMail = 6, Url = 7, Suche = 8
};

enum class Eingabeaktion : std::uint8_t { Standard = 0, Fertig = 1, Weiter = 2, Los = 3, Suchen = 4, Senden = 5 };

struct TexteingabeZustand {
    bool Aktiv = false;
    bool ImeErlaubt = false;
    // In window-root coordinates.
    Graphics::Rect Caret{};
    Tastaturart Tastatur = Tastaturart::Text;
    Eingabeaktion Aktion = Eingabeaktion::Standard;
    bool Mehrzeilig = false;
    bool Kennwort = false;

    bool operator==(const TexteingabeZustand&) const = default;
    std::string ToString() const;
};

// A participant of the frame tick: animation runs, scrolling, inertia, caret
// blinking and the timers of controls.
class ITaktTeilnehmer {
public:
    virtual ~ITaktTeilnehmer() = default;
    // True to be ticked again. jetzt: frame time in milliseconds.
    virtual bool Takt(std::int64_t jetzt) = 0;
};

// The host services an input manager hands to the controls (HostDienste.h)
// and the host window (ui/hosts/IHostWindow.h).
class IHostAblage;
class IHostZiehen;
class IDateiauswahl;
class IMenueleiste;
class IHostWindow;

}
