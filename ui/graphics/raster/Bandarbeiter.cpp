#include "ui/graphics/raster/Bandarbeiter.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

namespace Zerant::UI::Raster {
namespace {

constexpr int kMaxArbeiter = 4;
// Bands per taker: a worker that wakes late on a busy machine leaves its
// share to the others instead of holding the job up.
constexpr std::int64_t kBaenderJeTeilnehmer = 4;

enum Zustand : std::uint32_t { kNeu, kStartet, kLaeuft, kAus };

// Constant-initialised and never destroyed, so a drawing thread may still
// look at it while the process exits.
struct Pool {
    std::atomic<std::uint32_t> zustand { kNeu };
    // Held by the one thread whose job the workers take.
    std::atomic<bool> besetzt { false };
    // Written before zustand becomes kLaeuft.
    int arbeiter = 0;
    pthread_t faeden[kMaxArbeiter] {};
    // The current job, written by the holder of besetzt before stand
    // publishes it and read by a taker only once it holds one of its bands.
    Bandauftrag auftrag;
    std::int64_t hoehe = 0;
    // Generation (bits 32-63), bands (16-31) and the next band to take
    // (0-15): the generation keeps a taker that read an older job's value
    // from taking a band through it.
    std::atomic<std::uint64_t> stand { 0 };
    std::atomic<std::uint32_t> fertig { 0 };
    // Bumped for every job and for the stop; idle workers sleep on it.
    std::atomic<std::uint32_t> wecker { 0 };
    std::atomic<bool> halt { false };
};

constinit Pool g_pool;

// The futex directly: it sleeps without spinning, and a wake costs one call.
void Schlafe(std::atomic<std::uint32_t>& wert, std::uint32_t alt) noexcept
{
    static_assert(sizeof wert == sizeof(std::uint32_t) && std::atomic<std::uint32_t>::is_always_lock_free);
    while (wert.load(std::memory_order_acquire) == alt)
        syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&wert), FUTEX_WAIT_PRIVATE, alt, nullptr, nullptr, 0);
}

void Wecke(std::atomic<std::uint32_t>& wert, int anzahl) noexcept
{
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&wert), FUTEX_WAKE_PRIVATE, anzahl, nullptr, nullptr, 0);
}

