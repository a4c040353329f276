// The IMAP response reader over a byte stream that the input splits into
// reads of varying size (so literals and lines break across reads), with what
// the commands take out of its responses. Nothing may crash; reader failures
// must be MailException. UID sets and mailbox names have targets of their own.
#include "base/Async.h"
#include "mail/net/ImapLeser.h"
#include "mail/net/ImapVerbindung.h"
#include "mail/net/MailException.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

using namespace Zerant::Global::Mail;

class Fuzzstrom final : public Verbindung {
public:
    Fuzzstrom(const std::uint8_t* daten, std::size_t groesse)
        : m_daten(daten)
        , m_groesse(groesse)
    {
    }
    asio::awaitable<std::size_t> LiesAsync(std::span<std::uint8_t> puffer, std::stop_token) override
    {
        // The first byte sets the chunk size; each chunk varies it a little.
        const std::size_t stueck = 1 + (m_groesse > 0 ? m_daten[0] : 0) + (m_position % 7);
        const std::size_t n = std::min({ puffer.size(), stueck, m_groesse - m_position });
        if (n > 0) // the empty input comes as a null pointer
            std::memcpy(puffer.data(), m_daten + m_position, n);
        m_position += n;
        ++m_lesungen;
        co_return n;
    }
    asio::awaitable<void> SchreibeAsync(std::span<const std::uint8_t>, std::stop_token) override { co_return; }
    bool Verschluesselt() const noexcept override { return true; }
    void Schliesse() noexcept override { }
    std::size_t Lesungen() const noexcept { return m_lesungen; }

private:
    const std::uint8_t* m_daten;
    std::size_t m_groesse;
    std::size_t m_position = 0;
    std::size_t m_lesungen = 0;
};

asio::awaitable<void> LiesAlles(ImapLeser& leser, const Fuzzstrom& strom)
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

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzzstrom strom(data, size);
    ImapLeser leser(strom);
    try {
        Zerant::LaufeSynchron(LiesAlles(leser, strom));
    } catch (const MailException&) {
    }
    return 0;
}
