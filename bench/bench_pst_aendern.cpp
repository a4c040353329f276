// Editing a data file in place: one small transaction (one message node given
// new blocks) on files of 1,000, 10,000 and 100,000 messages, and compaction
// of a file with about 30 % free space, all on disk with synced commits.

#include "base/ByteOrder.h"
#include "pst/MapiMessage.h"
#include "pst/PstAenderStrom.h"
#include "pst/PstAenderung.h"
#include "pst/PstBlockSchreiber.h"
#include "pst/PstNdb.h"
#include "pst/PstSchreiber.h"
#include "testsupport/PstNachrichten.h"

#include "PstBench.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <sys/resource.h>

using namespace Zerant::Global::Office;
namespace fs = std::filesystem;

namespace {

using PstBench::Prop;

fs::path Ordner()
{
    return PstBench::Ordner("zerant-bench-aendern");
}

// A file of n generated messages, made once per size.
fs::path Datei(std::size_t n)
{
    const fs::path pfad = Ordner() / ("nachrichten-" + std::to_string(n) + ".pst");
    if (fs::exists(pfad))
        return pfad;
    auto schreiber = PstSchreiber::Erzeuge(pfad, "Bench");
    auto& ordner = schreiber->Ordner(&schreiber->Postfach(), "Posteingang", "IPF.Note");
    for (std::size_t i = 0; i < n; ++i) {
        const std::string text(300 + i % 2000, static_cast<char>('a' + i % 26));
        MapiMessage mail(MapiPropertyListe { Prop(0x0037, 0x001F, "Nachricht " + std::to_string(i)),
                             Prop(0x1000, 0x001F, text), Prop(0x0C1A, 0x001F, std::string("Absender")) },
            {}, {});
        schreiber->Nachricht(&ordner, &mail);
    }
    schreiber->Abschliessen();
    return pfad;
}

using Zerant::Test::Nachrichten;

// User and system CPU of this process in ms: the syncs wait without either.
struct CpuZeit {
    double Nutzer = 0;
    double System = 0;

    static CpuZeit Jetzt()
    {
        rusage r {};
        ::getrusage(RUSAGE_SELF, &r);
        const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
        return { ms(r.ru_utime), ms(r.ru_stime) };
    }
    CpuZeit operator-(const CpuZeit& b) const { return { Nutzer - b.Nutzer, System - b.System }; }
    CpuZeit& operator+=(const CpuZeit& b)
    {
        Nutzer += b.Nutzer;
        System += b.System;
        return *this;
    }
};

void KleineTransaktion(benchmark::State& state)
{
    const fs::path quelle = Datei(static_cast<std::size_t>(state.range(0)));
    const fs::path pfad = Ordner() / "transaktion.pst";
    fs::copy_file(quelle, pfad, fs::copy_options::overwrite_existing);
    const auto start = std::chrono::steady_clock::now();
    auto a = PstAenderung::Oeffne(PstAenderStrom::Oeffne(pfad));
    const double oeffnen = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const auto nachrichten = Nachrichten(*a);
    std::size_t i = 0;
    for (auto _ : state) {
        const NbtEintrag alt = *a->Knoten(nachrichten[(i++ * 7919) % nachrichten.size()].Nid);
        const auto bloecke = a->Lesen().Daten(alt.BidDaten);
        a->SetzeKnoten({ alt.Nid, PstBlockSchreiber::Daten(*a, bloecke), alt.BidUnter, alt.NidEltern });
        a->Gib(alt.BidDaten, PstAenderung::Freigabe::MitKindern);
        a->Uebernimm();
    }
    state.counters["Oeffnen_ms"] = oeffnen;
    state.counters["MB"] = static_cast<double>(fs::file_size(pfad)) / 1e6;
}

// The file for compaction: a third of the messages removed from the trees,
// either every third one (free space scattered over every region) or the
// first third (free space at the front).
fs::path Luecken(bool vorn)
{
    const char* n = std::getenv("ZERANT_PST_KOMPAKT_NACHRICHTEN");
    const fs::path pfad = Ordner() / (vorn ? "luecken-vorn.pst" : "luecken.pst");
    fs::copy_file(Datei(n ? std::strtoul(n, nullptr, 10) : 20000), pfad, fs::copy_options::overwrite_existing);
    auto a = PstAenderung::Oeffne(PstAenderStrom::Oeffne(pfad));
    const auto nachrichten = Nachrichten(*a);
    for (std::size_t i = 0; i < nachrichten.size(); ++i) {
        if (vorn ? i >= nachrichten.size() / 3 : i % 3 != 0)
            continue;
        a->EntferneKnoten(nachrichten[i].Nid);
        a->GibKnoten(nachrichten[i]);
    }
    a->Uebernimm();
    return pfad;
}

void Kompaktierung(benchmark::State& state)
{
    const fs::path luecken = Luecken(state.range(0) == 1);
    const fs::path pfad = Ordner() / "kompakt.pst";
    const double vorher = static_cast<double>(fs::file_size(luecken));
    double frei = 0;
    std::size_t schritte = 0;
    CpuZeit cpu;
    for (auto _ : state) {
        state.PauseTiming();
        fs::copy_file(luecken, pfad, fs::copy_options::overwrite_existing);
        // A file being compacted lies on disk already: the copy's dirty
        // pages would otherwise be flushed by the step's first sync.
        PstAenderStrom::Oeffne(pfad)->Synchronisiere();
        state.ResumeTiming();
        const CpuZeit beginn = CpuZeit::Jetzt();
        auto a = PstAenderung::Oeffne(PstAenderStrom::Oeffne(pfad));
        while (a->LeereLetztenBereich())
            ++schritte;
        cpu += CpuZeit::Jetzt() - beginn;
    }
    {
        auto a = PstAenderung::Oeffne(PstAenderStrom::Oeffne(luecken));
        frei = static_cast<double>(Zerant::Lies<std::uint64_t>(a->Kopf(), 200));
    }
    state.counters["MB/s"] = benchmark::Counter(vorher / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["MB_vorher"] = vorher / 1e6;
    state.counters["MB_nachher"] = static_cast<double>(fs::file_size(pfad)) / 1e6;
    state.counters["Frei_Anteil"] = frei / vorher;
    state.counters["Schritte"] = static_cast<double>(schritte) / static_cast<double>(state.iterations());
    state.counters["Nutzer_ms"] = cpu.Nutzer / static_cast<double>(state.iterations());
    state.counters["System_ms"] = cpu.System / static_cast<double>(state.iterations());
    state.SetLabel(state.range(0) == 1 ? "frei vorn" : "frei verstreut");
}

}

BENCHMARK(KleineTransaktion)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(Kompaktierung)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
