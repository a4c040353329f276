#pragma once
// The sfnt file frame shared by the WOFF unpackers and the writer: the offset
// table, the table records and the 4-byte aligned data area (OpenType
// "Organization of an OpenType Font").

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::Global::Fonts {

struct SfntSearchParams {
    std::uint16_t SearchRange = 0;
    std::uint16_t EntrySelector = 0;
    std::uint16_t RangeShift = 0;
};

SfntSearchParams SearchParams(std::uint16_t numTables) noexcept;

// The sum of the big-endian 32-bit words, the last one padded with zeros.
std::uint32_t Checksum(std::span<const std::uint8_t> table) noexcept;

// A tag as its four record bytes: cut to four characters, padded with blanks.
std::uint32_t TagBytes(std::string_view tag) noexcept;
std::string TagText(std::uint32_t tag);

// A whole sfnt file with its records written (tag, length, offset; checksum 0)
// and a zeroed data area for the tables to be placed at Offsets.
struct SfntLayout {
    std::vector<std::uint8_t> Bytes;
    std::vector<std::uint32_t> Offsets;

    std::span<std::uint8_t> Table(std::size_t index, std::size_t length);
    void SetChecksum(std::size_t index, std::uint32_t checksum);
};

// Lays out the file; fails with InvalidDataException(tooLarge)
// when the file would pass maxSize bytes.
SfntLayout LayOutSfnt(std::uint32_t version, std::span<const std::uint32_t> tags,
                      std::span<const std::uint32_t> lengths, std::size_t maxSize, const char* tooLarge);

}
