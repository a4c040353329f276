// The item model at 10^3 to 10^6 items: Add and Remove at random places
// through a selector's items (the model's indexes follow every change),
// selecting all, a Shift+click range, and the row-height store's Oben and
// IndexBei after a random Setze beside a Fenwick tree over the same
// heights. The last line is "ratio <time per change at 10^6 / at 10^3>" in
// CPU time, with the selection kept at every size.

#include "bench/Zeitsammler.h"
#include "ui/controls/items/ListBox.h"
#include "ui/controls/items/Zeilenhoehen.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Zerant::UI;

std::shared_ptr<ListBox> Liste(std::int64_t n)
{
    auto box = Neu<ListBox>();
    box->Modell().SetModus(SelectionMode::Extended);
    for (std::int64_t i = 0; i < n; ++i)
        box->Items().Add(Objekt::Von(static_cast<int>(i)));
    box->Modell().Klicke(static_cast<std::int32_t>(n / 2), ModifierKeys::None);
    return box;
}

void Aendern(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    auto box = Liste(n);
    std::mt19937 zufall(1);
    int wert = 0;
    for (auto _ : state) {
        const auto i = static_cast<std::int32_t>(zufall() % static_cast<std::uint32_t>(n));
        box->Items().Insert(i, Objekt::Von(--wert));
        // The selected item stays, so that every size does the same work per
        // change: a small list would soon lose it and run without selection.
        auto weg = static_cast<std::int32_t>(zufall() % static_cast<std::uint32_t>(n));
        if (weg == box->SelectedIndex())
            ++weg;
        box->Items().RemoveAt(weg);
    }
    if (box->Modell().AnzahlGewaehlt() != 1)
        state.SkipWithError("Die Auswahl ging verloren.");
    state.SetItemsProcessed(state.iterations() * 2);
}

void AlleAuswaehlen(benchmark::State& state)
{
    auto box = Liste(state.range(0));
    for (auto _ : state) {
        box->Modell().AlleAuswaehlen();
        box->Modell().Klicke(0, ModifierKeys::None);
    }
}

void ShiftKlick(benchmark::State& state)
{
    auto box = Liste(state.range(0));
    for (auto _ : state) {
        box->Modell().Klicke(0, ModifierKeys::None);
        box->Modell().Klicke(static_cast<std::int32_t>(state.range(0)) - 1, ModifierKeys::Shift);
    }
}

class Fenwick {
public:
    explicit Fenwick(std::size_t n)
        : m_baum(n + 1, 0.0)
    {
    }
    void Addiere(std::size_t i, double d)
    {
        for (++i; i < m_baum.size(); i += i & (~i + 1))
            m_baum[i] += d;
    }
    double SummeVor(std::size_t i) const
    {
        double s = 0;
        for (; i > 0; i -= i & (~i + 1))
            s += m_baum[i];
        return s;
    }

private:
    std::vector<double> m_baum;
};

void Hoehen(benchmark::State& state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    Zeilenhoehen z;
    z.SetAnzahl(2 * n);
    z.SetGrundhoehe(20);
    std::mt19937 zufall(2);
    for (std::int32_t i = 0; i < n; ++i)
        z.Setze(static_cast<std::int32_t>(zufall() % static_cast<std::uint32_t>(2 * n)), 10 + zufall() % 20);
    for (auto _ : state) {
        const auto zeile = static_cast<std::int32_t>(zufall() % static_cast<std::uint32_t>(2 * n));
        z.Setze(zeile, 10 + zufall() % 20);
        benchmark::DoNotOptimize(z.Oben(static_cast<std::int32_t>(zufall() % static_cast<std::uint32_t>(2 * n))));
        benchmark::DoNotOptimize(z.IndexBei(static_cast<double>(zufall() % static_cast<std::uint32_t>(n)) * 20));
    }
}

void HoehenFenwick(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    Fenwick f(2 * n);
    std::vector<double> h(2 * n, 20);
    std::mt19937 zufall(2);
    for (std::size_t i = 0; i < 2 * n; ++i)
        f.Addiere(i, 20);
    for (auto _ : state) {
        const std::size_t zeile = zufall() % (2 * n);
        const double neu = 10 + zufall() % 20;
        f.Addiere(zeile, neu - h[zeile]);
        h[zeile] = neu;
        benchmark::DoNotOptimize(f.SummeVor(zufall() % (2 * n)));
    }
}

}

int main(int argc, char** argv)
{
    const std::vector<std::int64_t> groessen{1000, 10000, 100000, 1000000};
    for (std::int64_t n : groessen)
        benchmark::RegisterBenchmark(("Aendern/" + std::to_string(n)).c_str(), Aendern)->Arg(n)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("AlleAuswaehlen", AlleAuswaehlen)->Arg(1000000)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ShiftKlick", ShiftKlick)->Arg(100000)->Unit(benchmark::kMillisecond);
    for (std::int64_t n : groessen) {
        benchmark::RegisterBenchmark(("Hoehen/" + std::to_string(n)).c_str(), Hoehen)->Arg(n)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Fenwick/" + std::to_string(n)).c_str(), HoehenFenwick)->Arg(n)->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    // CPU time: the other programs on a loaded machine take wall time too.
    Zerant::Bench::Zeitsammler sammler;
    benchmark::RunSpecifiedBenchmarks(&sammler);
    const auto klein = sammler.CpuZeit("Aendern/1000/1000");
    const auto gross = sammler.CpuZeit("Aendern/1000000/1000000");
    if (klein && gross && *klein > 0)
        std::printf("ratio %.3f\n", *gross / *klein);
    return 0;
}
