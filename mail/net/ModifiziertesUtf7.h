#pragma once
// Mailbox names in the modified UTF-7 that IMAP servers use: printable ASCII
// stands for itself ("&" as "&-"), everything else travels as "&", UTF-16
// big-endian in Base64 with "," for "/", and "-".

#include <string>
#include <string_view>

namespace Zerant::Global::Mail {

class ModifiziertesUtf7 {
public:
    ModifiziertesUtf7() = delete;

    // The name as shown (UTF-8) in the form sent to the server.
    static std::string Kodiere(std::string_view name);
    // A name from the server in the form shown (UTF-8). Never fails: a
    // malformed shifted run stays as it stands.
    static std::string Dekodiere(std::string_view kodiert);
};

// Base64 of RFC 4648 with "=" padding, as SASL needs it.
std::string Base64Kodiere(std::string_view bytes);

}
