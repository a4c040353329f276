#pragma once
// The big-endian reader of a font's bytes: reads at an offset, or at a
// cursor that moves on. Its mode says what a read outside the bytes does.
// FontReader<Merken>, for the readers that answer false instead of failing
// (outlines, boxes, colour glyphs): the read yields 0 and the reader stays
// failed from its first failure on, so a decoder checks once after a group
// of reads. FontReader<Werfen> throws base's ArgumentOutOfRangeException;
// a reader with a failure of its own (sfnt, OpenType layout) passes a mode
// shaped like Werfen. Everything is inline: outline, coverage and
// character-map readers read per glyph.

#include "base/ByteOrder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

namespace Zerant::Global::Fonts {

// A read outside the bytes yields 0 and marks the reader failed for good.
struct Merken {};

// A read outside the bytes throws ArgumentOutOfRangeException.
struct Werfen {
    [[noreturn]] static void Wirf(std::size_t offset, std::size_t length, std::size_t size)
    {
        Zerant::Detail::ThrowOutOfBounds(offset, length, size);
    }
};

template <typename Modus>
class FontReader {
public:
    static constexpr bool kMerkt = std::is_same_v<Modus, Merken>;

    FontReader() = default;
    explicit FontReader(std::span<const std::uint8_t> data) noexcept : m_data(data) {}
    // A cursor at `position` over the bytes before `end` (cut to the data).
    FontReader(std::span<const std::uint8_t> data, std::size_t position, std::size_t end) noexcept(kMerkt)
        : m_data(data.first(std::min(end, data.size()))), m_position(position)
    {
        if (position > m_data.size())
            Ausserhalb(position, 0);
    }

    std::span<const std::uint8_t> Data() const noexcept { return m_data; }

    // At an offset; the cursor stays where it is.
    template <typename T>
    T At(std::size_t offset) const noexcept(kMerkt)
    {
        if (!Passt(offset, sizeof(T))) {
            Ausserhalb(offset, sizeof(T));
            return 0;
        }
        return Zerant::Detail::Load<T, Endian::Big>(m_data.data() + offset);
    }
    std::uint8_t U8(std::size_t offset) const noexcept(kMerkt) { return At<std::uint8_t>(offset); }
    std::uint16_t U16(std::size_t offset) const noexcept(kMerkt) { return At<std::uint16_t>(offset); }
    std::int16_t S16(std::size_t offset) const noexcept(kMerkt) { return At<std::int16_t>(offset); }
    std::uint32_t U32(std::size_t offset) const noexcept(kMerkt) { return At<std::uint32_t>(offset); }
    std::int32_t S32(std::size_t offset) const noexcept(kMerkt) { return At<std::int32_t>(offset); }
    // For a search that checked its whole array first.
    template <typename T>
    T AtUnchecked(std::size_t offset) const noexcept
    {
        return Zerant::Detail::Load<T, Endian::Big>(m_data.data() + offset);
    }

    // At the cursor, which moves past what was read.
    std::uint8_t U8() noexcept(kMerkt) { return Next<std::uint8_t>(); }
    std::uint16_t U16() noexcept(kMerkt) { return Next<std::uint16_t>(); }
    std::int16_t S16() noexcept(kMerkt) { return Next<std::int16_t>(); }
    std::uint32_t U32() noexcept(kMerkt) { return Next<std::uint32_t>(); }
    std::int32_t S32() noexcept(kMerkt) { return Next<std::int32_t>(); }

    void Skip(std::size_t count) noexcept(kMerkt)
    {
        if (Fits(count))
            m_position += count;
    }
    void Seek(std::size_t position) noexcept(kMerkt)
    {
        if (position > m_data.size())
            Ausserhalb(position, 0);
        else
            m_position = position;
    }

    // Whether `count` more bytes lie before the end; where not, the read
    // that wanted them has failed.
    bool Fits(std::size_t count) noexcept(kMerkt)
    {
        if (Passt(m_position, count))
            return true;
        Ausserhalb(m_position, count);
        return false;
    }
    bool Failed() const noexcept { return m_failed; }
    bool AtEnd() const noexcept { return m_position >= m_data.size(); }
    std::size_t Position() const noexcept { return m_position; }
    std::size_t End() const noexcept { return m_data.size(); }

private:
    bool Passt(std::size_t offset, std::size_t count) const noexcept
    {
        return !(kMerkt && m_failed) && offset <= m_data.size() && count <= m_data.size() - offset;
    }
    void Ausserhalb(std::size_t offset, std::size_t count) const noexcept(kMerkt)
    {
        if constexpr (kMerkt)
            m_failed = true;
        else
            Modus::Wirf(offset, count, m_data.size());
    }
    template <typename T>
    T Next() noexcept(kMerkt)
    {
        if (!Fits(sizeof(T)))
            return 0;
        const T value = Zerant::Detail::Load<T, Endian::Big>(m_data.data() + m_position);
        m_position += sizeof(T);
        return value;
    }

    std::span<const std::uint8_t> m_data;
    std::size_t m_position = 0;
    // Set only in the mode Merken.
    mutable bool m_failed = false;
};

}
