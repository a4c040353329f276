// The host core's hot paths against their natural peers, in one run: the
// presented pixels copied, plain and with red and blue exchanged, for a full
// 1920 x 1080 frame and a caret-sized rectangle (ours: Pixelkopie; pixman's:
// pixman_blt, and pixman_image_composite32 from a8r8g8b8 to a8b8g8r8); a post
// from another thread until it ran on the loop's thread (ours: Dispatcher
// Post into LinuxSchleife; GLib's: g_main_context_invoke into a running
// GMainLoop), both answering through the same atomic wait; and a caret-blink
// frame of a 1280 x 800 window through Darstellung against a full repaint of
// it, with the allocations per frame. Prints "ratio <case> <ours / peer>"
// per case, the caret frame's share of a full repaint, and last
// "ratio <worst of the peer ratios>".
#include "bench/Zeitsammler.h"

#include "ui/hosts/Darstellung.h"
#include "ui/hosts/Pixelkopie.h"
#include "ui/hosts/linux/LinuxSchleife.h"

#include "base/testing/Allokationszaehler.h"
#include "ui/core/Dispatcher.h"
#include "ui/framework/tree/Fensterwurzel.h"
#include "ui/framework/tree/tests/FensterElemente.h"
#include "ui/graphics/Brush.h"

#include <glib.h>
#include <pixman.h>

#include <atomic>
#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Zerant::UI;

struct Flaechenmass {
    std::int32_t Breite;
    std::int32_t Hoehe;
};

// A frame of the screen's size and a caret: 2 x 20 pixels inside the frame.
constexpr Flaechenmass kBild{1920, 1080};
constexpr Raster::PixelRechteck kGanz{0, 0, 1920, 1080};
constexpr Raster::PixelRechteck kSchreibmarke{701, 403, 2, 20};

struct Pixel {
    std::shared_ptr<Raster::PixelFlaeche> Quelle = std::make_shared<Raster::PixelFlaeche>(kBild.Breite, kBild.Hoehe);
    std::vector<std::uint32_t> Ziel = std::vector<std::uint32_t>(std::size_t(kBild.Breite) * kBild.Hoehe);
    Pixel()
    {
        std::uint32_t x = 0x12345678;
        for (auto& p : Quelle->Pixel()) {
            x = x * 1664525u + 1013904223u;
            p = x | 0xFF000000u;
        }
    }
};

Pixel& Pixeldaten()
{
    static Pixel pixel;
    return pixel;
}

void KopieUnsere(benchmark::State& state, Raster::PixelRechteck r, bool tauschen)
{
    auto& p = Pixeldaten();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            Pixelkopie::Kopiere(p.Quelle.get(), r, p.Ziel, kBild.Breite, kBild.Hoehe, tauschen));
    state.SetItemsProcessed(state.iterations() * r.Breite * r.Hoehe);
}

