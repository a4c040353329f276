#pragma once
// WOFF 2.0: all tables in one Brotli stream, glyf/loca (and hmtx) possibly
// transformed; unpacked into a plain sfnt file. Collections are refused.

#include <cstdint>
#include <span>
#include <vector>

namespace Zerant::Global::Fonts {

class Woff2Font {
public:
    static bool IsWoff2(std::span<const std::uint8_t> data) noexcept;
    // The sfnt bytes; throws InvalidDataException.
    static std::vector<std::uint8_t> Unpack(std::span<const std::uint8_t> data);
    // UIntBase128 (WOFF 2.0 §4.1) at `position`, which moves past it.
    static std::uint32_t ReadBase128(std::span<const std::uint8_t> data, std::size_t& position);
};

}