// Takes bands of the current job until none is left.
void Nimm() noexcept
{
    std::uint64_t s = g_pool.stand.load(std::memory_order_acquire);
    for (;;) {
        const std::uint64_t baender = s >> 16 & 0xffff, band = s & 0xffff;
        if (band >= baender)
            return;
        if (!g_pool.stand.compare_exchange_weak(s, s + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            continue;
        const Bandauftrag& a = g_pool.auftrag;
        const std::int64_t von = a.Von + static_cast<std::int64_t>(band) * g_pool.hoehe;
        a.Arbeit(a.Daten, static_cast<std::int32_t>(von),
            static_cast<std::int32_t>(std::min<std::int64_t>(a.Bis, von + g_pool.hoehe)));
        // The job's owner may reuse everything once the last band counts.
        if (g_pool.fertig.fetch_add(1, std::memory_order_acq_rel) + 1 == baender)
            Wecke(g_pool.fertig, 1);
        s = g_pool.stand.load(std::memory_order_acquire);
    }
}

void* Arbeite(void*)
{
    // No job ran before the workers started: one that a late starter finds
    // published is the one it takes first.
    std::uint32_t gesehen = 0;
    for (;;) {
        Schlafe(g_pool.wecker, gesehen);
        gesehen = g_pool.wecker.load(std::memory_order_acquire);
        if (g_pool.halt.load(std::memory_order_acquire))
            return nullptr;
        Nimm();
    }
}

// At exit, once no job runs any more: workers must not outlive the
// sanitizers' and the C library's teardown.
void Beende()
{
    std::uint32_t z = kLaeuft;
    if (!g_pool.zustand.compare_exchange_strong(z, kAus, std::memory_order_acq_rel))
        return;
    // Never released again: from now on every caller copies alone.
    while (g_pool.besetzt.exchange(true, std::memory_order_acquire))
        std::this_thread::yield();
    g_pool.halt.store(true, std::memory_order_release);
    g_pool.wecker.fetch_add(1, std::memory_order_release);
    Wecke(g_pool.wecker, kMaxArbeiter);
    for (int i = 0; i < g_pool.arbeiter; ++i)
        pthread_join(g_pool.faeden[i], nullptr);
}

// A forked child has only the thread that forked: it copies alone, and its
// exit joins nothing.
void ImKind()
{
    g_pool.zustand.store(kAus, std::memory_order_release);
}

int Kerne() noexcept
{
    auto n = static_cast<int>(std::thread::hardware_concurrency());
    cpu_set_t erlaubt;
    CPU_ZERO(&erlaubt);
    if (sched_getaffinity(0, sizeof erlaubt, &erlaubt) == 0)
        n = std::min(n, CPU_COUNT(&erlaubt));
    return n;
}

void Starte() noexcept
{
    const int gewollt = std::min(kMaxArbeiter, Kerne() - 1);
    if (gewollt < 1 || pthread_atfork(nullptr, nullptr, ImKind) != 0) {
        g_pool.zustand.store(kAus, std::memory_order_release);
        return;
    }
    // Workers take no signals: those stay with the program's own threads.
    sigset_t alle, alt;
    sigfillset(&alle);
    pthread_sigmask(SIG_SETMASK, &alle, &alt);
    int n = 0;
    while (n < gewollt && pthread_create(&g_pool.faeden[n], nullptr, Arbeite, nullptr) == 0) {
        pthread_setname_np(g_pool.faeden[n], "zerant-baender");
        ++n;
    }
    pthread_sigmask(SIG_SETMASK, &alt, nullptr);
    g_pool.arbeiter = n;
    if (n > 0 && std::atexit(Beende) != 0) {
        // Without the exit hook the workers could not be joined: stop them now.
        g_pool.halt.store(true, std::memory_order_release);
        g_pool.wecker.fetch_add(1, std::memory_order_release);
        Wecke(g_pool.wecker, kMaxArbeiter);
        for (int i = 0; i < n; ++i)
            pthread_join(g_pool.faeden[i], nullptr);
        n = 0;
    }
    g_pool.zustand.store(n > 0 ? kLaeuft : kAus, std::memory_order_release);
}

bool Bereit() noexcept
{
    std::uint32_t z = g_pool.zustand.load(std::memory_order_acquire);
    if (z == kNeu && g_pool.zustand.compare_exchange_strong(z, kStartet, std::memory_order_acq_rel)) {
        Starte();
        z = g_pool.zustand.load(std::memory_order_acquire);
    }
    return z == kLaeuft;
}

}

void Bandarbeiter::Verteile(const Bandauftrag& auftrag) noexcept
{
    const std::int64_t zeilen = static_cast<std::int64_t>(auftrag.Bis) - auftrag.Von;
    if (zeilen <= 0)
        return;
    if (zeilen == 1 || !Bereit() || g_pool.besetzt.exchange(true, std::memory_order_acquire)) {
        auftrag.Arbeit(auftrag.Daten, auftrag.Von, auftrag.Bis);
        return;
    }
    if (g_pool.zustand.load(std::memory_order_acquire) != kLaeuft) {
        // Exit has begun and waits for the flag.
        g_pool.besetzt.store(false, std::memory_order_release);
        auftrag.Arbeit(auftrag.Daten, auftrag.Von, auftrag.Bis);
        return;
    }
    const std::int64_t gewollt = std::min(zeilen, kBaenderJeTeilnehmer * (g_pool.arbeiter + 1));
    const std::int64_t hoehe = (zeilen + gewollt - 1) / gewollt;
    // No empty band: 5 rows in 4 bands are bands of 2, 2 and 1.
    const auto baender = static_cast<std::uint64_t>((zeilen + hoehe - 1) / hoehe);
    g_pool.auftrag = auftrag;
    g_pool.hoehe = hoehe;
    g_pool.fertig.store(0, std::memory_order_relaxed);
    const std::uint64_t generation = (g_pool.stand.load(std::memory_order_relaxed) >> 32) + 1;
    g_pool.stand.store(generation << 32 | baender << 16, std::memory_order_release);
    g_pool.wecker.fetch_add(1, std::memory_order_release);
    Wecke(g_pool.wecker, kMaxArbeiter);
    Nimm();
    // Every band is taken; wait for those still running on workers.
    for (std::uint32_t f = g_pool.fertig.load(std::memory_order_acquire); f != baender;
         f = g_pool.fertig.load(std::memory_order_acquire))
        Schlafe(g_pool.fertig, f);
    g_pool.besetzt.store(false, std::memory_order_release);
}

int Bandarbeiter::Arbeiter() noexcept
{
    return g_pool.zustand.load(std::memory_order_acquire) == kLaeuft ? g_pool.arbeiter : 0;
}

}
