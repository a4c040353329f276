#include "mailmodel/Postausgang.h"

#include "base/Async.h"
#include "base/Exception.h"
#include "mail/mime/MimeMapi.h"
#include "mail/mime/MimeSchreiber.h"
#include "mail/net/SmtpFehler.h"
#include "mail/net/SmtpVerbindung.h"
#include "mailmodel/ImapAbgleich.h"
#include "mailmodel/ImapAblage.h"
#include "mailmodel/ImapZustand.h"
#include "mailmodel/Konto.h"
#include "mailmodel/Nachricht.h"
#include "mailmodel/PstDateiAblage.h"
#include "pst/MapiMessage.h"
#include "pst/PstBearbeiter.h"

#include <algorithm>
#include <optional>

namespace Zerant::Mail::Modell {

namespace {

constexpr const char* kOhneQuelle = "Die Mail im Postausgang hat keine Quelle.";

// Files the sent copy and takes the message out of the outbox as one batch
// of the data file; a copy that cannot be filed is reported, and the
// message leaves the outbox all the same, since it went out. When the
// batch itself fails (its commit among it), the file holds neither change:
// the model and the IMAP queue drop them too, the failure is reported, and
// the message leaves the outbox on its own. Should that fail as well, the
// run ends, since nothing sent after it could leave the outbox either.
void LegeAbUndEntferne(Konto& konto, const std::shared_ptr<Nachricht>& nachricht,
    const std::shared_ptr<const Global::Office::IMapiMessage>& kopie, PostausgangErgebnis& ergebnis)
{
    // Outside the batch: a folder it created would vanish with a failed
    // commit. Failing to create it is failing to file.
    std::shared_ptr<Mailordner> gesendet;
    if (kopie) {
        try {
            gesendet = konto.OrdnerDerArt(Ordnerart::Gesendet, "Gesendete Elemente");
        } catch (const Exception& e) {
            ergebnis.Fehler.emplace_back(nachricht->Betreff(), e.what());
        }
    }
    std::shared_ptr<Nachricht> abgelegt;
    const auto lege = [&] {
        if (!gesendet)
            return;
        try {
            abgelegt = konto.LegeAb(gesendet, kopie);
        } catch (const Exception& e) {
            ergebnis.Fehler.emplace_back(nachricht->Betreff(), e.what());
        }
    };
    const auto datei = konto.DateiAblage();
    if (!datei || !datei->HatBearbeiter()) {
        lege();
        konto.Entferne(nachricht);
        return;
    }
    const auto ausgang = konto.OrdnerVon(nachricht);
    auto& liste = ausgang->Nachrichten();
    const auto stelle = std::find(liste.begin(), liste.end(), nachricht) - liste.begin();
    const auto imap = std::dynamic_pointer_cast<ImapAblage>(konto.Ablage());
    const std::size_t vorgemerkt = imap ? imap->Zustand().Warteschlange.size() : 0;
    try {
        auto gang = datei->Bearbeiter().Arbeitsgang();
        lege();
        konto.Entferne(nachricht);
        gang.Dispose();
        return;
    } catch (const Exception& e) {
        ergebnis.Fehler.emplace_back(nachricht->Betreff(), e.what());
    }
    if (abgelegt)
        std::erase(gesendet->Nachrichten(), abgelegt);
    if (std::find(liste.begin(), liste.end(), nachricht) == liste.end())
        liste.insert(liste.begin() + std::min<std::ptrdiff_t>(stelle, static_cast<std::ptrdiff_t>(liste.size())), nachricht);
    if (auto* schlange = imap ? &imap->Zustand().Warteschlange : nullptr; schlange && schlange->size() > vorgemerkt) {
        schlange->erase(schlange->begin() + static_cast<std::ptrdiff_t>(vorgemerkt), schlange->end());
        try {
            imap->Zustand().Speichere();
        } catch (const Exception&) {
            // The entries saved for the lost changes go with the next save;
            // the removal below saves the state again.
        }
    }
    konto.Entferne(nachricht);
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
    // The message the server accepted last, still to be filed. Its batch of
    // the data file is written while the next message goes over the wire,
    // but before that one's end marker: no message is accepted before the
    // one ahead of it left the outbox.
    struct Angenommen {
        std::shared_ptr<Nachricht> nachricht;
        std::shared_ptr<const Global::Office::IMapiMessage> kopie;
    };
    std::optional<Angenommen> vorige;
    const auto legeVorigeAb = [&] {
        if (!vorige)
            return;
        const Angenommen a = std::move(*vorige);
        vorige.reset();
        LegeAbUndEntferne(*konto, a.nachricht, a.kopie, ergebnis);
    };
    try {
        for (const auto& nachricht : nachrichten) {
            if (token.stop_requested())
                throw OperationCanceledException();
            const auto& lader = nachricht->MapiLader();
            const auto mapi = lader ? lader() : nullptr;
            if (!mapi) {
                legeVorigeAb();
                ergebnis.Fehler.emplace_back(nachricht->Betreff(), kOhneQuelle);
                continue;
            }
            Global::Mail::MimeEntwurf mail = Global::Mail::MimeMapi::AusMapi(*mapi);
            mail.Absender = absender;
            mail.Datum = uhr();
            std::vector<std::uint8_t> bytes = Global::Mail::MimeSchreiber::Schreibe(mail);
            // Bcc goes into the envelope only; the header names no Bcc.
            std::vector<std::string> empfaenger;
            for (const auto* liste : { &mail.An, &mail.Cc, &mail.Bcc })
                if (*liste)
                    for (const auto& a : **liste)
                        if (!a.Mail.empty())
                            empfaenger.push_back(a.Mail);

            std::optional<Global::Mail::SmtpErgebnis> gesendet;
            std::exception_ptr ablageFehler;
            try {
                ImHintergrund<Global::Mail::SmtpErgebnis> uebertragung(
                    smtp->BeginneAsync(absender.Mail, std::move(empfaenger), bytes, token));
                try {
                    legeVorigeAb();
                } catch (...) {
                    ablageFehler = std::current_exception();
                }
                gesendet = co_await uebertragung.Ergebnis();
            } catch (const Global::Mail::SmtpFehler& e) {
                if (!ablageFehler)
                    ergebnis.Fehler.emplace_back(nachricht->Betreff(), e.what());
            }
            if (ablageFehler) {
                // The begun message must not be accepted: closing drops it.
                smtp->Dispose();
                std::rethrow_exception(ablageFehler);
            }
            if (!gesendet)
                continue;
            // The copy is built while the server takes the end marker, and
            // thrown away when it refuses the message.
            std::shared_ptr<const Global::Office::IMapiMessage> kopie;
            std::optional<std::string> kopieFehler;
            std::exception_ptr andererFehler;
            try {
                ImHintergrund<void> ende(smtp->AbschliessenAsync(token));
                try {
                    if (ablegen)
                        kopie = std::make_shared<Global::Office::MapiMessage>(
                            ImapAbgleich::AlsMapi(bytes, true, false, mail.Datum));
                } catch (const Exception& e) {
                    kopieFehler = e.what();
                } catch (...) {
                    andererFehler = std::current_exception();
                }
                co_await ende.Ergebnis();
            } catch (const Global::Mail::SmtpFehler& e) {
                ergebnis.Fehler.emplace_back(nachricht->Betreff(), e.what());
                continue;
            }
            if (andererFehler)
                std::rethrow_exception(andererFehler);
            ++ergebnis.Gesendet;
            if (gesendet->Abgelehnt)
                for (const auto& [adresse, antwort] : *gesendet->Abgelehnt)
                    ergebnis.Fehler.emplace_back(nachricht->Betreff(), adresse + ": " + antwort);
            // A copy that could not be built is not filed, like one that fails to file.
            if (kopieFehler)
                ergebnis.Fehler.emplace_back(nachricht->Betreff(), *kopieFehler);
            vorige = Angenommen { nachricht, std::move(kopie) };
        }
    } catch (...) {
        // What the server accepted leaves the outbox whatever ends the run.
        legeVorigeAb();
        throw;
    }
    legeVorigeAb();
}

}
