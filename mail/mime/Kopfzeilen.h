#pragma once
// Values of header fields: RFC 2047 encoded words, address lists and
// RFC 5322 dates, read and written. Reading never fails on malformed input.

#include "base/DateTime.h"
#include "mail/mime/MimeAdresse.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::Global::Mail {

class Kopfzeilen {
public:
    // The value with its encoded words decoded.
    static std::string Dekodiere(std::string_view wert);
    // One encoded word from its charset, encoding letter and encoded text;
    // nullopt when the charset is unknown.
    static std::optional<std::string> Wort(std::string_view zeichensatz, char art, std::string_view text);
    // Text that is safe in a header: printable ASCII unchanged, anything
    // else as UTF-8 encoded words.
    static std::string Kodiere(std::string_view text);

    static std::vector<MimeAdresse> Adressen(std::string_view wert);
    // One address as an address header writes it.
    static std::string Adresse(const MimeAdresse& a);
    // The address in ASCII for a header or the SMTP envelope: a non-ASCII
    // domain in its IDNA form. ArgumentException for a non-ASCII local part or
    // a domain that has no IDNA form.
    static std::string AsciiAdresse(std::string_view mail);

    static std::optional<DateTimeOffset> Datum(std::string_view wert);
    static std::string Datum(const DateTimeOffset& datum);
};

}
