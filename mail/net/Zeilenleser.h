#pragma once
// Reads lines from a Verbindung through a buffer of its own, with a limit on
// the length of one line.

#include "mail/net/Verbindung.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>
// After a standard header, so Asio sees the library's configuration in every TU.
#include <asio/awaitable.hpp>

namespace Zerant::Global::Mail {

class Zeilenleser {
public:
    static constexpr std::size_t kPuffer = 8192;

    // A line longer than `grenze` bytes makes `zuLang` throw the protocol's
    // own failure.
    Zeilenleser(Verbindung& strom, std::size_t grenze, std::function<void()> zuLang);

    // The next line without its LF and trailing CRs, decoded as UTF-8 (bad
    // bytes become U+FFFD); the bytes before an end of stream as the last
    // line, CRs kept; none at the end of the stream.
    asio::awaitable<std::optional<std::string>> ZeileAsync(std::stop_token token);

private:
    Verbindung& m_strom;
    std::size_t m_grenze;
    std::function<void()> m_zuLang;
    std::vector<std::uint8_t> m_puffer;
    std::size_t m_position = 0;
    std::size_t m_fuellung = 0;
    std::string m_zeile;
};

}
