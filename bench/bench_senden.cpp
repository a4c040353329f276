// The outbox sent over one SMTP connection. Modes:
//   vorbereite <pst> <mime-ordner> <anzahl>  writes a data file whose outbox
//       holds that many messages of realistic sizes (a tenth with an
//       attachment), and the MIME form of each into the folder, for smtplib
//   sende <pst> <port> <benutzer> <kennwort>  connects with implicit TLS,
//       logs in, sends the outbox with copies filed, quits
//   datei <pst>  the data-file work of sending alone: for each outbox
//       message its copy filed and the message removed in one batch, as the
//       outbox does once the server accepted it
// Each prints "<name> <milliseconds>".

#include "base/Async.h"
#include "mail/mime/MimeMapi.h"
#include "mail/mime/MimeSchreiber.h"
#include "mail/net/SmtpVerbindung.h"
#include "mailmodel/Entwurf.h"
#include "mailmodel/ImapAbgleich.h"
#include "mailmodel/Konto.h"
#include "mailmodel/Kontodienst.h"
#include "mailmodel/Nachricht.h"
#include "mailmodel/Postausgang.h"
#include "mailmodel/PstAblage.h"
#include "mailmodel/PstDateiAblage.h"
#include "pst/MapiMessage.h"
#include "pst/PstBearbeiter.h"
#include "pst/PstSchreiber.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace Zerant;
using namespace Zerant::Mail::Modell;
namespace fs = std::filesystem;

