// Menus: a context menu of 10 to 1,000 entries from opening to its first
// presented frame, and the pointer hovering down a chain of 32 submenus.
// The last line is "ratio <time per entry at 1,000 / at 10>".

#include "Zeitsammler.h"
#include "ui/controls/items/menus/ContextMenu.h"
#include "ui/controls/items/menus/MenuItem.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/tree/Fensterwurzel.h"
#include "ui/framework/tree/LayoutManager.h"
#include "ui/framework/tree/tests/FensterElemente.h"
#include "ui/hosts/Darstellung.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace Zerant::UI;

// The target joins the tree before the root, input and drawing are built over it. The constructor
// draws one frame, so the window's own first frame stays out of the timed loops.
struct Fenster {
    std::shared_ptr<Test::Flaeche> inhalt = Test::NeueFlaeche("inhalt", 0, 0, 800, 600);
    std::shared_ptr<Test::Flaeche> ziel = Test::NeueFlaeche("ziel", 10, 10, 100, 30);
    std::shared_ptr<Fensterwurzel> wurzel;
    std::shared_ptr<EingabeVerwaltung> eingabe;
    std::unique_ptr<Darstellung> darstellung;

    Fenster()
    {
        inhalt->Fuege(ziel);
        wurzel = Neu<Fensterwurzel>(inhalt);
        eingabe = std::make_shared<EingabeVerwaltung>(wurzel);
        darstellung = std::make_unique<Darstellung>(wurzel);
        darstellung->Zeichne(800, 600, 1);
    }
};

std::shared_ptr<MenuItem> Eintrag(const std::string& kopf)
{
    auto m = Neu<MenuItem>();
    m->SetHeader(Objekt::Von(kopf));
    m->SetMinWidth(80);
    m->SetMinHeight(16);
    return m;
}

void Oeffnen(benchmark::State& state)
{
    Fenster f;
    auto menue = Neu<ContextMenu>();
    for (std::int64_t i = 0; i < state.range(0); ++i)
        menue->Items().Add(Objekt(Eintrag("Ordner _" + std::to_string(i))));
    // Once before the clock: the first text layout loads the fonts.
    ContextMenuService::Oeffne(*menue, *f.ziel, PlacementMode::Absolute, 120, 10);
    f.darstellung->Zeichne(800, 600, 1);
    menue->SetIsOpen(false);
    f.darstellung->Zeichne(800, 600, 1);
    for (auto _ : state) {
        ContextMenuService::Oeffne(*menue, *f.ziel, PlacementMode::Absolute, 120, 10);
        benchmark::DoNotOptimize(f.darstellung->Zeichne(800, 600, 1).size());
        // Closing the menu and drawing the window without it run with the clock stopped, so each
        // pass starts closed and times just the opening and its first frame.
        state.PauseTiming();
        menue->SetIsOpen(false);
        f.darstellung->Zeichne(800, 600, 1);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Kette(benchmark::State& state)
{
    Fenster f;
    auto menue = Neu<ContextMenu>();
    std::vector<std::shared_ptr<MenuItem>> kette{Eintrag("0")};
    menue->Items().Add(Objekt(kette.back()));
    // After push_back the new entry is the last, so size() - 2 is its parent: at i = 1 the size is
    // 2 and entry 1 goes under kette[0].
    for (int i = 1; i < 32; ++i) {
        kette.push_back(Eintrag(std::to_string(i)));
        kette[kette.size() - 2]->Items().Add(Objekt(kette.back()));
    }
    // The leaf gives the last link a submenu of its own, which the check after the walk expects to
    // find open.
    kette.back()->Items().Add(Objekt(Eintrag("Blatt")));
    std::int64_t zeit = 0;
    for (auto _ : state) {
        ContextMenuService::Oeffne(*menue, *f.ziel, PlacementMode::Absolute, 0, 0);
        for (const auto& m : kette) {
            // The hover before this one may have opened a submenu, so the layout is brought up to
            // date before the bounds of the next entry are read.
            LayoutManager::Aktualisiere(f.wurzel.get(), 800, 600);
            const Graphics::Rect r = Popup::Huelle(*m);
            // Aims at the middle of the entry: X 100 and Width 80 give 140. zeit keeps rising
            // across passes, so no event is stamped earlier than the one before it.
            f.eingabe->Verarbeite(EingabeEreignis::Zeiger(EingabeArt::ZeigerBewegt, 1, ZeigerArt::Maus,
                ZeigerTasten::Keine, ZeigerTasten::Keine, ModifierKeys::None, ++zeit, r.X + r.Width / 2,
                r.Y + r.Height / 2, 0));
        }
        // SkipWithError stops further passes but not the one under way, so the menu is still
        // closed below.
        if (!kette.back()->IsSubmenuOpen())
            state.SkipWithError("the chain did not open");
        menue->SetIsOpen(false);
    }
}

}

int main(int argc, char** argv)
{
    for (std::int64_t n : {10, 100, 1000})
        benchmark::RegisterBenchmark(("Oeffnen/" + std::to_string(n)).c_str(), Oeffnen)->Arg(n)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Kette32", Kette)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    Zerant::Bench::Zeitsammler sammler;
    benchmark::RunSpecifiedBenchmarks(&sammler);
    // The library appends the argument to the registered name, which already ends in n, hence the
    // number twice.
    const auto klein = sammler.Zeit("Oeffnen/10/10");
    const auto gross = sammler.Zeit("Oeffnen/1000/1000");
    // Both times are divided by their entry count: 50 µs at 10 and 2,000 µs at 1,000 give 2 / 5 =
    // 0.4. A ratio of 1 means the cost grows in step with the entries.
    if (klein && gross && *klein > 0)
        std::printf("ratio %.3f\n", (*gross / 1000) / (*klein / 10));
    return 0;
}
