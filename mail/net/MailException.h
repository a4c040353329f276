#pragma once
// The failures of the mail protocols: MailException with its German message
// for the user, and the refused server certificate.

#include "base/Exception.h"
#include "mail/net/MailServer.h"
#include "mail/net/Zertifikat.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Zerant::Global::Mail {

class MailException : public Exception {
public:
    using Exception::Exception;
};

// A server may echo a command in its refusal; the secrets of the login must
// not reach a failure text. Longer secrets go first, so that one holding
// another is blanked whole.
std::string Geschwaerzt(std::string text, const std::vector<std::string>& geheim);

class ZertifikatAbgelehnt : public MailException {
public:
    ZertifikatAbgelehnt(const MailServer& server, Global::Mail::Zertifikat zertifikat, Zertifikatprobleme fehler,
        std::exception_ptr inner = nullptr);

    // The certificate as presented.
    const Global::Mail::Zertifikat& Vorgelegt() const noexcept { return m_zertifikat; }
    const std::string& Fingerabdruck() const noexcept { return m_zertifikat.Fingerabdruck(); }
    const std::string& Inhaber() const noexcept { return m_zertifikat.Inhaber(); }
    const std::string& Aussteller() const noexcept { return m_zertifikat.Aussteller(); }
    DateTime GueltigBis() const noexcept { return m_zertifikat.GueltigBis(); }
    const std::string& Host() const noexcept { return m_host; }
    std::int32_t Port() const noexcept { return m_port; }
    Zertifikatprobleme Fehler() const noexcept { return m_fehler; }

private:
    Global::Mail::Zertifikat m_zertifikat;
    std::string m_host;
    std::int32_t m_port;
    Zertifikatprobleme m_fehler;
};

}
