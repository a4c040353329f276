#pragma once
// The decoded form of one packed run table (see PackedTables.h): the first
// code point of every run and the run's value, searched by binary search.
// Used by the property tables of this folder only.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace Zerant::Global::Text::Detail {

// Standard Base64 with "=" padding; the constants are well formed, so a
// fault is a build defect and raises InvalidDataException.
std::vector<std::uint8_t> DecodeBase64(std::string_view text);

// Unsigned LEB128 at bytes[position], which it advances.
std::int32_t ReadVarint(std::span<const std::uint8_t> bytes, std::size_t& position);

template <typename Wert>
class PackedRunTable {
public:
    explicit PackedRunTable(std::string_view packed);

    // The value of the last run starting at or before codePoint; 0 outside
    // U+0000..U+10FFFF.
    Wert Lookup(std::int32_t codePoint) const noexcept
    {
        if (static_cast<std::uint32_t>(codePoint) > 0x10FFFF) {
            return 0;
        }
        const std::int32_t* starts = m_starts.data();
        std::size_t lo = 0;
        std::size_t hi = m_starts.size() - 1;
        while (lo < hi) {
            const std::size_t mid = (lo + hi + 1) / 2;
            if (starts[mid] > codePoint) {
                hi = mid - 1;
            } else {
                lo = mid;
            }
        }
        return m_values[lo];
    }

    std::span<const std::int32_t> Starts() const noexcept { return m_starts; }
    std::span<const Wert> Values() const noexcept { return m_values; }

private:
    std::vector<std::int32_t> m_starts;
    std::vector<Wert> m_values;
};

extern template class PackedRunTable<std::uint8_t>;
extern template class PackedRunTable<std::uint16_t>;

}
