#pragma once
// The attached safe-area properties and the inset arithmetic of the window
// root: hosts report system and keyboard insets, the root cleans them,
// combines them by its content's settings and writes what the content must
// still keep clear into Einzuege.

#include "ui/core/ZerantProperty.h"
#include "ui/framework/tree/Thickness.h"

#include <cstdint>

namespace Zerant::UI {

class Fensterwurzel;
class Visual;

enum class TastaturAnpassung : std::uint8_t { Einruecken = 0, Ignorieren = 1, Verschieben = 2 };

enum class Kanten : std::uint8_t { Keine = 0, Links = 1, Oben = 2, Rechts = 4, Unten = 8, Alle = 15 };

class SichererBereich {
public:
    static constexpr Typ kTyp{"SichererBereich", nullptr};
    // The largest inset a host may report, in units.
    static constexpr double kMaxEinzug = 100000;

    SichererBereich() = delete;

    static const ZerantPropertyKey<Thickness>& EinzuegePropertyKey();
    static const ZerantProperty<Thickness>& EinzuegeProperty();
    static const ZerantProperty<bool>& RandZuRandProperty();
    static const ZerantProperty<UI::TastaturAnpassung>& TastaturAnpassungProperty();
    static const ZerantProperty<UI::Kanten>& KantenProperty();

    // ArgumentNullException "element".
    static bool GetRandZuRand(const ZerantObject* element);
    static UI::TastaturAnpassung GetTastaturAnpassung(const ZerantObject* element);
    static Thickness GetEinzuege(const ZerantObject* element);

    // Not finite or <= 0 gives 0; above kMaxEinzug gives kMaxEinzug.
    static double Sauber(double wert) noexcept;
    static Thickness Saubere(double links, double oben, double rechts, double unten) noexcept;
    static Thickness Groesser(const Thickness& a, const Thickness& b) noexcept;
    // Per side max(0, a - b).
    static Thickness Abzug(const Thickness& a, const Thickness& b) noexcept;
    // The element's visual parent when that is a window root.
    static Fensterwurzel* FensterwurzelVon(const Visual& element) noexcept;
};

}
