// Arbitrary bytes as what an SMTP server sends: split into lines by the
// line reader (with its length limit) and read as reply lines, then as the
// replies of a whole session (greeting, EHLO, a send), so the limits on one
// reply are run too. Only SmtpFehler may come out.
#include "base/Async.h"
#include "mail/net/SmtpVerbindung.h"
#include "testsupport/Speicherverbindung.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

using namespace Zerant::Global::Mail;

namespace {

asio::awaitable<void> LiesAlles(std::span<const std::uint8_t> daten)
{
    // Small reads, so lines cross buffer refills.
    Zerant::Test::Speicherverbindung strom(97);
    strom.DazuOhneKopie(std::string_view(reinterpret_cast<const char*>(daten.data()), daten.size()));
    SmtpVerbindung::SmtpLeser leser(strom);
    try {
        while (const auto zeile = co_await leser.ZeileAsync({})) {
            try {
                SmtpVerbindung::LiesAntwortzeile(*zeile);
            } catch (const SmtpFehler&) {
            }
        }
    } catch (const SmtpFehler&) {
    }
}

asio::awaitable<void> Sitzung(std::span<const std::uint8_t> daten)
{
    auto strom = std::make_unique<Zerant::Test::Speicherverbindung>(61);
    strom->DazuOhneKopie(std::string_view(reinterpret_cast<const char*>(daten.data()), daten.size()));
    MailServer server;
    server.Host = "fuzz";
    try {
        auto smtp = co_await SmtpVerbindung::BegruesseAsync(std::move(strom), server, std::string("[127.0.0.1]"), {});
        const std::vector<std::string> an { "b@example.org", "c@example.org" };
        const std::string_view mail = "Subject: x\r\n\r\nGr\xC3\xBC\xC3\x9F\r\n";
        co_await smtp->SendeAsync(std::string("a@example.org"), an, Zerant::AlsBytes(mail), {});
        co_await smtp->BeendeAsync({});
    } catch (const SmtpFehler&) {
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Zerant::LaufeSynchron(LiesAlles(std::span(data, size)));
    Zerant::LaufeSynchron(Sitzung(std::span(data, size)));
    return 0;
}
