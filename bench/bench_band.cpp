// The ribbon's group bar across a width sweep: 8, 16, 32 and 64 groups of
// five buttons in the single-line look, each window width one frame (layout
// with the fitting passes, then drawing), from every group large to every
// group collapsed and back.
// Reports the frame time and the group measures per step; the last line is
// "ratio <time per group and step at 64 groups / at 8>".

#include "Zeitsammler.h"
#include "ui/controls/items/menus/Ribbon.h"
#include "ui/framework/tree/Fensterwurzel.h"
#include "ui/hosts/Darstellung.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace Zerant::UI;

constexpr int kSchritte = 40;
constexpr int kHoehe = 140;

void Sweep(benchmark::State& state)
{
    const auto anzahl = static_cast<int>(state.range(0));
    auto ribbon = Neu<Ribbon>();
    // The mail client's look: single-line groups, whose titles are hidden.
    ribbon->SetDarstellung(RibbonDarstellung::Vereinfacht);
    auto tab = Neu<RibbonTab>();
    tab->SetHeader("Start");
    for (int g = 0; g < anzahl; ++g) {
        auto gruppe = Neu<RibbonGroup>();
        gruppe->SetHeader("Gruppe " + std::to_string(g));
        for (int b = 0; b < 5; ++b) {
            auto knopf = Neu<RibbonButton>();
            knopf->SetLabel("Befehl " + std::to_string(b));
            knopf->SetIcon(Objekt::Von(std::string("✉")));
            gruppe->Items().Add(knopf);
        }
        tab->Groups().Add(gruppe);
    }
    ribbon->Tabs().Add(tab);
    auto wurzel = Neu<Fensterwurzel>(ribbon);
    Darstellung darstellung(wurzel);
    // Wide enough for every group large; the narrowest step collapses them all.
    darstellung.Zeichne(200 * anzahl, kHoehe, 1);
    const double voll = ribbon->Leiste()->Summe() + 16;
    const double schmal = 40.0 * anzahl;
    std::vector<int> breiten;
    for (int k = 0; k <= kSchritte; ++k)
        breiten.push_back(static_cast<int>(voll - (voll - schmal) * k / kSchritte));
    for (int k = kSchritte - 1; k > 0; --k)
        breiten.push_back(breiten[static_cast<std::size_t>(k)]);
    const std::int64_t messungenVorher = ribbon->Leiste()->Messungen();
    std::int64_t schritte = 0;
    for (auto _ : state) {
        for (const int w : breiten)
            benchmark::DoNotOptimize(darstellung.Zeichne(w, kHoehe, 1).size());
        schritte += static_cast<std::int64_t>(breiten.size());
    }
    state.counters["Messungen/Schritt"] = static_cast<double>(ribbon->Leiste()->Messungen() - messungenVorher)
        / static_cast<double>(schritte);
    // Seconds per frame.
    state.counters["Bild/Schritt"] = benchmark::Counter(static_cast<double>(schritte),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}

int main(int argc, char** argv)
{
    for (std::int64_t n : {8, 16, 32, 64})
        benchmark::RegisterBenchmark(("Sweep/" + std::to_string(n)).c_str(), Sweep)->Arg(n)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    Zerant::Bench::Zeitsammler sammler;
    benchmark::RunSpecifiedBenchmarks(&sammler);
    // CPU time: on a loaded machine the wall time counts the others' work.
    const auto klein = sammler.CpuZeit("Sweep/8/8");
    const auto gross = sammler.CpuZeit("Sweep/64/64");
    if (klein && gross && *klein > 0)
        std::printf("ratio %.3f\n", (*gross / 64) / (*klein / 8));
    return 0;
}
