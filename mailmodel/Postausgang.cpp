#include "mailmodel/Postausgang.h"

#include "base/Exception.h"
#include "mail/mime/MimeMapi.h"
#include "mail/mime/MimeSchreiber.h"
#include "mail/net/SmtpFehler.h"
#include "mail/net/SmtpVerbindung.h"
#include "mailmodel/ImapAbgleich.h"
#include "mailmodel/Konto.h"
#include "mailmodel/Nachricht.h"
#include "mailmodel/PstDateiAblage.h"
#include "pst/MapiMessage.h"
#include "pst/PstBearbeiter.h"

#include <optional>

namespace Zerant::Mail::Modell {

namespace {

constexpr const char* kOhneQuelle = "Die Mail im Postausgang hat keine Quelle.";

// Files the sent copy and takes the message out of the outbox as one batch
// of the data file; a copy that cannot be filed is reported, and the
// message leaves the outbox all the same, since it went out.
void LegeAbUndEntferne(Konto& konto, const std::shared_ptr<Nachricht>& nachricht,
    const std::shared_ptr<const Global::Office::IMapiMessage>& kopie, PostausgangErgebnis& ergebnis)
{
    const auto datei = konto.DateiAblage();
    std::optional<Global::Office::PstBearbeiter::Gang> gang;
    if (datei && datei->HatBearbeiter())
        gang.emplace(datei->Bearbeiter().Arbeitsgang());
    if (kopie) {
        try {
            konto.LegeAb(konto.OrdnerDerArt(Ordnerart::Gesendet, "Gesendete Elemente"), kopie);
        } catch (const Exception& e) {
            ergebnis.Fehler.emplace_back(nachricht->Betreff(), e.what());
        }
    }
    konto.Entferne(nachricht);
    if (gang)
        gang->Dispose();
}

}

std::shared_ptr<Mailordner> Postausgang::Ausgang(const Konto& konto)
{
    for (const auto& o : konto.AlleOrdner())
        if (o->Art() == Ordnerart::Postausgang)
            return o;
    return nullptr;
}

asio::awaitable<PostausgangErgebnis> Postausgang::SendeAsync(std::shared_ptr<Konto> konto,
    Global::Mail::MimeAdresse absender, Global::Mail::SmtpVerbindung* smtp, Uhr uhr, std::stop_token token,
    bool ablegen)
{
    PostausgangErgebnis ergebnis;
    co_await SendeAsync(ergebnis, std::move(konto), std::move(absender), smtp, std::move(uhr), token, ablegen);
    co_return ergebnis;
}

asio::awaitable<void> Postausgang::SendeAsync(PostausgangErgebnis& ergebnis, std::shared_ptr<Konto> konto,
    Global::Mail::MimeAdresse absender, Global::Mail::SmtpVerbindung* smtp, Uhr uhr, std::stop_token token,
    bool ablegen)
{
    if (!konto)
        throw ArgumentNullException("konto");
    if (!smtp)
        throw ArgumentNullException("smtp");
    if (!uhr)
        throw ArgumentNullException("uhr");
    const auto ausgang = Ausgang(*konto);
    if (!ausgang)
        co_return;
    const std::vector<std::shared_ptr<Nachricht>> nachrichten = ausgang->Nachrichten();
    for (const auto& nachricht : nachrichten) {
        if (token.stop_requested())
            throw OperationCanceledException();
        const auto& lader = nachricht->MapiLader();
        const auto mapi = lader ? lader() : nullptr;
        if (!mapi) {
            ergebnis.Fehler.emplace_back(nachricht->Betreff(), kOhneQuelle);
            continue;
        }
        Global::Mail::MimeEntwurf mail = Global::Mail::MimeMapi::AusMapi(*mapi);
        mail.Absender = absender;
        mail.Datum = uhr();
        const std::vector<std::uint8_t> bytes = Global::Mail::MimeSchreiber::Schreibe(mail);
        // Bcc goes into the envelope only; the header names no Bcc.
        std::vector<std::string> empfaenger;
        for (const auto* liste : { &mail.An, &mail.Cc, &mail.Bcc })
            if (*liste)
                for (const auto& a : **liste)
                    if (!a.Mail.empty())
                        empfaenger.push_back(a.Mail);

        std::optional<Global::Mail::SmtpErgebnis> gesendet;
        try {
            gesendet = co_await smtp->SendeAsync(absender.Mail, std::move(empfaenger), bytes, token);
        } catch (const Global::Mail::SmtpFehler& e) {
            ergebnis.Fehler.emplace_back(nachricht->Betreff(), e.what());
        }
        if (!gesendet)
            continue;
        ++ergebnis.Gesendet;
        if (gesendet->Abgelehnt)
            for (const auto& [adresse, antwort] : *gesendet->Abgelehnt)
                ergebnis.Fehler.emplace_back(nachricht->Betreff(), adresse + ": " + antwort);
        std::shared_ptr<const Global::Office::IMapiMessage> kopie;
        if (ablegen)
            kopie = std::make_shared<Global::Office::MapiMessage>(ImapAbgleich::AlsMapi(bytes, true, false, mail.Datum));
        LegeAbUndEntferne(*konto, nachricht, kopie, ergebnis);
    }
}

}
