#pragma once
// Month and weekday names of the languages the toolkit speaks, for the
// calendar format's presets: de, en, fr, it and the Austrian variant of de
// (January "Jänner"), which only the "de-AT" preset reaches.

#include <array>
#include <string_view>

namespace Zerant::UI {

struct Sprachtexte {
    std::string_view Sprache;
    std::array<std::string_view, 12> Monate;
    std::array<std::string_view, 12> MonateKurz;
    // Sunday first: the index is the day of the week.
    std::array<std::string_view, 7> Wochentage;
    std::array<std::string_view, 7> WochentageKurz;
    std::array<std::string_view, 7> WochentageKnapp;
    std::array<std::string_view, 7> WochentageBuchstabe;
    std::string_view WocheKurz;
};

class Kalendertexte {
public:
    Kalendertexte() = delete;

    static const Sprachtexte& De() noexcept;
    static const Sprachtexte& En() noexcept;
    static const Sprachtexte& Fr() noexcept;
    static const Sprachtexte& It() noexcept;
    static const Sprachtexte& Oesterreich() noexcept;
    // "de", "fr" or "it" give that set, anything else the en set.
    static const Sprachtexte& Fuer(std::string_view sprache) noexcept;
};

}
