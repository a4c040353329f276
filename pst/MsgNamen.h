#pragma once
// The file-wide numbers of named properties (the name-to-id map of a data
// file) and the file format's CRC-32.

#include "pst/NamedPropertyName.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace Zerant::Global::Office {

// The on-disk form of a name map: three streams and the non-empty hash buckets.
struct MsgNamenStroeme {
    std::vector<std::uint8_t> Guids;
    std::vector<std::uint8_t> Eintraege;
    std::vector<std::uint8_t> Namen;
    std::map<std::uint32_t, std::vector<std::uint8_t>> Eimer;
};

class MsgNamen {
public:
    static constexpr std::size_t kHoechsteNamen = 32767;

    MsgNamen() = default;

    // InvalidDataException for a damaged stream.
    static MsgNamen Aus(std::span<const std::uint8_t> guids, std::span<const std::uint8_t> eintraege,
        std::span<const std::uint8_t> namen);

    // The property id of a name, appending it when new; InvalidOperationException
    // when the map is full.
    std::uint16_t Nummer(const NamedPropertyName& name);
    // The name of a property id (placeholders included), or nullopt when bit 15
    // is clear or the index is beyond the list.
    std::optional<NamedPropertyName> Name(std::uint32_t propertyId) const;
    const NamedPropertyName* NameOderNull(std::uint32_t propertyId) const;
    std::size_t Anzahl() const noexcept { return m_liste.size(); }

    MsgNamenStroeme Stroeme(std::uint32_t bucketCount) const;

    static std::uint32_t Crc(std::span<const std::uint8_t> bytes) noexcept;
    // The same by table lookups only, the form Crc uses where the processor
    // has no carry-less multiply; tests compare the two.
    static std::uint32_t CrcEinfach(std::span<const std::uint8_t> bytes) noexcept;

private:
    void Anhaengen(NamedPropertyName name);

    std::vector<NamedPropertyName> m_liste;
    std::unordered_map<NamedPropertyName, std::size_t, NamedPropertyNameHash> m_index;
};

}
