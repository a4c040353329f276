#pragma once
// The decoded form of one packed run table (see PackedTables.h): the first
// code point of every run and the run's value, searched by binary search.
// A block index (the run that covers the first code point of every block of
// 256) narrows each search to the runs of one block, so most lookups take no
// or few probes; the result is that of the search over all runs. Used by the
// property tables of this folder only, each holding one as a function-local
// static: decoded on the first lookup, only read after that.
//
// The Basic Multilingual Plane reads a two-level direct table instead (the
// block's 256 values, identical blocks stored once), and LookupAll lets every
// other code point inside the run of its last search reuse that run's value.

#include <array>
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
        if (static_cast<std::uint32_t>(codePoint) < kBmp) {
            return Direkt(static_cast<std::uint32_t>(codePoint));
        }
        if (static_cast<std::uint32_t>(codePoint) > 0x10FFFF) {
            return 0;
        }
        return m_values[Search(codePoint)];
    }

    // werte[i] = T(Lookup(codepoints[i])); werte is as long as codepoints.
    template <typename T>
    void LookupAll(std::span<const std::int32_t> codepoints, std::span<T> werte) const noexcept
    {
        // The cached run [runStart, runStart + runLaenge); empty at first.
        std::uint32_t runStart = 0;
        std::uint32_t runLaenge = 0;
        T runWert{};
        for (std::size_t i = 0; i < codepoints.size(); ++i) {
            const auto cp = static_cast<std::uint32_t>(codepoints[i]);
            if (cp < kBmp) {
                werte[i] = static_cast<T>(Direkt(cp));
            } else if (cp - runStart < runLaenge) {
                werte[i] = runWert;
            } else if (cp > 0x10FFFF) {
                werte[i] = T{};
            } else {
                const std::size_t run = Search(static_cast<std::int32_t>(cp));
                runStart = static_cast<std::uint32_t>(m_starts[run]);
                const std::uint32_t ende = run + 1 < m_starts.size() ? static_cast<std::uint32_t>(m_starts[run + 1]) : 0x110000;
                runLaenge = ende - runStart;
                runWert = static_cast<T>(m_values[run]);
                werte[i] = runWert;
            }
        }
    }

    std::span<const std::int32_t> Starts() const noexcept { return m_starts; }
    std::span<const Wert> Values() const noexcept { return m_values; }

private:
    static constexpr unsigned kBlockBits = 8;
    static constexpr std::size_t kBloecke = (0x10FFFF >> kBlockBits) + 1;
    static constexpr std::uint32_t kBmp = 0x10000;
    static constexpr std::size_t kBlockLaenge = std::size_t(1) << kBlockBits;

    Wert Direkt(std::uint32_t cp) const noexcept
    {
        return m_bmpWerte[std::size_t(m_bmpBloecke[cp >> kBlockBits]) * kBlockLaenge + (cp & (kBlockLaenge - 1))];
    }

    // The index of the last run starting at or before codePoint, which lies
    // in U+0000..U+10FFFF.
    std::size_t Search(std::int32_t codePoint) const noexcept
    {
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
        return static_cast<std::size_t>(basis - m_starts.data());
    }

    std::vector<std::int32_t> m_starts;
    std::vector<Wert> m_values;
    // Entry b: the index of the run covering code point b × 256; one more
    // entry after the last block holds the last run.
    std::vector<std::uint16_t> m_bloecke;
    // The BMP: entry b is the number of block b's values in m_bmpWerte.
    std::array<std::uint16_t, (kBmp >> kBlockBits)> m_bmpBloecke{};
    std::vector<Wert> m_bmpWerte;
};

extern template class PackedRunTable<std::uint8_t>;
extern template class PackedRunTable<std::uint16_t>;

}
