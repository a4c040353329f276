#pragma once
// The server work of one account that the mail application starts: the
// connection test of the account dialog, one send/receive run and the IDLE
// listener.

#include "base/DateTime.h"
#include "mailmodel/KontoEinstellung.h"
#include "mailmodel/Postausgang.h"

#include <asio/awaitable.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include <stop_token>
#include <string>

namespace Zerant::Mail::Modell {

class Konto;

struct SendenEmpfangenErgebnis {
    std::int32_t Gesendet = 0;
    std::int32_t Neu = 0;
    // The error texts in the order they arose.
    std::vector<std::string> Fehler;

    bool operator==(const SendenEmpfangenErgebnis&) const = default;
    std::string ToString() const;
};

class Kontodienst {
public:
    // The name every SMTP connection gives in EHLO.
    static constexpr const char* kClientName = "[127.0.0.1]";

    // Completes once the IMAP and then the SMTP server accepted the login;
    // the first failure ends the test, with the connection open then closed.
    static asio::awaitable<void> PruefeAsync(KontoEinstellung einstellung, std::string kennwort, std::stop_token token);

    // Sends the outbox (only when it holds a message), then synchronises,
    // holding the account's Laufsperre throughout (it waits for it first).
    // Protocol and I/O failures of either half become "Senden: " or
    // "Empfangen: " and the message, and the run goes on; any other failure
    // (cancellation among them) ends it. ArgumentNullException for a null konto.
    static asio::awaitable<SendenEmpfangenErgebnis> SendenEmpfangenAsync(std::shared_ptr<Konto> konto,
        KontoEinstellung einstellung, std::string kennwort, Postausgang::Uhr uhr, std::stop_token token);

    // Idles on the inbox and calls neueMail for every EXISTS, EXPUNGE or
    // FETCH until the token is cancelled, which ends it quietly. Without
    // IDLE on the server it closes the connection and ends for good. Lost
    // connections and protocol or I/O failures are retried after pause; a
    // refused login ends it with that ImapAblehnung, since retrying it may
    // lock the account.
    // ArgumentNullException for a null neueMail.
    static asio::awaitable<void> LauscheAsync(KontoEinstellung einstellung, std::string kennwort,
        std::function<void()> neueMail, std::stop_token token, TimeSpan pause = TimeSpan::FromSeconds(60));
};

}
