#pragma once
// Bits of Huffman-coded JPEG entropy data, most significant first, with 0xFF
// byte stuffing removed. Up to 64 bits are held ahead; where the data ends or
// a marker begins, zeros stand in, and the failure is raised once a decode
// has used one of them (CheckEnd, or Fehler for a decode that went wrong).

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace Zerant::Global::Imaging {

class JpegBitReader {
public:
    JpegBitReader(std::span<const std::uint8_t> data, std::size_t position) noexcept
        : Data(data), Position(position)
    {
    }

    // Brings Bits to at least 57, unless the data stopped.
    void FillByte();
    // The eight bytes at daten as far as they fit behind the `bits` valid bits
    // of puffer, when none of them is 0xFF; false otherwise. bits <= 56.
    static bool NimmAcht(const std::uint8_t* daten, std::size_t& pos, std::uint64_t& puffer, int& bits) noexcept
    {
        std::uint64_t w;
        std::memcpy(&w, daten + pos, 8);
        const std::uint64_t n = ~w;
        if (((n - 0x0101010101010101ull) & ~n & 0x8080808080808080ull) != 0)
            return false;
        if constexpr (std::endian::native == std::endian::little)
            w = __builtin_bswap64(w);
        const int bytes = (64 - bits) >> 3;
        if (bytes < 8)
            w &= ~std::uint64_t(0) << (64 - 8 * bytes);
        puffer |= w >> bits;
        bits += 8 * bytes;
        pos += std::size_t(bytes);
        return true;
    }
    void Fill()
    {
        if (Bits < 32)
            FillByte();
    }
    // The next n (1..32) bits; Fill must have run for them.
    std::uint32_t Peek(int n) const noexcept { return std::uint32_t(Puffer >> (64 - n)); }
    void Skip(int n) noexcept
    {
        Puffer <<= n;
        Bits -= n;
    }
    int ReadBit()
    {
        if (Bits < 1)
            FillByte();
        const int bit = int(Puffer >> 63);
        Skip(1);
        return bit;
    }
    // n in 0..16.
    int Receive(int n)
    {
        if (n == 0)
            return 0;
        Fill();
        const int v = int(Peek(n));
        Skip(n);
        return v;
    }
    static int Extend(int v, int n) noexcept
    {
        if (n == 0)
            return 0;
        return v < (1 << (n - 1)) ? v - (1 << n) + 1 : v;
    }
    // The truncation or marker failure when bits beyond the data were used.
    void CheckEnd() const
    {
        if (Bits < 0)
            ThrowEnd();
    }
    // A decode failure, unless the decode ran past the data, which is reported as such.
    [[noreturn]] void Fehler(const std::string& message) const;
    [[noreturn]] void ThrowEnd() const;
    void ExpectRestartMarker();

    std::span<const std::uint8_t> Data;
    // The next byte not yet taken into the buffer.
    std::size_t Position;
    // The bits ahead, first bit in bit 63; zeros after the last valid bit.
    std::uint64_t Puffer = 0;
    // Valid bits in Puffer; below zero once zeros past the data were used.
    int Bits = 0;
    // Why the buffer stopped filling: 0 not yet, 1 end of the data, 2 a marker at Position.
    int Stopp = 0;
};

}
