#pragma once
// The value records of a code editor beside the text controls. Nothing in
// the program makes or reads them yet; they keep value equality and the
// records' text form.

#include <cstdint>
#include <string>

namespace Zerant::UI {

struct CodeDiagnose {
    std::int32_t Anfang = 0;
    std::int32_t Laenge = 0;
    std::uint8_t Schwere = 0;
    std::string Meldung;

    bool operator==(const CodeDiagnose&) const = default;
    std::string ToString() const;
};

struct CodeAenderung {
    std::int32_t Von = 0;
    std::int32_t AltLaenge = 0;
    std::int32_t NeuLaenge = 0;
    std::int32_t ErsteZeile = 0;
    std::int32_t ZeilenDelta = 0;

    bool operator==(const CodeAenderung&) const = default;
    std::string ToString() const;
};

struct CodeSuchOptionen {
    bool GrossKlein = false;
    bool GanzesWort = false;
    bool Regex = false;

    bool operator==(const CodeSuchOptionen&) const = default;
    std::string ToString() const;
};

struct CodeFaltbereich {
    std::int32_t ErsteZeile = 0;
    std::int32_t LetzteZeile = 0;

    bool operator==(const CodeFaltbereich&) const = default;
    std::string ToString() const;
};

struct CodeAbschnitt {
    std::int32_t Anfang = 0;
    std::int32_t Laenge = 0;
    std::uint8_t Art = 0;

    bool operator==(const CodeAbschnitt&) const = default;
    std::string ToString() const;
};

struct CodeVorschlag {
    std::string Text;
    std::uint8_t Art = 0;
    std::string Beschreibung;
    std::string Einfuegen;
    std::string Sortierung;
    std::string Filter;

    bool operator==(const CodeVorschlag&) const = default;
    std::string ToString() const;
};

}
