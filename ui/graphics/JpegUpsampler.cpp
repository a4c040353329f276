/*
 * Enlarges a subsampled plane so that each output sample leans 3 to 1 towards the nearer source
 * sample in each doubled direction. Upsample chooses by size ratio between a plain copy,
 * horizontal doubling and doubling both ways. TriangleRow computes one output row for both
 * doublings.
 */
#include "ui/graphics/JpegUpsampler.h"

#include "base/Exception.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Zerant::Global::Imaging {

void JpegUpsampler::TriangleRow(const std::uint8_t* near, const std::uint8_t* far, int nearWeight, int farWeight,
    int divisor, int evenRounding, int oddRounding, int sourceWidth, std::uint8_t* target, int count) noexcept
{
    auto spalte = [&](int x) {
        // Clamping repeats the edge sample where the neighbour would lie outside the row.
        const int xs = std::clamp(x, 0, sourceWidth - 1);
        return nearWeight * near[xs] + farWeight * far[xs];
    };
    for (int j = 0; j < count; ++j) {
        const int k = j / 2;
        const bool ungerade = (j & 1) != 0;
        // Even outputs lean on the left neighbour, odd ones on the right. For a row 10, 20 with
        // weights 1 and 0 and divisor 4, output 1 is (30 + 20 + 2) / 4 = 13 and output 2 is (60 +
        // 10 + 1) / 4 = 17.
        const int wert = (3 * spalte(k) + spalte(ungerade ? k + 1 : k - 1) + (ungerade ? oddRounding : evenRounding))
            / divisor;
        target[j] = static_cast<std::uint8_t>(std::clamp(wert, 0, 255));
    }
}

std::vector<std::uint8_t> JpegUpsampler::Upsample(std::span<const std::uint8_t> source, int stride, int width,
    int height, int targetWidth, int targetHeight)
{
    const std::size_t ziel = std::size_t(targetWidth);
    std::vector<std::uint8_t> out(ziel * std::size_t(targetHeight));
    auto zeile = [&](int i) { return source.data() + std::size_t(i) * std::size_t(stride); };
    if (width == targetWidth && height == targetHeight) {
        for (int i = 0; i < targetHeight; ++i)
            std::memcpy(out.data() + std::size_t(i) * ziel, zeile(i), ziel);
        return out;
    }
    // A chroma plane of one column or line doubles like any other: its edge
    // sample repeats, so images 1 or 2 pixels wide or high decode too.
    const bool waagrecht = targetWidth == 2 * width || targetWidth == 2 * width - 1;
    // The form 2 * height - 1 serves odd image sizes: 3 rows fill a target of 5 or 6.
    const bool senkrecht = targetHeight == 2 * height || targetHeight == 2 * height - 1;
    if (waagrecht && height == targetHeight) {
        for (int i = 0; i < targetHeight; ++i)
            TriangleRow(zeile(i), zeile(i), 1, 0, 4, 1, 2, width, out.data() + std::size_t(i) * ziel, targetWidth);
        return out;
    }
    if (waagrecht && senkrecht) {
        for (int i = 0; i < targetHeight; ++i) {
            const int nah = std::min(i / 2, height - 1);
            // The second row lies above for even i and below for odd i: row 4 blends 2 with 1, row
            // 5 blends 2 with 3, if it exists.
            const int fern = std::clamp((i & 1) ? i / 2 + 1 : i / 2 - 1, 0, height - 1);
            // Divisor 16 is the weight sum (3 + 1) * (3 + 1). Roundings 8 and 7 send exact halves
            // up in even columns and down in odd ones.
            TriangleRow(zeile(nah), zeile(fern), 3, 1, 16, 8, 7, width, out.data() + std::size_t(i) * ziel,
                targetWidth);
        }
        return out;
    }
    throw NotSupportedException("Eine Komponente von " + std::to_string(width) + "x" + std::to_string(height)
        + " auf " + std::to_string(targetWidth) + "x" + std::to_string(targetHeight)
        + " hochzurechnen wird nicht unterstuetzt - nur 4:4:4, 4:2:2 und 4:2:0.");
}

}