void KopiePixman(benchmark::State& state, Raster::PixelRechteck r, bool tauschen)
{
    auto& p = Pixeldaten();
    auto* quelle = reinterpret_cast<uint32_t*>(p.Quelle->Pixel().data());
    const int stride = kBild.Breite * 4;
    pixman_image_t* von = pixman_image_create_bits(PIXMAN_a8r8g8b8, kBild.Breite, kBild.Hoehe, quelle, stride);
    pixman_image_t* nach = pixman_image_create_bits(PIXMAN_a8b8g8r8, kBild.Breite, kBild.Hoehe, p.Ziel.data(), stride);
    for (auto _ : state) {
        if (tauschen)
            pixman_image_composite32(PIXMAN_OP_SRC, von, nullptr, nach, r.X, r.Y, 0, 0, r.X, r.Y, r.Breite, r.Hoehe);
        else
            pixman_blt(quelle, p.Ziel.data(), kBild.Breite, kBild.Breite, 32, 32, r.X, r.Y, r.X, r.Y, r.Breite,
                       r.Hoehe);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(von);
    pixman_image_unref(nach);
    state.SetItemsProcessed(state.iterations() * r.Breite * r.Hoehe);
}

// The poster's side of both loops: set by the work item, awaited here.
struct Antwort {
    std::atomic<int> Gelaufen{0};
    void Melde()
    {
        Gelaufen.store(1, std::memory_order_release);
        Gelaufen.notify_one();
    }
    void Warte()
    {
        Gelaufen.wait(0, std::memory_order_acquire);
        Gelaufen.store(0, std::memory_order_relaxed);
    }
};

void PostUnsere(benchmark::State& state)
{
    std::promise<std::shared_ptr<Dispatcher>> bereit;
    std::atomic<bool> weiter{true};
    std::thread ui([&] {
        auto dispatcher = Dispatcher::Erzeuge();
        Linux::LinuxSchleife schleife;
        bereit.set_value(dispatcher);
        schleife.Laufe(*dispatcher, [&] { return weiter.load(); });
        dispatcher->Dispose();
    });
    const auto dispatcher = bereit.get_future().get();
    Antwort antwort;
    for (auto _ : state) {
        dispatcher->Post(DispatcherPrioritaet::Normal, [&antwort] { antwort.Melde(); });
        antwort.Warte();
    }
    // The turn that sees the post polls again before it asks to go on.
    weiter = false;
    dispatcher->Post(DispatcherPrioritaet::Normal, [] {});
    ui.join();
}

void PostGlib(benchmark::State& state)
{
    GMainContext* kontext = g_main_context_new();
    GMainLoop* schleife = g_main_loop_new(kontext, FALSE);
    std::thread ui([&] {
        g_main_context_push_thread_default(kontext);
        g_main_loop_run(schleife);
        g_main_context_pop_thread_default(kontext);
    });
    while (!g_main_loop_is_running(schleife))
        std::this_thread::yield();
    Antwort antwort;
    for (auto _ : state) {
        g_main_context_invoke(
            kontext,
            [](gpointer a) -> gboolean {
                static_cast<Antwort*>(a)->Melde();
                return G_SOURCE_REMOVE;
            },
            &antwort);
        antwort.Warte();
    }
    g_main_loop_quit(schleife);
    ui.join();
    g_main_loop_unref(schleife);
    g_main_context_unref(kontext);
}

// The tests' fixed-place surface with its brush made once, so that a
// frame's recording allocates no brush.
class Kachel : public Test::Flaeche {
    ZERANT_TYP(Kachel, Test::Flaeche)

public:
    Kachel() = default;

    std::shared_ptr<const Graphics::Brush> Pinsel;
    bool An = true;

protected:
    void OnRender(Graphics::DrawingContext& dc) override
    {
        if (An)
            dc.DrawRectangle(Pinsel, nullptr, 0, 0, RenderWidth(), RenderHeight());
    }
};

std::shared_ptr<Kachel> NeueKachel(double x, double y, double w, double h, Graphics::Color farbe)
{
    auto k = Neu<Kachel>();
    k->X = x;
    k->Y = y;
    k->Inhalt = {w, h};
    k->Pinsel = std::make_shared<Graphics::SolidColorBrush>(farbe);
    k->SetHorizontalAlignment(HorizontalAlignment::Left);
    k->SetVerticalAlignment(VerticalAlignment::Top);
    return k;
}

// A 1280 x 800 window: a background, a list of 40 rows of three cells
// beside a reading pane with a caret.
struct Fenster {
    std::shared_ptr<Kachel> Inhalt = NeueKachel(0, 0, 1280, 800, {255, 243, 243, 243});
    std::shared_ptr<Kachel> Marke = NeueKachel(900, 300, 1, 18, {255, 0, 0, 0});
    std::shared_ptr<Fensterwurzel> Wurzel;
    std::unique_ptr<Darstellung> Bild;

    Fenster()
    {
        for (int zeile = 0; zeile < 40; ++zeile)
            for (int spalte = 0; spalte < 3; ++spalte)
                Inhalt->Fuege(NeueKachel(8 + spalte * 150, 8 + zeile * 19.5, 144, 18,
                                         {255, std::uint8_t(200 + zeile), std::uint8_t(220 - spalte * 20), 250}));
        Inhalt->Fuege(NeueKachel(470, 8, 802, 784, {255, 255, 255, 255}));
        Inhalt->Fuege(Marke);
        Wurzel = Neu<Fensterwurzel>(Inhalt);
        Bild = std::make_unique<Darstellung>(Wurzel);
        Bild->Zeichne(1280, 800, 1);
    }
    ~Fenster() { Wurzel->LoeseInhalt(); }
};

void Bildlauf(benchmark::State& state, bool nurMarke)
{
    Fenster f;
    auto bild = [&] {
        if (nurMarke) {
            f.Marke->An = !f.Marke->An;
            f.Marke->InvalidateVisual();
        } else {
            f.Inhalt->InvalidateVisual();
        }
        benchmark::DoNotOptimize(f.Bild->Zeichne(1280, 800, 1));
    };
    bild();
    bild();
    const long vorher = Zerant::Test::Allokationen();
    for (auto _ : state)
        bild();
    state.counters["Allokationen/Bild"] = static_cast<double>(Zerant::Test::Allokationen() - vorher)
        / static_cast<double>(state.iterations());
}

}

