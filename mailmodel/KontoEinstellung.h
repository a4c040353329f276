#pragma once
// The settings of one IMAP account as "konten.json" keeps them: its two
// servers, login, display name and data file.

#include "base/Utf.h"
#include "mail/mime/MimeAdresse.h"
#include "mail/net/MailServer.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace Zerant::Mail::Modell {

struct ServerAngabe {
    std::string Host;
    std::int32_t Port = 0;
    Global::Mail::Verbindungssicherheit Sicherheit = Global::Mail::Verbindungssicherheit::Tls;
    // SHA-256 of a certificate the user accepted although it failed
    // validation, hexadecimal in any case.
    std::optional<std::string> Fingerabdruck;

    // Time-out 60 s; a certificate with problems passes only when its
    // digest equals Fingerabdruck ignoring case.
    Global::Mail::MailServer AlsServer() const;

    bool operator==(const ServerAngabe&) const = default;
    std::string ToString() const;
};

struct KontoEinstellung {
    std::string Adresse;
    std::string Name;
    std::string Benutzer;
    ServerAngabe Imap;
    ServerAngabe Smtp;
    std::string Pst;
    // Whether the SMTP server files sent mail itself; unset: judged by its host.
    std::optional<bool> ServerLegtGesendetesAb;

    // SMTP hosts of providers known to file submitted mail in the sent-items
    // folder themselves.
    static const std::set<std::string, AsciiFallLos>& AnbieterMitEigenerAblage();

    // The account's key in the password store: "imap://" Benutzer "@" Imap.Host.
    std::string KennwortSchluessel() const;
    Global::Mail::MimeAdresse Absender() const;
    bool GesendetesVomServer() const;

    bool operator==(const KontoEinstellung&) const = default;
    std::string ToString() const;
};

}
