#pragma once
// Opens connections to mail servers: TCP with a time-out, and the TLS
// handshake with the certificate decision. Connections are always
// encrypted; a plain stream exists only until the protocol's STARTTLS.

#include "mail/net/MailServer.h"
#include "mail/net/Verbindung.h"

#include <memory>
#include <stop_token>
// After a standard header, so Asio sees the library's configuration in every TU.
#include <asio/awaitable.hpp>

namespace Zerant::Global::Mail {

// Whether TLS begins with the connection, or later after STARTTLS.
enum class TlsBeginn { Sofort, NachStartTls };

class Netz {
public:
    // The TCP stream (TlsBeginn::NachStartTls), or the TLS stream over it. MailException " antwortet nicht." when resolving and connecting take
    // longer than the server's Wartezeit, " ist nicht erreichbar (...)." for a
    // socket failure; the failures of TlsAsync.
    static asio::awaitable<std::unique_ptr<Verbindung>> OeffneAsync(const MailServer& server, TlsBeginn tls,
        std::stop_token token);

    // The TLS stream over a plain stream that OeffneAsync opened; it takes the
    // stream over. The handshake is limited by the server's Wartezeit too, so
    // a server that accepts TCP and then stalls cannot hang its caller.
    // ZertifikatAbgelehnt when the decision refused the certificate,
    // MailException for other TLS failures, IOException when the connection
    // breaks.
    static asio::awaitable<std::unique_ptr<Verbindung>> TlsAsync(std::unique_ptr<Verbindung> strom,
        const MailServer& server, std::stop_token token);
};

}
