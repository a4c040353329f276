#pragma once
// One mail server: host, port, connection security, certificate decision and
// time-out.

#include "base/DateTime.h"
#include "mail/net/Zertifikat.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Zerant::Global::Mail {

enum class Verbindungssicherheit {
    Tls = 0,      // TLS from the first byte
    StartTls = 1, // plain at first, upgraded by the protocol's STARTTLS; TLS is then required
};

// Decides on a presented certificate and its validation problems; true accepts.
using Zertifikatpruefer = std::function<bool(const Zertifikat&, Zertifikatprobleme)>;

struct MailServer {
    std::string Host; // also the name the certificate must match and the SNI name
    std::int32_t Port = 0;
    Verbindungssicherheit Sicherheit = Verbindungssicherheit::Tls;
    // When present it alone decides; when absent only a certificate without
    // problems passes. Compares by identity (the same function object).
    std::shared_ptr<const Zertifikatpruefer> Zertifikatpruefung;
    // Name resolution and TCP connect, the TLS handshake, and each server reply.
    TimeSpan Wartezeit = TimeSpan::FromSeconds(60);

    bool operator==(const MailServer&) const = default;
    std::string ToString() const;
};

}
