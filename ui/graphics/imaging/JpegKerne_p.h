#pragma once
// The variants behind JpegKerne::Gewaehlt, each in a file of its own; a
// variant the compiler cannot build for this processor family is null.

#include "ui/graphics/imaging/JpegKerne.h"

#include <algorithm>

namespace Zerant::Global::Imaging::JpegKerne {

const Funktionen& Referenz() noexcept;
const Funktionen* Sse2() noexcept;
const Funktionen* Avx2() noexcept;

// Output columns j0..j1 - 1 of the triangle filter, one at a time: the
// reference form, and the line ends of the vector forms.
inline void Spalten(const std::uint8_t* near, const std::uint8_t* far, int nearWeight, int farWeight, int divisor,
    int evenRounding, int oddRounding, int sourceWidth, std::uint8_t* target, int j0, int j1) noexcept
{
    auto spalte = [&](int x) {
        const int xs = std::clamp(x, 0, sourceWidth - 1);
        return nearWeight * near[xs] + farWeight * far[xs];
    };
    for (int j = j0; j < j1; ++j) {
        const int k = j / 2;
        const bool ungerade = (j & 1) != 0;
        const int wert = (3 * spalte(k) + spalte(ungerade ? k + 1 : k - 1) + (ungerade ? oddRounding : evenRounding))
            / divisor;
        target[j] = static_cast<std::uint8_t>(std::clamp(wert, 0, 255));
    }
}

// 32 output columns of the source columns k..k+15 (near, far, k, target).
using Schritt16 = void (*)(const std::uint8_t*, const std::uint8_t*, int, std::uint8_t*) noexcept;

// The two filters of the closed form through a step for each (waagrecht
// and beide), where both neighbours are inside the line and the output has
// room; the rest of the line one column at a time.
inline void DreieckIn16er(const std::uint8_t* near, const std::uint8_t* far, int nearWeight, int farWeight,
    int divisor, int evenRounding, int oddRounding, int sourceWidth, std::uint8_t* target, int count,
    Schritt16 waagrecht16, Schritt16 beide16) noexcept
{
    int j = 0;
    const bool waagrecht = nearWeight == 1 && farWeight == 0 && divisor == 4 && evenRounding == 1 && oddRounding == 2;
    const bool beide = nearWeight == 3 && farWeight == 1 && divisor == 16 && evenRounding == 8 && oddRounding == 7;
    if ((waagrecht || beide) && sourceWidth > 18) {
        Spalten(near, far, nearWeight, farWeight, divisor, evenRounding, oddRounding, sourceWidth, target, 0, 2);
        int k = 1;
        const Schritt16 schritt = beide ? beide16 : waagrecht16;
        for (; k + 17 <= sourceWidth && 2 * k + 32 <= count; k += 16)
            schritt(near, far, k, target);
        // The rest of the line, as far as both neighbours reach, in one more
        // step that repeats some columns with the same values.
        const int letzter = std::min(sourceWidth - 17, (count - 32) / 2);
        if (letzter > k - 16 && letzter >= 1) {
            schritt(near, far, letzter, target);
            k = letzter + 16;
        }
        j = 2 * k;
    }
    Spalten(near, far, nearWeight, farWeight, divisor, evenRounding, oddRounding, sourceWidth, target, j, count);
}

}
