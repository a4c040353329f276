#pragma once
// Turns the bytes an IMAP server sends into responses: lines, the literals
// they announce, and the values of each line. One reader per connection; it
// only reads.

#include "base/DateTime.h"
#include "mail/net/ImapAntwort.h"
#include "mail/net/ImapWert.h"
#include "mail/net/Verbindung.h"

#include <asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Zerant::Global::Mail {

class ImapLeser {
public:
    static constexpr std::size_t kPuffer = 65536;
    static constexpr std::size_t kZeilenGrenze = 1048576;
    static constexpr std::int64_t kLiteralGrenze = 268435456;
    // All lines and literals of one response together: the largest literal
    // with the longest line still fits.
    static constexpr std::int64_t kAntwortGrenze = kLiteralGrenze + static_cast<std::int64_t>(kZeilenGrenze);
    // Lists within lists, so a hostile server cannot exhaust the stack.
    static constexpr std::size_t kTiefenGrenze = 100;

    // The open lists while a response is tokenised; the first is the top level.
    using Stapel = std::vector<std::vector<ImapWert>>;

    explicit ImapLeser(Verbindung& strom);

    // One whole response; none when the stream ended cleanly before its first byte.
    asio::awaitable<std::optional<ImapAntwort>> LiesAsync(std::stop_token token);
    // The next line without its LF and one CR before it; none at the end of
    // the stream when no byte of a line was read.
    asio::awaitable<std::optional<std::vector<std::uint8_t>>> ZeileAsync(std::stop_token token);
    asio::awaitable<std::string> LiteralAsync(std::size_t groesse, std::stop_token token);
    // One read of at most kPuffer bytes; false at the end of the stream.
    asio::awaitable<bool> FuelleAsync(std::stop_token token);
    // True when the next response lies whole in the buffer (one line that
    // announces no literal), so reading it waits for nothing.
    bool AntwortImPuffer() const noexcept;
    // The bytes of the response LiesAsync returned last, lines and literals.
    std::int64_t LetzteGroesse() const noexcept { return m_letzteGroesse; }

    // Tokenises `zeile` from `start` into the stack; true and the size when
    // the line ends with a literal announcement.
    static std::pair<bool, std::int64_t> Zerlege(std::string_view zeile, std::size_t start, Stapel& stapel);
    static void Schliesse(Stapel& stapel);

    // An INTERNALDATE text ("17-Jul-1996 02:44:25 -0700"); none when it does not read.
    static std::optional<DateTimeOffset> Zeit(std::string_view text) noexcept;

private:
    Verbindung& m_strom;
    std::vector<std::uint8_t> m_puffer;
    std::size_t m_position = 0;
    std::size_t m_fuellung = 0;
    std::int64_t m_letzteGroesse = 0;
};

}
