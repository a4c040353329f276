#pragma once
// Completion of a typed two-digit year: the hundred years that begin 80
// years before a reference date.

#include "base/DateTime.h"

#include <cstdint>

namespace Zerant::UI {

class Datumsleser {
public:
    Datumsleser() = delete;

    // yy 0 to 99, typed together with day and month.
    static std::int32_t ZweistelligesJahr(std::int32_t yy, std::int32_t tag, std::int32_t monat, DateTime referenz);
};

}
