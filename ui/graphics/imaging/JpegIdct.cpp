#include "ui/graphics/imaging/JpegIdct.h"

#include "ui/graphics/imaging/JpegKerne.h"

#include <cmath>

namespace Zerant::Global::Imaging {

namespace {

// Rounds to the nearest integer, ties to even, like nearbyint in the default
// rounding mode: below 2^22 adding and taking away 1.5 x 2^23 leaves exactly
// the rounded value, without the library call.
float Runde(float s) noexcept
{
    constexpr float kMagie = 12582912.0f;
    if (s > -4194304.0f && s < 4194304.0f) {
        const float t = s + kMagie;
        return t - kMagie;
    }
    return std::nearbyint(s);
}

const JpegIdct::Basis& DieBasis() noexcept
{
    static const JpegIdct::Basis basis = JpegIdct::BuildBasis();
    return basis;
}

}

JpegIdct::Basis JpegIdct::BuildBasis() noexcept
{
    Basis b{};
    for (int u = 0; u < 8; ++u) {
        const float cu = u == 0 ? 0.70710677f : 1.0f;
        for (int x = 0; x < 8; ++x) {
            const float f = static_cast<float>(u * (2 * x + 1)) * 3.1415927f * 0.0625f;
            b[std::size_t(u)][std::size_t(x)] = std::cos(f) * cu * 0.5f;
        }
    }
    return b;
}

void JpegIdct::Transform(const std::int32_t* block, std::uint8_t* output, int precision) noexcept
{
    TransformInto(block, output, 8, precision);
}

void JpegIdct::TransformInto(
    const std::int32_t* block, std::uint8_t* output, std::size_t stride, int precision) noexcept
{
    JpegKerne::Gewaehlt().Idct(block, output, stride, precision);
}

const JpegIdct::Basis& JpegIdct::Tabelle() noexcept
{
    return DieBasis();
}

void JpegIdct::TransformPortabel(
    const std::int32_t* block, std::uint8_t* output, std::size_t stride, int precision) noexcept
{
    const Basis& basis = DieBasis();
    // Zero terms are left out: adding a zero product leaves a sum unchanged, so
    // the result is that of the full sum in the same order.
    float t[8][8];
    bool zeileLeer[8];
    for (int r = 0; r < 8; ++r) {
        const std::int32_t* f = block + 8 * r;
        bool leer = true;
        for (int u = 0; u < 8; ++u)
            leer = leer && f[u] == 0;
        zeileLeer[r] = leer;
        if (leer)
            continue;
        for (int x = 0; x < 8; ++x) {
            float s = 0.0f;
            for (int u = 0; u < 8; ++u)
                if (f[u] != 0)
                    s = s + basis[std::size_t(u)][std::size_t(x)] * static_cast<float>(f[u]);
            t[r][x] = s;
        }
    }
    const float versatz = static_cast<float>(1 << (precision - 1));
    const float hoechst = static_cast<float>((1 << precision) - 1);
    const int shift = precision - 8;
    for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) {
            float s = 0.0f;
            for (int v = 0; v < 8; ++v)
                if (!zeileLeer[v])
                    s = s + basis[std::size_t(v)][std::size_t(y)] * t[v][x];
            float n = Runde(s) + versatz;
            if (!(n >= 0.0f))
                n = 0.0f;
            else if (n > hoechst)
                n = hoechst;
            output[std::size_t(y) * stride + std::size_t(x)] = static_cast<std::uint8_t>(static_cast<int>(n) >> shift);
        }
    }
}

}
