// Editing an existing data file: marking one message read in folders of
// growing size (which must stay flat, on the in-place path), adding messages
// one by one and in batches of 25, and archiving 10,000 of 50,000 items in
// steps of 25 as the mail application does (items per second and the
// longest step, which the user interface waits for).

#include "pst/MapiMessage.h"
#include "pst/PstArchivierer.h"
#include "pst/PstBearbeiter.h"
#include "pst/PstDatei.h"
#include "pst/PstLtp.h"
#include "pst/PstSchreiber.h"

#include "PstBench.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

using namespace Zerant;
using namespace Zerant::Global::Office;
namespace fs = std::filesystem;

namespace {

using PstBench::Prop;

// The index alone decides the content, so two runs build the same messages. Message 501, for
// example, gets a body of 300 + 1 = 301 letters 'h', as 501 % 26 is 7. The caller picks the date,
// which is what the archiving benchmark sorts old from new by.
std::shared_ptr<MapiMessage> Nachricht(std::size_t i, DateTime eingang)
{
    MapiPropertyListe p { Prop(0x001A, 0x001F, std::string("IPM.Note")),
        Prop(0x0037, 0x001F, "Nachricht " + std::to_string(i)),
        Prop(0x1000, 0x001F, std::string(300 + i % 500, static_cast<char>('a' + i % 26))),
        Prop(0x0E07, 0x0003, std::int32_t { static_cast<std::int32_t>(i % 2) }), Prop(0x0E06, 0x0040, eingang),
        Prop(0x0C1A, 0x001F, std::string("Absender Name")) };
    MapiEmpfaengerListe empfaenger { MapiPropertyListe { Prop(0x3001, 0x001F, std::string("Empfänger")),
        Prop(0x3003, 0x001F, std::string("empfaenger@example.org")) } };
    return std::make_shared<MapiMessage>(std::move(p), std::move(empfaenger), MapiAnlagenListe {});
}

fs::path Ordner()
{
    // Initialised on the first call and shared by all later ones. The process id in the name keeps
    // two runs at the same time out of each other's files.
    static const fs::path pfad = [] {
        fs::path p = fs::temp_directory_path() / ("zerant-bench-bearbeiten-" + std::to_string(::getpid()));
        fs::create_directories(p);
        return p;
    }();
    return pfad;
}

// A file with `ordner` folders of `jeOrdner` messages; every `alt`-th message
// is from 2019, the others from 2025.
fs::path Datei(const std::string& name, std::size_t ordner, std::size_t jeOrdner, std::size_t alt = 0)
{
    const fs::path pfad = Ordner() / (name + ".pst");
    auto s = PstSchreiber::Erzeuge(pfad, "Bench");
    // The index runs on across folders instead of starting again in each, so subjects stay unique
    // in the file.
    std::size_t i = 0;
    for (std::size_t o = 0; o < ordner; ++o) {
        auto& f = s->Ordner(&s->Postfach(), "Ordner " + std::to_string(o), "IPF.Note");
        for (std::size_t k = 0; k < jeOrdner; ++k, ++i) {
            // Zero means no old messages, and testing it first also avoids a remainder by zero.
            // With alt = 5, messages 0, 5, 10 and so on are old: 1,000 in each folder of 5,000.
            const bool istAlt = alt != 0 && i % alt == 0;
            // The day stays within 1 to 28, which is valid in any month: message 29 gets day 2.
            // The temporary message lives until the call returns.
            s->Nachricht(&f, Nachricht(i, DateTime(istAlt ? 2019 : 2025, 1, 1 + static_cast<int>(i % 28), 12, 0, 0, 0, DateTimeKind::Utc)).get());
        }
    }
    s->Abschliessen();
    return pfad;
}

// Finds the folder by the name Datei gives its first one, looking only at direct children of
// Postfach. A change to that naming must be made here too, or this throws.
std::uint32_t ErsterOrdner(PstBearbeiter& b)
{
    for (const PstOrdner& o : b.Datei()->Postfach().Unterordner())
        if (o.Name() == "Ordner 0")
            return o.Nid();
    throw std::runtime_error("Ordner 0 fehlt");
}

// Everything before the loop is untimed setup. The library may call the function again with a
// higher iteration count, and each call then builds its file afresh.
void GelesenSetzen(benchmark::State& state)
{
    const auto zeilen = static_cast<std::size_t>(state.range(0));
    const fs::path pfad = Datei("gelesen-" + std::to_string(zeilen), 1, zeilen);
    auto b = PstBearbeiter::Oeffne(pfad);
    const std::uint32_t ordner = ErsterOrdner(*b);
    const auto d = b->Datei();
    // Replacing the low five bits of the folder's id with 0x0E gives the node of its contents
    // table, so 0x8022 would become 0x802E. The row's Kennung is the id SetzeGelesen takes; with
    // 1,000 rows it comes from row 500.
    const auto inhalt = d->Knoten((ordner & ~0x1Fu) | 0x0E);
    const std::uint32_t mitte = PstLtp::Tabelle(*inhalt)[zeilen / 2].Kennung;
    bool gelesen = false;
    for (auto _ : state) {
        // Flipping the value makes each call ask for the opposite of the one before, so after the
        // first none repeats a state already set.
        gelesen = !gelesen;
        b->SetzeGelesen(mitte, gelesen);
    }
    state.counters["Zeilen"] = static_cast<double>(zeilen);
    b.reset();
    fs::remove(pfad);
}

void Hinzufuegen(benchmark::State& state)
{
    const auto proGang = static_cast<std::size_t>(state.range(0));
    constexpr std::size_t kAnzahl = 10'000;
    for (auto _ : state) {
        state.PauseTiming();
        // A new file with one empty folder per round, so no round adds to what an earlier one
        // left.
        const fs::path pfad = Datei("hinzu", 1, 0);
        auto b = PstBearbeiter::Oeffne(pfad);
        const std::uint32_t ordner = ErsterOrdner(*b);
        std::vector<std::shared_ptr<MapiMessage>> mails;
        for (std::size_t i = 0; i < kAnzahl; ++i)
            mails.push_back(Nachricht(i, DateTime(2025, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc)));
        state.ResumeTiming();
        // One Arbeitsgang spans each batch: 10,000 of them for a batch size of 1, 400 for 25. The
        // minimum below cuts the last batch short if the size does not divide evenly.
        for (std::size_t i = 0; i < kAnzahl; i += proGang) {
            auto gang = b->Arbeitsgang();
            for (std::size_t k = i; k < std::min(kAnzahl, i + proGang); ++k)
                b->Hinzufuegen(ordner, mails[k].get());
            // Ends the batch within the timed part, so its cost counts towards the rate.
            gang.Dispose();
        }
        state.PauseTiming();
        b.reset();
        fs::remove(pfad);
        state.ResumeTiming();
    }
    state.counters["Nachrichten/s"] = benchmark::Counter(
        static_cast<double>(kAnzahl) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void Archivieren(benchmark::State& state)
{
    double laengster = 0;
    double erster = 0;
    std::size_t verschoben = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // 50,000 items in 10 folders; every fifth is old.
        const fs::path pfad = Datei("archiv-quelle", 10, 5'000, 5);
        const fs::path ziel = Ordner() / "archive";
        fs::remove_all(ziel);
        auto quelle = PstBearbeiter::Oeffne(pfad);
        PstArchivierer archivierer(ziel, "Bench Archiv", std::int64_t { 2 } << 30);
        // The same cutoff for every folder: the start of 2022 lies between the two years Datei
        // uses, 2019 and 2025.
        const auto stichtag = std::make_shared<const PstArchivierer::Entscheidung>(
            [](const PstArchivOrdner&) { return std::optional(DateTime(2022, 1, 1, 0, 0, 0, 0, DateTimeKind::Local)); });
        state.ResumeTiming();
        bool weiter = true;
        bool ersterSchritt = true;
        while (weiter) {
            // Each step is timed by its own clock, since the benchmark state yields only the
            // total. The first is kept apart so that it does not hide the longest of the others.
            const auto t0 = std::chrono::steady_clock::now();
            const PstArchivErgebnis r = archivierer.Archiviere(quelle.get(), stichtag, 25);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            if (ersterSchritt)
                erster = ms;
            else
                laengster = std::max(laengster, ms);
            ersterSchritt = false;
            verschoben += static_cast<std::size_t>(r.Archiviert);
            // The result says whether items remain. At 25 items a step, 10,000 old ones take at
            // least 400 steps.
            weiter = r.Uebrig > 0;
        }
        state.PauseTiming();
        // The archiver and then the source editor are let go before their files are deleted, all
        // outside the timed part.
        archivierer.Dispose();
        quelle.reset();
        fs::remove(pfad);
        fs::remove_all(ziel);
        state.ResumeTiming();
    }
    state.counters["Elemente/s"] = benchmark::Counter(static_cast<double>(verschoben), benchmark::Counter::kIsRate);
    state.counters["Elemente"] = static_cast<double>(verschoben) / static_cast<double>(state.iterations());
    // The first step collects the candidates of all 50,000 items.
    state.counters["ErsterSchritt_ms"] = erster;
    state.counters["LaengsterSchritt_ms"] = laengster;
}

}

BENCHMARK(GelesenSetzen)->Arg(1'000)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond);
// The arguments are batch sizes. Wall-clock time is used here and below because CPU time would
// leave out waiting for the disk.
BENCHMARK(Hinzufuegen)->Arg(1)->Arg(25)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Archivieren)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
