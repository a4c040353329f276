#pragma once
// The MIME writer: an outgoing mail to the bytes of an Internet message with
// folded header lines, UTF-8 text in quoted-printable, attachments in Base64
// and at most three nested multiparts (alternative, related, mixed).

#include "mail/mime/MimeEntwurf.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::Global::Mail {

class MimeSchreiber {
public:
    // ArgumentException when a header value holds CR, LF or NUL, or an
    // address cannot be written in ASCII.
    static std::vector<std::uint8_t> Schreibe(const MimeEntwurf& mail);

    // One header field, folded at blanks to 78 characters, ending in CR LF.
    // This is the one place that refuses CR, LF and NUL in a value, so no
    // value can start a header line of its own.
    static void Zeile(std::string& ziel, std::string_view name, std::string_view wert);
    // "; name=..." quoted, or in RFC 2231 sections when the value needs it.
    static std::string Parameter(std::string_view name, std::string_view wert);
};

}
