#pragma once
// The built-in icons: path geometries drawn in a 16 by 16 unit box, parsed
// once on first use and shared read-only by every control that shows one.
// Most can also be found by name.

#include "ui/graphics/PathGeometry.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace Zerant::UI {

enum class Symbol : std::uint8_t {
    Haken, Schliessen, Plus, Minus, Maximieren, Wiederherstellen, ChevronOben, ChevronUnten, ChevronLinks,
    ChevronRechts, PfeilLinks, PfeilRechts, Suche, Menue, Info, Warnung, Fehler, FrageSymbol, SchildSymbol, Ordner,
    Datei, Stecknadel, Speichern, Loeschen, Bearbeiten, Kopieren, Aktualisieren, Startseite, Stern, KalenderSymbol,
    Uhr, SternLeer, SternHalb, Abspielen, Anhalten, Pause, Datenbank, Tabelle,
};

class Symbole {
public:
    using Zeiger = std::shared_ptr<const Graphics::PathGeometry>;

    Symbole() = delete;

    static constexpr std::int32_t kAnzahl = 38;
    static constexpr std::int32_t kBenannte = 26;
    static constexpr double kBox = 16;

    // ArgumentOutOfRangeException ("symbol") past the last icon.
    static const Zeiger& Hole(Symbol symbol);
    // The icon's name, also for those outside the name table.
    static std::string_view Name(Symbol symbol) noexcept;
    // The path data it was parsed from.
    static std::string_view Pfaddaten(Symbol symbol) noexcept;
    // The icon of that name in the name table, or none.
    static Zeiger Finde(std::string_view name);
    // Whether the geometry is a built-in icon with a reading direction, which
    // a path icon mirrors in right-to-left layout.
    static bool HatRichtung(const Graphics::PathGeometry* geometrie) noexcept;

    static const Zeiger& Haken() { return Hole(Symbol::Haken); }
    static const Zeiger& Schliessen() { return Hole(Symbol::Schliessen); }
    static const Zeiger& Plus() { return Hole(Symbol::Plus); }
    static const Zeiger& Minus() { return Hole(Symbol::Minus); }
    static const Zeiger& Maximieren() { return Hole(Symbol::Maximieren); }
    static const Zeiger& Wiederherstellen() { return Hole(Symbol::Wiederherstellen); }
    static const Zeiger& ChevronOben() { return Hole(Symbol::ChevronOben); }
    static const Zeiger& ChevronUnten() { return Hole(Symbol::ChevronUnten); }
    static const Zeiger& ChevronLinks() { return Hole(Symbol::ChevronLinks); }
    static const Zeiger& ChevronRechts() { return Hole(Symbol::ChevronRechts); }
    static const Zeiger& PfeilLinks() { return Hole(Symbol::PfeilLinks); }
    static const Zeiger& PfeilRechts() { return Hole(Symbol::PfeilRechts); }
    static const Zeiger& Suche() { return Hole(Symbol::Suche); }
    static const Zeiger& Menue() { return Hole(Symbol::Menue); }
    static const Zeiger& Info() { return Hole(Symbol::Info); }
    static const Zeiger& Warnung() { return Hole(Symbol::Warnung); }
    static const Zeiger& Fehler() { return Hole(Symbol::Fehler); }
    static const Zeiger& FrageSymbol() { return Hole(Symbol::FrageSymbol); }
    static const Zeiger& SchildSymbol() { return Hole(Symbol::SchildSymbol); }
    static const Zeiger& Ordner() { return Hole(Symbol::Ordner); }
    static const Zeiger& Datei() { return Hole(Symbol::Datei); }
    static const Zeiger& Stecknadel() { return Hole(Symbol::Stecknadel); }
    static const Zeiger& Speichern() { return Hole(Symbol::Speichern); }
    static const Zeiger& Loeschen() { return Hole(Symbol::Loeschen); }
    static const Zeiger& Bearbeiten() { return Hole(Symbol::Bearbeiten); }
    static const Zeiger& Kopieren() { return Hole(Symbol::Kopieren); }
    static const Zeiger& Aktualisieren() { return Hole(Symbol::Aktualisieren); }
    static const Zeiger& Startseite() { return Hole(Symbol::Startseite); }
    static const Zeiger& Stern() { return Hole(Symbol::Stern); }
    static const Zeiger& KalenderSymbol() { return Hole(Symbol::KalenderSymbol); }
    static const Zeiger& Uhr() { return Hole(Symbol::Uhr); }
    static const Zeiger& SternLeer() { return Hole(Symbol::SternLeer); }
    static const Zeiger& SternHalb() { return Hole(Symbol::SternHalb); }
    static const Zeiger& Abspielen() { return Hole(Symbol::Abspielen); }
    static const Zeiger& Anhalten() { return Hole(Symbol::Anhalten); }
    static const Zeiger& Pause() { return Hole(Symbol::Pause); }
    static const Zeiger& Datenbank() { return Hole(Symbol::Datenbank); }
    static const Zeiger& Tabelle() { return Hole(Symbol::Tabelle); }
};

}
