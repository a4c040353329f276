// From start to the main window's first frame, in process on the headless
// host: the sample mailbox, one account of 100,000 messages, ten accounts.
// Each line gives the median of the runs in milliseconds. With "dateien
// <folder>" it writes those accounts as data files there instead
// (gross.pst, konto0.pst to konto9.pst), for the program's own start.
#include "app/Hauptfenster.h"
#include "mailmodel/Beispielpostfach.h"
#include "mailmodel/Konto.h"
#include "mailmodel/Mailordner.h"
#include "mailmodel/Nachricht.h"
#include "mailmodel/Postfach.h"
#include "mailmodel/PstExport.h"
#include "ui/core/Dispatcher.h"
#include "ui/hosts/Headless.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Zerant;
using namespace Zerant::Mail;

namespace {

// Builds an account in memory only: an inbox with the given number of messages and an empty folder
// for sent mail. Apart from the time passed in, the content depends on the index alone, so each
// run gets equal data.
std::shared_ptr<Modell::Konto> Konto(const std::string& name, int nachrichten, DateTime jetzt)
{
    auto konto = std::make_shared<Modell::Konto>(name);
    auto eingang = std::make_shared<Modell::Mailordner>("Posteingang", Modell::Ordnerart::Posteingang);
    for (int i = 0; i < nachrichten; ++i) {
        auto n = std::make_shared<Modell::Nachricht>();
        n->SetBetreff("Nachricht " + std::to_string(i));
        // 97 senders take turns, so message 97 has the same sender as message 0.
        n->SetAbsender({ "Absender " + std::to_string(i % 97), "a" + std::to_string(i % 97) + "@example.org" });
        // Message 0 is dated jetzt and each further one is a fixed step older, so the inbox is
        // filled newest first. The product reaches about 6e13 at 100,000 messages and needs 64
        // bits.
        n->SetDatum(DateTime(jetzt.Ticks() - static_cast<std::int64_t>(i) * 600'000'000LL, DateTimeKind::Local));
        // Every third message, beginning with the first, stays unread.
        n->SetGelesen(i % 3 != 0);
        n->SetText("Text der Nachricht " + std::to_string(i));
        eingang->Nachrichten().push_back(std::move(n));
    }
    konto->Ordner() = { eingang, std::make_shared<Modell::Mailordner>("Gesendet", Modell::Ordnerart::Gesendet) };
    return konto;
}

// Milliseconds from building the mailbox's window to its first frame.
double Starte(const std::function<std::shared_ptr<Modell::Postfach>()>& postfach)
{
    // Created before the host and disposed after the inner block, so window and host are gone by
    // then.
    const auto dispatcher = UI::Dispatcher::Erzeuge();
    double ms = 0;
    {
        UI::HeadlessHost host;
        // The clock starts before postfach() is called in the next statement, so building the
        // sample data is part of the figure; creating the host is not.
        const auto vorher = std::chrono::steady_clock::now();
        auto fenster = UI::Neu<Client::Hauptfenster>(postfach(), host.LeseSystemDarstellung(), nullptr, nullptr, nullptr);
        fenster->Show(host);
        host.Fenster().front()->Takt(16);
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - vorher).count();
        fenster->Close();
        // Runs what closing the window left in the queue, outside the measured time. The limit of
        // 100 rounds ends the loop even if work keeps posting new work.
        for (int i = 0; i < 100 && dispatcher->Abarbeiten() > 0; ++i) {
        }
    }
    dispatcher->Dispose();
    return ms;
}

// Takes a copy, because it sorts. The list must not be empty; of seven values it returns the
// fourth, of an even number the upper of the two middle ones.
double Median(std::vector<double> werte)
{
    std::sort(werte.begin(), werte.end());
    return werte[werte.size() / 2];
}

}

int main(int argc, char** argv)
{
    const DateTime jetzt = DateTime::Now();
    // Writes one file of 100,000 messages and ten of 200, the same sizes as the cases measured
    // below.
    if (argc == 3 && std::string(argv[1]) == "dateien") {
        const std::filesystem::path ordner = argv[2];
        Modell::PstExport::Schreibe(Konto("Gross", 100'000, jetzt), ordner / "gross.pst");
        for (int i = 0; i < 10; ++i)
            Modell::PstExport::Schreibe(Konto("Konto " + std::to_string(i), 200, jetzt), ordner / ("konto" + std::to_string(i) + ".pst"));
        return 0;
    }
    struct Fall {
        const char* name;
        std::function<std::shared_ptr<Modell::Postfach>()> postfach;
        // At least 1, since Median reads an element without checking; odd numbers give a true
        // middle value.
        int laeufe;
    };
    const std::vector<Fall> faelle = {
        { "Beispielpostfach", [&] { return Modell::Beispielpostfach::Erzeuge(jetzt); }, 7 },
        { "ein Konto, 100000 Nachrichten",
            [&] {
                auto p = std::make_shared<Modell::Postfach>();
                p->Konten().push_back(Konto("Gross", 100'000, jetzt));
                return p;
            },
            3 },
        { "zehn Konten",
            [&] {
                auto p = std::make_shared<Modell::Postfach>();
                for (int i = 0; i < 10; ++i)
                    p->Konten().push_back(Konto("Konto " + std::to_string(i), 200, jetzt));
                return p;
            },
            5 },
    };
    // The mailbox is built anew for each run, so no run sees a model that an earlier window has
    // used.
    for (const Fall& f : faelle) {
        std::vector<double> werte;
        for (int i = 0; i < f.laeufe; ++i)
            werte.push_back(Starte(f.postfach));
        std::printf("%s: %.1f ms bis zum ersten Bild\n", f.name, Median(werte));
    }
    return 0;
}
