/*
 * Checks that a row range shared out among threads is covered without gaps or repeats, and that
 * image copies come out the same whether shared or not. Two tests hand Zeilenzaehler::Arbeit
 * straight to Bandarbeiter::Verteile and read its counters afterwards. The image tests record a
 * draw with Bildliste, run it on a surface from Grund and compare it with InStreifen, the same
 * draw cut into strips. Image and ground come from fixed seeds, so two surfaces of one case start
 * out equal.
 */
#include "ui/graphics/raster/Bandarbeiter.h"
#include "base/testing/Allokationszaehler.h"
#include "ui/graphics/BitmapSource.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/graphics/raster/Rasterisierer.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace Zerant::UI::Raster {
namespace {

using namespace Zerant::UI::Graphics;

struct Zeilenzaehler {
    std::int32_t Von = 0;
    std::vector<std::atomic<int>> Mal;
    std::chrono::milliseconds Pause { 0 };
    std::mutex Sperre;
    std::set<std::thread::id> Faeden;

    // The thread id goes in before the loop, so even a call with an empty band would leave a
    // trace.
    static void Arbeit(const void* daten, std::int32_t von, std::int32_t bis) noexcept
    {
        auto& z = *const_cast<Zeilenzaehler*>(static_cast<const Zeilenzaehler*>(daten));
        {
            std::scoped_lock lock(z.Sperre);
            z.Faeden.insert(std::this_thread::get_id());
        }
        for (std::int32_t y = von; y < bis; ++y) {
            // Mal starts at index 0 whatever the first row is: with Von = -3, rows -3 to -1 land
            // in 0 to 2. Von must equal the start of the range given to Verteile.
            z.Mal[static_cast<std::size_t>(y - z.Von)].fetch_add(1);
            std::this_thread::sleep_for(z.Pause);
        }
    }
};

TEST(Bandarbeiter, runs_every_row_exactly_once)
{
    // Fewer rows than takers, a few more, and many; rows need not start at 0.
    for (const auto& [von, zeilen] : { std::pair { 0, 2 }, { -3, 3 }, { 5, 7 }, { 0, 11 }, { 100, 1000 } }) {
        Zeilenzaehler z;
        z.Von = von;
        z.Mal = std::vector<std::atomic<int>>(static_cast<std::size_t>(zeilen));
        // The counts are read right after this and z dies with the iteration, so Verteile must not
        // return before the last row is done.
        Bandarbeiter::Verteile({ Zeilenzaehler::Arbeit, &z, von, von + zeilen });
        for (std::size_t i = 0; i < z.Mal.size(); ++i)
            EXPECT_EQ(z.Mal[i].load(), 1) << von << " + " << zeilen << ", Zeile " << i;
    }
    Zeilenzaehler leer;
    Bandarbeiter::Verteile({ Zeilenzaehler::Arbeit, &leer, 4, 4 });
    EXPECT_TRUE(leer.Faeden.empty());
}

TEST(Bandarbeiter, workers_take_part_where_there_are_cores)
{
    Zeilenzaehler z;
    z.Mal = std::vector<std::atomic<int>>(64);
    // One thread alone would need at least 64 * 2 = 128 ms, which leaves a worker time to wake up
    // and take a band.
    z.Pause = std::chrono::milliseconds(2);
    Bandarbeiter::Verteile({ Zeilenzaehler::Arbeit, &z, 0, 64 });
    // The cores this process may run on, as under taskset.
    cpu_set_t erlaubt;
    CPU_ZERO(&erlaubt);
    ASSERT_EQ(sched_getaffinity(0, sizeof erlaubt, &erlaubt), 0);
    const int kerne = std::min(CPU_COUNT(&erlaubt), static_cast<int>(std::thread::hardware_concurrency()));
    if (kerne < 2)
        GTEST_SKIP() << "ein Kern: keine Arbeiter";
    // One core is left for the calling thread and the count stops at 4: 2 cores give 1 worker, 5
    // or more give 4.
    EXPECT_EQ(Bandarbeiter::Arbeiter(), std::min(4, kerne - 1));
    EXPECT_GT(z.Faeden.size(), 1u);
}

struct Bildfall {
    std::int32_t flaecheB, flaecheH;
    std::int32_t bildB, bildH;
    double x, y;
    PixelRechteck bereich;
    bool deckend;
};

std::shared_ptr<BitmapSource> Muster(std::int32_t b, std::int32_t h, bool deckend, std::uint32_t saat)
{
    std::vector<std::uint32_t> pixel(static_cast<std::size_t>(b) * static_cast<std::size_t>(h));
    for (std::size_t i = 0; i < pixel.size(); ++i) {
        const std::uint32_t w = static_cast<std::uint32_t>(i) * 2654435761u + saat;
        if (deckend) {
            pixel[i] = 0xff000000u | w >> 8;
            continue;
        }
        // Premultiplied: transparent, partly covering and opaque words.
        const std::uint32_t a = (w >> 24) % 3 == 0 ? 0 : (w >> 24) % 3 == 1 ? 255 : w >> 24;
        // Rounding down keeps a channel at or below alpha, as premultiplied words require: 128
        // under alpha 200 becomes 25600 / 255 = 100.
        const auto kanal = [&](int s) { return (w >> s & 0xff) * a / 255; };
        pixel[i] = a << 24 | kanal(16) << 16 | kanal(8) << 8 | kanal(0);
    }
    return BitmapSource::Create(b, h, pixel, 96, 96);
}

std::shared_ptr<const DrawingList> Bildliste(const Bildfall& f, std::uint32_t saat)
{
    DrawingContext dc;
    dc.DrawImage(Muster(f.bildB, f.bildH, f.deckend, saat), BitmapScalingMode::Linear, f.x, f.y, f.bildB, f.bildH);
    return dc.Close();
}

std::unique_ptr<PixelFlaeche> Grund(const Bildfall& f)
{
    auto flaeche = std::make_unique<PixelFlaeche>(f.flaecheB, f.flaecheH);
    std::uint32_t w = 0x12345678;
    for (std::uint32_t& p : flaeche->Pixel())
        p = w = w * 1664525u + 1013904223u;
    return flaeche;
}

// The one-thread copy: the same draw in strips too small to share out.
std::unique_ptr<PixelFlaeche> InStreifen(const Bildfall& f, const DrawingList& liste)
{
    auto flaeche = Grund(f);
    // As many whole rows as fit into half of kAbPixel. On a very wide surface the division can
    // give 0, and without the lower bound of one row the loop would not advance.
    const auto zeilen = std::max<std::int32_t>(1, static_cast<std::int32_t>(Bandarbeiter::kAbPixel / 2 / f.flaecheB));
    Rasterisierer r;
    for (std::int32_t y = f.bereich.Y; y < f.bereich.Unten(); y += zeilen) {
        const PixelRechteck streifen { f.bereich.X, y, f.bereich.Breite, std::min(zeilen, f.bereich.Unten() - y) };
        r.Zeichne(&liste, flaeche.get(), streifen, 1);
    }
    return flaeche;
}

bool Gleich(const PixelFlaeche& a, const PixelFlaeche& b)
{
    return std::ranges::equal(a.Pixel(), b.Pixel());
}

const std::vector<Bildfall>& Bildfaelle()
{
    // Built once and kept, so references to an entry stay valid across threads. Two tests pick
    // entry 1 by its index; inserting a case before it changes what they draw.
    static const std::vector<Bildfall> faelle {
        // A full 1080p surface.
        { 1920, 1080, 1920, 1080, 0, 0, { 0, 0, 1920, 1080 }, true },
        // Odd sizes at an odd offset under an odd clip.
        { 1300, 700, 1201, 601, 3, 7, { 5, 2, 1237, 691 }, true },
        // Translucent words blended over the ground, the image partly outside
        // (and a width where 1 / 998 * 998 is not 1).
        { 1000, 700, 998, 651, -13, -5, { 0, 0, 1000, 700 }, false },
        { 1000, 800, 951, 750, 31, 17, { 40, 30, 911, 731 }, false },
        // Two and three rows: fewer bands than takers.
        { 270'000, 2, 270'000, 2, 0, 0, { 0, 0, 270'000, 2 }, true },
        { 200'000, 4, 199'999, 3, 1, 1, { 0, 0, 200'000, 4 }, false },
    };
    return faelle;
}

TEST(Bandarbeiter, threaded_image_copy_equals_one_thread_copy)
{
    for (std::size_t i = 0; i < Bildfaelle().size(); ++i) {
        const Bildfall& f = Bildfaelle()[i];
        const auto liste = Bildliste(f, static_cast<std::uint32_t>(i));
        const auto erwartet = InStreifen(f, *liste);
        auto flaeche = Grund(f);
        Rasterisierer r;
        r.Zeichne(liste.get(), flaeche.get(), f.bereich, 1);
        EXPECT_TRUE(Gleich(*flaeche, *erwartet)) << "Fall " << i;
        // A steady frame allocates nothing, on this thread or a worker.
        const long vorher = Zerant::Test::Allokationen();
        r.Zeichne(liste.get(), flaeche.get(), f.bereich, 1);
        EXPECT_EQ(Zerant::Test::Allokationen() - vorher, 0) << "Fall " << i;
        // Drawing opaque words twice changes nothing, but translucent ones blend again over their
        // own result: at half alpha a quarter of the ground is left, not half.
        if (f.deckend) {
            EXPECT_TRUE(Gleich(*flaeche, *erwartet)) << "Fall " << i;
        }
    }
}

TEST(Bandarbeiter, many_rasterizers_copy_at_once)
{
    // Each thread its own surface and image; whoever holds the workers
    // shares out, the others copy alone, and every result is the same.
    constexpr int kFaeden = 4, kBilder = 6;
    const Bildfall& f = Bildfaelle()[1];
    std::vector<std::shared_ptr<const DrawingList>> listen;
    std::vector<std::unique_ptr<PixelFlaeche>> erwartet;
    for (int t = 0; t < kFaeden; ++t) {
        listen.push_back(Bildliste(f, 100u + static_cast<std::uint32_t>(t)));
        erwartet.push_back(InStreifen(f, *listen.back()));
    }
    std::atomic<int> falsch { 0 };
    std::vector<std::thread> faeden;
    for (int t = 0; t < kFaeden; ++t) {
        // t is copied because the loop changes it while the thread runs; what is captured by
        // reference outlives the threads, which are joined below.
        faeden.emplace_back([&, t] {
            Rasterisierer r;
            for (int n = 0; n < kBilder; ++n) {
                auto flaeche = Grund(f);
                r.Zeichne(listen[static_cast<std::size_t>(t)].get(), flaeche.get(), f.bereich, 1);
                if (!Gleich(*flaeche, *erwartet[static_cast<std::size_t>(t)]))
                    falsch.fetch_add(1);
            }
        });
    }
    for (std::thread& t : faeden)
        t.join();
    EXPECT_EQ(falsch.load(), 0);
}

TEST(Bandarbeiter, forked_child_copies_alone)
{
    const Bildfall& f = Bildfaelle()[1];
    const auto liste = Bildliste(f, 7);
    const auto erwartet = InStreifen(f, *liste);
    Rasterisierer r;
    auto flaeche = Grund(f);
    // Drawing before the fork lets the workers start, if there are cores for them. The child then
    // inherits the state of a pool in use, although fork carries over only the calling thread.
    r.Zeichne(liste.get(), flaeche.get(), f.bereich, 1);
    const int arbeiter = Bandarbeiter::Arbeiter();
    const pid_t kind = fork();
    ASSERT_NE(kind, -1);
    if (kind == 0) {
        // A deadlock ends the child instead of the test run.
        alarm(20);
        auto neu = Grund(f);
        r.Zeichne(liste.get(), neu.get(), f.bereich, 1);
        // _exit skips exit handlers and buffered output copied from the parent. The verdict
        // travels as the exit code: 0 if the picture is right and no workers are counted.
        _exit(Gleich(*neu, *erwartet) && Bandarbeiter::Arbeiter() == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(kind, &status, 0), kind);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "Status " << status;
    // The parent's workers are untouched.
    EXPECT_EQ(Bandarbeiter::Arbeiter(), arbeiter);
    auto danach = Grund(f);
    r.Zeichne(liste.get(), danach.get(), f.bereich, 1);
    EXPECT_TRUE(Gleich(*danach, *erwartet));
}

}
}
