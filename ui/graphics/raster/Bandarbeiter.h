#pragma once
// A few persistent worker threads, shared by the whole process, that take
// bands of rows of one large pixel job beside the drawing thread: one core
// cannot pull the memory bandwidth that a full-surface copy needs, several
// can. To its caller a job is one synchronous call.

#include <cstdint>

namespace Zerant::UI::Raster {

struct Bandauftrag {
    // Rows [von, bis) of the job. Runs on the caller and on workers at once,
    // every row exactly once; it must touch nothing but its own rows.
    void (*Arbeit)(const void* daten, std::int32_t von, std::int32_t bis) noexcept = nullptr;
    const void* Daten = nullptr;
    std::int32_t Von = 0;
    std::int32_t Bis = 0;
};

class Bandarbeiter {
public:
    // Below this many pixels (2 MiB of target, one core's L2 cache here) one
    // thread copies about as fast: waking the workers costs 10-60 us, and
    // the rows stay in the drawing thread's cache for what is drawn next.
    static constexpr std::uint64_t kAbPixel = 524'288;

    // Runs all rows of auftrag and returns when every one is done. Starts the
    // workers on first use; the caller runs every row itself where there are
    // none (one core, a forked child, after exit began) or while another
    // thread's job holds them.
    static void Verteile(const Bandauftrag& auftrag) noexcept;

    // The workers running now; 0 before the first job and where there are none.
    static int Arbeiter() noexcept;
};

}
