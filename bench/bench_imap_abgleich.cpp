// The IMAP account over its synchronisation state. Modes:
//   markiere <ordner> <uids>   a mark-read in an account whose state maps that
//                              many UIDs (the state is rewritten each time)
//   abgleich <pst> <port> <benutzer> <kennwort>
//                              opens a fresh account, logs in (TLS on loopback),
//                              runs one synchronisation, logs out and closes
// Each prints "<name> <value>" lines; abgleich also its phases.

#include "base/Async.h"
#include "mail/net/ImapVerbindung.h"
#include "mailmodel/Entwurf.h"
#include "mailmodel/ImapAbgleich.h"
#include "mailmodel/ImapAblage.h"
#include "mailmodel/Mailordner.h"
#include "mailmodel/Nachricht.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace Zerant;
using namespace Zerant::Mail::Modell;

namespace {

using Uhr = std::chrono::steady_clock;

double Ms(Uhr::time_point seit)
{
    return std::chrono::duration<double, std::milli>(Uhr::now() - seit).count();
}

// The reference cast throws std::bad_cast if the account's store is not an ImapAblage, so callers
// need no null check.
ImapAblage& Ablage(const Konto& konto)
{
    return dynamic_cast<ImapAblage&>(*konto.Ablage());
}

// Builds an account with 100 inbox mails, pads its state with mappings up to the UID count asked
// for, then times 60 read-flag changes one by one, and after them one serialising and one saving
// of the state.
int Markiere(const std::filesystem::path& ordner, std::uint32_t uids)
{
    const auto pfad = ordner / "markiere.pst";
    auto konto = ImapKonto::Oeffne(pfad, "anna@example.org");
    std::shared_ptr<Mailordner> eingang;
    {
        // Held for this block only, so it is released before the account is closed below.
        const auto still = Ablage(*konto).Still();
        eingang = konto->NeuerOrdner(nullptr, "Posteingang", Ordnerart::Posteingang);
        for (int i = 0; i < 100; ++i) {
            Entwurf e;
            e.An = "bob@example.org";
            e.Betreff = "Mail " + std::to_string(i);
            e.Text = "Text";
            Ablage(*konto).Hinzufuegen(*eingang, e.Mapi(DateTime(2024, 7, 1, 14, 5, 0, 0, DateTimeKind::Local)));
        }
    }
    konto->Schliesse();
    // Opened again from the file, so the timed part does not run on the objects that created the
    // mails. The folder has to be looked up anew, and the state reference taken below belongs to
    // this second opening.
    konto = ImapKonto::Oeffne(pfad, "anna@example.org");
    eingang = konto->OrdnerDerArt(Ordnerart::Posteingang, "Posteingang");
    auto& zustand = Ablage(*konto).Zustand();
    zustand.Binde("INBOX", eingang->Kennung());
    // One counter runs through both loops: the inbox takes UIDs 1 to 100 and the next loop goes on
    // from 101. With uids = 1000 it adds 900 entries; with 100 or fewer it adds none.
    std::uint32_t uid = 1;
    for (const auto& n : eingang->Nachrichten())
        zustand.Ordne("INBOX", uid++, n->Kennung());
    // The rest stand for messages of other folders; only their size counts.
    for (std::uint32_t nid = 0x400004; uid <= uids; ++uid, nid += 32)
        zustand.Ordne("Archiv", uid, nid);
    zustand.Speichere();

    std::vector<double> zeiten;
    const auto& nachrichten = eingang->Nachrichten();
    // With 100 mails the index does not wrap in 60 rounds, so each round flips the flag of a
    // different mail.
    for (std::size_t i = 0; i < 60; ++i) {
        const auto& n = nachrichten[i % nachrichten.size()];
        const auto t0 = Uhr::now();
        konto->SetzeGelesen(n, !n->Gelesen());
        zeiten.push_back(Ms(t0));
    }
    // Sorted, the 60 times give the median at index 30, the upper of the two middle values, and
    // the maximum at the end.
    std::sort(zeiten.begin(), zeiten.end());
    auto t0 = Uhr::now();
    // A statement of its own, so the work is done before Ms reads the clock; the order in which
    // printf's arguments are evaluated is not fixed.
    const std::size_t laenge = zustand.Text().size();
    std::printf("zustand_text_ms %.2f (%zu Bytes)\n", Ms(t0), laenge);
    t0 = Uhr::now();
    zustand.Speichere();
    std::printf("zustand_speichern_ms %.2f\n", Ms(t0));
    std::printf("zustand_bytes %ju\n", static_cast<std::uintmax_t>(std::filesystem::file_size(pfad.string() + ".imap.json")));
    std::printf("markiere_median_ms %.2f\n", zeiten[zeiten.size() / 2]);
    std::printf("markiere_max_ms %.2f\n", zeiten.back());
    konto->Schliesse();
    return 0;
}

int Abgleich(const std::filesystem::path& pfad, int port, const std::string& benutzer, const std::string& kennwort)
{
    // The phases, so a slow run shows where its time went.
    double oeffnen = 0, anmelden = 0, lauf = 0;
    const auto t0 = Uhr::now();
    const auto konto = ImapKonto::Oeffne(pfad, benutzer + "@example.org");
    oeffnen = Ms(t0);
    // The coroutine uses the lambda's captures, locals of this function, by reference; it has to
    // finish inside this call, which hands back its result.
    const auto ergebnis = LaufeSynchron([&]() -> asio::awaitable<ImapAbgleichErgebnis> {
        Global::Mail::MailServer server;
        server.Host = "localhost";
        server.Port = port;
        auto t = Uhr::now();
        auto v = co_await Global::Mail::ImapVerbindung::VerbindeAsync(server, {});
        co_await v->AnmeldenAsync(benutzer, kennwort, {});
        anmelden = Ms(t);
        t = Uhr::now();
        ImapAbgleich abgleich(konto);
        // The connection is only lent here; v keeps it for the logout that follows.
        auto e = co_await abgleich.LaufeAsync(v.get(), {});
        lauf = Ms(t);
        co_await v->AbmeldenAsync({});
        co_return e;
    }());
    konto->Schliesse();
    // Taken after closing, so the last phase is what remains: 1000 ms in all less 50, 100 and 700
    // leaves 150 ms for logout and closing.
    const double gesamt = Ms(t0);
    std::printf("abgleich_ms %.0f\n", gesamt);
    std::printf("phasen oeffnen %.0f ms, verbinden und anmelden %.0f ms, lauf %.0f ms, abmelden und schliessen %.0f ms\n",
        oeffnen, anmelden, lauf, gesamt - oeffnen - anmelden - lauf);
    std::printf("neu %d\n", ergebnis.Neu);
    std::printf("datei_bytes %ju\n", static_cast<std::uintmax_t>(std::filesystem::file_size(pfad)));
    std::printf("zustand_bytes %ju\n", static_cast<std::uintmax_t>(std::filesystem::file_size(pfad.string() + ".imap.json")));
    return 0;
}

}

int main(int argc, char** argv)
{
    const std::string modus = argc > 1 ? argv[1] : "";
    // argc counts the program name and the mode too, so two arguments make 4. A wrong count falls
    // through to the usage line and exit code 2.
    if (modus == "markiere" && argc == 4)
        return Markiere(argv[2], static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10)));
    if (modus == "abgleich" && argc == 6)
        return Abgleich(argv[2], std::atoi(argv[3]), argv[4], argv[5]);
    std::fprintf(stderr, "Aufruf: %s markiere <ordner> <uids> | abgleich <pst> <port> <benutzer> <kennwort>\n", argv[0]);
    return 2;
}
