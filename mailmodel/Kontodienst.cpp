#include "mailmodel/Kontodienst.h"

#include "base/Async.h"
#include "base/Exception.h"
#include "mail/net/ImapOrdner.h"
#include "mail/net/ImapVerbindung.h"
#include "mail/net/MailException.h"
#include "mail/net/NetzFehler.h"
#include "mail/net/SmtpVerbindung.h"

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>

namespace Zerant::Mail::Modell {

asio::awaitable<void> Kontodienst::PruefeAsync(KontoEinstellung einstellung, std::string kennwort, std::stop_token token)
{
    {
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
        bool nochmal = false;
        bool anmeldung = false;
        try {
            const auto imap = co_await ImapVerbindung::VerbindeAsync(server, token);
            anmeldung = true;
            co_await imap->AnmeldenAsync(einstellung.Benutzer, kennwort, token);
            anmeldung = false;
            // Without IDLE there is nothing to wait for, now or later.
            if (!imap->Hat("IDLE")) {
                imap->Dispose();
                co_return;
            }
            co_await imap->WaehleAsync("INBOX", token);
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
