#pragma once
// Sends the messages of an account's outbox over an SMTP connection that is
// open and logged in, files a copy of each in the sent-items folder and
// removes it from the outbox.

#include "base/DateTime.h"
#include "mail/mime/MimeAdresse.h"

#include <asio/awaitable.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace Zerant::Global::Mail {
class SmtpVerbindung;
}

namespace Zerant::Mail::Modell {

class Konto;
class Mailordner;

class PostausgangErgebnis {
public:
    // Messages the server accepted, also when a later failure ended the run.
    std::int32_t Gesendet = 0;
    // (subject, error text) per problem.
    std::vector<std::pair<std::string, std::string>> Fehler;
};

class Postausgang {
public:
    using Uhr = std::function<DateTimeOffset()>;

    // The first folder of kind outbox, or null.
    static std::shared_ptr<Mailordner> Ausgang(const Konto& konto);

    // Each message that fails before the server took it (no source, refused
    // addresses, refused by the server) stays in the outbox as a problem and
    // the run goes on. Once the server accepted a message its copy is filed
    // and it leaves the outbox in one batch of the data file, so it is in
    // the outbox or filed, never neither; when filing fails it only leaves.
    // When the batch fails as a whole, its commit among it, the model and
    // the IMAP queue drop its changes as the file did, the message leaves
    // on its own, and the run ends only if that fails too.
    // ArgumentNullException for a null konto, smtp or uhr.
    static asio::awaitable<PostausgangErgebnis> SendeAsync(std::shared_ptr<Konto> konto,
        Global::Mail::MimeAdresse absender, Global::Mail::SmtpVerbindung* smtp, Uhr uhr, std::stop_token token,
        bool ablegen);
    // The same into ergebnis, which keeps what went out when a failure ends the run.
    static asio::awaitable<void> SendeAsync(PostausgangErgebnis& ergebnis, std::shared_ptr<Konto> konto,
        Global::Mail::MimeAdresse absender, Global::Mail::SmtpVerbindung* smtp, Uhr uhr, std::stop_token token,
        bool ablegen);
};

}
