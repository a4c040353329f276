/*
 * Supplies the scalar kernels for colour conversion, word packing and upsampling, and bundles them
 * with the portable inverse DCT into one function table. Callers obtain a table through the
 * selection function and call through its pointers. The AVX2 colour and word kernels also come
 * back to these loops for the pixels left over at the end of a line.
 */
#include "ui/graphics/imaging/JpegKerne.h"

#include "ui/graphics/imaging/JpegDecoder.h"
#include "ui/graphics/imaging/JpegIdct.h"
#include "ui/graphics/imaging/JpegKerne_p.h"
#include "ui/graphics/Varianten.h"

#include <cstring>

namespace Zerant::Global::Imaging::JpegKerne {

namespace {

void Farben(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* out, int count,
    int form) noexcept
{
    for (int i = 0; i < count; ++i) {
        const std::uint32_t rgb = JpegDecoder::YCbCrToRgb(y[i], cb[i], cr[i]);
        if (form == 0) {
            // Red arrives in the low byte and must end up in bits 16..23, so red and blue swap
            // while green stays: 0x030201 becomes 0xFF010203.
            const std::uint32_t wort = 0xFF00'0000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
            // The byte pointer need not be aligned for a 32-bit store, hence the copy.
            std::memcpy(out + 4 * std::size_t(i), &wort, sizeof wort);
            continue;
        }
        std::uint8_t* o = out + std::size_t(i) * std::size_t(form);
        o[0] = std::uint8_t(rgb);
        o[1] = std::uint8_t(rgb >> 8);
        o[2] = std::uint8_t(rgb >> 16);
    }
}

void Worte(const std::uint8_t* s, int n, std::uint32_t* out, std::size_t anzahl) noexcept
{
    for (std::size_t i = 0; i < anzahl; ++i) {
        const std::uint8_t* p = s + i * std::size_t(n);
        std::uint32_t r, g, b;
        if (n == 1) {
            r = g = b = p[0];
        } else if (n == 3) {
            r = p[0];
            g = p[1];
            b = p[2];
        } else {
            // Any n other than 1 or 3 is read as four samples. Division truncates: samples 55,
            // 255, 0, 155 give k = 100 and R, G, B = 78, 0, 100.
            const std::uint32_t k = 255u - p[3];
            r = (255u - p[0]) * k / 255;
            g = (255u - p[1]) * k / 255;
            b = (255u - p[2]) * k / 255;
        }
        out[i] = 0xFF00'0000u | r << 16 | g << 8 | b;
    }
}

void Dreieck(const std::uint8_t* near, const std::uint8_t* far, int nearWeight, int farWeight, int divisor,
    int evenRounding, int oddRounding, int sourceWidth, std::uint8_t* target, int count) noexcept
{
    Spalten(near, far, nearWeight, farWeight, divisor, evenRounding, oddRounding, sourceWidth, target, 0, count);
}

constexpr Funktionen kReferenz { "Referenz", JpegIdct::TransformPortabel, Farben, Worte, Dreieck };

}

const Funktionen& Referenz() noexcept
{
    return kReferenz;
}

const Funktionen& Gewaehlt() noexcept
{
    // Avx2 returns null on builds for other processors than x86-64.
    return Zerant::UI::Graphics::Einmal(kReferenz, Sse2, Avx2).Gewaehlt();
}

std::span<const Funktionen* const> Lauffaehig() noexcept
{
    return Zerant::UI::Graphics::Einmal(kReferenz, Sse2, Avx2).Lauffaehig();
}

}