int main(int argc, char** argv)
{
    // The window tree and the loop's dispatcher belong to their threads.
    const auto dispatcher = Dispatcher::Erzeuge();
    const std::pair<const char*, Raster::PixelRechteck> flaechen[] = {{"1920x1080", kGanz}, {"Schreibmarke", kSchreibmarke}};
    std::vector<std::string> paare;
    for (const auto& [name, r] : flaechen) {
        for (const bool tauschen : {false, true}) {
            const std::string fall = std::string(tauschen ? "Tausch/" : "Kopie/") + name;
            benchmark::RegisterBenchmark(("zerant/" + fall).c_str(), KopieUnsere, r, tauschen);
            benchmark::RegisterBenchmark(("pixman/" + fall).c_str(), KopiePixman, r, tauschen);
            paare.push_back(fall);
        }
    }
    // By wall time: the poster sleeps while it waits, so CPU time would run
    // far too many iterations. The library names these ".../real_time".
    benchmark::RegisterBenchmark("zerant/Post", PostUnsere)->UseRealTime();
    benchmark::RegisterBenchmark("glib/Post", PostGlib)->UseRealTime();
    benchmark::RegisterBenchmark("zerant/Bild/Schreibmarke", Bildlauf, true)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("zerant/Bild/Ganz", Bildlauf, false)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    Zerant::Bench::Zeitsammler sammler;
    benchmark::RunSpecifiedBenchmarks(&sammler);
    benchmark::Shutdown();

    double schlimmste = 0;
    auto vergleiche = [&](const std::string& fall, const std::string& peer) {
        if (const auto v = sammler.Verhaeltnis("zerant/" + fall, peer + "/" + fall)) {
            std::printf("ratio %s %.3f\n", fall.substr(0, fall.find("/real_time")).c_str(), *v);
            schlimmste = std::max(schlimmste, *v);
        }
    };
    for (const auto& fall : paare)
        vergleiche(fall, "pixman");
    vergleiche("Post/real_time", "glib");
    if (const auto v = sammler.Verhaeltnis("zerant/Bild/Schreibmarke", "zerant/Bild/Ganz"))
        std::printf("caret frame %.2f %% of a full repaint (goal under 2 %%)\n", *v * 100);
    if (schlimmste > 0)
        std::printf("ratio %.3f\n", schlimmste);
    dispatcher->Dispose();
    return 0;
}
