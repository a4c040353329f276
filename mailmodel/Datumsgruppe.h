#pragma once
// The date groups of the message list and the German date texts, the same
// whatever the process locale. Every date is local time.

#include "base/DateTime.h"

#include <cstdint>
#include <string>

namespace Zerant::Mail::Modell {

struct Datumsgruppe {
    std::string Titel;
    std::int32_t Rang = 0;

    // The Monday on or before the day.
    static DateTime Wochenanfang(DateTime tag);
    static Datumsgruppe Von(DateTime datum, DateTime jetzt);
    // The list's date column.
    static std::string Zeitangabe(DateTime datum, DateTime jetzt);
    // "Di 05.03.2024 14:30"
    static std::string LangeZeitangabe(DateTime datum);
    // "Dienstag, 5. März 2024 14:30"
    static std::string Ausgeschrieben(DateTime datum);

    bool operator==(const Datumsgruppe&) const = default;
    std::string ToString() const;
};

// A header row of the message list.
struct Gruppenzeile {
    Datumsgruppe Gruppe;

    bool operator==(const Gruppenzeile&) const = default;
    std::string ToString() const;
};

}
