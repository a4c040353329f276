#include "mailmodel/Kontodienst.h"

#include "mail/net/ImapVerbindung.h"
#include "mail/net/SmtpVerbindung.h"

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

}
