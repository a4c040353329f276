#pragma once
// Allocations per iteration as a benchmark counter, under one name so the
// CSV output has the same columns in every row.

#include "base/testing/Allokationszaehler.h"

#include <benchmark/benchmark.h>

namespace Zerant::Bench {

inline void Allokationen(benchmark::State& state, long vorher)
{
    // Counted before the counter map makes its node, which would count too.
    const long anzahl = Zerant::Test::Allokationen() - vorher;
    state.counters["Allokationen"] = static_cast<double>(anzahl) / static_cast<double>(state.iterations());
}

// Two runs first, so what the first runs make (caches, second lists) is
// made, then the timed runs with their allocations counted.
template <typename F>
void Miss(benchmark::State& state, const F& lauf)
{
    lauf();
    lauf();
    const long vorher = Zerant::Test::Allokationen();
    for (auto _ : state)
        lauf();
    Allokationen(state, vorher);
}

}
