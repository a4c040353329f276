// Reads every property of every message, recipient row and attachment
// (embedded messages included) of one data file, from opening it onwards:
// LiesAlles the messages of a folder on the threads of the pool (they are
// independent and the reader takes concurrent readers), Nacheinander all on
// one thread.
#include "base/Async.h"
#include "pst/PstDatei.h"
#include "pst/PstKnoten.h"
#include "pst/PstLtp.h"

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <latch>
#include <mutex>
#include <thread>
#include <unordered_set>

using namespace Zerant::Global::Office;

namespace {

// The fallback is built from __FILE__, so it needs the source tree where it was compiled. The
// environment variable replaces it without a rebuild.
std::filesystem::path Datei()
{
    if (const char* pfad = std::getenv("ZERANT_PST_DATEI"))
        return pfad;
    return std::filesystem::path(__FILE__).parent_path() / "../../shared/fixtures/pst/ex-sample.ost";
}

// Counts the values instead of keeping them. An embedded message is counted by the same method, to
// whatever depth it is nested.
std::size_t Nachricht(const IMapiMessage& n)
{
    std::size_t werte = n.Properties().size();
    for (const auto& zeile : n.Recipients())
        werte += zeile.size();
    for (const auto& anlage : n.Attachments()) {
        werte += anlage->Properties().size();
        if (const auto eingebettet = anlage->EmbeddedMessage())
            werte += Nachricht(*eingebettet);
    }
    return werte;
}

// The messages of the rows, on as many threads as the pool has, each taking
// the next few rows as it finishes.
std::size_t Nachrichten(const PstDatei& datei, const std::vector<PstZeile>& zeilen, bool parallel)
{
    constexpr std::size_t kSchub = 16;
    const std::size_t n = zeilen.size();
    // Each thread must have at least one full batch: 31 rows give 1 and are read right here, 32
    // give 2. The inner max covers hardware_concurrency() returning 0 when the number is unknown.
    const std::size_t faeden = parallel ? std::min<std::size_t>(std::max(2u, std::thread::hardware_concurrency()), n / kSchub) : 0;
    if (faeden < 2) {
        std::size_t werte = 0;
        for (const PstZeile& zeile : zeilen)
            werte += Nachricht(*datei.Nachricht(zeile.Kennung));
        return werte;
    }
    std::atomic<std::size_t> naechste { 0 };
    std::atomic<std::size_t> werte { 0 };
    std::mutex sperre;
    std::exception_ptr fehler;
    std::latch fertig(static_cast<std::ptrdiff_t>(faeden));
    // The tasks hold references to the locals of this call, so it must not return before each of
    // them has counted down.
    for (std::size_t f = 0; f < faeden; ++f)
        asio::post(Zerant::Pool(), [&] {
            try {
                std::size_t summe = 0;
                // fetch_add hands every batch to one thread only. With 40 rows the starts are 0,
                // 16 and 32; the last batch stops at 40 and a start of 48 ends the loop.
                for (std::size_t von; (von = naechste.fetch_add(kSchub)) < n;)
                    for (std::size_t i = von; i < std::min(n, von + kSchub); ++i)
                        summe += Nachricht(*datei.Nachricht(zeilen[i].Kennung));
                werte += summe;
            } catch (...) {
                std::scoped_lock lock(sperre);
                fehler = std::current_exception();
                // Moves the counter to the end, so the other threads finish their batch and take
                // no more. If several fail, the last error stored is the one thrown.
                naechste = n;
            }
            // Reached after an error too; otherwise the wait below would never end.
            fertig.count_down();
        });
    fertig.wait();
    if (fehler)
        std::rethrow_exception(fehler);
    return werte;
}

std::size_t Ordner(const PstDatei& datei, const PstOrdner& ordner, std::unordered_set<std::uint32_t>& besucht, bool parallel)
{
    // A folder met a second time counts as 0, which also ends the recursion if folders refer to
    // each other in a circle.
    if (!besucht.insert(ordner.Nid()).second)
        return 0;
    std::size_t werte = ordner.Eigenschaften().size();
    // Replaces the low five bits of the folder's number by 0x0E to find its message table: 0x122
    // becomes 0x12E. Without such a node only the folder's properties and subfolders count.
    if (const auto inhalt = datei.KnotenOderNull((ordner.Nid() & ~0x1Fu) | 0x0E))
        werte += Nachrichten(datei, PstLtp::Tabelle(*inhalt), parallel);
    for (const PstOrdner& kind : ordner.Unterordner())
        werte += Ordner(datei, kind, besucht, parallel);
    return werte;
}

void Lies(benchmark::State& state, bool parallel)
{
    const auto pfad = Datei();
    std::size_t werte = 0;
    for (auto _ : state) {
        // Opened anew in every pass, so opening is part of the time and the reader object of one
        // pass is not reused by the next.
        const auto datei = PstDatei::Oeffne(pfad);
        std::unordered_set<std::uint32_t> besucht;
        werte = Ordner(*datei, PstOrdner(*datei, PstNid::kWurzelordner), besucht, parallel);
        benchmark::DoNotOptimize(werte);
    }
    state.counters["Werte"] = static_cast<double>(werte);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(pfad)));
}

void LiesAlles(benchmark::State& state)
{
    Lies(state, true);
}

void Nacheinander(benchmark::State& state)
{
    Lies(state, false);
}

}

// The pool's threads do the reading while this one waits, so its own CPU time would miss most of
// the work; real time covers it.
BENCHMARK(LiesAlles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Nacheinander)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
