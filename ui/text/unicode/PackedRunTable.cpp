/*
 * Turns a packed Base64 string into run starts and values, then builds the two indexes that
 * lookups use. The order in the constructor matters: the BMP table is filled through Search, which
 * reads m_bloecke, so the block index must be complete first. Data that fails a check raises an
 * exception, so no table comes into being.
 */
#include "ui/text/unicode/PackedRunTable.h"

#include "base/Base64.h"
#include "base/Exception.h"

#include <array>
#include <map>

namespace Zerant::Global::Text::Detail {
namespace {

[[noreturn]] void Defekt()
{
    throw InvalidDataException("Unicode-Tabelle: die eingebauten Daten sind beschädigt.");
}

}

std::vector<std::uint8_t> DecodeBase64(std::string_view text)
{
    auto bytes = Base64::DekodiereStreng(text);
    if (!bytes) {
        Defekt();
    }
    return std::move(*bytes);
}

// Takes seven bits per byte, lowest group first: 0xAC 0x02 gives 44 + (2 << 7) = 300. Bytes from
// shift 35 on are consumed but add nothing.
std::int32_t ReadVarint(std::span<const std::uint8_t> bytes, std::size_t& position)
{
    std::uint32_t wert = 0;
    for (unsigned shift = 0;; shift += 7) {
        if (position >= bytes.size()) {
            Defekt();
        }
        const std::uint8_t b = bytes[position++];
        if (shift < 32) {
            wert |= static_cast<std::uint32_t>(b & 0x7F) << shift;
        }
        if ((b & 0x80) == 0) {
            return static_cast<std::int32_t>(wert);
        }
    }
}

template <typename Wert>
PackedRunTable<Wert>::PackedRunTable(std::string_view packed)
{
    const std::vector<std::uint8_t> bytes = DecodeBase64(packed);
    std::size_t position = 0;
    const std::int32_t n = ReadVarint(bytes, position);
    // Every run needs at least one byte, so a larger count is impossible; refusing it here also
    // bounds the allocations below.
    if (n <= 0 || static_cast<std::size_t>(n) > bytes.size()) {
        Defekt();
    }
    m_starts.resize(static_cast<std::size_t>(n));
    m_values.resize(static_cast<std::size_t>(n));
    std::int64_t summe = 0;
    for (std::int32_t& start : m_starts) {
        summe += ReadVarint(bytes, position);
        if (summe > 0x10FFFF) {
            Defekt();
        }
        start = static_cast<std::int32_t>(summe);
    }
    constexpr std::size_t breite = sizeof(Wert);
    // A first start of 0 ensures that every code point has a run, and the remaining bytes must be
    // exactly the values.
    if (m_starts[0] != 0 || bytes.size() - position != m_values.size() * breite) {
        Defekt();
    }
    for (Wert& wert : m_values) {
        wert = breite == 1 ? static_cast<Wert>(bytes[position]) : static_cast<Wert>((bytes[position] << 8) | bytes[position + 1]);
        position += breite;
    }

    // Run indexes are stored in 16 bits below.
    if (m_starts.size() > 0xFFFF) {
        Defekt();
    }
    m_bloecke.resize(kBloecke + 1);
    std::size_t run = 0;
    for (std::size_t block = 0; block < kBloecke; ++block) {
        const auto erster = static_cast<std::int32_t>(block << kBlockBits);
        while (run + 1 < m_starts.size() && m_starts[run + 1] <= erster) {
            ++run;
        }
        m_bloecke[block] = static_cast<std::uint16_t>(run);
    }
    m_bloecke[kBloecke] = static_cast<std::uint16_t>(m_starts.size() - 1);
    std::map<std::vector<Wert>, std::uint16_t> verschiedene;
    std::vector<Wert> block(kBlockLaenge);
    for (std::size_t b = 0; b < m_bmpBloecke.size(); ++b) {
        for (std::size_t k = 0; k < kBlockLaenge; ++k) {
            block[k] = m_values[Search(static_cast<std::int32_t>(b * kBlockLaenge + k))];
        }
        // The map's size before insertion becomes the new block's number, which matches its place
        // in m_bmpWerte: block number 2 starts at element 512.
        const auto [eintrag, neu] = verschiedene.try_emplace(block, static_cast<std::uint16_t>(verschiedene.size()));
        if (neu) {
            m_bmpWerte.insert(m_bmpWerte.end(), block.begin(), block.end());
        }
        m_bmpBloecke[b] = eintrag->second;
    }
}

template class PackedRunTable<std::uint8_t>;
template class PackedRunTable<std::uint16_t>;

}