namespace {

using Uhr = std::chrono::steady_clock;

// A fixed moment instead of the real clock, so the times in the stored messages and in the MIME
// forms are the same in every run.
const DateTimeOffset kJetzt(DateTime(2026, 12, 15, 10, 30, 0, 0, DateTimeKind::Unspecified), TimeSpan::FromHours(1));
const Global::Mail::MimeAdresse kAbsender { "Absender", "absender@example.org" };

double Ms(Uhr::time_point seit)
{
    return std::chrono::duration<double, std::milli>(Uhr::now() - seit).count();
}

// The message as the outbox sends it.
std::vector<std::uint8_t> Mime(const Nachricht& n)
{
    // The loader is called here and builds the complete message. Sender and date are then replaced
    // by the fixed values, so the MIME form does not depend on what the data file holds for these
    // two.
    Global::Mail::MimeEntwurf mail = Global::Mail::MimeMapi::AusMapi(*n.MapiLader()());
    mail.Absender = kAbsender;
    mail.Datum = kJetzt;
    return Global::Mail::MimeSchreiber::Schreibe(mail);
}

// Works in two passes: the outbox is filled through the account first, then read back and written
// out message by message. The .eml files therefore carry what the data file really holds, and both
// senders get the same mails.
void Vorbereite(const fs::path& pfad, const fs::path& mime, std::size_t anzahl)
{
    // The empty data file must be finished before PstAblage opens it under the same path.
    Global::Office::PstSchreiber::Erzeuge(pfad, "Bench")->Abschliessen();
    const auto konto = PstAblage::Oeffne(pfad, false);
    // The fixed seed makes the data repeatable. All lengths and letters come from this one
    // sequence, so an added, dropped or moved draw changes every message after it.
    std::mt19937 zufall(1000);
    std::uniform_int_distribution<int> zeichen('a', 'z');
    // Gives words of eight letters in lines of 71 characters. Index 8 becomes a space; index 71
    // meets both conditions, and the line break wins because it is tested first. Spaces and breaks
    // take no random number.
    const auto text = [&](std::size_t laenge) {
        std::string t;
        for (std::size_t i = 0; i < laenge; ++i)
            t += (i % 72 == 71) ? '\n' : (i % 9 == 8 ? ' ' : static_cast<char>(zeichen(zufall)));
        return t;
    };
    {
        // One batch spans all messages of the preparation, unlike Datei, which opens one for each
        // message.
        auto gang = konto->DateiAblage()->Bearbeiter().Arbeitsgang();
        for (std::size_t i = 0; i < anzahl; ++i) {
            Entwurf e;
            e.An = "Empfänger <empfaenger" + std::to_string(i % 37) + "@example.org>";
            if (i % 3 == 0)
                e.Cc = "kopie@example.org";
            e.Betreff = "Nachricht " + std::to_string(i) + " über den Stand der Dinge";
            e.Text = text(std::uniform_int_distribution<std::size_t>(400, 8000)(zufall));
            // Messages 0, 10, 20 and so on get an attachment of 20,000 to 300,000 bytes; the first
            // property carries the bytes, the second the file name.
            if (i % 10 == 0) {
                const std::string daten = text(std::uniform_int_distribution<std::size_t>(20000, 300000)(zufall));
                auto bytes = std::make_shared<const std::vector<std::uint8_t>>(daten.begin(), daten.end());
                e.Anhaenge.push_back(std::make_shared<Global::Office::MapiAttachment>(Global::Office::MapiPropertyListe {
                    { 0x3701, 0x0102, std::move(bytes), std::nullopt },
                    { 0x3707, 0x001F, std::string("Bericht " + std::to_string(i) + ".txt"), std::nullopt } }));
            }
            konto->Sende(e, kJetzt.LocalDateTime());
        }
        // The batch ends before the outbox is read back below.
        gang.Dispose();
    }
    fs::create_directories(mime);
    std::size_t i = 0;
    for (const auto& n : Postausgang::Ausgang(*konto)->Nachrichten()) {
        const auto bytes = Mime(*n);
        char name[32];
        // Five digits with leading zeros keep the order by name equal to the outbox order, up to
        // 99999: message 7 becomes 00007.eml.
        std::snprintf(name, sizeof name, "%05zu.eml", i++);
        std::ofstream(mime / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    konto->Schliesse();
}

// The time covers connecting, login, sending and quitting, but neither opening nor closing the
// data file. The exit code is 1 as soon as the result carries an error text.
int Sende(const fs::path& pfad, int port, const std::string& benutzer, const std::string& kennwort)
{
    const auto konto = PstAblage::Oeffne(pfad, false);
    const auto start = Uhr::now();
    // The lambda's captures live in the closure object and not in the coroutine frame. The closure
    // is a temporary that lasts to the end of this statement, so the coroutine has to finish
    // inside LaufeSynchron.
    const PostausgangErgebnis r = LaufeSynchron([&]() -> asio::awaitable<PostausgangErgebnis> {
        Global::Mail::MailServer server;
        server.Host = "127.0.0.1";
        server.Port = port;
        server.Sicherheit = Global::Mail::Verbindungssicherheit::Tls;
        server.Wartezeit = TimeSpan::FromSeconds(60);
        auto smtp = co_await Global::Mail::SmtpVerbindung::VerbindeAsync(server, Kontodienst::kClientName, {});
        co_await smtp->AnmeldenAsync(benutzer, kennwort, {});
        // Named, not braced in the call: g++ 12 frees a braced argument of a coroutine twice.
        Global::Mail::MimeAdresse absender = kAbsender;
        // The same fixed time that Mime writes into the prepared files.
        Postausgang::Uhr uhr = [] { return kJetzt; };
        auto ergebnis = co_await Postausgang::SendeAsync(konto, std::move(absender), smtp.get(), std::move(uhr), {}, true);
        co_await smtp->BeendeAsync({});
        co_return ergebnis;
    }());
    const double ms = Ms(start);
    konto->Schliesse();
    std::printf("gesendet %d\n", r.Gesendet);
    std::printf("zerant %.1f\n", ms);
    return r.Fehler.empty() ? 0 : 1;
}

// The copies are built before the clock starts, so creating the MIME forms and converting them
// back stays out of the figure.
void Datei(const fs::path& pfad)
{
    const auto konto = PstAblage::Oeffne(pfad, false);
    // A list of its own, so that removing messages from the outbox below does not shift the
    // indexes it shares with kopien.
    const auto nachrichten = Postausgang::Ausgang(*konto)->Nachrichten();
    std::vector<std::shared_ptr<const Global::Office::IMapiMessage>> kopien;
    for (const auto& n : nachrichten)
        kopien.push_back(std::make_shared<Global::Office::MapiMessage>(ImapAbgleich::AlsMapi(Mime(*n), true, false, kJetzt)));
    const auto start = Uhr::now();
    for (std::size_t i = 0; i < nachrichten.size(); ++i) {
        auto gang = konto->DateiAblage()->Bearbeiter().Arbeitsgang();
        konto->LegeAb(konto->OrdnerDerArt(Ordnerart::Gesendet, "Gesendete Elemente"), kopien[i]);
        konto->Entferne(nachrichten[i]);
        // Ended in each round, so every message pays for its own batch.
        gang.Dispose();
    }
    std::printf("datei %.1f\n", Ms(start));
    konto->Schliesse();
}

}

int main(int argc, char** argv)
{
    // A mode counts only with its exact number of arguments; anything else falls through to the
    // usage text and exit code 2.
    const std::string modus = argc > 1 ? argv[1] : "";
    if (modus == "vorbereite" && argc == 5) {
        Vorbereite(argv[2], argv[3], std::strtoul(argv[4], nullptr, 10));
        return 0;
    }
    if (modus == "sende" && argc == 6)
        return Sende(argv[2], std::atoi(argv[3]), argv[4], argv[5]);
    if (modus == "datei" && argc == 3) {
        Datei(argv[2]);
        return 0;
    }
    std::fprintf(stderr, "Aufruf: %s vorbereite <pst> <mime-ordner> <anzahl> | sende <pst> <port> <benutzer> <kennwort> | datei <pst>\n", argv[0]);
    return 2;
}
