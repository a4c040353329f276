#pragma once
// HTTPS GET for autoconfiguration, over libcurl. Redirects are followed only
// to HTTPS; the server is trusted through the platform's trust store
// (SSL_CERT_FILE and SSL_CERT_DIR are honoured).

#include "base/Exception.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>
// After a standard header, so Asio sees the library's configuration in every TU.
#include <asio/awaitable.hpp>

namespace Zerant::Global::Mail {

// The request failed: no connection, TLS, protocol, or a broken transfer.
class HttpAnfrageFehler : public IOException {
public:
    using IOException::IOException;
};

struct HttpAntwort {
    long Status = 0;
    std::optional<std::uint64_t> Laenge; // Content-Length, when the server sent one
    std::vector<std::uint8_t> Koerper;
    bool ZuGross = false; // Content-Length or the body passed the limit; the body is then cut short
};

class IHttpClient {
public:
    virtual ~IHttpClient() = default;
    // Reads at most `grenze` bytes of the body; a stop of the token ends the
    // request with OperationCanceledException.
    virtual asio::awaitable<HttpAntwort> GetAsync(std::string url, std::size_t grenze, std::stop_token token) = 0;
};

class HttpClient final : public IHttpClient {
public:
    // `verbindeZu`: connection overrides in the form HOST:PORT:CONNECT-HOST:CONNECT-PORT
    // (an empty HOST or PORT matches any); the request keeps its host name for
    // SNI and certificate checks.
    explicit HttpClient(std::vector<std::string> verbindeZu = {});
    asio::awaitable<HttpAntwort> GetAsync(std::string url, std::size_t grenze, std::stop_token token) override;

private:
    std::vector<std::string> m_verbindeZu;
};

}
