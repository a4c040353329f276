// The Fluent theme factory and its border ring: building both default
// themes, a cache miss, a hit and the fast path, a theme's memory, and the
// ring redrawn at an unchanged size, with one colour and with alternating
// ones. No other program does this job; the last line is
// "ratio <build of both default themes / 5 ms>", the budget the later
// registrations must stay within.

#include "Zeitsammler.h"

#include "Allokationsmessung.h"
#include "base/testing/Allokationszaehler.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/graphics/DrawingList.h"
#include "ui/theme/Fluent.h"
#include "ui/theme/FluentRand.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace Zerant::UI;
using Zerant::Bench::Allokationen;
using Zerant::Bench::Miss;

// A family no request used before: every call is a full build.
std::string NeueFamilie()
{
    static long n = 0;
    return "Bench " + std::to_string(n++);
}

// What building Fluent.Hell and Fluent.Dunkel costs, as two fresh variants
// without accent (the defaults themselves are built once per process).
void BeideStandardthemen(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(Fluent::Erzeuge(false, std::nullopt, NeueFamilie()));
        benchmark::DoNotOptimize(Fluent::Erzeuge(true, std::nullopt, NeueFamilie()));
    }
}
BENCHMARK(BeideStandardthemen)->Unit(benchmark::kMillisecond);

void Fehlgriff(benchmark::State& state)
{
    const long vorher = Zerant::Test::Allokationen();
    for (auto _ : state)
        benchmark::DoNotOptimize(Fluent::Erzeuge(false, Graphics::Color{255, 1, 2, 3}, NeueFamilie()));
    Allokationen(state, vorher);
}
BENCHMARK(Fehlgriff)->Unit(benchmark::kMicrosecond);

void Treffer(benchmark::State& state)
{
    const Graphics::Color akzent{255, 0x0F, 0x6C, 0xBD};
    Fluent::Erzeuge(false, akzent, "Treffer");
    const long vorher = Zerant::Test::Allokationen();
    for (auto _ : state)
        benchmark::DoNotOptimize(Fluent::Erzeuge(false, akzent, "Treffer"));
    Allokationen(state, vorher);
}
BENCHMARK(Treffer);

void Schnellweg(benchmark::State& state)
{
    Fluent::Hell();
    for (auto _ : state)
        benchmark::DoNotOptimize(Fluent::Hell().get());
}
BENCHMARK(Schnellweg);

// Heap bytes a built theme holds, over ten themes kept alive at once. The
// cache is filled with themes held here first, so what it evicts frees
// nothing while the heap is measured.
void Speicher(benchmark::State& state)
{
    std::vector<std::shared_ptr<const Theme>> gehalten;
    for (std::size_t i = 0; i < Fluent::kCachegroesse; ++i)
        gehalten.push_back(Fluent::Erzeuge(false, std::nullopt, NeueFamilie()));
    for (auto _ : state) {
        std::vector<std::shared_ptr<const Theme>> themen;
        const auto vorher = mallinfo2().uordblks;
        for (int i = 0; i < 10; ++i)
            themen.push_back(Fluent::Erzeuge(i % 2 == 1, std::nullopt, NeueFamilie()));
        state.counters["Bytes"] = static_cast<double>(mallinfo2().uordblks - vorher) / 10;
        gehalten.insert(gehalten.end(), themen.begin(), themen.end());
    }
}
BENCHMARK(Speicher)->Iterations(3)->Unit(benchmark::kMillisecond);

// Arg 0: Rand changes between two colours with no shaded edge; arg 1 the
// same with a bottom colour, so the two gradients come from the cache.
void RandNeuGezeichnet(benchmark::State& state)
{
    auto rand = Neu<FluentRand>();
    rand->SetCornerRadius({4, 4, 4, 4});
    const auto a = std::make_shared<const Graphics::SolidColorBrush>(Graphics::Color{255, 200, 0, 0});
    const auto b = std::make_shared<const Graphics::SolidColorBrush>(Graphics::Color{255, 0, 200, 0});
    if (state.range(0) == 1)
        rand->SetUnten(std::make_shared<const Graphics::SolidColorBrush>(Graphics::Color{255, 0, 0, 0}));
    rand->Measure(120, 32);
    rand->Arrange(0, 0, 120, 32);
    Graphics::DrawingContext kontext;
    auto liste = Graphics::DrawingList::CreateReusable();
    bool an = false;
    const auto lauf = [&] {
        an = !an;
        rand->SetRand(an ? a : b);
        kontext.Open(liste);
        rand->Zeichne(&kontext);
        kontext.Close();
    };
    Miss(state, lauf);
    state.counters["Ringe"] = static_cast<double>(rand->Ringe());
    state.counters["Verlaeufe"] = static_cast<double>(rand->Verlaeufe());
}
BENCHMARK(RandNeuGezeichnet)->Arg(0)->Arg(1);

}

int main(int argc, char** argv)
{
    // The very first build, keys and all, timed once before anything else.
    const auto t0 = std::chrono::steady_clock::now();
    Fluent::Hell();
    Fluent::Dunkel();
    const std::chrono::duration<double, std::milli> erste = std::chrono::steady_clock::now() - t0;
    std::printf("erster Aufbau von Fluent.Hell und Fluent.Dunkel: %.3f ms\n", erste.count());

    benchmark::Initialize(&argc, argv);
    Zerant::Bench::Zeitsammler sammler;
    benchmark::RunSpecifiedBenchmarks(&sammler);
    benchmark::Shutdown();
    if (const auto ms = sammler.Zeit("BeideStandardthemen"))
        std::printf("ratio %.3f\n", *ms / 5.0);
    return 0;
}
