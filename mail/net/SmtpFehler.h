#pragma once
// A failure of the SMTP protocol with the reply code that caused it.

#include "mail/net/MailException.h"

namespace Zerant::Global::Mail {

class SmtpFehler : public MailException {
public:
    explicit SmtpFehler(std::string message, int code = 0, std::exception_ptr inner = nullptr)
        : MailException(std::move(message), std::move(inner))
        , m_code(code)
    {
    }
    // The three-digit reply code, 0 when none.
    int Code() const noexcept { return m_code; }

private:
    int m_code;
};

}
