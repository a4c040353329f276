#include "mail/net/MailException.h"

namespace Zerant::Global::Mail {

namespace {

std::string Meldung(const MailServer& server, Zertifikatprobleme fehler)
{
    const char* grund = Hat(fehler, Zertifikatprobleme::NameFalsch) ? "ausgestellt für einen anderen Namen"
        : Hat(fehler, Zertifikatprobleme::Kette) ? "selbst ausgestellt, abgelaufen oder von einer unbekannten Stelle"
                                                 : "nicht geprüft";
    return "Das Zertifikat von " + server.Host + " ist nicht vertrauenswürdig (" + grund + ").";
}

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
