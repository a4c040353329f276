// Buttons and their kin on a window root with its input manager: a press
// and release of the mouse that ends in Click, one move of a thumb drag in a
// scroll bar, and an arrow key in a radio group of 10 to 10,000 members
// (focus and check move on, the group is walked three times). Each reports
// its allocations per call; the last line is "ratio <ns per member at
// 10,000 / at 10>" of the arrow key.

#include "Allokationsmessung.h"
#include "Probefenster.h"
#include "Zeitsammler.h"
#include "base/testing/Allokationszaehler.h"
#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/RadioButton.h"
#include "ui/controls/basic/ScrollBar.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/tree/Fensterwurzel.h"
#include "ui/framework/tree/LayoutManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Zerant::UI;
using Zerant::Bench::Allokationen;
using Zerant::Bench::Miss;

// The bench window with a clock for its records.
struct Fenster : Zerant::Bench::Fenster {
    std::int64_t jetzt = 0;

    using Zerant::Bench::Fenster::Fenster;
    void Zeiger(EingabeArt art, double x, double y)
    {
        const ZeigerTasten gehalten = art == EingabeArt::ZeigerLosgelassen ? ZeigerTasten::Keine : ZeigerTasten::Links;
        const ZeigerTasten geaendert = art == EingabeArt::ZeigerBewegt ? ZeigerTasten::Keine : ZeigerTasten::Links;
        eingabe->Verarbeite(
            EingabeEreignis::Zeiger(art, 1, ZeigerArt::Maus, gehalten, geaendert, ModifierKeys::None, ++jetzt, x, y, 0.5f));
    }
};

void Klick(benchmark::State& state)
{
    auto knopf = Neu<Button>();
    auto flaeche = Neu<Border>();
    flaeche->SetBackground(std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{255, 200, 200, 200}));
    knopf->SetContent(Objekt(flaeche));
    std::int64_t klicks = 0;
    knopf->AddHandler(ButtonBase::ClickEvent(), [&klicks](UIElement&, RoutedEventArgs&) { ++klicks; });
    Fenster f(knopf, 100, 40);
    Miss(state, [&] {
        f.Zeiger(EingabeArt::ZeigerGedrueckt, 10, 10);
        f.Zeiger(EingabeArt::ZeigerLosgelassen, 10, 10);
    });
    if (klicks == 0)
        state.SkipWithError("kein Klick");
}

// A vertical bar 16 x 400 over a range of 10,000; the thumb moves between
// two points of one drag.
void Griffzug(benchmark::State& state)
{
    auto bar = Neu<ScrollBar>();
    bar->SetMaximum(10000);
    bar->SetViewportSize(400);
    Fenster f(bar, 16, 400);
    const Thumb& griff = *bar->GetTemplateChild<Track>("PART_Track")->Griff();
    const Graphics::Point mitte = griff.LokalZuWurzel().Transform(8, griff.RenderHeight() / 2);
    f.Zeiger(EingabeArt::ZeigerGedrueckt, mitte.X, mitte.Y);
    bool hin = true;
    Miss(state, [&] {
        f.Zeiger(EingabeArt::ZeigerBewegt, mitte.X, mitte.Y + (hin ? 50 : 20));
        hin = !hin;
    });
    f.Zeiger(EingabeArt::ZeigerLosgelassen, mitte.X, mitte.Y);
    benchmark::DoNotOptimize(bar->Value());
}

// n unnamed radio buttons under one panel; Down moves focus and check on.
void Pfeiltaste(benchmark::State& state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    auto panel = Neu<StackPanel>();
    std::vector<std::shared_ptr<RadioButton>> knoepfe;
    for (std::int32_t i = 0; i < n; ++i) {
        knoepfe.push_back(Neu<RadioButton>());
        knoepfe.back()->SetHeight(1);
        panel->FuegeHinzu(knoepfe.back());
    }
    Fenster f(panel, 100, n);
    knoepfe.front()->Focus();
    Miss(state, [&] {
        f.eingabe->Verarbeite(EingabeEreignis::Taste(true, Key::Down, ModifierKeys::None, false, ++f.jetzt));
        f.eingabe->Verarbeite(EingabeEreignis::Taste(false, Key::Down, ModifierKeys::None, false, ++f.jetzt));
    });
    state.counters["ns/Mitglied"] = benchmark::Counter(static_cast<double>(n),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("Klick", Klick)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("Griffzug", Griffzug)->Unit(benchmark::kNanosecond);
    for (std::int64_t n : {10, 100, 1000, 10000})
        benchmark::RegisterBenchmark(("Pfeiltaste/" + std::to_string(n)).c_str(), Pfeiltaste)
            ->Arg(n)
            ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    Zerant::Bench::Zeitsammler sammler;
    benchmark::RunSpecifiedBenchmarks(&sammler);
    const auto klein = sammler.Zeit("Pfeiltaste/10/10");
    const auto gross = sammler.Zeit("Pfeiltaste/10000/10000");
    if (klein && gross && *klein > 0)
        std::printf("ratio %.3f\n", (*gross / 10000) / (*klein / 10));
    return 0;
}
