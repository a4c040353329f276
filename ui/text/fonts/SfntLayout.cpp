/*
 * Computes the sizes and directory of an sfnt file before any table data is placed. LayOutSfnt
 * fixes the table offsets, allocates the zeroed file and writes header and records; the caller
 * then fills each Table span and stores its Checksum through SetChecksum. Bytes and Offsets go by
 * the same index, the order of the tags passed in.
 */
#include "ui/text/fonts/SfntLayout.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"

namespace Zerant::Global::Fonts {

SfntSearchParams SearchParams(std::uint16_t numTables) noexcept
{
    SfntSearchParams p;
    if (numTables == 0)
        return p;
    std::uint16_t selector = 0;
    // Finds the largest power of two not above numTables: 10 tables give selector 3, SearchRange
    // 16 * 8 = 128 and RangeShift 160 - 128 = 32.
    while ((2u << selector) <= numTables)
        ++selector;
    p.EntrySelector = selector;
    p.SearchRange = static_cast<std::uint16_t>(16u << selector);
    p.RangeShift = static_cast<std::uint16_t>(16u * numTables - p.SearchRange);
    return p;
}

std::uint32_t Checksum(std::span<const std::uint8_t> table) noexcept
{
    std::uint32_t sum = 0;
    std::size_t i = 0;
    for (; i + 4 <= table.size(); i += 4)
        sum += Detail::Load<std::uint32_t, Endian::Big>(table.data() + i);
    if (i < table.size()) {
        std::uint8_t last[4] = {0, 0, 0, 0};
        for (std::size_t k = 0; i + k < table.size(); ++k)
            last[k] = table[i + k];
        sum += Detail::Load<std::uint32_t, Endian::Big>(last);
    }
    return sum;
}

std::uint32_t TagBytes(std::string_view tag) noexcept
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<std::uint8_t>(i < tag.size() ? tag[i] : ' ');
    return value;
}

std::string TagText(std::uint32_t tag)
{
    std::string text(4, ' ');
    for (std::size_t i = 0; i < 4; ++i) {
        const auto c = static_cast<std::uint8_t>(tag >> (24 - 8 * i));
        // Bytes above 127 become '?', so such a tag does not survive the way back through
        // TagBytes.
        text[i] = c > 127 ? '?' : static_cast<char>(c);
    }
    return text;
}

// The span points into Bytes and is not checked here: index must name a laid-out table, and length
// must not pass the one it was laid out with.
std::span<std::uint8_t> SfntLayout::Table(std::size_t index, std::size_t length)
{
    return std::span(Bytes).subspan(Offsets[index], length);
}

void SfntLayout::SetChecksum(std::size_t index, std::uint32_t checksum)
{
    Schreibe<std::uint32_t, Endian::Big>(Bytes, 12 + 16 * index + 4, checksum);
}

SfntLayout LayOutSfnt(std::uint32_t version, std::span<const std::uint32_t> tags,
                      std::span<const std::uint32_t> lengths, std::size_t maxSize, const char* tooLarge)
{
    const std::size_t count = tags.size();
    std::uint64_t size = 12 + 16 * std::uint64_t(count);
    SfntLayout layout;
    layout.Offsets.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        layout.Offsets.push_back(static_cast<std::uint32_t>(size));
        // Rounds the length up to a multiple of 4, so 5 takes 8 bytes and 8 stays 8; 64-bit
        // arithmetic keeps the sum from wrapping before the test against maxSize.
        size += (std::uint64_t(lengths[i]) + 3) & ~std::uint64_t(3);
        if (size > maxSize)
            throw InvalidDataException(tooLarge);
    }
    if (count > 0xFFFF)
        throw InvalidDataException(tooLarge);
    // The zeros serve as padding between tables and as the checksum until SetChecksum runs.
    layout.Bytes.assign(static_cast<std::size_t>(size), 0);
    auto& b = layout.Bytes;
    const auto params = SearchParams(static_cast<std::uint16_t>(count));
    Schreibe<std::uint32_t, Endian::Big>(b, 0, version);
    Schreibe<std::uint16_t, Endian::Big>(b, 4, static_cast<std::uint16_t>(count));
    Schreibe<std::uint16_t, Endian::Big>(b, 6, params.SearchRange);
    Schreibe<std::uint16_t, Endian::Big>(b, 8, params.EntrySelector);
    Schreibe<std::uint16_t, Endian::Big>(b, 10, params.RangeShift);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t record = 12 + 16 * i;
        Schreibe<std::uint32_t, Endian::Big>(b, record, tags[i]);
        Schreibe<std::uint32_t, Endian::Big>(b, record + 8, layout.Offsets[i]);
        Schreibe<std::uint32_t, Endian::Big>(b, record + 12, lengths[i]);
    }
    return layout;
}

}
