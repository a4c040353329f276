#pragma once
// Test and benchmark side: the settings the test peers export.

#include <cstdlib>

namespace Zerant::Test {

// The variable's value; null when it is unset or empty.
inline const char* Umgebung(const char* name)
{
    const char* wert = std::getenv(name);
    return wert && *wert ? wert : nullptr;
}

}
