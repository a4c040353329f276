// The mail model over a large data file. Modes:
//   schreibe <pfad> <nachrichten> <ordner>  writes the file with PstSchreiber
//   oeffne <pfad>    opens it as an account and reads every subject, sender and date
//   liste <pfad>     builds the message list over all messages, unfiltered and
//                    with a search that matches nothing (which loads every text)
//   html <megabytes> converts hostile HTML to text
// Each prints "<name> <milliseconds>" lines (and MB/s for html).

#include "mailmodel/Nachrichtenliste.h"
#include "mailmodel/PstAblage.h"
#include "pst/MapiMessage.h"
#include "pst/PstSchreiber.h"

#include "PstBench.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Zerant;
using namespace Zerant::Mail::Modell;
using Global::Office::MapiMessage;
using Global::Office::MapiProperty;
using Global::Office::MapiPropertyListe;

namespace {

using PstBench::Prop;

using Uhr = std::chrono::steady_clock;

double Ms(Uhr::time_point seit)
{
    return std::chrono::duration<double, std::milli>(Uhr::now() - seit).count();
}

// Everything in a message is derived from its index, so the same arguments give the same contents.
// ordnerAnzahl must be at least 1 once a message is written, because the folder is picked modulo
// the folder count.
void Schreibe(const char* pfad, std::size_t anzahl, std::size_t ordnerAnzahl)
{
    auto s = Global::Office::PstSchreiber::Erzeuge(pfad, "Bank");
    // Borrowed pointers: the folders belong to the writer, so they are used only while s lives.
    std::vector<Global::Office::PstZielordner*> ordner;
    for (std::size_t i = 0; i < ordnerAnzahl; ++i)
        ordner.push_back(&s->Ordner(&s->Postfach(), "Ordner " + std::to_string(i), "IPF.Note"));
    const DateTime basis(2024, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc);
    for (std::size_t i = 0; i < anzahl; ++i) {
        // Message 1000, for example, gets the sender "Absender 23" (1000 % 977), the date 1
        // January 2024 16:40 UTC and a body of 400 times 'm' (200 + 1000 % 400 characters, letter
        // 1000 % 26 = 12).
        const MapiMessage m(MapiPropertyListe { Prop(0x001A, 0x001F, std::string("IPM.Note")),
                                Prop(0x0037, 0x001F, "Nachricht " + std::to_string(i)),
                                Prop(0x0042, 0x001F, "Absender " + std::to_string(i % 977)),
                                Prop(0x0C1A, 0x001F, "Absender " + std::to_string(i % 977)),
                                Prop(0x0E06, 0x0040, basis.AddMinutes(static_cast<double>(i))),
                                Prop(0x0E07, 0x0003, std::int32_t { static_cast<std::int32_t>(i % 2) }),
                                Prop(0x1000, 0x001F, std::string(200 + i % 400, static_cast<char>('a' + i % 26))) },
            {}, {});
        // Deals the messages out in turn: with 3 folders, message 7 lands in folder 1.
        s->Nachricht(ordner[i % ordner.size()], &m);
    }
    s->Abschliessen();
}

void Oeffne(const char* pfad)
{
    // Started before the file is opened, so the figure covers opening as well as reading.
    const auto t = Uhr::now();
    const auto konto = PstAblage::Oeffne(pfad, true);
    std::size_t n = 0;
    std::size_t laenge = 0;
    for (const auto& o : konto->AlleOrdner())
        for (const auto& m : o->Nachrichten()) {
            laenge += m->Betreff().size() + m->Absender().Name.size() + m->Absender().Mail.size();
            // The low tick bit feeds the date into the printed sum, so reading it has a visible
            // result; it adds at most 1 per message to "zeichen".
            laenge += static_cast<std::size_t>(m->Datum().Ticks() & 1);
            ++n;
        }
    std::printf("oeffne_ms %.1f\nnachrichten %zu\nzeichen %zu\n", Ms(t), n, laenge);
}

void Liste(const char* pfad)
{
    // Opening the account and gathering the messages stay outside both timings.
    const auto konto = PstAblage::Oeffne(pfad, true);
    std::vector<std::shared_ptr<Nachricht>> alle;
    for (const auto& o : konto->AlleOrdner())
        alle.insert(alle.end(), o->Nachrichten().begin(), o->Nachrichten().end());
    // A fixed reference time keeps the list independent of the day the bench runs.
    const DateTime jetzt(2024, 4, 1, 12, 0);
    auto t = Uhr::now();
    const auto zeilen = Nachrichtenliste::Baue(alle, jetzt, false, std::nullopt);
    std::printf("baue_ms %.1f\nzeilen %zu\n", Ms(t), zeilen.size());
    t = Uhr::now();
    const auto leer = Nachrichtenliste::Baue(alle, jetzt, false, "passt auf nichts");
    std::printf("baue_suche_ms %.1f\nzeilen_suche %zu\n", Ms(t), leer.size());
}

void Html(std::size_t megabytes)
{
    const std::size_t groesse = megabytes << 20;
    // No piece ever closes its style or head element, so a converter that searches for the end
    // afresh at each opening would rescan the rest every time, which shows as a falling MB/s at
    // larger sizes.
    const std::string muster[] = { "<style", "<head", "<head><br</p" };
    for (const std::string& stueck : muster) {
        std::string html;
        // Only whole pieces are appended, so the input can overshoot slightly: 1 MB of "<style"
        // ends at 1,048,578 bytes.
        while (html.size() < groesse)
            html += stueck;
        const auto t = Uhr::now();
        const std::string text = PstAblage::HtmlZuText(html);
        const double ms = Ms(t);
        std::printf("html %s %zu MB: %.1f ms, %.1f MB/s (%zu Zeichen)\n", stueck.c_str(), megabytes, ms,
            static_cast<double>(megabytes) / (ms / 1000.0), text.size());
    }
}

}

int main(int argc, char** argv)
{
    // argc counts the program name, so schreibe with its three arguments needs 5.
    const std::string modus = argc > 1 ? argv[1] : "";
    if (modus == "schreibe" && argc == 5)
        Schreibe(argv[2], std::strtoul(argv[3], nullptr, 10), std::strtoul(argv[4], nullptr, 10));
    else if (modus == "oeffne" && argc == 3)
        Oeffne(argv[2]);
    else if (modus == "liste" && argc == 3)
        Liste(argv[2]);
    else if (modus == "html" && argc == 3)
        Html(std::strtoul(argv[2], nullptr, 10));
    else {
        std::fprintf(stderr, "Aufruf: bench_konto schreibe|oeffne|liste|html ...\n");
        return 2;
    }
    return 0;
}
