#pragma once
// A property reply as the X11 fuzz targets read it from their input: the
// first byte picks the reader, the second is the claimed format, the next
// four the claimed item count, as a hostile client could set them; the rest
// is the data. Xlib's buffer holds what the server sent; the count it
// reports is the number of items in it, in longs for format 32.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace Zerant::Fuzz {

struct X11Eigenschaft {
    std::uint8_t wahl;
    int format;
    std::vector<std::uint8_t> rest;
    unsigned long anzahl;
};

inline std::optional<X11Eigenschaft> LiesX11Eigenschaft(const std::uint8_t* daten, std::size_t groesse)
{
    if (groesse < 6)
        return std::nullopt;
    X11Eigenschaft e;
    e.wahl = daten[0];
    e.format = daten[1] % 3 == 0 ? 8 : daten[1] % 3 == 1 ? 32 : daten[1];
    std::uint32_t behauptet = 0;
    std::memcpy(&behauptet, daten + 2, sizeof behauptet);
    e.rest.assign(daten + 6, daten + groesse);
    const std::size_t einheit = e.format == 32 ? sizeof(long) : 1;
    e.anzahl = std::min<unsigned long>(behauptet, e.rest.size() / einheit);
    return e;
}

inline void Pruefe(bool bedingung)
{
    if (!bedingung)
        std::abort();
}

}
