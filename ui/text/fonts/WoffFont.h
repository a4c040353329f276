#pragma once
// WOFF 1.0: tables compressed one by one with zlib, unpacked into a plain
// sfnt file.

#include <cstdint>
#include <span>
#include <vector>

namespace Zerant::Global::Fonts {

class WoffFont {
public:
    static bool IsWoff(std::span<const std::uint8_t> data) noexcept;
    // The sfnt bytes; throws InvalidDataException.
    static std::vector<std::uint8_t> Unpack(std::span<const std::uint8_t> data);
};

// Both web font formats stop at 4,096 tables and 128 MiB of output.
inline constexpr std::uint32_t kWoffMaxTables = 4096;
inline constexpr std::size_t kWoffMaxOutput = 128u * 1024 * 1024;

}
