// The window's input and frame paths: pointer moves over a large window (hit
// test, hover change and the preview and bubbling pair), Tab through many
// tab stops, and a frame with one ticking participant and nothing dirty.
// Each reports its allocations per call.

#include "base/testing/Allokationszaehler.h"
#include "ui/framework/input/DataObject.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/tree/Fensterwurzel.h"
#include "ui/framework/tree/LayoutManager.h"
#include "ui/framework/tree/tests/TestElemente.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Zerant::UI;

void Allokationen(benchmark::State& state, long vorher)
{
    state.counters["Allokationen"]
        = static_cast<double>(Zerant::Test::Allokationen() - vorher) / static_cast<double>(state.iterations());
}

// A window root with its input manager around the content, laid out once.
struct Fenster {
    std::shared_ptr<Fensterwurzel> wurzel;
    std::shared_ptr<EingabeVerwaltung> eingabe;

    Fenster(std::shared_ptr<UIElement> inhalt, double breite, double hoehe)
        : wurzel(Neu<Fensterwurzel>(std::move(inhalt)))
        , eingabe(std::make_shared<EingabeVerwaltung>(wurzel))
    {
        LayoutManager::Aktualisiere(wurzel.get(), breite, hoehe);
    }
    ~Fenster()
    {
        eingabe->SetzeZurueck();
        wurzel->LoeseInhalt();
    }
};

// Moves between two neighbouring cells, after one warm-up round.
template <typename F>
void Hinundher(benchmark::State& state, F&& bewege)
{
    bewege(48.5);
    bewege(49.5);
    const long vorher = Zerant::Test::Allokationen();
    double x = 48.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bewege(x));
        x = x == 48.5 ? 49.5 : 48.5;
    }
    Allokationen(state, vorher);
}

// 1 + 100 + 9,900 elements; the mouse moves between two neighbouring cells,
// so every move changes the hover and raises the pair on a deep target.
void ZeigerBewegung(benchmark::State& state)
{
    Fenster f(Test::NeuerZeichenbaum(100, 99), 99, 100);
    auto bewege = [&](double x) {
        return f.eingabe->Verarbeite(EingabeEreignis::Zeiger(EingabeArt::ZeigerBewegt, 1, ZeigerArt::Maus,
            ZeigerTasten::Keine, ZeigerTasten::Keine, ModifierKeys::None, 0, x, 50.5, 0));
    };
    Hinundher(state, bewege);
}
BENCHMARK(ZeigerBewegung);

// A drag from another program moving over the same window: the deep hit,
// the walk up to the content that accepts drops, and the drag-over pair.
void ZiehBewegung(benchmark::State& state)
{
    auto inhalt = Test::NeuerZeichenbaum(100, 99);
    inhalt->SetValue(UIElement::AllowDropProperty(), true);
    Fenster f(inhalt, 99, 100);
    auto daten = std::make_shared<DataObject>();
    auto bewege = [&](double x) {
        return f.eingabe->Verarbeite(EingabeEreignis::Ablage(EingabeArt::AblageDarueber, daten,
            DragDropEffects::Copy, ModifierKeys::None, 0, x, 50.5));
    };
    Hinundher(state, bewege);
}
BENCHMARK(ZiehBewegung);

// 1,000 focusable children; one Tab each.
void TabDurch1000(benchmark::State& state)
{
    auto inhalt = Test::NeuerKasten(1000, 1);
    for (int i = 0; i < 1000; ++i) {
        auto k = Test::NeuerKasten(1, 1);
        k->SetFocusable(true);
        inhalt->Fuege(k);
        Test::Platziere(*k, i, 0);
    }
    Fenster f(inhalt, 1000, 1);
    // Once round: each element then has the stores of its focus values.
    for (int i = 0; i <= 1000; ++i)
        f.eingabe->BewegeFokus(false, true);
    const long vorher = Zerant::Test::Allokationen();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.eingabe->BewegeFokus(false, true));
    Allokationen(state, vorher);
}
BENCHMARK(TabDurch1000)->Unit(benchmark::kMicrosecond);

struct Tick : ITaktTeilnehmer {
    std::int64_t zuletzt = 0;
    bool Takt(std::int64_t jetzt) override
    {
        zuletzt = jetzt;
        return true;
    }
};

// The frame of a window binding with one participant ticking and nothing
// else to do: tick, layout, an empty dirty area, nothing drawn.
void BildMitTakt(benchmark::State& state)
{
    Fenster f(Test::NeuerZeichenbaum(100, 99), 99, 100);
    auto tick = std::make_shared<Tick>();
    f.eingabe->MeldeAnimation(tick);
    std::int64_t jetzt = 0;
    f.wurzel->NimmSchmutzBereich();
    const long vorher = Zerant::Test::Allokationen();
    for (auto _ : state) {
        jetzt += 16;
        f.eingabe->Takt(jetzt);
        LayoutManager::Aktualisiere(f.wurzel.get(), 99, 100);
        benchmark::DoNotOptimize(f.wurzel->NimmSchmutzBereich());
        f.eingabe->FuehreSystemansichtenNach();
    }
    Allokationen(state, vorher);
}
BENCHMARK(BildMitTakt)->Unit(benchmark::kMicrosecond);

}

BENCHMARK_MAIN();
