/*
 * Words the refusal of a server certificate for the user and blanks given secrets in a text.
 */
#include "mail/net/MailException.h"

namespace Zerant::Global::Mail {

namespace {

std::string Meldung(const MailServer& server, Zertifikatprobleme fehler)
{
    // A wrong name takes precedence when the chain has problems too.
    const char* grund = Hat(fehler, Zertifikatprobleme::NameFalsch) ? "ausgestellt für einen anderen Namen"
        : Hat(fehler, Zertifikatprobleme::Kette) ? "selbst ausgestellt, abgelaufen oder von einer unbekannten Stelle"
                                                 : "nicht geprüft";
    return "Das Zertifikat von " + server.Host + " ist nicht vertrauenswürdig (" + grund + ").";
}

}

std::string Geschwaerzt(std::string text, const std::vector<std::string>& geheim)
{
    // Secrets apply in the given order: with abcd before ab, the text abcd becomes ***; the other
    // way round, cd would remain.
    for (const auto& g : geheim) {
        // An empty string is found at every position, so the loop below would never end.
        if (g.empty())
            continue;
        // Resuming behind the three stars keeps a secret such as * from matching its own
        // replacement.
        for (auto pos = text.find(g); pos != std::string::npos; pos = text.find(g, pos + 3))
            text.replace(pos, g.size(), "***");
    }
    return text;
}

ZertifikatAbgelehnt::ZertifikatAbgelehnt(const MailServer& server, Global::Mail::Zertifikat zertifikat,
    Zertifikatprobleme fehler, std::exception_ptr inner)
    : MailException(Meldung(server, fehler), std::move(inner))
    , m_zertifikat(std::move(zertifikat))
    , m_host(server.Host)
    , m_port(server.Port)
    , m_fehler(fehler)
{
}

}
