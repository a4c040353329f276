// One live drag step of a grid splitter: a pointer move over grids of 3 to
// 300 star columns, then the layout and the drawing of the next frame.
// Reports allocations per step; after the first step there should be none
// from the splitter itself.

#include "Allokationsmessung.h"
#include "base/testing/Allokationszaehler.h"
#include "ui/controls/basic/GridSplitter.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/tree/Fensterwurzel.h"
#include "ui/framework/tree/LayoutManager.h"
#include "ui/graphics/Brush.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/graphics/DrawingList.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Zerant::UI;
using Zerant::Bench::Allokationen;

// With 300 columns, 299 stars share the 2996 units beside the splitter, about 10 each. The moves
// of 1 and 2 units therefore stay well inside a neighbouring column.
constexpr double kBreite = 3000;
constexpr double kHoehe = 200;

// Holds a grid whose splitter is already being dragged: the constructor lays out one frame and
// presses the button, and each later move is a drag step until the destructor resets the input.
struct Raster {
    std::shared_ptr<Grid> grid = Neu<Grid>();
    std::shared_ptr<GridSplitter> teiler = Neu<GridSplitter>();
    std::shared_ptr<Fensterwurzel> wurzel;
    std::shared_ptr<EingabeVerwaltung> eingabe;
    std::shared_ptr<Graphics::DrawingList> liste = Graphics::DrawingList::CreateReusable();
    double mitte = 0;

    explicit Raster(int spalten)
    {
        for (int i = 0; i < spalten; ++i) {
            auto d = std::make_shared<ColumnDefinition>();
            // The middle column takes its width from the splitter, the others share the rest. With
            // 3 columns it is index 1, with one star column on either side.
            d->SetWidth(i == spalten / 2 ? GridLength::Auto() : GridLength::Star(1));
            grid->ColumnDefinitions().Add(d);
        }
        teiler->SetWidth(4);
        teiler->SetHorizontalAlignment(HorizontalAlignment::Stretch);
        teiler->SetVerticalAlignment(VerticalAlignment::Stretch);
        teiler->SetBackground(std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{255, 128, 128, 128}));
        Grid::SetColumn(*teiler, spalten / 2);
        grid->FuegeHinzu(teiler);
        wurzel = Neu<Fensterwurzel>(grid);
        eingabe = std::make_shared<EingabeVerwaltung>(wurzel);
        Bild();
        // Needs the layout that Bild has just done. 2 is half the splitter's width, so the pointer
        // presses its centre.
        mitte = teiler->LokalZuWurzel().Transform(2, 0).X;
        Zeiger(EingabeArt::ZeigerGedrueckt, mitte, ZeigerTasten::Links, 0);
    }
    ~Raster()
    {
        // The button is still held at this point, so the input state is reset before the content
        // is detached from the root.
        eingabe->SetzeZurueck();
        wurzel->LoeseInhalt();
    }
    // The left button counts as held in every event; geaendert names it only for the press and is
    // Keine for the moves.
    void Zeiger(EingabeArt art, double x, ZeigerTasten geaendert, std::int64_t zeit)
    {
        eingabe->Verarbeite(EingabeEreignis::Zeiger(art, 1, ZeigerArt::Maus, ZeigerTasten::Links, geaendert,
            ModifierKeys::None, zeit, x, kHoehe / 2, 0.5f));
    }
    // Lays out and records the drawing commands; nothing is rasterized.
    void Bild()
    {
        LayoutManager::Aktualisiere(wurzel.get(), kBreite, kHoehe);
        Graphics::DrawingContext dc;
        dc.Open(liste);
        wurzel->Zeichne(&dc);
        benchmark::DoNotOptimize(dc.Close());
    }
};

void BM_Teiler_Zug(benchmark::State& state)
{
    Raster r(static_cast<int>(state.range(0)));
    std::int64_t zeit = 1;
    double versatz = 1;
    // The first step runs before the allocation count is read, so what it sets up once is not
    // counted.
    r.Zeiger(EingabeArt::ZeigerBewegt, r.mitte + versatz, ZeigerTasten::Keine, zeit);
    r.Bild();
    const long vorher = Zerant::Test::Allokationen();
    for (auto _ : state) {
        // Switches between 1 and 2, so each move really changes the position while the splitter
        // does not wander, however many iterations run.
        versatz = versatz == 1 ? 2 : 1;
        r.Zeiger(EingabeArt::ZeigerBewegt, r.mitte + versatz, ZeigerTasten::Keine, ++zeit);
        r.Bild();
    }
    Allokationen(state, vorher);
}
BENCHMARK(BM_Teiler_Zug)->Arg(3)->Arg(30)->Arg(300);

}

BENCHMARK_MAIN();
