// Frames of a 1280x800 window and caret-sized rectangles through our X11
// window (MIT-SHM and plain XPutImage), against cairo's Xlib backend
// painting the same image into the same window; every frame ends with an
// XSync, so each side pays for the server's copy. Each side holds the two
// images drawn once, where its renderer would draw them: ours in surfaces
// the window hands out (shared with the server under MIT-SHM), cairo's in
// image surfaces. bench/x11.sh starts the Xvfb (DISPLAY).
#include "ui/graphics/raster/PixelFlaeche.h"
#include "ui/hosts/linux/Bibliotheken.h"
#include "ui/hosts/linux/Libc.h"
#include "ui/hosts/linux/x11/X11Fenster.h"
#include "ui/hosts/linux/x11/X11Verbindung.h"

#include <benchmark/benchmark.h>
#include <cairo-xlib.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <poll.h>

namespace {

using namespace Zerant::UI;
using namespace Zerant::UI::Linux;

constexpr std::int32_t kBreite = 1280;
constexpr std::int32_t kHoehe = 800;
constexpr Raster::PixelRechteck kGanz{ 0, 0, kBreite, kHoehe };
constexpr Raster::PixelRechteck kCaret{ 640, 390, 2, 20 };

std::shared_ptr<Raster::PixelFlaeche> Bild(std::uint32_t versatz)
{
    auto f = std::make_shared<Raster::PixelFlaeche>(kBreite, kHoehe);
    auto p = f->Pixel();
    for (std::int32_t y = 0; y < kHoehe; ++y)
        for (std::int32_t x = 0; x < kBreite; ++x)
            p[static_cast<std::size_t>(y * kBreite + x)] = 0xff000000u | (static_cast<std::uint32_t>(x + versatz) & 0xff) << 16
                | (static_cast<std::uint32_t>(y) & 0xff) << 8 | (versatz & 0xff);
    return f;
}

// The image in a surface as the window binding's renderer gets it: one the
// window hands out, else (without MIT-SHM) a plain one.
std::shared_ptr<Raster::PixelFlaeche> Gezeichnet(X11Fenster& fenster, std::shared_ptr<Raster::PixelFlaeche> bild)
{
    auto f = fenster.ErzeugeFlaeche(bild->Breite(), bild->Hoehe());
    if (!f)
        return bild;
    std::ranges::copy(bild->Pixel(), f->Pixel().begin());
    return f;
}

struct Offen {
    std::unique_ptr<X11Verbindung> verbindung;
    std::shared_ptr<X11Fenster> fenster;
};

void Sync(X11Verbindung& v)
{
    X11Einsprunge::Lade().XSync(v.Display(), 0);
}

// Our window, mapped and idle; without shared memory when asked.
Offen Oeffne(bool ohneShm)
{
    if (ohneShm)
        ::setenv("ZERANT_UI_X11_OHNE_SHM", "1", 1);
    else
        ::unsetenv("ZERANT_UI_X11_OHNE_SHM");
    Offen o;
    o.verbindung = X11Verbindung::Verbinde();
    if (!o.verbindung)
        return o;
    FensterOptionen opt;
    opt.Breite = kBreite;
    opt.Hoehe = kHoehe;
    o.fenster = o.verbindung->ErzeugeFenster(opt);
    o.fenster->Zeige();
    const std::int64_t ende = Libc::Millisekunden() + 300;
    while (Libc::Millisekunden() < ende) {
        Sync(*o.verbindung);
        const std::int32_t t = o.verbindung->Vorbereiten(Libc::Millisekunden());
        pollfd p{ o.verbindung->Deskriptor(), POLLIN, 0 };
        const int r = ::poll(&p, 1, t < 0 ? 10 : std::min(t, 10));
        o.verbindung->Bereit(r > 0, Libc::Millisekunden());
    }
    return o;
}

void Unsere(benchmark::State& state, bool ohneShm, Raster::PixelRechteck bereich)
{
    Offen o = Oeffne(ohneShm);
    if (!o.fenster) {
        state.SkipWithError("kein X-Server (DISPLAY)");
        return;
    }
    const std::shared_ptr<Raster::PixelFlaeche> bilder[2]
        = { Gezeichnet(*o.fenster, Bild(0)), Gezeichnet(*o.fenster, Bild(77)) };
    std::size_t n = 0;
    for (auto _ : state) {
        o.fenster->ZeigeBereiche({ &bereich, 1 }, bilder[n++ & 1]);
        Sync(*o.verbindung);
    }
    state.counters["shm"] = o.fenster->NutztShm() ? 1 : 0;
    o.fenster->Dispose();
}

// cairo on a display connection of its own, painting into our window.
void Cairo(benchmark::State& state, Raster::PixelRechteck bereich)
{
    Offen o = Oeffne(false);
    Display* d = XOpenDisplay(nullptr);
    if (!o.fenster || !d) {
        state.SkipWithError("kein X-Server (DISPLAY)");
        return;
    }
    cairo_surface_t* ziel
        = cairo_xlib_surface_create(d, o.fenster->Id(), DefaultVisual(d, DefaultScreen(d)), kBreite, kHoehe);
    cairo_surface_t* quellen[2];
    std::shared_ptr<Raster::PixelFlaeche> bilder[2] = { Bild(0), Bild(77) };
    for (int i = 0; i < 2; ++i)
        quellen[i] = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(bilder[i]->Pixel().data()),
            CAIRO_FORMAT_RGB24, kBreite, kHoehe, kBreite * 4);
    cairo_t* cr = cairo_create(ziel);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr, bereich.X, bereich.Y, bereich.Breite, bereich.Hoehe);
    cairo_clip(cr);
    std::size_t n = 0;
    for (auto _ : state) {
        cairo_set_source_surface(cr, quellen[n++ & 1], 0, 0);
        cairo_paint(cr);
        cairo_surface_flush(ziel);
        XSync(d, False);
    }
    cairo_destroy(cr);
    for (cairo_surface_t* q : quellen)
        cairo_surface_destroy(q);
    cairo_surface_destroy(ziel);
    XCloseDisplay(d);
    o.fenster->Dispose();
}

// From the connection to the first frame the server holds.
void ErstesBild(benchmark::State& state)
{
    const auto bild = Bild(0);
    for (auto _ : state) {
        const auto anfang = std::chrono::steady_clock::now();
        auto v = X11Verbindung::Verbinde();
        if (!v) {
            state.SkipWithError("kein X-Server (DISPLAY)");
            return;
        }
        FensterOptionen opt;
        opt.Breite = kBreite;
        opt.Hoehe = kHoehe;
        auto f = v->ErzeugeFenster(opt);
        f->Zeige();
        f->ZeigeBereiche({ &kGanz, 1 }, Gezeichnet(*f, bild));
        Sync(*v);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - anfang).count());
        f->Dispose();
    }
}

}

BENCHMARK_CAPTURE(Unsere, Bild_Shm, false, kGanz)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK_CAPTURE(Unsere, Bild_PutImage, true, kGanz)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK_CAPTURE(Cairo, Bild, kGanz)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK_CAPTURE(Unsere, Caret_Shm, false, kCaret)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK_CAPTURE(Unsere, Caret_PutImage, true, kCaret)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK_CAPTURE(Cairo, Caret, kCaret)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(ErstesBild)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
