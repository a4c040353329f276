// A new account's first send/receive run through the main window, in
// process on the headless host, against the IMAP test server: the window
// ticks frames at 60 Hz while the run downloads, and each dispatcher turn
// is timed as the UI thread's stall. After the run a second client appends a
// message (the appender prints CLOCK_MONOTONIC once its APPEND is answered);
// the listener's run brings it into the inbox's list, and the time to its
// row is taken from that moment.
// Usage: bench_senden_empfangen <imap-tls-port> <user> <password> <folder> <appender command>
#include "app/Hauptfenster.h"
#include "mailmodel/Beispielpostfach.h"
#include "mailmodel/Konto.h"
#include "mailmodel/KontoVerwaltung.h"
#include "mailmodel/Mailordner.h"
#include "mailmodel/Nachricht.h"
#include "mailmodel/Postfach.h"
#include "ui/core/Dispatcher.h"
#include "ui/core/DispatcherExecutor.h"
#include "ui/hosts/Headless.h"

#include <asio/co_spawn.hpp>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace Zerant;
using namespace Zerant::Mail;
using Uhr = std::chrono::steady_clock;

namespace {

double Ms(Uhr::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Messung {
    Uhr::time_point beginn = Uhr::now();
    Uhr::time_point naechstesBild {};
    std::vector<double> bilder;
    double laengsterZug = 0;
    double laengsterNach = 0;
    std::string laengsterBei;
    // Turns over 50 ms, and their time together.
    int lange = 0;
    double langeMs = 0;

    void Bericht(const char* was) const
    {
        std::vector<double> b = bilder;
        std::sort(b.begin(), b.end());
        const auto q = [&](double p) { return b.empty() ? 0.0 : b[std::min(b.size() - 1, static_cast<std::size_t>(p * b.size()))]; };
        std::printf("%s: %zu Bilder, Median %.2f ms, p99 %.2f ms, hoechstens %.2f ms; laengster Zug des UI-Threads %.1f ms "
                    "nach %.1f s (%s); %d Zuege ueber 50 ms, zusammen %.0f ms\n",
            was, b.size(), q(0.5), q(0.99), b.empty() ? 0.0 : b.back(), laengsterZug, laengsterNach / 1000.0,
            laengsterBei.c_str(), lange, langeMs);
    }
};

// One turn of the UI thread: the queued work, then a frame when one is due
// (60 Hz) and was asked for; then a wait that a post ends at once, as a
// host's loop waits.
void Zug(UI::Dispatcher& d, UI::HeadlessFenster& fenster, const Client::Hauptfenster& f, Messung& m, Uhr::time_point start)
{
    const auto t0 = Uhr::now();
    d.Abarbeiten();
    const auto t1 = Uhr::now();
    bool bild = false;
    if (t1 >= m.naechstesBild) {
        bild = fenster.Takt(static_cast<std::int64_t>(Ms(t1 - start)));
        m.naechstesBild = t1 + std::chrono::microseconds(16'667);
    }
    const auto t2 = Uhr::now();
    if (bild)
        m.bilder.push_back(Ms(t2 - t1));
    const double zug = Ms(t2 - t0);
    if (zug > 50) {
        ++m.lange;
        m.langeMs += zug;
    }
    if (zug > m.laengsterZug) {
        m.laengsterZug = zug;
        m.laengsterNach = Ms(t0 - m.beginn);
        m.laengsterBei = f.Status();
    }
    if (d.Anzahl() == 0) {
        const auto rest = std::chrono::ceil<std::chrono::milliseconds>(m.naechstesBild - Uhr::now());
        if (rest.count() > 0)
            d.Arbeitssignal().Warte(rest);
    }
}

std::shared_ptr<Modell::Mailordner> Posteingang(const Modell::Konto& konto)
{
    for (const auto& o : konto.AlleOrdner())
        if (o->Art() == Modell::Ordnerart::Posteingang)
            return o;
    return nullptr;
}

}

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "Aufruf: bench_senden_empfangen <port> <benutzer> <kennwort> <ordner> <anhaenger>\n");
        return 2;
    }
    const std::filesystem::path ordner = argv[4];
    Modell::KontoEinstellung e;
    e.Benutzer = argv[2];
    e.Adresse = e.Benutzer + "@example.org";
    e.Imap = { "127.0.0.1", std::atoi(argv[1]), Global::Mail::Verbindungssicherheit::Tls, std::nullopt };
    // Nothing is sent: the outbox is empty, so no SMTP connection is made.
    e.Smtp = e.Imap;
    e.Pst = (ordner / "konto.pst").string();
    e.ServerLegtGesendetesAb = false;

    const auto dispatcher = UI::Dispatcher::Erzeuge();
    int rc = 0;
    {
        UI::HeadlessHost host;
        auto verwaltung = std::make_shared<Modell::KontoVerwaltung>(ordner / "einstellungen", false);
        auto f = UI::Neu<Client::Hauptfenster>(
            Modell::Beispielpostfach::Erzeuge(DateTime::Now()), host.LeseSystemDarstellung(), nullptr, nullptr, verwaltung);
        f->Show(host);
        UI::HeadlessFenster& fenster = *host.Fenster().front();
        const auto start = Uhr::now();
        // The window's first frame (templates, fonts) is the start's, not the run's.
        Messung anfang;
        for (int i = 0; i < 10; ++i)
            Zug(*dispatcher, fenster, *f, anfang, start);
        anfang.Bericht("Vor dem Lauf");

        Messung lauf;
        lauf.naechstesBild = anfang.naechstesBild;
        std::optional<std::shared_ptr<Modell::Konto>> konto;
        const auto t0 = Uhr::now();
        asio::co_spawn(UI::DispatcherExecutor(*dispatcher), f->FuegeKontoHinzuAsync(e, argv[3]),
            [&](std::exception_ptr fehler, std::shared_ptr<Modell::Konto> k) {
                if (fehler) {
                    try {
                        std::rethrow_exception(fehler);
                    } catch (const std::exception& x) {
                        std::fprintf(stderr, "Lauf gescheitert: %s\n", x.what());
                    }
                }
                konto = k;
            });
        while (!konto && Uhr::now() - t0 < std::chrono::minutes(10))
            Zug(*dispatcher, fenster, *f, lauf, start);
        const double ganzerLauf = Ms(Uhr::now() - t0);
        if (!konto || !*konto) {
            std::fprintf(stderr, "kein Konto: %s\n", f->Status().c_str());
            return 1;
        }
        std::size_t nachrichten = 0;
        for (const auto& o : (*konto)->AlleOrdner())
            nachrichten += o->Nachrichten().size();
        std::printf("Erster Lauf: %.0f ms fuer %zu Nachrichten (%s)\n", ganzerLauf, nachrichten, f->Status().c_str());
        lauf.Bericht("Waehrend des Laufs");

        // The listener is on; the inbox is shown. A second client appends.
        f->WaehleOrdner(Posteingang(**konto));
        Messung danach;
        for (int i = 0; i < 30; ++i)
            Zug(*dispatcher, fenster, *f, danach, start);
        const std::string betreff = "Nachgereicht " + std::to_string(::getpid());
        std::atomic<std::int64_t> beantwortet = 0;
        std::thread anhaenger([&] {
            const std::string befehl = std::string(argv[5]) + " '" + betreff + "'";
            if (FILE* p = popen(befehl.c_str(), "r")) {
                long long ns = 0;
                if (std::fscanf(p, "%lld", &ns) == 1)
                    beantwortet = ns;
                pclose(p);
            }
        });
        std::optional<Uhr::time_point> gezeigt;
        const auto bis = Uhr::now() + std::chrono::seconds(30);
        while (!gezeigt && Uhr::now() < bis) {
            Zug(*dispatcher, fenster, *f, danach, start);
            for (const auto& [n, zeile] : f->Zeilen())
                if (n->Betreff() == betreff)
                    gezeigt = Uhr::now();
        }
        anhaenger.join();
        if (gezeigt && beantwortet > 0) {
            const double ms = Ms(gezeigt->time_since_epoch() - std::chrono::nanoseconds(beantwortet.load()));
            std::printf("APPEND eines zweiten Clients bis zur Zeile: %.0f ms\n", ms);
        } else {
            std::printf("APPEND eines zweiten Clients bis zur Zeile: keine Zeile in 30 s (%s)\n", f->Status().c_str());
            rc = 1;
        }
        danach.Bericht("Nach dem Lauf");
        f->Close();
        for (int i = 0; i < 200 && dispatcher->Abarbeiten() > 0; ++i) {
        }
        (*konto)->Schliesse();
    }
    dispatcher->Dispose();
    return rc;
}
