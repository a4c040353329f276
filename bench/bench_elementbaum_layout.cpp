// A 10,101-element window at 1920 x 1080 built from the layout elements: a
// 10 x 10 star grid of stacks, each of 20 rounded bordered boxes holding a
// two-column grid with an ellipse, an image and a small box. Times the full
// layout (every track changes with the window width), the first full frame,
// the frame after one border's background changed, and a steady frame with
// one ellipse changing its fill every frame; each with its allocations.

#include "Allokationsmessung.h"
#include "base/testing/Allokationszaehler.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/layout/Image.h"
#include "ui/framework/layout/Shape.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/tree/Fensterwurzel.h"
#include "ui/framework/tree/LayoutManager.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/graphics/DrawingList.h"
#include "ui/graphics/raster/PixelFlaeche.h"
#include "ui/graphics/raster/Rasterisierer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace Zerant::UI;
using Zerant::Bench::Allokationen;
using Graphics::Color;

std::shared_ptr<const Graphics::SolidColorBrush> Pinsel(Color c)
{
    return std::make_shared<const Graphics::SolidColorBrush>(c);
}

// A window without a host: the element tree together with the context, list, surface and
// rasterizer that a frame needs. The constructor builds the tree, Bild draws it, and the
// benchmarks change single elements through the pointer lists in between.
struct Fenster {
    static constexpr int kBreite = 1920, kHoehe = 1080;

    std::shared_ptr<Grid> inhalt = Neu<Grid>();
    std::shared_ptr<Fensterwurzel> wurzel;
    // Both lists point into the tree without owning anything, so an entry is valid only as long as
    // the tree holds its element. They are filled stack by stack, 20 entries each, which gives
    // 2,000 per list.
    std::vector<Border*> rahmen;
    std::vector<Ellipse*> ellipsen;
    Graphics::DrawingContext kontext;
    std::shared_ptr<Graphics::DrawingList> liste = Graphics::DrawingList::CreateReusable();
    Raster::PixelFlaeche flaeche{kBreite, kHoehe};
    Raster::Rasterisierer raster;

    Fenster()
    {
        // A single bitmap of one colour, shared by all the image elements.
        const auto bild = [] {
            const std::vector<std::uint32_t> pixel(24 * 16, 0xff4080c0u);
            return Graphics::BitmapSource::Create(24, 16, pixel, 96, 96);
        }();
        const auto rand = Pinsel({255, 60, 60, 60}), grund = Pinsel({255, 240, 240, 240}), rot = Pinsel({255, 200, 40, 40});
        for (int i = 0; i < 10; ++i) {
            inhalt->ColumnDefinitions().Add(std::make_shared<ColumnDefinition>());
            inhalt->RowDefinitions().Add(std::make_shared<RowDefinition>());
        }
        for (int z = 0; z < 10; ++z) {
            for (int s = 0; s < 10; ++s) {
                auto stapel = Neu<StackPanel>();
                stapel->SetSpacing(1);
                Grid::SetRow(*stapel, z);
                Grid::SetColumn(*stapel, s);
                // Each round adds five elements: box, inner grid, ellipse, image and small box.
                // With 100 stacks that makes 10,000, and the stacks and the outer grid bring it to
                // 10,101.
                for (int n = 0; n < 20; ++n) {
                    auto box = Neu<Border>();
                    box->SetCornerRadius({3, 3, 3, 3});
                    box->SetBorderThickness({1, 1, 1, 1});
                    box->SetBorderBrush(rand);
                    box->SetBackground(grund);
                    auto innen = Neu<Grid>();
                    // Three columns: the first fits the ellipse, which sets no column of its own,
                    // the last is fixed at 8 for the small box, and the image's column takes what
                    // is left.
                    for (GridLength l : {GridLength::Auto(), GridLength::Star(1), GridLength::Pixel(8)}) {
                        auto d = std::make_shared<ColumnDefinition>();
                        d->SetWidth(l);
                        innen->ColumnDefinitions().Add(d);
                    }
                    auto kreis = Neu<Ellipse>();
                    kreis->SetWidth(4);
                    kreis->SetHeight(4);
                    kreis->SetFill(rot);
                    auto b = Neu<Image>();
                    b->SetSource(bild);
                    b->SetHeight(3);
                    Grid::SetColumn(*b, 1);
                    auto blatt = Neu<Border>();
                    blatt->SetBackground(rand);
                    Grid::SetColumn(*blatt, 2);
                    ellipsen.push_back(kreis.get());
                    innen->FuegeHinzu(kreis);
                    innen->FuegeHinzu(b);
                    innen->FuegeHinzu(blatt);
                    box->SetChild(innen);
                    rahmen.push_back(box.get());
                    stapel->FuegeHinzu(box);
                }
                inhalt->FuegeHinzu(stapel);
            }
        }
        wurzel = Neu<Fensterwurzel>(inhalt);
    }
    // The root lets go of its content before the members are destroyed.
    ~Fenster() { wurzel->LoeseInhalt(); }

