#pragma once
// A hash of drawn pixels: a speed change shows with it that it left every
// pixel alone (the benchmarks print it when ZERANT_BENCH_PRUEFSUMME is set).

#include <cstdint>
#include <span>

namespace Zerant::Bench {

// FNV-1a over the pixel words.
inline std::uint64_t Pruefsumme(std::span<const std::uint32_t> pixel) noexcept
{
    std::uint64_t h = 14'695'981'039'346'656'037u;
    for (const std::uint32_t p : pixel)
        h = (h ^ p) * 1'099'511'628'211u;
    return h;
}

}
