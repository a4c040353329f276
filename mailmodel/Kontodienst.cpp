/*
 * Runs an account's network work as coroutines: a login test, a combined send and receive run, and
 * a listener for inbox changes. PruefeAsync lets failures reach the caller, SendenEmpfangenAsync
 * turns protocol and I/O failures into texts of its result, and LauscheAsync pauses and connects
 * again. Settings, password and token come by value, so they live in the coroutine frame across
 * suspensions. Only the send and receive run works on the shared Konto, and so only it takes the
 * Laufsperre.
 */
#include "mailmodel/Kontodienst.h"

#include "base/Async.h"
#include "base/Exception.h"
#include "base/RecordText.h"
#include "mail/net/ImapOrdner.h"
#include "mail/net/ImapVerbindung.h"
#include "mail/net/MailException.h"
#include "mail/net/NetzFehler.h"
#include "mail/net/SmtpVerbindung.h"
#include "mailmodel/ImapAbgleich.h"
#include "mailmodel/Konto.h"
#include "mailmodel/Mailordner.h"

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>

namespace Zerant::Mail::Modell {

asio::awaitable<void> Kontodienst::PruefeAsync(KontoEinstellung einstellung, std::string kennwort, std::stop_token token)
{
    {
        // The block confines the IMAP connection, which is logged out and disposed before the SMTP
        // connection is opened; a failure here means SMTP is never tried.
        const auto imap = co_await Global::Mail::ImapVerbindung::VerbindeAsync(einstellung.Imap.AlsServer(), token);
        co_await imap->AnmeldenAsync(einstellung.Benutzer, kennwort, token);
        co_await imap->AbmeldenAsync(token);
        imap->Dispose();
    }
    const auto smtp = co_await Global::Mail::SmtpVerbindung::VerbindeAsync(einstellung.Smtp.AlsServer(), kClientName, token);
    co_await smtp->AnmeldenAsync(einstellung.Benutzer, kennwort, token);
    co_await smtp->BeendeAsync(token);
    smtp->Dispose();
}

std::string SendenEmpfangenErgebnis::ToString() const
{
    std::string fehler = "[";
    // The separator goes before every entry but the first: "a" and "b" give "[a, b]", and no
    // errors give "[]".
    for (std::size_t i = 0; i < Fehler.size(); ++i)
        fehler += (i ? ", " : "") + Fehler[i];
    return RecordText("SendenEmpfangenErgebnis").Feld("Gesendet", Gesendet).Feld("Neu", Neu).FeldText("Fehler", fehler + "]").Str();
}

asio::awaitable<SendenEmpfangenErgebnis> Kontodienst::SendenEmpfangenAsync(std::shared_ptr<Konto> konto,
    KontoEinstellung einstellung, std::string kennwort, Postausgang::Uhr uhr, std::stop_token token)
{
    if (!konto)
        throw ArgumentNullException("konto");
    // The wait comes before the guard is built, so a cancelled wait throws with no guard in place.
    // A second run for the same account waits here until the first has ended.
    co_await konto->Laufsperre().BelegeAsync(token);
    const AsyncSperre::Belegung belegung(konto->Laufsperre());
    SendenEmpfangenErgebnis ergebnis;
    const auto ausgang = Postausgang::Ausgang(*konto);
    // With no outbox folder or an empty one, no SMTP connection is opened and the run goes
    // straight to receiving.
    if (ausgang && !ausgang->Nachrichten().empty()) {
        // Kept outside the try, so what went out counts even when a failure ends the sending.
        PostausgangErgebnis gesendet;
        std::optional<std::string> fehler;
        try {
            const auto smtp = co_await Global::Mail::SmtpVerbindung::VerbindeAsync(einstellung.Smtp.AlsServer(), kClientName, token);
            co_await smtp->AnmeldenAsync(einstellung.Benutzer, kennwort, token);
            // The last argument asks for a filed copy of each sent message only when
            // GesendetesVomServer is false.
            co_await Postausgang::SendeAsync(gesendet, konto, einstellung.Absender(), smtp.get(), uhr, token,
                !einstellung.GesendetesVomServer());
            co_await smtp->BeendeAsync(token);
        } catch (const Global::Mail::MailException& e) {
            fehler = e.what();
        } catch (const IOException& e) {
            fehler = e.what();
        }
        // If three messages went out and BeendeAsync then fails, Gesendet is still 3 and the
        // failure is listed after the errors of single messages.
        ergebnis.Gesendet = gesendet.Gesendet;
        for (const auto& [betreff, text] : gesendet.Fehler)
            ergebnis.Fehler.push_back("„" + betreff + "“: " + text);
        if (fehler)
            ergebnis.Fehler.push_back("Senden: " + *fehler);
    }
    try {
        const auto imap = co_await Global::Mail::ImapVerbindung::VerbindeAsync(einstellung.Imap.AlsServer(), token);
        co_await imap->AnmeldenAsync(einstellung.Benutzer, kennwort, token);
        ImapAbgleich abgleich(konto);
        const ImapAbgleichErgebnis empfangen = co_await abgleich.LaufeAsync(imap.get(), token);
        co_await imap->AbmeldenAsync(token);
        ergebnis.Neu = empfangen.Neu;
        for (const std::string& text : empfangen.Abgelehnt)
            ergebnis.Fehler.push_back(text);
    } catch (const Global::Mail::MailException& e) {
        ergebnis.Fehler.push_back("Empfangen: " + std::string(e.what()));
    } catch (const IOException& e) {
        ergebnis.Fehler.push_back("Empfangen: " + std::string(e.what()));
    }
    co_return ergebnis;
}

asio::awaitable<void> Kontodienst::LauscheAsync(KontoEinstellung einstellung, std::string kennwort,
    std::function<void()> neueMail, std::stop_token token, TimeSpan pause)
{
    using Global::Mail::ImapVerbindung;
    if (!neueMail)
        throw ArgumentNullException("neueMail");
    const Global::Mail::MailServer server = einstellung.Imap.AlsServer();
    const auto ereignis = [&](const Global::Mail::ImapEreignis& e) {
        if (e.Art == "EXISTS" || e.Art == "EXPUNGE" || e.Art == "FETCH")
            neueMail();
    };
    while (!token.stop_requested()) {
        // A catch handler may not contain co_await, so the handlers only set nochmal and the pause
        // follows behind them.
        bool nochmal = false;
        bool anmeldung = false;
        try {
            const auto imap = co_await ImapVerbindung::VerbindeAsync(server, token);
            // True only while the login is under way, so an ImapAblehnung from the login ends the
            // listener while one from WaehleAsync is retried.
            anmeldung = true;
            co_await imap->AnmeldenAsync(einstellung.Benutzer, kennwort, token);
            anmeldung = false;
            // Without IDLE there is nothing to wait for, now or later.
            if (!imap->Hat("IDLE")) {
                imap->Dispose();
                co_return;
            }
            co_await imap->WaehleAsync("INBOX", token);
            // A false result from WarteAsync ends the listener for good; true starts the next wait
            // on the same connection.
            while (!token.stop_requested())
                if (!co_await imap->WarteAsync(ereignis, token)) {
                    imap->Dispose();
                    co_return;
                }
            imap->Dispose();
        } catch (const OperationCanceledException&) {
            co_return;
        } catch (const Global::Mail::ImapAblehnung&) {
            // A refused login is refused again in a minute, and every retry
            // brings the server nearer to locking the account.
            if (anmeldung || token.stop_requested())
                throw;
            nochmal = true;
        } catch (const Global::Mail::MailException&) {
            if (token.stop_requested())
                throw;
            nochmal = true;
        } catch (const IOException&) {
            if (token.stop_requested())
                throw;
            nochmal = true;
        }
        // Reached without nochmal only when the inner loop saw the stop request; the outer
        // condition then ends the listener.
        if (!nochmal)
            continue;
        asio::steady_timer warten(co_await asio::this_coro::executor, Global::Mail::Wartedauer(pause));
        try {
            co_await warten.async_wait(MitAbbruch(token));
        } catch (const OperationCanceledException&) {
            co_return;
        }
    }
}

}
