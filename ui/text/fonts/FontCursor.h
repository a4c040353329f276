/*
 * Walks through a byte span one typed value at a time. Sized reads and Skip go through Fits, which
 * compares the request with the bytes left, sets the flag on a shortfall and leaves the position
 * where it was. The constructor and Seek flag a position past the end too, so the position lies
 * within the data as long as no failure is recorded. A zero may be real data, so a caller has to
 * ask Failed before it relies on a group of values.
 */
#pragma once
// A big-endian cursor for the readers that answer false instead of failing
// (outlines, boxes): a read outside the data yields 0 and sets a flag that
// stays set, so a decoder checks once after a group of reads.

#include "base/ByteOrder.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace Zerant::Global::Fonts {

class FontCursor {
public:
    FontCursor() = default;
    FontCursor(std::span<const std::uint8_t> data, std::size_t position, std::size_t end) noexcept
        : m_data(data.first(end < data.size() ? end : data.size())), m_position(position)
    {
        if (position > m_data.size())
            m_failed = true;
    }

    std::uint8_t U8() noexcept { return Read<std::uint8_t>(); }
    std::uint16_t U16() noexcept { return Read<std::uint16_t>(); }
    std::int16_t S16() noexcept { return Read<std::int16_t>(); }
    std::uint32_t U32() noexcept { return Read<std::uint32_t>(); }
    std::int32_t S32() noexcept { return Read<std::int32_t>(); }

    void Skip(std::size_t count) noexcept
    {
        if (!Fits(count))
            return;
        m_position += count;
    }
    void Seek(std::size_t position) noexcept
    {
        if (position > m_data.size())
            m_failed = true;
        else
            m_position = position;
    }

    bool Fits(std::size_t count) noexcept
    {
        // The flag is tested first because a start position past the end would make the
        // subtraction wrap to a huge count. With 10 bytes and position 8, a count of 2 fits and 3
        // fails.
        if (m_failed || count > m_data.size() - m_position) {
            m_failed = true;
            return false;
        }
        return true;
    }
    bool Failed() const noexcept { return m_failed; }
    bool AtEnd() const noexcept { return m_position >= m_data.size(); }
    std::size_t Position() const noexcept { return m_position; }
    std::size_t End() const noexcept { return m_data.size(); }

private:
    template <typename T>
    T Read() noexcept
    {
        if (!Fits(sizeof(T)))
            return 0;
        const T value = Zerant::Detail::Load<T, Endian::Big>(m_data.data() + m_position);
        m_position += sizeof(T);
        return value;
    }

    std::span<const std::uint8_t> m_data;
    std::size_t m_position = 0;
    bool m_failed = false;
};

}
