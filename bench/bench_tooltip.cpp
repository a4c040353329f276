// The tool-tip tick: one frame tick of a window's tool-tip service while a
// tip waits for its delay and while a shown tip runs out its duration, and
// the pointer move that rests on a new element with a tip. Each reports its
// allocations per call.

#include "Allokationsmessung.h"
#include "base/testing/Allokationszaehler.h"
#include "ui/controls/basic/ToolTipService.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/tree/Fensterwurzel.h"
#include "ui/framework/tree/LayoutManager.h"
#include "ui/framework/tree/tests/FensterElemente.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace Zerant::UI;
using Zerant::Bench::Allokationen;

// A window of 300 x 200 with two elements side by side that carry string
// tips, laid out once.
struct Fenster {
    std::shared_ptr<Test::Flaeche> inhalt = Test::NeueFlaeche("inhalt", 0, 0, 300, 200);
    std::shared_ptr<Fensterwurzel> wurzel;
    std::shared_ptr<EingabeVerwaltung> eingabe;
    std::shared_ptr<ToolTipService::Dienst> dienst;

    Fenster()
    {
        for (int i = 0; i < 2; ++i) {
            auto f = Test::NeueFlaeche("f" + std::to_string(i), 10 + 100 * i, 10, 100, 40);
            ToolTipService::SetToolTip(f.get(), Objekt::Von(std::string("Tipp")));
            inhalt->Fuege(f);
        }
        wurzel = Neu<Fensterwurzel>(inhalt);
        eingabe = std::make_shared<EingabeVerwaltung>(wurzel);
        LayoutManager::Aktualisiere(wurzel.get(), 300, 200);
        dienst = ToolTipService::Von(wurzel.get());
    }
    ~Fenster()
    {
        eingabe->SetzeZurueck();
        wurzel->LoeseInhalt();
    }
    void Bewege(double x, std::int64_t zeit)
    {
        eingabe->Verarbeite(EingabeEreignis::Zeiger(EingabeArt::ZeigerBewegt, 1, ZeigerArt::Maus, ZeigerTasten::Keine,
            ZeigerTasten::Keine, ModifierKeys::None, zeit, x, 20, 0.5f));
    }
};

void BM_Tooltip_Takt_wartend(benchmark::State& state)
{
    Fenster f;
    f.Bewege(20, 0);
    f.dienst->Takt(1);
    const long vorher = Zerant::Test::Allokationen();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.dienst->Takt(100));
    Allokationen(state, vorher);
}
BENCHMARK(BM_Tooltip_Takt_wartend);

void BM_Tooltip_Takt_gezeigt(benchmark::State& state)
{
    Fenster f;
    f.Bewege(20, 0);
    f.dienst->Takt(400);
    LayoutManager::Aktualisiere(f.wurzel.get(), 300, 200);
    const long vorher = Zerant::Test::Allokationen();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.dienst->Takt(1000));
    Allokationen(state, vorher);
}
BENCHMARK(BM_Tooltip_Takt_gezeigt);

// From one tip-carrying element to the other and back: hide, forget, wait.
void BM_Tooltip_Wechsel(benchmark::State& state)
{
    Fenster f;
    std::int64_t zeit = 0;
    f.Bewege(20, zeit);
    f.Bewege(120, ++zeit);
    const long vorher = Zerant::Test::Allokationen();
    double x = 20;
    for (auto _ : state) {
        f.Bewege(x, ++zeit);
        x = x == 20 ? 120 : 20;
    }
    Allokationen(state, vorher);
}
BENCHMARK(BM_Tooltip_Wechsel);

}

BENCHMARK_MAIN();
