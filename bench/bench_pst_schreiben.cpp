// Writes a new data file of generated messages (short and long bodies, HTML,
// a few attachments, named properties) and reports messages and bytes per
// second and the file's bytes per byte of payload.

#include "pst/MapiMessage.h"
#include "pst/MsgNamen.h"
#include "pst/PstKodierung.h"
#include "pst/PstSchreiber.h"

#include "PstBench.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace Zerant::Global::Office;

namespace {

using PstBench::Prop;

// Adds to nutzlast the bytes of subject, body, HTML and attachment data, but not names, recipients
// or flags. Message 7 adds 11 + 407 = 418; message 0 has all four parts and adds 11 + 20,000 +
// 20,000 + 30,000 = 70,011.
std::shared_ptr<MapiMessage> Erzeuge(std::size_t i, std::size_t& nutzlast)
{
    const std::string betreff = "Nachricht " + std::to_string(i);
    const std::string text(i % 10 == 0 ? 20000 : 400 + i % 600, static_cast<char>('a' + i % 26));
    MapiPropertyListe p { Prop(0x0037, 0x001F, betreff), Prop(0x1000, 0x001F, text),
        Prop(0x0E07, 0x0003, std::int32_t { static_cast<std::int32_t>(i % 2) }),
        Prop(0x0C1A, 0x001F, std::string("Absender Name")) };
    nutzlast += betreff.size() + text.size();
    if (i % 3 == 0) {
        std::vector<std::uint8_t> html(text.begin(), text.end());
        // Counted before the next line moves the vector away, after which its size could no longer
        // be relied on.
        nutzlast += html.size();
        p.push_back(Prop(0x1013, 0x0102, AlsBytes(std::move(html))));
    }
    // Both named properties carry an id from 0x8000 up together with a Name that identifies them:
    // this one by a string, the next by a number.
    MapiProperty benannt = Prop(0x8000, 0x001F, std::string("Kategorie"));
    benannt.Name = NamedPropertyName { NamedPropertyName::PsPublicStrings, std::nullopt, std::string("Keywords") };
    p.push_back(benannt);
    // A name in a property set of its own, as mail converted from MIME has.
    static const Zerant::Guid kEigene = Zerant::Guid::NewGuid();
    // The property set's GUID is static, so all messages of a run share one name. A GUID made per
    // message would give the file a new name for each.
    MapiProperty eigen = Prop(0x8001, 0x0003, std::int32_t { 1 });
    eigen.Name = NamedPropertyName { kEigene, 0x8503, std::nullopt };
    p.push_back(eigen);
    MapiAnlagenListe anlagen;
    if (i % 20 == 0) {
        std::vector<std::uint8_t> daten(30000, static_cast<std::uint8_t>(i));
        nutzlast += daten.size();
        anlagen.push_back(std::make_shared<MapiAttachment>(MapiPropertyListe { Prop(0x3701, 0x0102, AlsBytes(daten)),
            Prop(0x3707, 0x001F, std::string("anlage.bin")), Prop(0x3705, 0x0003, std::int32_t { 1 }) }));
    }
    MapiEmpfaengerListe empfaenger { MapiPropertyListe { Prop(0x3001, 0x001F, std::string("Empfänger")),
        Prop(0x3003, 0x001F, std::string("empfaenger@example.org")) } };
    return std::make_shared<MapiMessage>(std::move(p), std::move(empfaenger), std::move(anlagen));
}

void Schreiben(benchmark::State& state)
{
    const char* ziel = std::getenv("ZERANT_PST_ZIEL");
    const std::filesystem::path pfad = ziel ? ziel : "/tmp/zerant-bench-schreiben.pst";
    // Text that does not start with a number makes stoul throw.
    const char* anzahlText = std::getenv("ZERANT_PST_NACHRICHTEN");
    const std::size_t anzahl = anzahlText ? std::stoul(anzahlText) : 100000;
    std::size_t nutzlast = 0;
    for (auto _ : state) {
        // Reset per round because the file is created anew each time, and the ratio below compares
        // one file with one payload.
        nutzlast = 0;
        auto schreiber = PstSchreiber::Erzeuge(pfad, "Bench");
        auto& ordner = schreiber->Ordner(&schreiber->Postfach(), "Posteingang", "IPF.Note");
        for (std::size_t i = 0; i < anzahl; ++i) {
            // Messages are built one at a time inside the timed loop, so memory stays low but the
            // rates include the cost of generating them.
            const auto mail = Erzeuge(i, nutzlast);
            schreiber->Nachricht(&ordner, mail.get());
        }
        schreiber->Abschliessen();
    }
    const double groesse = static_cast<double>(std::filesystem::file_size(pfad));
    // The count and the size are those of one file, not multiplied by the iterations, so both
    // rates depend on the single iteration set at registration.
    state.counters["Nachrichten/s"] = benchmark::Counter(static_cast<double>(anzahl), benchmark::Counter::kIsRate);
    state.counters["MB/s"] = benchmark::Counter(groesse / 1e6, benchmark::Counter::kIsRate);
    state.counters["Bytes/Nutzbyte"] = groesse / static_cast<double>(nutzlast);
}

// The two per-block costs, over one block's payload: the trailer's CRC and
// the permutation encoding, each with its portable form beside it.
std::vector<std::uint8_t> Block()
{
    std::vector<std::uint8_t> b(8176);
    // The product alone would repeat every 256 bytes. The shift adds 1 per 128 bytes, so byte 0 is
    // 0 but byte 256 is 2, and no 256-byte stretch equals another.
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<std::uint8_t>(i * 131 + (i >> 7));
    return b;
}

// The flag picks the portable form. DoNotOptimize keeps the compiler from dropping a checksum
// whose result is otherwise unused.
void Pruefsumme(benchmark::State& state, bool einfach)
{
    const auto b = Block();
    for (auto _ : state)
        benchmark::DoNotOptimize(einfach ? MsgNamen::CrcEinfach(b) : MsgNamen::Crc(b));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.size()));
}

// The block is encoded in place and not restored, so each round works on the output of the one
// before; the size stays the same. ClobberMemory makes the compiler treat the written bytes as
// needed.
void Permutation(benchmark::State& state, bool einfach)
{
    auto b = Block();
    for (auto _ : state) {
        if (einfach)
            PstKodierung::PermutiereEinfach(b, PstKodierung::Richtung::Verschluesseln);
        else
            PstKodierung::Verschluessle(b, 1, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.size()));
}

}

// Rates over the wall-clock time: writing waits for the disk, too.
BENCHMARK(Schreiben)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
// Each pair runs on the same starting block, so the two lines of a pair compare directly. These
// work in memory only and keep the default CPU time.
BENCHMARK_CAPTURE(Pruefsumme, schnell, false);
BENCHMARK_CAPTURE(Pruefsumme, einfach, true);
BENCHMARK_CAPTURE(Permutation, schnell, false);
BENCHMARK_CAPTURE(Permutation, einfach, true);
BENCHMARK_MAIN();
