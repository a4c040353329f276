// A folder of 100,000 messages in the main window, in process on the
// headless host: selecting it until the list's first frame, scrolling frames
// (three rows per frame), a Down keystroke until the next frame; and the
// steps of compacting a fragmented data file of about 500 MB.
// Usage: bench_grosser_ordner schreibe <folder>   (writes gross.pst, zerstueckelt.pst)
//        bench_grosser_ordner miss <folder>
#include "app/Hauptfenster.h"
#include "mailmodel/Konto.h"
#include "mailmodel/Mailordner.h"
#include "mailmodel/Nachricht.h"
#include "mailmodel/Postfach.h"
#include "mailmodel/PstAblage.h"
#include "mailmodel/PstDateiAblage.h"
#include "mailmodel/PstExport.h"
#include "pst/PstBearbeiter.h"
#include "ui/controls/items/ListBox.h"
#include "ui/controls/items/VirtualizingStackPanel.h"
#include "ui/core/Dispatcher.h"
#include "ui/framework/input/EingabeEreignis.h"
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
using Uhr = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

double Ms(Uhr::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Takes its own copy because it sorts. The index is p times the count, cut to the last element: 7
// values at 0.5 give index 3, the middle one, 200 values at 0.99 give index 198, and 1.0 gives the
// maximum. An empty list yields 0.
double Quantil(std::vector<double> w, double p)
{
    std::sort(w.begin(), w.end());
    return w.empty() ? 0.0 : w[std::min(w.size() - 1, static_cast<std::size_t>(p * static_cast<double>(w.size())))];
}

// Builds a folder whose contents depend only on the arguments. Each message is dated 600,000,000
// ticks before the one ahead of it, so the newest stands first; every third is unread, starting
// with index 0, and the senders repeat after 97.
std::shared_ptr<Modell::Mailordner> Ordner(
    const std::string& name, Modell::Ordnerart art, int anzahl, std::size_t textlaenge, DateTime jetzt)
{
    auto o = std::make_shared<Modell::Mailordner>(name, art);
    const std::string fuell(textlaenge, 'x');
    for (int i = 0; i < anzahl; ++i) {
        auto n = std::make_shared<Modell::Nachricht>();
        n->SetBetreff(name + " " + std::to_string(i));
        n->SetAbsender({ "Absender " + std::to_string(i % 97), "a" + std::to_string(i % 97) + "@example.org" });
        n->SetDatum(DateTime(jetzt.Ticks() - static_cast<std::int64_t>(i) * 600'000'000LL, DateTimeKind::Local));
        n->SetGelesen(i % 3 != 0);
        n->SetText("Text " + std::to_string(i) + " " + fuell);
        o->Nachrichten().push_back(std::move(n));
    }
    return o;
}

void Schreibe(const fs::path& ordner)
{
    const DateTime jetzt = DateTime::Now();
    auto gross = std::make_shared<Modell::Konto>("Gross");
    // The empty second folder gives Miss something to switch to between two selections. Miss finds
    // both by these names, so they must stay the same there.
    gross->Ordner() = { Ordner("Posteingang", Modell::Ordnerart::Posteingang, 100'000, 0, jetzt),
        std::make_shared<Modell::Mailordner>("Gesendet", Modell::Ordnerart::Gesendet) };
    Modell::PstExport::Schreibe(gross, ordner / "gross.pst");
    // Two folders of about 250 MB each (the text is stored as UTF-16); the
    // first is deleted afterwards, so its space lies before the rest of the file.
    auto teile = std::make_shared<Modell::Konto>("Zerstueckelt");
    teile->Ordner() = { Ordner("Weg", Modell::Ordnerart::Normal, 2'500, 50'000, jetzt),
        Ordner("Bleibt", Modell::Ordnerart::Normal, 2'500, 50'000, jetzt) };
    Modell::PstExport::Schreibe(teile, ordner / "zerstueckelt.pst");
    const auto konto = Modell::PstAblage::Oeffne(ordner / "zerstueckelt.pst", false);
    const auto weg = std::find_if(konto->Ordner().begin(), konto->Ordner().end(), [](const auto& o) { return o->Name() == "Weg"; });
    // The explicit shared_ptr is a copy, so the folder outlives the call even when its entry
    // leaves the list that weg points into.
    if (weg != konto->Ordner().end())
        konto->LoescheOrdner(std::shared_ptr<Modell::Mailordner>(*weg));
    konto->Schliesse();
}

// Runs the main window on a headless host with a hand-driven clock. Members are destroyed in
// reverse order, so the window goes before the host and the host before the dispatcher.
struct Fenster {
    explicit Fenster(std::shared_ptr<Modell::Postfach> postfach)
    {
        f = UI::Neu<Client::Hauptfenster>(std::move(postfach), host.LeseSystemDarstellung(), nullptr, nullptr, nullptr);
        f->Show(host);
        // Draws the first frame here, so building the window does not count in later measurements.
        Bild();
    }
    ~Fenster()
    {
        f->Close();
        // Closing can leave queued work. It is run until a round handles nothing, with a limit of
        // 200 rounds so that work which keeps queueing more cannot hang the program.
        for (int i = 0; i < 200 && dispatcher->Abarbeiten() > 0; ++i) {
        }
    }
    // Runs the queued work and the next frame; the time of both.
    double Bild()
    {
        const auto t0 = Uhr::now();
        // Queued work runs first so that its changes appear in the frame requested next.
        dispatcher->Abarbeiten();
        host.Fenster().front()->FordereBildAn();
        // The frame time is invented and advances by 16 per frame (16, 32, 48), independent of how
        // long the frame really took.
        host.Fenster().front()->Takt(++jetzt * 16);
        return Ms(Uhr::now() - t0);
    }

    std::shared_ptr<UI::Dispatcher> dispatcher = UI::Dispatcher::Erzeuge();
    UI::HeadlessHost host;
    std::shared_ptr<Client::Hauptfenster> f;
    std::int64_t jetzt = 0;
};

void Miss(const fs::path& ordner)
{
    const auto konto = Modell::PstAblage::Oeffne(ordner / "gross.pst", true);
    std::shared_ptr<Modell::Mailordner> eingang;
    std::shared_ptr<Modell::Mailordner> gesendet;
    for (const auto& o : konto->AlleOrdner()) {
        if (o->Name() == "Posteingang")
            eingang = o;
        if (o->Name() == "Gesendet")
            gesendet = o;
    }
    auto postfach = std::make_shared<Modell::Postfach>();
    postfach->Konten().push_back(konto);
    {
        // The enclosing block destroys the window before konto is closed further down.
        Fenster w(postfach);
        std::vector<double> wahl;
        for (int i = 0; i < 7; ++i) {
            // Switching away is drawn but not timed, so each of the seven rounds measures a real
            // change of folder.
            w.f->WaehleOrdner(gesendet);
            w.Bild();
            const auto t0 = Uhr::now();
            w.f->WaehleOrdner(eingang);
            w.Bild();
            wahl.push_back(Ms(Uhr::now() - t0));
        }
        std::printf("Ordner mit %zu Nachrichten waehlen bis zum ersten Bild: erstes Mal %.1f ms, Median %.1f ms\n",
            eingang->Nachrichten().size(), wahl.front(), Quantil(wahl, 0.5));
        std::printf("waehlen %.1f\n", Quantil(wahl, 0.5));

        // Gives null when the list's host is another kind of panel; the scrolling part is then
        // skipped with a message.
        auto* stapel = dynamic_cast<UI::VirtualizingStackPanel*>(w.f->Liste()->Host());
        if (stapel) {
            std::vector<double> bilder;
            double y = 0;
            for (int i = 0; i < 1000; ++i) {
                // Three rows of 20 per frame; after 1000 frames the offset is 60,000.
                y += 3 * 20;
                const auto t0 = Uhr::now();
                stapel->SetOffset(0, y);
                w.Bild();
                bilder.push_back(Ms(Uhr::now() - t0));
            }
            std::printf("Rollen, drei Zeilen je Bild: Median %.2f ms, p99 %.2f ms, hoechstens %.2f ms\n", Quantil(bilder, 0.5),
                Quantil(bilder, 0.99), Quantil(bilder, 1.0));
        } else {
            std::printf("Rollen: die Liste hat keinen virtualisierenden Stapel\n");
        }

        // Down needs a selected message to start from and a list that has the focus. The frame
        // after it settles both before timing begins.
        w.f->WaehleNachricht(eingang->Nachrichten().front());
        w.f->Liste()->Focus();
        w.Bild();
        std::vector<double> tasten;
        for (int i = 0; i < 200; ++i) {
            const auto t0 = Uhr::now();
            auto& fenster = *w.host.Fenster().front();
            fenster.SendeEingabe(UI::EingabeEreignis::Taste(true, UI::Key::Down, UI::ModifierKeys::None, false, w.jetzt));
            fenster.SendeEingabe(UI::EingabeEreignis::Taste(false, UI::Key::Down, UI::ModifierKeys::None, false, w.jetzt));
            w.Bild();
            tasten.push_back(Ms(Uhr::now() - t0));
        }
        // The subject printed at the end shows whether the keystrokes really moved the selection.
        std::printf("Pfeil runter bis zum naechsten Bild: Median %.2f ms, p99 %.2f ms, hoechstens %.2f ms (gewaehlt: %s)\n",
            Quantil(tasten, 0.5), Quantil(tasten, 0.99), Quantil(tasten, 1.0),
            w.f->GewaehlteNachricht() ? w.f->GewaehlteNachricht()->Betreff().c_str() : "keine");
    }
    konto->Schliesse();

    const fs::path teile = ordner / "zerstueckelt.pst";
    // Taken before compaction, which changes the file itself; for a comparable second run,
    // zerstueckelt.pst has to be written again.
    const auto vorher = fs::file_size(teile);
    const auto bearbeitet = Modell::PstAblage::Oeffne(teile, false);
    std::vector<double> schritte;
    const auto anfang = Uhr::now();
    // Steps until KomprimiereSchritt reports that nothing is left, or three minutes have passed.
    // The limit is checked only between steps, so a running step is not cut short.
    for (bool weiter = true; weiter && Uhr::now() - anfang < std::chrono::minutes(3);) {
        const auto t0 = Uhr::now();
        weiter = bearbeitet->DateiAblage()->Bearbeiter().KomprimiereSchritt();
        schritte.push_back(Ms(Uhr::now() - t0));
    }
    // Closed before the final size is read. The total time printed below is taken after this, so
    // it includes closing, while the single steps do not.
    bearbeitet->Schliesse();
    std::printf("Komprimieren %.0f MB -> %.0f MB: %zu Schritte, Median %.1f ms, p99 %.1f ms, hoechstens %.1f ms, zusammen %.0f ms\n",
        static_cast<double>(vorher) / 1048576.0, static_cast<double>(fs::file_size(teile)) / 1048576.0, schritte.size(),
        Quantil(schritte, 0.5), Quantil(schritte, 0.99), Quantil(schritte, 1.0), Ms(Uhr::now() - anfang));
}

}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "Aufruf: bench_grosser_ordner schreibe|miss <ordner>\n");
        return 2;
    }
    // Any word other than "schreibe" starts the measurement, which needs the two files written by
    // an earlier run with "schreibe".
    if (std::string(argv[1]) == "schreibe")
        Schreibe(argv[2]);
    else
        Miss(argv[2]);
    return 0;
}
