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

}
