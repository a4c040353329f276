// Windows on the headless host: a focus move between two buttons of a
// window with 1,000 to 100,000 elements (each move walks the tree twice for
// the default button, once for the search and once for IsDefaulted), and
// the close of an owner with 10 to 1,000 shown owned windows. Ends with
// "ratio <ns per element at 100,000 / at 1,000>" of the focus move.
#include "bench/Zeitsammler.h"
#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/Window.h"
#include "ui/core/Dispatcher.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/hosts/Headless.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace Zerant::UI;

namespace {

// n elements in panels of 100, the default button first, a plain one last.
void Fokuswechsel(benchmark::State& state)
{
    const auto dispatcher = Dispatcher::Erzeuge();
    const auto n = static_cast<std::int32_t>(state.range(0));
    {
        HeadlessHost host;
        auto fenster = Neu<Window>();
        auto wurzel = Neu<StackPanel>();
        auto standard = Neu<Button>();
        auto anderer = Neu<Button>();
        standard->SetIsDefault(true);
        wurzel->FuegeHinzu(standard);
        std::int32_t elemente = 3;
        while (elemente < n) {
            auto panel = Neu<StackPanel>();
            ++elemente;
            for (int i = 0; i < 99 && elemente < n; ++i, ++elemente)
                panel->FuegeHinzu(Neu<Border>());
            wurzel->FuegeHinzu(panel);
        }
        wurzel->FuegeHinzu(anderer);
        fenster->SetContent(Objekt(wurzel));
        fenster->Show(host);
        bool hin = true;
        for (auto _ : state) {
            (hin ? standard : anderer)->Focus();
            hin = !hin;
        }
        benchmark::DoNotOptimize(standard->IsDefaulted());
        fenster->Close();
        while (dispatcher->Abarbeiten() > 0) {
        }
    }
    state.counters["ns/Element"] = benchmark::Counter(static_cast<double>(n),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    dispatcher->Dispose();
}

void Schliesskaskade(benchmark::State& state)
{
    const auto dispatcher = Dispatcher::Erzeuge();
    const auto n = state.range(0);
    {
        HeadlessHost host;
        for (auto _ : state) {
            auto owner = Neu<Window>();
            owner->Show(host);
            std::vector<std::shared_ptr<Window>> besessene;
            for (std::int64_t i = 0; i < n; ++i) {
                besessene.push_back(Neu<Window>());
                besessene.back()->SetOwner(owner);
                besessene.back()->Show(host);
            }
            const auto anfang = std::chrono::steady_clock::now();
            owner->Close();
            const std::chrono::duration<double> dauer = std::chrono::steady_clock::now() - anfang;
            state.SetIterationTime(dauer.count());
            while (dispatcher->Abarbeiten() > 0) {
            }
        }
    }
    dispatcher->Dispose();
}

}

int main(int argc, char** argv)
{
    const std::vector<std::int64_t> groessen{1000, 10000, 100000};
    for (std::int64_t n : groessen)
        benchmark::RegisterBenchmark(("Fokuswechsel/" + std::to_string(n)).c_str(), Fokuswechsel)
            ->Arg(n)
            ->Unit(benchmark::kMicrosecond);
    for (std::int64_t n : {10, 100, 1000})
        benchmark::RegisterBenchmark(("Schliesskaskade/" + std::to_string(n)).c_str(), Schliesskaskade)
            ->Arg(n)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    Zerant::Bench::Zeitsammler sammler;
    benchmark::RunSpecifiedBenchmarks(&sammler);
    const auto klein = sammler.Zeit("Fokuswechsel/1000/1000");
    const auto gross = sammler.Zeit("Fokuswechsel/100000/100000");
    if (klein && gross && *klein > 0)
        std::printf("ratio %.3f\n", (*gross / 100000) / (*klein / 1000));
    return 0;
}
