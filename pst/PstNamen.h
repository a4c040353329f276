#pragma once
// Extends the name-to-id map of an existing file in place: new names are
// appended to the GUID, entry and string streams and to their hash buckets
// in the node's property list, which the caller then writes back.

#include "pst/MapiProperty.h"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace Zerant::Global::Office {

class PstNamen {
public:
    static constexpr std::uint32_t kStandardEimer = 251;

    PstNamen() = delete;

    // names: the new names with their property index, in index order.
    static void Ergaenze(
        MapiPropertyListe& properties, std::span<const std::pair<NamedPropertyName, std::uint32_t>> names);
    static std::vector<std::uint8_t> Bytes(const MapiPropertyListe& properties, std::uint16_t id);
    static void Setze(MapiPropertyListe& properties, std::uint16_t id, std::vector<std::uint8_t> bytes);
    // Position of the GUID in 16-byte steps; appended when absent.
    static std::uint32_t GuidIndex(std::vector<std::uint8_t>& guidStream, const Guid& guid);
};

}
