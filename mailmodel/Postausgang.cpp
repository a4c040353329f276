#include "mailmodel/Postausgang.h"

#include "base/Async.h"
#include "base/AsyncSignal.h"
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
#include <atomic>
#include <optional>
#include <span>

namespace Zerant::Mail::Modell {

namespace {

constexpr const char* kOhneQuelle = "Die Mail im Postausgang hat keine Quelle.";

// Lets the end marker of a message go out once the message before left the
// outbox, or drops it.
struct Freigabe {
    AsyncSignal signal;
    std::atomic<bool> verworfen = false;
};

// Sends everything but the end marker, and that once `freigabe` is set and
// not dropped. Its result is that of the message's start.
asio::awaitable<Global::Mail::SmtpErgebnis> SendeNachFreigabe(Global::Mail::SmtpVerbindung* smtp,
    std::optional<std::string> absender, std::vector<std::string> empfaenger, std::span<const std::uint8_t> mime,
    std::shared_ptr<Freigabe> freigabe, std::stop_token token)
{
    Global::Mail::SmtpErgebnis ergebnis = co_await smtp->BeginneAsync(std::move(absender), std::move(empfaenger),
        mime, token);
    co_await freigabe->signal.WarteAsync();
    if (!freigabe->verworfen)
        co_await smtp->AbschliessenAsync(token);
    co_return ergebnis;
}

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
    // The MIME form of a message, built while the server still takes the
    // one before; a failure is thrown where the message's turn comes.
    struct Vorbereitet {
        bool ohneQuelle = false;
        Global::Mail::MimeEntwurf mail;
        std::vector<std::uint8_t> bytes;
        std::vector<std::string> empfaenger;
        std::exception_ptr fehler;
    };
    const auto bereite = [&](const Nachricht& nachricht) {
        Vorbereitet v;
        try {
            const auto& lader = nachricht.MapiLader();
            const auto mapi = lader ? lader() : nullptr;
            if (!mapi) {
                v.ohneQuelle = true;
                return v;
            }
            v.mail = Global::Mail::MimeMapi::AusMapi(*mapi);
            v.mail.Absender = absender;
            v.mail.Datum = uhr();
            v.bytes = Global::Mail::MimeSchreiber::Schreibe(v.mail);
            // Bcc goes into the envelope only; the header names no Bcc.
            for (const auto* liste : { &v.mail.An, &v.mail.Cc, &v.mail.Bcc })
                if (*liste)
                    for (const auto& a : **liste)
                        if (!a.Mail.empty())
                            v.empfaenger.push_back(a.Mail);
        } catch (...) {
            v.fehler = std::current_exception();
        }
        return v;
    };
    std::optional<Vorbereitet> naechste;
    try {
        for (std::size_t i = 0; i < nachrichten.size(); ++i) {
            const auto& nachricht = nachrichten[i];
            if (token.stop_requested())
                throw OperationCanceledException();
            Vorbereitet jetzt = naechste ? std::move(*naechste) : bereite(*nachricht);
            naechste.reset();
            if (jetzt.fehler)
                std::rethrow_exception(jetzt.fehler);
            if (jetzt.ohneQuelle) {
                legeVorigeAb();
                ergebnis.Fehler.emplace_back(nachricht->Betreff(), kOhneQuelle);
                continue;
            }
            const Global::Mail::MimeEntwurf& mail = jetzt.mail;
            const std::vector<std::uint8_t>& bytes = jetzt.bytes;
            std::vector<std::string> empfaenger = std::move(jetzt.empfaenger);

            // The whole exchange runs on the network's threads; the end
            // marker waits there for the batch of the message before.
            const auto freigabe = std::make_shared<Freigabe>();
            std::optional<Global::Mail::SmtpErgebnis> gesendet;
            std::exception_ptr ablageFehler;
            // The copy, and the next message, are built while the server
            // takes this one; the copy is thrown away when it is refused.
            std::shared_ptr<const Global::Office::IMapiMessage> kopie;
            std::optional<std::string> kopieFehler;
            std::exception_ptr andererFehler;
            try {
                std::optional<std::string> von = absender.Mail;
                ImHintergrund<Global::Mail::SmtpErgebnis> uebertragung(
                    SendeNachFreigabe(smtp, std::move(von), std::move(empfaenger), bytes, freigabe, token));
                try {
                    legeVorigeAb();
                } catch (...) {
                    ablageFehler = std::current_exception();
                    freigabe->verworfen = true;
                }
                freigabe->signal.Setze();
                if (!ablageFehler) {
                    try {
                        if (ablegen)
                            kopie = std::make_shared<Global::Office::MapiMessage>(
                                ImapAbgleich::AlsMapi(bytes, true, false, mail.Datum));
                    } catch (const Exception& e) {
                        kopieFehler = e.what();
                    } catch (...) {
                        andererFehler = std::current_exception();
                    }
                    if (!andererFehler && i + 1 < nachrichten.size())
                        naechste = bereite(*nachrichten[i + 1]);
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
