/*
 * Reads and writes integers byte by byte in a byte order fixed at compile time, so neither the
 * machine's own order nor alignment matters. The free functions check the range and then hand over
 * to the unchecked loops in Detail. The reader adds a position that moves only after a successful
 * check, and the writer grows its own vector before storing. The reader and Teil hand out views
 * into the caller's buffer, which must outlive them.
 */
#pragma once
// Checked access to integers in byte buffers from outside: every offset and
// length is checked before use, never by casting pointers to structs.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace Zerant {

enum class Endian { Little, Big };

namespace Detail {
[[noreturn]] void ThrowOutOfBounds(std::size_t offset, std::size_t length, std::size_t size);

// Unchecked: the caller must have made sure that sizeof(T) bytes are readable at p.
template <typename T, Endian E>
T Load(const std::uint8_t* p) noexcept
{
    using U = std::make_unsigned_t<T>;
    U value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        // The bytes 34 12 (hex) get the shifts 0 and 8 as little endian and give 0x1234; as big
        // endian they get 8 and 0, giving 0x3412.
        const std::size_t shift = E == Endian::Little ? 8 * i : 8 * (sizeof(T) - 1 - i);
        value = static_cast<U>(value | static_cast<U>(static_cast<U>(p[i]) << shift));
    }
    return static_cast<T>(value);
}

template <typename T, Endian E>
void Store(std::uint8_t* p, T value) noexcept
{
    using U = std::make_unsigned_t<T>;
    // Works on the unsigned bit pattern, so negative values need no special case: -2 in 16 bits is
    // stored as FE FF in little endian.
    const U bits = static_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        const std::size_t shift = E == Endian::Little ? 8 * i : 8 * (sizeof(T) - 1 - i);
        p[i] = static_cast<std::uint8_t>(bits >> shift);
    }
}
}

// Throws ArgumentOutOfRangeException unless [offset, offset + length) lies in a buffer of `size` bytes.
inline void PruefeBereich(std::size_t offset, std::size_t length, std::size_t size)
{
    // Subtracting, instead of adding offset and length, cannot wrap around. With size 8 and offset
    // 6, length 4 fails against the remaining 2, while offset 8 with length 0 passes.
    if (offset > size || length > size - offset)
        Detail::ThrowOutOfBounds(offset, length, size);
}

// Reads an integer of type T (any width up to 64 bits) at `offset`.
template <typename T, Endian E = Endian::Little>
T Lies(std::span<const std::uint8_t> data, std::size_t offset)
{
    static_assert(std::is_integral_v<T>);
    PruefeBereich(offset, sizeof(T), data.size());
    return Detail::Load<T, E>(data.data() + offset);
}

// Writes an integer of type T at `offset` into a buffer that must hold it.
template <typename T, Endian E = Endian::Little>
void Schreibe(std::span<std::uint8_t> data, std::size_t offset, T value)
{
    static_assert(std::is_integral_v<T>);
    PruefeBereich(offset, sizeof(T), data.size());
    Detail::Store<T, E>(data.data() + offset, value);
}

inline std::span<const std::uint8_t> Teil(std::span<const std::uint8_t> data, std::size_t offset, std::size_t length)
{
    PruefeBereich(offset, length, data.size());
    return data.subspan(offset, length);
}

// A cursor over a borrowed buffer.
template <Endian E>
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> data, std::size_t position = 0)
        : m_data(data)
    {
        // Sets up the rule the class rests on: m_position never exceeds the buffer size.
        Seek(position);
    }

    template <typename T>
    T Lies()
    {
        // The qualified name is needed because this member hides the free function. It throws
        // before the position moves, so after a failed read the cursor still stands at the same
        // place.
        const T value = Zerant::Lies<T, E>(m_data, m_position);
        m_position += sizeof(T);
        return value;
    }
    std::uint8_t U8() { return Lies<std::uint8_t>(); }
    std::uint16_t U16() { return Lies<std::uint16_t>(); }
    std::uint32_t U32() { return Lies<std::uint32_t>(); }
    std::uint64_t U64() { return Lies<std::uint64_t>(); }
    std::int16_t I16() { return Lies<std::int16_t>(); }
    std::int32_t I32() { return Lies<std::int32_t>(); }
    std::int64_t I64() { return Lies<std::int64_t>(); }

    std::span<const std::uint8_t> Bytes(std::size_t length)
    {
        auto part = Teil(m_data, m_position, length);
        m_position += length;
        return part;
    }
    void Skip(std::size_t length)
    {
        PruefeBereich(m_position, length, m_data.size());
        m_position += length;
    }
    void Seek(std::size_t position)
    {
        // Length 0 permits the position right behind the last byte, where Remaining is 0.
        PruefeBereich(position, 0, m_data.size());
        m_position = position;
    }

    std::size_t Position() const noexcept { return m_position; }
    std::size_t Remaining() const noexcept { return m_data.size() - m_position; }
    std::span<const std::uint8_t> Data() const noexcept { return m_data; }

private:
    std::span<const std::uint8_t> m_data;
    std::size_t m_position = 0;
};

// Appends integers and bytes to an owned buffer.
template <Endian E>
class ByteWriter {
public:
    // The width follows the argument's type, so a plain int literal appends sizeof(int) bytes; U8
    // to U64 fix it.
    template <typename T>
    ByteWriter& Schreibe(T value)
    {
        static_assert(std::is_integral_v<T>);
        const std::size_t at = m_bytes.size();
        m_bytes.resize(at + sizeof(T));
        Detail::Store<T, E>(m_bytes.data() + at, value);
        return *this;
    }
    ByteWriter& U8(std::uint8_t v) { return Schreibe(v); }
    ByteWriter& U16(std::uint16_t v) { return Schreibe(v); }
    ByteWriter& U32(std::uint32_t v) { return Schreibe(v); }
    ByteWriter& U64(std::uint64_t v) { return Schreibe(v); }
    ByteWriter& Bytes(std::span<const std::uint8_t> bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    ByteWriter& Zeros(std::size_t count)
    {
        m_bytes.resize(m_bytes.size() + count, 0);
        return *this;
    }

    std::size_t Size() const noexcept { return m_bytes.size(); }
    std::vector<std::uint8_t>& Buffer() noexcept { return m_bytes; }
    // Moves the vector out; the writer is left empty and can be filled again.
    std::vector<std::uint8_t> Take() noexcept { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
};

using LeReader = ByteReader<Endian::Little>;
using BeReader = ByteReader<Endian::Big>;
using LeWriter = ByteWriter<Endian::Little>;
using BeWriter = ByteWriter<Endian::Big>;

}
