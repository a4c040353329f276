/*
 * Counts clicks in one process-wide map keyed by entry address; ZaehleKlicks starts an entry at 0,
 * and one never registered reads as 0.
 */
#pragma once
// Test-only: counts the Click events of menu entries.

#include "ui/controls/items/menus/MenuItem.h"

#include <map>

namespace Zerant::UI::Test {

inline std::map<const MenuItem*, int>& Klickstand()
{
    static std::map<const MenuItem*, int> stand;
    return stand;
}

inline int Klicks(const MenuItem& m)
{
    return Klickstand()[&m];
}

inline void ZaehleKlicks(MenuItem& m)
{
    Klickstand()[&m] = 0;
    m.AddClick([](MenuItem& e, RoutedEventArgs&) { ++Klickstand()[&e]; });
}

}
