#pragma once
// Bits of Huffman-coded JPEG entropy data, most significant first, with 0xFF
// byte stuffing removed.

#include <cstddef>
#include <cstdint>
#include <span>

namespace Zerant::Global::Imaging {

class JpegBitReader {
public:
    JpegBitReader(std::span<const std::uint8_t> data, std::size_t position) noexcept
        : Data(data), Position(position)
    {
    }

    // InvalidDataException at the end of the data or at a marker.
    void FillByte();
    int ReadBit()
    {
        if (BitsLeft == 0)
            FillByte();
        --BitsLeft;
        return (CurrentByte >> BitsLeft) & 1;
    }
    int Receive(int n)
    {
        int v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 1) | ReadBit();
        return v;
    }
    static int Extend(int v, int n) noexcept
    {
        if (n == 0)
            return 0;
        return v < (1 << (n - 1)) ? v - (1 << n) + 1 : v;
    }
    void ExpectRestartMarker();

    std::span<const std::uint8_t> Data;
    std::size_t Position;
    std::uint8_t CurrentByte = 0;
    int BitsLeft = 0;
};

}
