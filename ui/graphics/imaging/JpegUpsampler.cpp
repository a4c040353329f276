/*
 * Enlarges a subsampled plane line by line. Pruefe picks the kind of enlargement from the sizes,
 * Zeile chooses the source lines and weights for one output line, and TriangleRow hands the
 * filtering to the kernel set chosen by JpegKerne::Gewaehlt. Zeile and TriangleRow check nothing,
 * so Pruefe has to accept the sizes first, as Upsample does.
 */
#include "ui/graphics/imaging/JpegUpsampler.h"

#include "base/Exception.h"
#include "ui/graphics/imaging/JpegKerne.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Zerant::Global::Imaging {

void JpegUpsampler::TriangleRow(const std::uint8_t* near, const std::uint8_t* far, int nearWeight, int farWeight,
    int divisor, int evenRounding, int oddRounding, int sourceWidth, std::uint8_t* target, int count) noexcept
{
    JpegKerne::Gewaehlt().Dreieck(
        near, far, nearWeight, farWeight, divisor, evenRounding, oddRounding, sourceWidth, target, count);
}

JpegUpsampler::Art JpegUpsampler::Pruefe(int width, int height, int targetWidth, int targetHeight)
{
    // Tested first because a plane one column wide also meets 2 x 1 - 1 = 1 and would otherwise
    // count as doubled.
    if (width == targetWidth && height == targetHeight)
        return Art::Kopie;
    // A chroma plane of one column or line doubles like any other: its edge
    // sample repeats, so images 1 or 2 pixels wide or high decode too.
    const bool waagrecht = targetWidth == 2 * width || targetWidth == 2 * width - 1;
    // An odd image size rounds up in the plane: 5 lines serve a target of 10 or 9.
    const bool senkrecht = targetHeight == 2 * height || targetHeight == 2 * height - 1;
    if (waagrecht && height == targetHeight)
        return Art::Waagrecht;
    if (waagrecht && senkrecht)
        return Art::Beide;
    throw NotSupportedException("Eine Komponente von " + std::to_string(width) + "x" + std::to_string(height)
        + " auf " + std::to_string(targetWidth) + "x" + std::to_string(targetHeight)
        + " hochzurechnen wird nicht unterstuetzt - nur 4:4:4, 4:2:2 und 4:2:0.");
}

void JpegUpsampler::Zeile(Art art, const std::uint8_t* source, std::size_t stride, int width, int height, int i,
    std::uint8_t* target, int targetWidth) noexcept
{
    auto zeile = [&](int z) { return source + std::size_t(z) * stride; };
    switch (art) {
    case Art::Kopie: std::memcpy(target, zeile(i), std::size_t(targetWidth)); break;
    case Art::Waagrecht: TriangleRow(zeile(i), zeile(i), 1, 0, 4, 1, 2, width, target, targetWidth); break;
    case Art::Beide: {
        const int nah = std::min(i / 2, height - 1);
        const int fern = std::clamp((i & 1) ? i / 2 + 1 : i / 2 - 1, 0, height - 1);
        TriangleRow(zeile(nah), zeile(fern), 3, 1, 16, 8, 7, width, target, targetWidth);
        break;
    }
    }
}

std::vector<std::uint8_t> JpegUpsampler::Upsample(std::span<const std::uint8_t> source, int stride, int width,
    int height, int targetWidth, int targetHeight)
{
    const Art art = Pruefe(width, height, targetWidth, targetHeight);
    const std::size_t ziel = std::size_t(targetWidth);
    // The output is packed, with no padding between lines, whatever the source stride.
    std::vector<std::uint8_t> out(ziel * std::size_t(targetHeight));
    for (int i = 0; i < targetHeight; ++i)
        Zeile(art, source.data(), std::size_t(stride), width, height, i, out.data() + std::size_t(i) * ziel,
            targetWidth);
    return out;
}

}
