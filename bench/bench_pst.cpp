// Reads every property of every message, recipient row and attachment
// (embedded messages included) of one data file, from opening it onwards.
#include "pst/PstDatei.h"
#include "pst/PstKnoten.h"
#include "pst/PstLtp.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <unordered_set>

using namespace Zerant::Global::Office;

namespace {

std::filesystem::path Datei()
{
    if (const char* pfad = std::getenv("ZERANT_PST_DATEI"))
        return pfad;
    return std::filesystem::path(__FILE__).parent_path() / "../../shared/fixtures/pst/ex-sample.ost";
}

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

std::size_t Ordner(const PstDatei& datei, const PstOrdner& ordner, std::unordered_set<std::uint32_t>& besucht)
{
    if (!besucht.insert(ordner.Nid()).second)
        return 0;
    std::size_t werte = ordner.Eigenschaften().size();
    if (const auto inhalt = datei.KnotenOderNull((ordner.Nid() & ~0x1Fu) | 0x0E))
        for (const PstZeile& zeile : PstLtp::Tabelle(*inhalt))
            werte += Nachricht(*datei.Nachricht(zeile.Kennung));
    for (const PstOrdner& kind : ordner.Unterordner())
        werte += Ordner(datei, kind, besucht);
    return werte;
}

void LiesAlles(benchmark::State& state)
{
    const auto pfad = Datei();
    std::size_t werte = 0;
    for (auto _ : state) {
        const auto datei = PstDatei::Oeffne(pfad);
        std::unordered_set<std::uint32_t> besucht;
        werte = Ordner(*datei, PstOrdner(*datei, PstNid::kWurzelordner), besucht);
        benchmark::DoNotOptimize(werte);
    }
    state.counters["Werte"] = static_cast<double>(werte);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(pfad)));
}

}

BENCHMARK(LiesAlles)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
