#pragma once
// The variants of one family of processor-specific functions: the scalar
// reference and the SSE2 and AVX2 forms (null where the build has none),
// of which the fastest the processor runs is chosen once.

#include "base/Prozessor.h"

#include <array>
#include <cstddef>
#include <span>

namespace Zerant::UI::Graphics {

template <class Familie>
class Varianten {
public:
    Varianten(const Familie& referenz, const Familie* sse2, const Familie* avx2) noexcept
    {
        m_alle[m_anzahl++] = &referenz;
        if (sse2 && HatSse2())
            m_alle[m_anzahl++] = sse2;
        if (avx2 && HatAvx2())
            m_alle[m_anzahl++] = avx2;
    }

    const Familie& Gewaehlt() const noexcept { return *m_alle[m_anzahl - 1]; }
    // The reference first: what the tests hold against each other.
    std::span<const Familie* const> Lauffaehig() const noexcept { return { m_alle.data(), m_anzahl }; }

private:
    std::array<const Familie*, 3> m_alle {};
    std::size_t m_anzahl = 0;
};

// The one set of variants of a family, made on first use.
template <class Familie>
const Varianten<Familie>& Einmal(
    const Familie& referenz, const Familie* (*sse2)() noexcept, const Familie* (*avx2)() noexcept) noexcept
{
    static const Varianten<Familie> alle(referenz, sse2(), avx2());
    return alle;
}

}
