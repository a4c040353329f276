#pragma once
// A byte stream to a server: the TCP connection that Netz opens, or the TLS
// stream over it. One read and one write may be outstanding at once (IMAP
// IDLE writes DONE while a read waits); nothing else runs concurrently.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stop_token>
// After a standard header, so Asio sees the library's configuration in every TU.
#include <asio/awaitable.hpp>

namespace Zerant::Global::Mail {

class Verbindung {
public:
    virtual ~Verbindung() = default;

    // Reads what is there, at least one byte; 0 at the end of the stream.
    // IOException for a broken connection, OperationCanceledException when
    // the token stops.
    virtual asio::awaitable<std::size_t> LiesAsync(std::span<std::uint8_t> puffer, std::stop_token token) = 0;
    // Writes all bytes. TimeoutException, with the stream closed, when the
    // server takes no byte for its Wartezeit.
    virtual asio::awaitable<void> SchreibeAsync(std::span<const std::uint8_t> daten, std::stop_token token) = 0;
    virtual bool Verschluesselt() const noexcept = 0;
    // Closes the socket; later reads and writes fail. Never throws.
    virtual void Schliesse() noexcept = 0;
};

}
