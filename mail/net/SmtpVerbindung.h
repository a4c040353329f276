#pragma once
// One SMTP submission connection (RFC 5321 with SIZE, STARTTLS and AUTH
// PLAIN/LOGIN). It only talks over TLS: implicit TLS, or STARTTLS required
// before anything else. Protocol failures are SmtpFehler.

#include "base/Utf.h"
#include "mail/net/MailServer.h"
#include "mail/net/SmtpFehler.h"
#include "mail/net/Verbindung.h"
#include "mail/net/Zeilenleser.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>
// After a standard header, so Asio sees the library's configuration in every TU.
#include <asio/awaitable.hpp>

namespace Zerant::Global::Mail {

struct SmtpErgebnis {
    using Ablehnungen = std::map<std::string, std::string, AsciiFallLos>;
    // Refused recipient to the server's reply text; compares by identity.
    std::shared_ptr<const Ablehnungen> Abgelehnt;

    bool operator==(const SmtpErgebnis&) const = default;
    std::string ToString() const;
};

class SmtpVerbindung {
public:
    using Schluessel = std::set<std::string, AsciiFallLos>;
    // One multi-line reply may hold no more; real ones have a few dozen lines.
    static constexpr std::size_t kAntwortZeilen = 1000;
    static constexpr std::size_t kAntwortBytes = 1048576;

    // Opens, reads the greeting, says EHLO and, for StartTls, upgrades the
    // connection and says EHLO again. Connection failures of Netz pass
    // through unchanged.
    static asio::awaitable<std::unique_ptr<SmtpVerbindung>> VerbindeAsync(MailServer server, std::string clientName,
        std::stop_token token);

    // The same over a stream that is already open, its greeting not yet read.
    static asio::awaitable<std::unique_ptr<SmtpVerbindung>> BegruesseAsync(std::unique_ptr<Verbindung> strom,
        MailServer server, std::string clientName, std::stop_token token);

    SmtpVerbindung(std::unique_ptr<Verbindung> strom, MailServer server);
    ~SmtpVerbindung();
    SmtpVerbindung(const SmtpVerbindung&) = delete;
    SmtpVerbindung& operator=(const SmtpVerbindung&) = delete;

    // AUTH PLAIN, else AUTH LOGIN. No failure text ever holds the secrets.
    asio::awaitable<void> AnmeldenAsync(std::string benutzer, std::string kennwort, std::stop_token token);
    // An absent sender sends the null reverse path. Addresses with blanks,
    // control characters or angle brackets are refused before anything is
    // sent. Data with 8-bit bytes goes as BODY=8BITMIME, and is refused when
    // the server does not offer it.
    asio::awaitable<SmtpErgebnis> SendeAsync(std::optional<std::string> absender, std::vector<std::string> empfaenger,
        std::span<const std::uint8_t> mime, std::stop_token token);
    // The same in two steps: everything but the end marker of the data, and
    // then the end marker, with which alone the server accepts the message.
    // Work between the two (filing the message sent before) may overlap the
    // transfer and still come before this message is accepted. `mime` must
    // live until AbschliessenAsync returned. No other command may come
    // between them; BeendeAsync and Dispose drop the open message.
    asio::awaitable<SmtpErgebnis> BeginneAsync(std::optional<std::string> absender,
        std::vector<std::string> empfaenger, std::span<const std::uint8_t> mime, std::stop_token token);
    asio::awaitable<void> AbschliessenAsync(std::stop_token token);
    // QUIT; protocol and I/O failures are ignored, a cancellation is not.
    // With a message begun and not finished the stream is only closed: the
    // QUIT would go out as part of its data.
    asio::awaitable<void> BeendeAsync(std::stop_token token);
    // Closes the stream.
    void Dispose() noexcept;

    const Schluessel& Faehigkeiten() const noexcept { return m_faehigkeiten; }
    const Schluessel& Anmeldeverfahren() const noexcept { return m_anmeldeverfahren; }

    // Dot stuffing with the end marker.
    static std::vector<std::uint8_t> MitPunkten(std::span<const std::uint8_t> daten);

    struct Antwort {
        int Code = 0;
        std::vector<std::string> Zeilen;
    };
    // One reply line: its code, its text from the fifth character, and
    // whether another line of the same reply follows. SmtpFehler for a line
    // without a three-digit code.
    struct Antwortzeile {
        int Code = 0;
        std::string Text;
        bool Weiter = false;
    };
    static Antwortzeile LiesAntwortzeile(std::string_view zeile);

    // The line reader of the connection.
    class SmtpLeser : public Zeilenleser {
    public:
        static constexpr std::size_t kGrenze = 8192;
        explicit SmtpLeser(Verbindung& strom);
    };

private:
    bool Pruefe(const std::optional<std::string>& absender, const std::vector<std::string>& empfaenger,
        std::span<const std::uint8_t> mime) const;
    asio::awaitable<SmtpErgebnis> UebertrageAsync(std::optional<std::string> absender,
        std::vector<std::string> empfaenger, std::span<const std::uint8_t> mime, bool achtBit, bool abschliessen,
        std::stop_token token);
    asio::awaitable<void> EhloAsync(const std::string& clientName, std::stop_token token);
    asio::awaitable<void> BefehlAsync(std::string_view befehl, int erwartet, std::stop_token token);
    asio::awaitable<void> ErwarteAsync(int erwartet, std::stop_token token);
    asio::awaitable<void> DatenendeAsync(std::stop_token token);
    asio::awaitable<std::pair<std::string, int>> AntwortAsync(std::stop_token token);
    asio::awaitable<Antwort> AntwortZeilenAsync(std::stop_token token);
    asio::awaitable<void> SchreibeAsync(std::string_view text, std::stop_token token);
    asio::awaitable<void> SchreibeAsync(std::span<const std::uint8_t> daten, std::stop_token token);

    std::unique_ptr<Verbindung> m_strom;
    std::unique_ptr<SmtpLeser> m_leser;
    MailServer m_server;
    Schluessel m_faehigkeiten;
    Schluessel m_anmeldeverfahren;
    // Between the server's 354 and its reply to the end marker.
    bool m_datenOffen = false;
};

}
