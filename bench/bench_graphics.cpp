// Recording a typical control's drawing (a button: border, fill, focus line,
// label glyphs, icon) into a reusable list, as every frame does.
#include "ui/graphics/BitmapSource.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/graphics/GlyphRun.h"
#include "ui/graphics/PathGeometry.h"
#include "ui/graphics/Pen.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace Zerant::UI::Graphics;

void Aufnahme(benchmark::State& state)
{
    const auto hintergrund = std::make_shared<SolidColorBrush>(Color { 255, 240, 240, 240 });
    const auto text = std::make_shared<SolidColorBrush>(Color { 255, 20, 20, 20 });
    const auto rahmen = std::make_shared<Pen>(text, 1);
    const auto bild = BitmapSource::Create(16, 16, std::vector<std::uint32_t>(256), 96, 96);
    const auto run = std::make_shared<GlyphRun>(16);
    const std::int32_t glyphen[] = { 1, 2, 3, 4, 5, 6, 7 };
    const Point positionen[] = { { 0, 0 }, { 7, 0 }, { 14, 0 }, { 21, 0 }, { 28, 0 }, { 35, 0 }, { 42, 0 } };
    auto liste = DrawingList::CreateReusable();
    DrawingContext dc;
    std::int64_t befehle = 0;
    for (auto _ : state) {
        dc.Open(liste);
        dc.PushTransform(Matrix::CreateTranslation(10, 20));
        dc.PushClip(0, 0, 120, 32);
        dc.DrawRoundedRectangle(hintergrund, rahmen, 0.5, 0.5, 119, 31, 3, 3);
        dc.DrawRectangle(hintergrund, nullptr, 2, 2, 116, 28);
        dc.PushOpacity(0.8);
        dc.DrawLine(rahmen, 4, 28, 116, 28);
        dc.Pop();
        run->Setze(GlyphRun::OhneUmrisse::Instanz(), glyphen, positionen, 12, 30, 20);
        dc.DrawGlyphRun(text, run);
        dc.DrawImage(bild, BitmapScalingMode::Linear, 8, 8, 16, 16);
        dc.Pop();
        dc.Pop();
        benchmark::DoNotOptimize(dc.Close());
        befehle += static_cast<std::int64_t>(liste->Commands().size());
    }
    state.counters["ns/Befehl"] = benchmark::Counter(static_cast<double>(befehle),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(Aufnahme);

void PfadLesen(benchmark::State& state)
{
    const std::u16string pfad = u"M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm-2 15-5-5 "
                                u"1.41-1.41L10 14.17l7.59-7.59L19 8l-9 9z";
    for (auto _ : state)
        benchmark::DoNotOptimize(PathGeometry::Parse(pfad));
}
BENCHMARK(PfadLesen);

}

BENCHMARK_MAIN();
