#pragma once
// Finds the IMAP and SMTP servers of an e-mail address in
// mail-autoconfiguration documents (config-v1.1), or guesses them.

#include "mail/net/HttpClient.h"
#include "mail/net/MailServer.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
// After a standard header, so Asio sees the library's configuration in every TU.
#include <asio/awaitable.hpp>

namespace Zerant::Global::Mail {

struct KontoVorschlag {
    MailServer Imap;
    MailServer Smtp;
    std::string Benutzer;
    std::string Quelle; // the document's full address, or "Vermutung"

    bool operator==(const KontoVorschlag&) const = default;
    std::string ToString() const;
};

class Autoconfig {
public:
    static constexpr std::size_t kHoechstensBytes = 262'144;
    static constexpr std::size_t kHoechstensZeichen = 524'288;

    // Asks the domain's autoconfiguration host, the domain's well-known path
    // and the database service at host `datenbank` (skipped when empty), 10 s
    // each, and takes the first usable document; otherwise the guess.
    // ArgumentException "Das ist keine Mailadresse." for an address without
    // a domain; the caller's cancellation passes on.
    static asio::awaitable<KontoVorschlag> SucheAsync(std::string adresse, IHttpClient& http, std::string datenbank,
        std::stop_token token);

    // Reads one document; none when it is no well-formed XML, has a DTD, is
    // too long, or names no usable IMAP and SMTP server.
    static std::optional<KontoVorschlag> Lies(std::span<const std::uint8_t> xml, std::string_view adresse,
        std::string_view quelle);

    // The address as a URI data string: everything but letters, digits and
    // "-._~" percent-encoded from its UTF-8 bytes.
    static std::string Prozentkodiert(std::string_view text);
};

}
