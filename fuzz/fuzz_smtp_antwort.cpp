// Arbitrary bytes as what an SMTP server sends: split into lines by the
// line reader (with its length limit) and read as reply lines. Only
// SmtpFehler may come out.
#include "base/Async.h"
#include "mail/net/SmtpVerbindung.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

using namespace Zerant::Global::Mail;

namespace {

class Speicher final : public Verbindung {
public:
    explicit Speicher(std::span<const std::uint8_t> daten) : m_daten(daten) {}
    asio::awaitable<std::size_t> LiesAsync(std::span<std::uint8_t> puffer, std::stop_token) override
    {
        // Small reads, so lines cross buffer refills.
        const std::size_t n = std::min({ puffer.size(), m_daten.size(), std::size_t(97) });
        std::copy_n(m_daten.begin(), n, puffer.begin());
        m_daten = m_daten.subspan(n);
        co_return n;
    }
    asio::awaitable<void> SchreibeAsync(std::span<const std::uint8_t>, std::stop_token) override { co_return; }
    bool Verschluesselt() const noexcept override { return true; }
    void Schliesse() noexcept override {}

private:
    std::span<const std::uint8_t> m_daten;
};

asio::awaitable<void> LiesAlles(std::span<const std::uint8_t> daten)
{
    Speicher strom(daten);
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