    // As a window binding draws: layout, then only what reaches into the
    // dirty area, rasterized there.
    void Bild(bool ganz)
    {
        // Layout has to come first, because moved or resized elements add to the dirty area that
        // is taken next.
        LayoutManager::Aktualisiere(wurzel.get(), kBreite, kHoehe);
        // Taken for a full frame too, although its value is not used then. Otherwise the next
        // partial frame would still find the area of the first one and draw far more than what
        // changed.
        const Graphics::Rect s = wurzel->NimmSchmutzBereich();
        Raster::PixelRechteck bereich = flaeche.Gesamt();
        if (!ganz) {
            if (s.IsEmpty())
                return;
            // Rounds outward to whole pixels and clips to the surface: a left edge at -0.5 becomes
            // 0 and a right edge at 10.2 becomes 11.
            const int l = std::max(0, static_cast<int>(std::floor(s.X))), o = std::max(0, static_cast<int>(std::floor(s.Y)));
            const int r = std::min(kBreite, static_cast<int>(std::ceil(s.Right())));
            const int u = std::min(kHoehe, static_cast<int>(std::ceil(s.Bottom())));
            // An area wholly outside the surface ends up empty or reversed after clipping. A right
            // edge at -3 stays -3 while the left one is raised to 0, so there is nothing to draw.
            if (r <= l || u <= o)
                return;
            bereich = {l, o, r - l, u - o};
        }
        kontext.Open(liste);
        // The partial call passes the pixel area on as tree units without converting it, which is
        // right only because the scale here is 1.
        if (ganz)
            wurzel->Zeichne(&kontext);
        else
            wurzel->Zeichne(&kontext, {static_cast<double>(bereich.X), static_cast<double>(bereich.Y),
                                          static_cast<double>(bereich.Breite), static_cast<double>(bereich.Hoehe)});
        kontext.Close();
        raster.Zeichne(liste.get(), &flaeche, bereich, 1);
    }
};

void VolleLayout(benchmark::State& state)
{
    Fenster f;
    f.Bild(true);
    const long vorher = Zerant::Test::Allokationen();
    double breite = Fenster::kBreite;
    for (auto _ : state) {
        // The first pass uses 1919, the next 1920 again. A tenth of the width is then 191.9 or
        // 192, so the star columns change in every pass. Nothing is drawn in the loop.
        breite = breite == Fenster::kBreite ? Fenster::kBreite - 1 : Fenster::kBreite;
        LayoutManager::Aktualisiere(f.wurzel.get(), breite, Fenster::kHoehe);
    }
    Allokationen(state, vorher);
}
BENCHMARK(VolleLayout)->Unit(benchmark::kMillisecond);

void ErstesBild(benchmark::State& state)
{
    long allokationen = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto f = std::make_unique<Fenster>();
        // Read after the window is built and before its first frame, so building the tree counts
        // neither as time nor as allocations.
        const long vorher = Zerant::Test::Allokationen();
        state.ResumeTiming();
        f->Bild(true);
        state.PauseTiming();
        allokationen += Zerant::Test::Allokationen() - vorher;
        // Destroyed while the timer stands still and after the allocations were added up.
        f.reset();
        state.ResumeTiming();
    }
    // Averaged here from the sum, since one difference over the whole loop would include building
    // and destroying the windows.
    state.counters["Allokationen"] = static_cast<double>(allokationen) / static_cast<double>(state.iterations());
}
BENCHMARK(ErstesBild)->Unit(benchmark::kMillisecond);

void HintergrundGeaendert(benchmark::State& state)
{
    Fenster f;
    f.Bild(true);
    // Both brushes exist before the loop, so creating them does not show up in the allocations.
    const auto a = Pinsel({255, 250, 250, 200}), b = Pinsel({255, 200, 250, 250});
    // Entry 1,000 of 2,000, the first box of the stack in row 5, column 0.
    Border& box = *f.rahmen[f.rahmen.size() / 2];
    bool erster = true;
    const long vorher = Zerant::Test::Allokationen();
    for (auto _ : state) {
        box.SetBackground(erster ? a : b);
        erster = !erster;
        f.Bild(false);
    }
    Allokationen(state, vorher);
}
BENCHMARK(HintergrundGeaendert)->Unit(benchmark::kMicrosecond);

void BlattJedesBild(benchmark::State& state)
{
    Fenster f;
    f.Bild(true);
    const auto a = Pinsel({255, 40, 200, 40}), b = Pinsel({255, 200, 40, 40});
    // Entry 666 of 2,000: 33 full stacks come before it, so it is the seventh box of the stack in
    // row 3, column 3.
    Ellipse& kreis = *f.ellipsen[f.ellipsen.size() / 3];
    // Once each way, so the caches hold both states.
    for (const auto& p : {a, b}) {
        kreis.SetFill(p);
        f.Bild(false);
    }
    // The rounds above ended with b, so starting with a makes even the first measured frame a real
    // change.
    bool erster = true;
    const long vorher = Zerant::Test::Allokationen();
    for (auto _ : state) {
        kreis.SetFill(erster ? a : b);
        erster = !erster;
        f.Bild(false);
    }
    Allokationen(state, vorher);
}
BENCHMARK(BlattJedesBild)->Unit(benchmark::kMicrosecond);

}

BENCHMARK_MAIN();
