#pragma once
// Which face of a family fits a requested style, in the order of CSS font
// matching: stretch first, then italic, then weight.

#include "ui/text/faces/Schriftbibliothek.h"

#include <cstdint>
#include <functional>
#include <span>

namespace Zerant::UI::Text {

class Schriftabgleich {
public:
    using Kandidaten_t = std::span<const Schriftbibliothek::Eintrag_t>;
    using Schluessel_t = std::function<std::int32_t(const SchriftEintrag&)>;
    using Bedingung_t = std::function<bool(std::int32_t)>;

    Schriftabgleich() = delete;

    // Null for no candidates; among equals the first in registration order.
    static Schriftbibliothek::Eintrag_t Waehle(Kandidaten_t kandidaten, std::int32_t gewicht, std::int32_t breite,
                                               bool kursiv);
    static std::int32_t BesteBreite(Kandidaten_t kandidaten, std::int32_t breite);
    static std::int32_t BestesGewicht(Kandidaten_t kandidaten, std::int32_t gewicht);
    // The largest / smallest key that meets the condition; the smallest /
    // largest 32-bit integer when none does.
    static std::int32_t Groesste(Kandidaten_t kandidaten, const Schluessel_t& schluessel, const Bedingung_t& bedingung);
    static std::int32_t Kleinste(Kandidaten_t kandidaten, const Schluessel_t& schluessel, const Bedingung_t& bedingung);
};

}
