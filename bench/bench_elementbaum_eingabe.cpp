// The window's input and frame paths: pointer moves over a large window (hit
// test, hover change and the preview and bubbling pair), Tab through many
// tab stops, and a frame with one ticking participant and nothing dirty.
// A scroll viewer over a 10,000-element column: the frame after one wheel
// notch and the frames of an inertia; and one move of a two-finger pinch.
// Each reports its allocations per call.

#include "Allokationsmessung.h"
#include "Probefenster.h"
#include "base/testing/Allokationszaehler.h"
#include "ui/framework/input/DataObject.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/layout/ScrollViewer.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/tree/Fensterwurzel.h"
#include "ui/framework/tree/LayoutManager.h"
#include "ui/framework/tree/tests/TestElemente.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Zerant::UI;
using Zerant::Bench::Allokationen;
using Zerant::Bench::Miss;

using Zerant::Bench::Fenster;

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


EingabeEreignis Finger(EingabeArt art, std::uint32_t id, std::int64_t zeit, double x, double y)
{
    const bool los = art == EingabeArt::ZeigerLosgelassen;
    return EingabeEreignis::Zeiger(art, id, ZeigerArt::Touch, los ? ZeigerTasten::Keine : ZeigerTasten::Links,
        art == EingabeArt::ZeigerBewegt ? ZeigerTasten::Keine : ZeigerTasten::Links, ModifierKeys::None, zeit, x, y,
        0.5f);
}

// A viewer 100 by 500 over 10,000 boxes 10 high.
struct Bildlauf {
    std::shared_ptr<ScrollViewer> viewer = Neu<ScrollViewer>();
    Fenster f;
    std::int64_t jetzt = 0;

    static std::shared_ptr<ScrollViewer> Baue(const std::shared_ptr<ScrollViewer>& v)
    {
        auto spalte = Neu<StackPanel>();
        for (int i = 0; i < 10000; ++i)
            spalte->FuegeHinzu(Test::NeuerKasten(100, 10));
        v->SetContent(spalte);
        return v;
    }
    Bildlauf()
        : f(Baue(viewer), 100, 500)
    {
        f.wurzel->NimmSchmutzBereich();
    }
    void Bild()
    {
        jetzt += 16;
        f.eingabe->Takt(jetzt);
        LayoutManager::Aktualisiere(f.wurzel.get(), 100, 500);
        benchmark::DoNotOptimize(f.wurzel->NimmSchmutzBereich());
    }
};

void BildNachRadstufe(benchmark::State& state)
{
    Bildlauf b;
    double richtung = -1;
    auto stufe = [&] {
        b.f.eingabe->Verarbeite(EingabeEreignis::Rad(1, ModifierKeys::None, b.jetzt, 50, 250, 0, richtung));
        richtung = -richtung;
        b.Bild();
    };
    Miss(state, stufe);
}
BENCHMARK(BildNachRadstufe)->Unit(benchmark::kMillisecond);

// Frames while the column coasts; a flick outside the timing starts the
// inertia again when it ended.
void BildInTraegheit(benchmark::State& state)
{
    Bildlauf b;
    auto wirf = [&] {
        b.viewer->ScrolleZu(0, 0);
        b.Bild();
        b.f.eingabe->Verarbeite(Finger(EingabeArt::ZeigerGedrueckt, 5, b.jetzt, 50, 450));
        for (int i = 1; i <= 4; ++i)
            b.f.eingabe->Verarbeite(Finger(EingabeArt::ZeigerBewegt, 5, b.jetzt + 10 * i, 50, 450 - 60 * i));
        b.f.eingabe->Verarbeite(Finger(EingabeArt::ZeigerLosgelassen, 5, b.jetzt + 40, 50, 210));
        b.jetzt += 40;
    };
    wirf();
    long allokationen = 0;
    for (auto _ : state) {
        if (!b.viewer->Traegheit()) {
            state.PauseTiming();
            wirf();
            state.ResumeTiming();
        }
        const long vorher = Zerant::Test::Allokationen();
        b.Bild();
        allokationen += Zerant::Test::Allokationen() - vorher;
    }
    state.counters["Allokationen"] = static_cast<double>(allokationen) / static_cast<double>(state.iterations());
}
BENCHMARK(BildInTraegheit)->Unit(benchmark::kMillisecond);

// Two fingers on a box that scales, rotates and pans; one finger moves.
void Kneifen(benchmark::State& state)
{
    auto kasten = Test::NeuerKasten(400, 400);
    kasten->SetValue(UIElement::ManipulationModeProperty(), std::uint16_t{1 | 2 | 4 | 8});
    Fenster f(kasten, 400, 400);
    std::int64_t jetzt = 0;
    f.eingabe->Verarbeite(Finger(EingabeArt::ZeigerGedrueckt, 5, jetzt, 100, 200));
    f.eingabe->Verarbeite(Finger(EingabeArt::ZeigerGedrueckt, 6, jetzt, 200, 200));
    f.eingabe->Verarbeite(Finger(EingabeArt::ZeigerBewegt, 6, jetzt += 8, 230, 200));
    double x = 231;
    const long vorher = Zerant::Test::Allokationen();
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.eingabe->Verarbeite(Finger(EingabeArt::ZeigerBewegt, 6, jetzt += 8, x, 200)));
        x = x == 231 ? 232 : 231;
    }
    Allokationen(state, vorher);
}
BENCHMARK(Kneifen);

}

BENCHMARK_MAIN();
