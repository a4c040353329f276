// The element tree's hot paths: a raise on a deep route, recording a large
// tree whose drawings are valid, the frame after one invalidation, and the
// automation change hook. Each reports its allocations per call.

#include "base/testing/Allokationszaehler.h"
#include "ui/accessibility/AutomationBeobachtung.h"
#include "ui/framework/tree/tests/TestElemente.h"
#include "ui/graphics/DrawingList.h"
#include "ui/graphics/raster/PixelFlaeche.h"
#include "ui/graphics/raster/Rasterisierer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace Zerant::UI;

// One counter name throughout: the CSV output needs the same columns in every row.
void Allokationen(benchmark::State& state, long vorher)
{
    // Counted before the counter map makes its node, which would count too.
    const long anzahl = Zerant::Test::Allokationen() - vorher;
    state.counters["Allokationen"] = static_cast<double>(anzahl) / static_cast<double>(state.iterations());
}

// Arg 0 bubbles, 1 tunnels.
void RaiseEvent(benchmark::State& state)
{
    Test::TiefeRoute route;
    const auto& ereignis = state.range(0) == 0 ? route.blase : route.tunnel;
    {
        PointerEventArgs e(&ereignis);
        route.quelle->RaiseEvent(e);
    }
    const long vorher = Zerant::Test::Allokationen();
    for (auto _ : state) {
        PointerEventArgs e(&ereignis);
        route.quelle->RaiseEvent(e);
        benchmark::DoNotOptimize(e.Zeit);
    }
    Allokationen(state, vorher);
}
BENCHMARK(RaiseEvent)->Arg(0)->Arg(1);

// 1 + 100 + 9,900 visuals.
constexpr int kZeilen = 100, kSpalten = 99;

void Zeichne(benchmark::State& state)
{
    auto baum = Test::NeuerZeichenbaum(kZeilen, kSpalten);
    Graphics::DrawingContext kontext;
    auto liste = Graphics::DrawingList::CreateReusable();
    const auto bild = [&] {
        kontext.Open(liste);
        baum->Zeichne(&kontext);
        kontext.Close();
    };
    bild();
    bild();
    const long vorher = Zerant::Test::Allokationen();
    for (auto _ : state)
        bild();
    Allokationen(state, vorher);
}
BENCHMARK(Zeichne);

// One cell invalidated, then the frame a window draws: the dirty area taken,
// the tree recorded, that area cleared and rasterized at 8 pixels per unit.
void BildNachInvalidate(benchmark::State& state)
{
    constexpr double kS = 8;
    auto baum = Test::NeuerZeichenbaum(kZeilen, kSpalten);
    baum->SetSkalierung(kS);
    Raster::PixelFlaeche flaeche(static_cast<std::int32_t>(kSpalten * kS), static_cast<std::int32_t>(kZeilen * kS));
    Raster::Rasterisierer raster;
    Graphics::DrawingContext kontext;
    auto liste = Graphics::DrawingList::CreateReusable();
    Visual* zelle = baum->GetVisualChild(kZeilen / 2)->GetVisualChild(kSpalten / 2);
    const auto bild = [&](Raster::PixelRechteck bereich) {
        kontext.Open(liste);
        baum->Zeichne(&kontext);
        kontext.Close();
        for (std::int32_t y = bereich.Y; y < bereich.Unten(); ++y)
            std::fill_n(flaeche.Pixel().begin() + y * flaeche.Breite() + bereich.X, bereich.Breite, 0xffffffffu);
        raster.Zeichne(liste.get(), &flaeche, bereich, kS);
    };
    const auto neuesBild = [&] {
        zelle->InvalidateVisual();
        const Graphics::Rect r = baum->NimmSchmutzBereich();
        const auto l = static_cast<std::int32_t>(std::floor(r.X * kS)), o = static_cast<std::int32_t>(std::floor(r.Y * kS));
        bild({l, o, static_cast<std::int32_t>(std::ceil(r.Right() * kS)) - l,
            static_cast<std::int32_t>(std::ceil(r.Bottom() * kS)) - o});
    };
    bild(flaeche.Gesamt());
    // The cell's second list is made by the first two redraws.
    neuesBild();
    neuesBild();
    const long vorher = Zerant::Test::Allokationen();
    for (auto _ : state)
        neuesBild();
    Allokationen(state, vorher);
}
BENCHMARK(BildNachInvalidate)->Unit(benchmark::kMicrosecond);

// Arg 0 with no automation client, 1 with one (the element is in no window).
void AutomationGeaendert(benchmark::State& state)
{
    auto element = Test::NeuerKasten(1, 1);
    if (state.range(0) == 1)
        AutomationBeobachtung::Zaehle(1);
    const long vorher = Zerant::Test::Allokationen();
    for (auto _ : state) {
        AutomationBeobachtung::Geaendert(element.get());
        benchmark::ClobberMemory();
    }
    Allokationen(state, vorher);
    if (state.range(0) == 1)
        AutomationBeobachtung::Zaehle(-1);
}
BENCHMARK(AutomationGeaendert)->Arg(0)->Arg(1);

}

BENCHMARK_MAIN();
