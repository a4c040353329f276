#pragma once
// The server work of one account that the mail application starts: the
// connection test of the account dialog.

#include "mailmodel/KontoEinstellung.h"

#include <asio/awaitable.hpp>
#include <stop_token>
#include <string>

namespace Zerant::Mail::Modell {

class Kontodienst {
public:
    // The name every SMTP connection gives in EHLO.
    static constexpr const char* kClientName = "[127.0.0.1]";

    // Completes once the IMAP and then the SMTP server accepted the login;
    // the first failure ends the test, with the connection open then closed.
    static asio::awaitable<void> PruefeAsync(KontoEinstellung einstellung, std::string kennwort, std::stop_token token);
};

}
