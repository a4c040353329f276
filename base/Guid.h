#pragma once
// A GUID as 16 bytes in the mixed-endian order MAPI stores (Data1..Data3
// little-endian, Data4 as is).

#include <array>
#include <compare>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Zerant {

class Guid {
public:
    constexpr Guid() noexcept = default;
    explicit Guid(std::span<const std::uint8_t, 16> bytes) noexcept;
    // From the first 16 bytes; ArgumentException when fewer are given.
    static Guid AusBytes(std::span<const std::uint8_t> bytes);
    // Accepts the D form (8-4-4-4-12), with or without braces, and the N form
    // (32 digits), any case; FormatException otherwise.
    static Guid Parse(std::string_view text);
    // Random version 4 from the operating system's secure random source.
    static Guid NewGuid();
    static constexpr Guid Empty() noexcept { return Guid(); }

    const std::array<std::uint8_t, 16>& Bytes() const noexcept { return m_bytes; }
    // "D": 8-4-4-4-12 lower case; "N": 32 digits lower case.
    std::string ToString(char format = 'D') const;
    bool IstLeer() const noexcept;

    auto operator<=>(const Guid&) const noexcept = default;

private:
    std::array<std::uint8_t, 16> m_bytes{};
};

}
