// One auto-archive step of 25 items with the model update, on data files of
// 10,000, 50,000 and 100,000 old messages opened as accounts. The first step
// also collects the candidates; it is reported apart (Erster_ms).

#include "mailmodel/AutoArchivLauf.h"
#include "mailmodel/Konto.h"
#include "mailmodel/PstAblage.h"
#include "pst/MapiMessage.h"
#include "pst/PstSchreiber.h"

#include "PstBench.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace Zerant;
using namespace Zerant::Global::Office;
using namespace Zerant::Mail::Modell;
namespace fs = std::filesystem;

namespace {

using PstBench::Prop;

fs::path Ordner()
{
    return PstBench::Ordner("zerant-bench-autoarchiv");
}

// A file of n messages of 2019, made once per size.
fs::path Datei(std::size_t n)
{
    // The name carries only the size, and an existing file is returned as it stands, so after a
    // change to the messages written below the old files must be deleted first.
    const fs::path pfad = Ordner() / ("alt-" + std::to_string(n) + ".pst");
    if (fs::exists(pfad))
        return pfad;
    auto schreiber = PstSchreiber::Erzeuge(pfad, "Bench");
    auto& ordner = schreiber->Ordner(&schreiber->Postfach(), "Posteingang", "IPF.Note");
    const DateTime eingang(2019, 3, 1, 12, 0, 0, 0, DateTimeKind::Utc);
    for (std::size_t i = 0; i < n; ++i) {
        // Body lengths run from 300 to 2,299 characters of one repeated letter: message 2,001 gets
        // 301 times 'z', as 2001 % 2000 is 1 and 2001 % 26 is 25.
        const std::string text(300 + i % 2000, static_cast<char>('a' + i % 26));
        MapiMessage mail(MapiPropertyListe { Prop(0x0037, 0x001F, "Nachricht " + std::to_string(i)),
                             Prop(0x0E06, 0x0040, eingang), Prop(0x1000, 0x001F, text),
                             Prop(0x0C1A, 0x001F, std::string("Absender")) },
            {}, {});
        schreiber->Nachricht(&ordner, &mail);
    }
    schreiber->Abschliessen();
    return pfad;
}

void Schritt(benchmark::State& state)
{
    const fs::path quelle = Datei(static_cast<std::size_t>(state.range(0)));
    const fs::path pfad = Ordner() / "lauf.pst";
    // The run works on a copy, so the file that Datei keeps for later runs still holds all n
    // messages.
    fs::copy_file(quelle, pfad, fs::copy_options::overwrite_existing);
    // Archives left by an earlier run would otherwise be found again; a name that does not exist
    // is no error for fs::remove.
    for (const char* rest : { "lauf Archiv.pst", "lauf Archiv (2).pst" })
        fs::remove(Ordner() / rest);
    const auto konto = PstAblage::Oeffne(pfad, false);
    // All messages date from 2019, so each lies before this cut-off. The shift is done in 64 bits
    // because 2 << 30 does not fit a 32-bit int.
    AutoArchivLauf lauf(konto, DateTime(2022, 1, 1, 0, 0, 0, 0, DateTimeKind::Local), std::int64_t { 2 } << 30);
    const auto start = std::chrono::steady_clock::now();
    lauf.Schritt(25);
    state.counters["Erster_ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    for (auto _ : state)
        benchmark::DoNotOptimize(lauf.Schritt(25));
    state.counters["Archiviert"] = lauf.Archiviert();
    lauf.Dispose();
    konto->Schliesse();
}

}

// With the untimed first step, 41 steps of 25 ask for at most 1,025 items, so even the smallest
// file does not run out.
BENCHMARK(Schritt)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK_MAIN();
