// Arbitrary bytes as what an SMTP server sends: split into lines by the
// line reader (with its length limit) and read as reply lines. Only
// SmtpFehler may come out.
#include "base/Async.h"
#include "mail/net/SmtpVerbindung.h"
#include "testsupport/Speicherverbindung.h"

#include <cstddef>
#include <cstdint>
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

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Zerant::LaufeSynchron(LiesAlles(std::span(data, size)));
    return 0;
}
