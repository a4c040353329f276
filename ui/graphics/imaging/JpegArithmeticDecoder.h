#pragma once
// The adaptive binary arithmetic decoder of T.81 Annex D and the DC and AC
// statistical models of Annexes F and G.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace Zerant::Global::Imaging {

class JpegArithmeticDecoder {
public:
    // InvalidDataException when no entropy data follows the scan header.
    JpegArithmeticDecoder(std::span<const std::uint8_t> data, std::size_t entropyStart);

    int DecodeBit(std::uint8_t* bins, std::size_t index);
    int DecodeFixed() { return DecodeBit(&FixedBin, 0); }
    // Seeks the next RSTn marker and starts a new segment after it.
    void Restart();

    std::span<const std::uint8_t> Data;
    std::size_t Position;
    bool MarkerSeen = false;
    std::ptrdiff_t MarkerPosition = -1;
    std::uint32_t C = 0;
    std::uint32_t A = 0;
    int Ct = -16;
    std::uint8_t FixedBin;

private:
    std::uint8_t NextByte();
};

class JpegArithmeticDcModel {
public:
    std::array<std::uint8_t, 64> Statistics{};
    int L = 0;
    int U = 1;

    // The DC difference; updates the conditioning context.
    int DecodeDiff(JpegArithmeticDecoder& decoder, int& context);
};

class JpegArithmeticAcModel {
public:
    std::array<std::uint8_t, 245> Statistics{};
    int Kx = 5;

    void DecodeBand(JpegArithmeticDecoder& decoder, std::int32_t* coefficients, int ss, int se, int al);
    void DecodeBandRefine(JpegArithmeticDecoder& decoder, std::int32_t* coefficients, int ss, int se, int al);
};

}
