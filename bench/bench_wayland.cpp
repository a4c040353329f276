// CPU time per presented frame of a moving ball that is redrawn only where
// it changes, on the compositor named by WAYLAND_DISPLAY (bench/wayland.sh
// starts a headless weston); and the CPU an idle window costs per second.
#include "ui/graphics/raster/PixelFlaeche.h"
#include "ui/hosts/Pixelkopie.h"
#include "ui/hosts/linux/Libc.h"
#include "ui/hosts/linux/wayland/WaylandFenster.h"
#include "ui/hosts/linux/wayland/WaylandVerbindung.h"

#include <benchmark/benchmark.h>

#include <poll.h>

namespace {

using namespace Zerant::UI;
using namespace Zerant::UI::Linux;

// Drives a Wayland window from the benchmark's own loop and measures the cost of presenting frames
// and of waiting without requesting any. One turn prepares the connection, polls its descriptor
// and reports whether anything arrived. A negative result from Vorbereiten leaves frist as the
// only limit, otherwise the shorter one counts: 10 with a frist of 100 waits at most 10 ms. Ball
// and Leerlauf repeat such turns until the state they wait for is reached, while the handlers
// added to BildTakt hand over the pixels.
void Runde(WaylandVerbindung& v, int frist)
{
    const std::int32_t t = v.Vorbereiten(Libc::Millisekunden());
    pollfd p{ v.Deskriptor(), POLLIN, 0 };
    const int r = ::poll(&p, 1, t < 0 ? frist : std::min(t, frist));
    v.Bereit(r > 0, Libc::Millisekunden());
}

constexpr std::int32_t kBall = 48;

// Repaints each pixel of r as ball or background, so an old ball inside r vanishes without a
// separate clear. r must lie within the surface, as the index is not checked against its edges.
void Male(Raster::PixelFlaeche& f, std::int32_t bx, std::int32_t by, const Raster::PixelRechteck& r)
{
    const std::int32_t b = f.Breite();
    auto pixel = f.Pixel();
    for (std::int32_t y = r.Y; y < r.Y + r.Hoehe; ++y) {
        for (std::int32_t x = r.X; x < r.X + r.Breite; ++x) {
            // Distances are taken from the centre at bx + 24. The limit is 48 * 48 / 4 = 576, so
            // (24, 0) is still ball and (24, 1) with 577 is background.
            const std::int32_t dx = x - bx - kBall / 2, dy = y - by - kBall / 2;
            pixel[static_cast<std::size_t>(y * b + x)] = dx * dx + dy * dy <= kBall * kBall / 4 ? 0xffd04020u : 0xff203040u;
        }
    }
}

void Ball(benchmark::State& state)
{
    const auto breite = static_cast<std::int32_t>(state.range(0));
    const auto hoehe = static_cast<std::int32_t>(state.range(1));
    auto v = WaylandVerbindung::Verbinde();
    if (!v) {
        state.SkipWithError("kein Wayland-Compositor (WAYLAND_DISPLAY)");
        return;
    }
    FensterOptionen o;
    o.Breite = breite;
    o.Hoehe = hoehe;
    auto f = v->ErzeugeFenster(o);
    f->Zeige();
    // A Wayland surface may show its first buffer only after it has been configured, so events are
    // handled until then.
    while (!f->Konfiguriert())
        Runde(*v, 100);
    auto flaeche = std::make_shared<Raster::PixelFlaeche>(breite, hoehe);
    // The ball lies far outside the surface, so this fills it with background only.
    Male(*flaeche, -1000, -1000, { 0, 0, breite, hoehe });
    std::int32_t x = 0, y = 0, sx = 5, sy = 3;
    bool erstes = true;
    std::int64_t bilder = 0;
    f->BildTakt().Add([&](std::int64_t) {
        const Raster::PixelRechteck alt{ x, y, kBall, kBall };
        // Turns round before the edge is crossed: at width 800 and x = 750 the next step would end
        // at 803, so x goes back to 745. This keeps the rectangle for Male inside the surface.
        if (x + sx < 0 || x + sx + kBall > breite)
            sx = -sx;
        if (y + sy < 0 || y + sy + kBall > hoehe)
            sy = -sy;
        x += sx;
        y += sy;
        // Has to cover the old square as well, or a trace of the ball would remain. A step from
        // (0, 0) to (5, 3) needs 53 x 51 pixels.
        const Raster::PixelRechteck neu = Pixelkopie::Huelle(alt, { x, y, kBall, kBall });
        Male(*flaeche, x, y, neu);
        if (erstes)
            f->ZeigeBereiche({}, flaeche);
        else
            f->ZeigeBereiche(std::span(&neu, 1), flaeche);
        erstes = false;
        ++bilder;
    });
    for (auto _ : state) {
        const std::int64_t vorher = bilder;
        f->FordereBildAn();
        // The handler raises bilder, so an iteration ends only once its requested frame has been
        // drawn and handed over.
        while (bilder == vorher)
            Runde(*v, 100);
    }
    state.counters["Bilder/s"] = benchmark::Counter(static_cast<double>(bilder), benchmark::Counter::kIsRate);
    v->Dispose();
}

// One iteration is one second of an idle window's loop.
void Leerlauf(benchmark::State& state)
{
    auto v = WaylandVerbindung::Verbinde();
    if (!v) {
        state.SkipWithError("kein Wayland-Compositor (WAYLAND_DISPLAY)");
        return;
    }
    auto f = v->ErzeugeFenster(FensterOptionen{});
    f->Zeige();
    auto flaeche = std::make_shared<Raster::PixelFlaeche>(800, 600);
    f->BildTakt().Add([&](std::int64_t) { f->ZeigeBereiche({}, flaeche); });
    for (auto _ : state) {
        // No frame is requested in this loop. A turn may wait up to 100 ms, so the last one can
        // run somewhat past ende.
        const std::int64_t ende = Libc::Millisekunden() + 1000;
        while (Libc::Millisekunden() < ende)
            Runde(*v, 100);
    }
    v->Dispose();
}

}

BENCHMARK(Ball)->Args({ 800, 600 })->Args({ 1600, 1200 })->Unit(benchmark::kMicrosecond)->MinTime(3.0);
// A fixed count keeps the library from searching for one, which would take many iterations of a
// second each.
BENCHMARK(Leerlauf)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
