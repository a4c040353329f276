#pragma once
// The decoded form of one packed run table (see PackedTables.h): the first
// code point of every run and the run's value, searched by binary search.
// A block index (the run that covers the first code point of every block of
// 256) narrows each search to the runs of one block, so most lookups take no
// or few probes; the result is that of the search over all runs. Used by the
// property tables of this folder only.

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
        // The last start not greater than codePoint lies between the runs
        // covering this block's first code point and the next block's; the
        // halving is written without a data-dependent branch.
        const auto block = static_cast<std::size_t>(codePoint) >> kBlockBits;
        const std::int32_t* basis = m_starts.data() + m_bloecke[block];
        std::size_t laenge = std::size_t(m_bloecke[block + 1]) - m_bloecke[block] + 1;
        while (laenge > 1) {
            const std::size_t haelfte = laenge / 2;
            basis = basis[haelfte] <= codePoint ? basis + haelfte : basis;
            laenge -= haelfte;
        }
        return m_values[static_cast<std::size_t>(basis - m_starts.data())];
    }

    std::span<const std::int32_t> Starts() const noexcept { return m_starts; }
    std::span<const Wert> Values() const noexcept { return m_values; }

private:
    static constexpr unsigned kBlockBits = 8;
    static constexpr std::size_t kBloecke = (0x10FFFF >> kBlockBits) + 1;

    std::vector<std::int32_t> m_starts;
    std::vector<Wert> m_values;
    // Entry b: the index of the run covering code point b × 256; one more
    // entry after the last block holds the last run.
    std::vector<std::uint16_t> m_bloecke;
};

extern template class PackedRunTable<std::uint8_t>;
extern template class PackedRunTable<std::uint16_t>;

}
