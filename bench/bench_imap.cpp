// The header fetch of a whole mailbox (UID FETCH 1:* with UID, FLAGS,
// RFC822.SIZE and INTERNALDATE, every response parsed into ImapMailKopf) from
// the local test server that bench/imap.sh starts and fills, and the fetch of
// every header block as a literal; items per second are messages per second.
// A third benchmark parses the first answer's shape from memory, so the
// reader's own cost shows without TLS and the server.
#include "base/Async.h"
#include "mail/net/ImapLeser.h"
#include "mail/net/ImapVerbindung.h"
#include "testsupport/Speicherverbindung.h"
#include "testsupport/Umgebung.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace Zerant;
using namespace Zerant::Global::Mail;

namespace {

using Zerant::Test::Umgebung;

// One fetch of the whole mailbox; the number of messages it gave.
using Abruf = asio::awaitable<std::size_t> (*)(ImapVerbindung&);

asio::awaitable<std::size_t> KoepfeAbruf(ImapVerbindung& verbindung)
{
    const auto koepfe = co_await verbindung.KoepfeAsync(0, {});
    benchmark::DoNotOptimize(koepfe.data());
    co_return koepfe.size();
}

// The header blocks themselves as literals, each taken out of its response.
asio::awaitable<std::size_t> KopfzeilenAbruf(ImapVerbindung& verbindung)
{
    const auto antworten = co_await verbindung.BefehlAsync("UID FETCH 1:* (UID BODY.PEEK[HEADER])", {});
    std::size_t anzahl = 0;
    for (const auto& antwort : antworten) {
        const ImapWert* daten = ImapVerbindung::Fetch(antwort);
        const ImapWert* kopf = daten ? daten->Wert("BODY[HEADER]") : nullptr;
        if (daten && daten->Wert("UID") && kopf && kopf->Bytes()) {
            benchmark::DoNotOptimize(kopf->Bytes()->data());
            ++anzahl;
        }
    }
    co_return anzahl;
}

void AmServer(benchmark::State& state, Abruf abruf)
{
    const char* port = Umgebung("ZERANT_TEST_IMAP_PORT");
    const char* ca = Umgebung("ZERANT_TEST_IMAP_CA");
    const char* benutzer = Umgebung("ZERANT_TEST_IMAP_USER");
    const char* kennwort = Umgebung("ZERANT_TEST_IMAP_PASSWORD");
    if (!port || !ca || !benutzer || !kennwort) {
        state.SkipWithError("ZERANT_TEST_IMAP_* fehlt (bench/imap.sh setzt sie)");
        return;
    }
    setenv("SSL_CERT_FILE", ca, 1);
    MailServer server;
    server.Host = "127.0.0.1";
    server.Port = std::atoi(port);
    server.Wartezeit = TimeSpan::FromSeconds(60);
    const char* postfach = Umgebung("ZERANT_BENCH_IMAP_POSTFACH");
    const std::string name = postfach ? postfach : "Bench";
    std::int64_t nachrichten = 0;
    LaufeSynchron([&]() -> asio::awaitable<void> {
        auto verbindung = co_await ImapVerbindung::VerbindeAsync(server, {});
        co_await verbindung->AnmeldenAsync(benutzer, kennwort, {});
        const ImapOrdnerStand stand = co_await verbindung->WaehleAsync(name, {});
        (void)co_await abruf(*verbindung); // the server's cache, as imap.py warms it
        for (auto _ : state) {
            const std::size_t anzahl = co_await abruf(*verbindung);
            if (static_cast<std::int32_t>(anzahl) != stand.Anzahl) {
                state.SkipWithError("Nachrichtenzahl und EXISTS weichen ab");
                break;
            }
            nachrichten += static_cast<std::int64_t>(anzahl);
        }
        co_await verbindung->AbmeldenAsync({});
    }());
    state.SetItemsProcessed(nachrichten);
}

void Koepfe(benchmark::State& state) { AmServer(state, KoepfeAbruf); }
BENCHMARK(Koepfe)->Unit(benchmark::kMillisecond)->UseRealTime();

void Kopfzeilen(benchmark::State& state) { AmServer(state, KopfzeilenAbruf); }
BENCHMARK(Kopfzeilen)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the server sends for the header fetch of 10,000 messages.
std::string Antwort()
{
    std::string text;
    for (int i = 1; i <= 10000; ++i) {
        text += "* " + std::to_string(i) + " FETCH (UID " + std::to_string(i + 100) + " FLAGS (\\Seen";
        if (i % 3 == 0)
            text += " \\Answered $Label1";
        text += ") RFC822.SIZE " + std::to_string(1000 + i * 7) + " INTERNALDATE \"" + std::to_string(1 + i % 28)
            + "-Mar-2025 1" + std::to_string(i % 10) + ":05:33 +0100\")\r\n";
    }
    return text + "K0001 OK Fetch completed (0.012 + 0.000 + 0.011 secs).\r\n";
}

void LeserAusDemSpeicher(benchmark::State& state)
{
    const std::string daten = Antwort();
    std::int64_t nachrichten = 0;
    for (auto _ : state) {
        // TLS hands over at most one record of 16 KiB per read.
        Zerant::Test::Speicherverbindung strom(16384);
        strom.DazuOhneKopie(daten);
        ImapLeser leser(strom);
        LaufeSynchron([&]() -> asio::awaitable<void> {
            for (;;) {
                auto antwort = co_await leser.LiesAsync({});
                if (!antwort || antwort->Kennung() != "*")
                    break;
                const ImapWert* werte = ImapVerbindung::Fetch(*antwort);
                if (werte && werte->Wert("UID")) {
                    benchmark::DoNotOptimize(ImapLeser::Zeit(werte->Wert("INTERNALDATE")->Text()));
                    ++nachrichten;
                }
            }
        }());
    }
    state.SetItemsProcessed(nachrichten);
}
BENCHMARK(LeserAusDemSpeicher)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
