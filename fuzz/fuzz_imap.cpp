// The IMAP response reader over a byte stream that the input splits into
// reads of varying size (so literals and lines break across reads), with what
// the commands take out of its responses. Nothing may crash; reader failures
// must be MailException. The same bytes then answer a session (greeting,
// capabilities, a header fetch through its receiver, a SELECT), so the limits
// of what one command collects are run too. UID sets and mailbox names have
// targets of their own.
#include "base/Async.h"
#include "mail/net/ImapLeser.h"
#include "mail/net/ImapVerbindung.h"
#include "mail/net/MailException.h"
#include "testsupport/Speicherverbindung.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

using namespace Zerant::Global::Mail;

asio::awaitable<void> LiesAlles(ImapLeser& leser, const Zerant::Test::Speicherverbindung& strom)
{
    for (;;) {
        // The connection skips the time-out when the reader says the response is buffered whole.
        const bool imPuffer = leser.AntwortImPuffer();
        const std::size_t lesungen = strom.Lesungen();
        const auto antwort = co_await leser.LiesAsync({});
        if (imPuffer && (!antwort || strom.Lesungen() != lesungen))
            std::abort();
        if (!antwort)
            co_return;
        for (const auto& wert : antwort->Werte()) {
            (void)wert.ToString();
            (void)wert.Zahl();
            (void)wert.Wert("UID");
        }
        (void)ImapVerbindung::Fetch(*antwort);
        (void)ImapLeser::Zeit(antwort->Text());
    }
}

asio::awaitable<void> Sitzung(std::string_view daten)
{
    auto strom = std::make_unique<Zerant::Test::Speicherverbindung>(4093);
    strom->DazuOhneKopie(daten);
    MailServer server;
    server.Host = "fuzz";
    auto v = co_await ImapVerbindung::BegruesseAsync(std::move(strom), server, {});
    (void)co_await v->KoepfeAsync(1, {});
    (void)co_await v->WaehleAsync("INBOX", {});
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte sets the read size; each read varies it a little.
    Zerant::Test::Speicherverbindung strom(1 + (size > 0 ? data[0] : 0));
    strom.StueckSchwankt(7);
    strom.DazuOhneKopie(std::string_view(reinterpret_cast<const char*>(data), size));
    ImapLeser leser(strom);
    try {
        Zerant::LaufeSynchron(LiesAlles(leser, strom));
    } catch (const MailException&) {
    }
    try {
        Zerant::LaufeSynchron(Sitzung(std::string_view(reinterpret_cast<const char*>(data), size)));
    } catch (const MailException&) {
    }
    return 0;
}
