/*
 * Cuts the byte stream of a Verbindung into lines. The buffer is refilled once its bytes are used
 * up, so what follows an LF waits there for the next ZeileAsync. A line that spans several reads
 * grows in m_zeile, which each call clears first; two calls must therefore not overlap.
 */
#include "mail/net/Zeilenleser.h"

#include "base/Exception.h"
#include "base/Utf.h"

#include <algorithm>

namespace Zerant::Global::Mail {

Zeilenleser::Zeilenleser(Verbindung& strom, std::size_t grenze, std::function<void()> zuLang)
    : m_strom(strom)
    , m_grenze(grenze)
    , m_zuLang(std::move(zuLang))
    , m_puffer(kPuffer)
{
}

asio::awaitable<std::optional<std::string>> Zeilenleser::ZeileAsync(std::stop_token token)
{
    m_zeile.clear();
    for (;;) {
        if (m_position == m_fuellung) {
            m_position = 0;
            m_fuellung = co_await m_strom.LiesAsync(m_puffer, token);
            if (m_fuellung == 0) {
                if (m_zeile.empty())
                    co_return std::nullopt;
                co_return Utf8Repariert(m_zeile);
            }
        }
        const auto anfang = m_puffer.begin() + static_cast<std::ptrdiff_t>(m_position);
        const auto ende = m_puffer.begin() + static_cast<std::ptrdiff_t>(m_fuellung);
        const auto lf = std::find(anfang, ende, std::uint8_t('\n'));
        // The limit is checked before a byte is stored, so a line may reach
        // one byte past it before it fails.
        const std::size_t neu = static_cast<std::size_t>(lf - anfang);
        if (m_zeile.size() + neu > m_grenze + 1) {
            // zuLang is expected to throw; the exception below takes over when it returns
            // normally.
            m_zuLang();
            throw InvalidOperationException("Zeilenleser: die Zeile ist zu lang.");
        }
        m_zeile.append(anfang, lf);
        m_position += neu;
        if (lf != ende) {
            // Steps over the LF, which neu does not count, so the next call starts on the
            // following line.
            ++m_position;
            while (!m_zeile.empty() && m_zeile.back() == '\r')
                m_zeile.pop_back();
            co_return Utf8Repariert(m_zeile);
        }
    }
}

}
