// The input fields on the headless host. A digit typed into the minute
// segment of a date and time field until the next presented frame: the
// text record, the value change, the cell's new text, layout and drawing.
// Flat figures: time and allocations per step (only the cell's text may
// allocate); a letter the segment ignores and the minute set directly show
// what the input path and the field's own work each take.
//
// A typed search character that matches only the last item of a combo box
// of 10^2 to 10^5 items: every character after a pause starts a new search
// from the item after the selected last one, so it looks at every item.
// Ends with "ratio <time per item at 10^5 / at 10^2>".
#include "Allokationsmessung.h"
#include "bench/Zeitsammler.h"
#include "base/DateTime.h"
#include "ui/controls/basic/date/Segmentfeld.h"
#include "ui/controls/items/ComboBox.h"
#include "ui/core/Dispatcher.h"
#include "ui/hosts/Fensterbindung.h"
#include "ui/hosts/Headless.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace Zerant;
using namespace Zerant::UI;

// What one step sends: a digit, a letter the minute segment ignores (the
// cost of routing and an unchanged frame), or the digit's new minute set
// directly (the field and its cell without the input path).
enum class Schritt { Ziffer, Buchstabe, Direkt };

void Tippen(benchmark::State& state, Schritt art)
{
    const auto dispatcher = Dispatcher::Erzeuge();
    {
        HeadlessHost host;
        auto fenster = host.ErzeugeHeadlessFenster(FensterOptionen{std::nullopt, 320, 40, true});
        auto feld = Neu<Segmentfeld>();
        feld->SetMuster(std::string("dd.MM.yyyy HH:mm"));
        feld->SetWert(DateTime(2026, 3, 5, 10, 15, 0));
        Fensterbindung bindung(fenster, feld);
        std::int64_t jetzt = 0;
        const auto bild = [&] {
            fenster->FordereBildAn();
            fenster->Takt(jetzt += 16);
        };
        bild();
        feld->Focus();
        feld->Aktiviere(8);
        // 3 waits for a second digit, 4 completes 34 and keeps the segment
        // (it is the last): every digit changes the minute.
        static constexpr char32_t kZiffern[] = {U'3', U'4', U'1', U'2'};
        static constexpr std::int32_t kMinuten[] = {3, 34, 1, 12};
        std::size_t i = 0;
        const auto tippe = [&] {
            const std::size_t k = i++ % 4;
            if (art == Schritt::Direkt)
                feld->SetzeSegment(8, kMinuten[k]);
            else
                fenster->SendeEingabe(EingabeEreignis::Text(
                    art == Schritt::Ziffer ? static_cast<std::int32_t>(kZiffern[k]) : 'x', ModifierKeys::None, jetzt));
            bild();
        };
        Bench::Miss(state, tippe);
        benchmark::DoNotOptimize(feld->Wert());
        bindung.Dispose();
    }
    while (dispatcher->Abarbeiten() > 0) {
    }
}

void SegmentZiffer(benchmark::State& state) { Tippen(state, Schritt::Ziffer); }
void SegmentBuchstabe(benchmark::State& state) { Tippen(state, Schritt::Buchstabe); }
void SegmentDirekt(benchmark::State& state) { Tippen(state, Schritt::Direkt); }
BENCHMARK(SegmentZiffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(SegmentBuchstabe)->Unit(benchmark::kMicrosecond);
BENCHMARK(SegmentDirekt)->Unit(benchmark::kMicrosecond);

void Suche(benchmark::State& state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    const auto dispatcher = Dispatcher::Erzeuge();
    {
        HeadlessHost host;
        auto fenster = host.ErzeugeHeadlessFenster(FensterOptionen{std::nullopt, 200, 40, true});
        auto box = Neu<ComboBox>();
        for (std::int32_t i = 0; i + 1 < n; ++i)
            box->Items().Add(Objekt::Von("Eintrag " + std::to_string(i)));
        box->Items().Add(Objekt::Von(std::string("Zuletzt")));
        Fensterbindung bindung(fenster, box);
        std::int64_t jetzt = 0;
        fenster->FordereBildAn();
        fenster->Takt(jetzt += 16);
        box->Focus();
        // After more than a second each character starts a new search.
        const auto tippe = [&] {
            fenster->SendeEingabe(EingabeEreignis::Text('z', ModifierKeys::None, jetzt += 2000));
        };
        tippe();
        if (box->SelectedIndex() != n - 1)
            state.SkipWithError("Die Suche fand den letzten Eintrag nicht.");
        for (auto _ : state)
            tippe();
        state.counters["ns/Eintrag"] = benchmark::Counter(static_cast<double>(n),
            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
        bindung.Dispose();
    }
    while (dispatcher->Abarbeiten() > 0) {
    }
}
BENCHMARK(Suche)->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMicrosecond);

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Zerant::Bench::Zeitsammler sammler;
    benchmark::RunSpecifiedBenchmarks(&sammler);
    benchmark::Shutdown();
    const auto klein = sammler.Zeit("Suche/100");
    const auto gross = sammler.Zeit("Suche/100000");
    if (klein && gross && *klein > 0)
        std::printf("ratio %.3f\n", (*gross / 100000) / (*klein / 100));
    return 0;
}
