#pragma once
// One whole IMAP response: its tag, its values from all lines, and the status
// word, text and response code of its first line.

#include "mail/net/ImapWert.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::Global::Mail {

class ImapAntwort {
public:
    ImapAntwort(std::string kennung, std::vector<ImapWert> werte, std::string_view ersteZeile);

    // "*" untagged, "+" continuation request, otherwise the completed command's tag.
    const std::string& Kennung() const noexcept { return m_kennung; }
    const std::vector<ImapWert>& Werte() const noexcept { return m_werte; }
    // "OK", "NO", "BAD", "BYE" or "PREAUTH", or none.
    const std::optional<std::string>& Status() const noexcept { return m_status; }
    const std::string& Text() const noexcept { return m_text; }
    // The bracketed response code at the start of Text, upper case (only with a status).
    const std::optional<std::string>& Code() const noexcept { return m_code; }
    const std::string& CodeText() const noexcept { return m_codeText; }

private:
    std::string m_kennung;
    std::vector<ImapWert> m_werte;
    std::optional<std::string> m_status;
    std::string m_text;
    std::optional<std::string> m_code;
    std::string m_codeText;
};

}
