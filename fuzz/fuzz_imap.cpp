// The IMAP response reader over a byte stream that the input splits into
// reads of varying size (so literals and lines break across reads), plus the
// UID-set parser and modified UTF-7 decoding of the same bytes. Nothing may
// crash; reader failures must be MailException.
#include "base/Async.h"
#include "mail/net/ImapLeser.h"
#include "mail/net/ImapVerbindung.h"
#include "mail/net/MailException.h"
#include "mail/net/ModifiziertesUtf7.h"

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
        std::memcpy(puffer.data(), m_daten + m_position, n);
        m_position += n;
        co_return n;
    }
    asio::awaitable<void> SchreibeAsync(std::span<const std::uint8_t>, std::stop_token) override { co_return; }
    bool Verschluesselt() const noexcept override { return true; }
    void Schliesse() noexcept override { }

private:
    const std::uint8_t* m_daten;
    std::size_t m_groesse;
    std::size_t m_position = 0;
};

asio::awaitable<void> LiesAlles(ImapLeser& leser)
{
    for (;;) {
        const auto antwort = co_await leser.LiesAsync({});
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
        Zerant::LaufeSynchron(LiesAlles(leser));
    } catch (const MailException&) {
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto uids = ImapVerbindung::Uids(text);
    if (uids.size() > 100000)
        std::abort();
    (void)ImapVerbindung::Menge(uids);
    const std::string name = ModifiziertesUtf7::Dekodiere(text);
    // What was decoded encodes to a form that decodes to the same again.
    if (ModifiziertesUtf7::Dekodiere(ModifiziertesUtf7::Kodiere(name)) != name)
        std::abort();
    return 0;
}
