/*
 * Derives from an account's stored settings what a connection and the rest of the program need:
 * server parameters with a certificate check, the password key, the sender and whether sent mail
 * is filed by the server. Apart from the fixed provider set, results are computed from the current
 * fields on each call and nothing is cached. A changed login or IMAP host therefore gives another
 * password key at once.
 */
#include "mailmodel/KontoEinstellung.h"

#include "base/RecordText.h"
#include "base/Unicode.h"

#include <memory>

namespace Zerant::Mail::Modell {

using Global::Mail::Verbindungssicherheit;
using Global::Mail::Zertifikat;
using Global::Mail::Zertifikatprobleme;

Global::Mail::MailServer ServerAngabe::AlsServer() const
{
    Global::Mail::MailServer server;
    server.Host = Host;
    server.Port = Port;
    server.Sicherheit = Sicherheit;
    server.Wartezeit = TimeSpan::FromSeconds(60);
    // The check captures its own copy of the digest, so it stays usable after this ServerAngabe is
    // changed or destroyed.
    server.Zertifikatpruefung = std::make_shared<const Global::Mail::Zertifikatpruefer>(
        [erlaubt = Fingerabdruck.value_or(std::string())](const Zertifikat& zertifikat, Zertifikatprobleme probleme) {
            if (probleme == Zertifikatprobleme::Keine)
                return true;
            // A matching digest overrides whatever problems were found. The test for an empty
            // string makes a missing digest refuse such a certificate without comparing anything.
            return !erlaubt.empty() && GleichOhneAsciiFall(erlaubt, zertifikat.Fingerabdruck());
        });
    return server;
}

std::string ServerAngabe::ToString() const
{
    return RecordText("ServerAngabe")
        .Feld("Host", Host)
        .Feld("Port", Port)
        .FeldText("Sicherheit", Sicherheit == Verbindungssicherheit::Tls ? "Tls" : "StartTls")
        .Feld("Fingerabdruck", Fingerabdruck)
        .Str();
}

const std::set<std::string, AsciiFallLos>& KontoEinstellung::AnbieterMitEigenerAblage()
{
    static const std::set<std::string, AsciiFallLos> anbieter {
        "smtp.gmail.com", "smtp.googlemail.com", "smtp.mail.yahoo.com", "smtp.mail.yahoo.de"
    };
    return anbieter;
}

std::string KontoEinstellung::KennwortSchluessel() const
{
    return "imap://" + Benutzer + "@" + Imap.Host;
}

Global::Mail::MimeAdresse KontoEinstellung::Absender() const
{
    return { Name, Adresse };
}

bool KontoEinstellung::GesendetesVomServer() const
{
    // An explicit setting wins in both directions: false holds even when the host is in the
    // provider set.
    if (ServerLegtGesendetesAb)
        return *ServerLegtGesendetesAb;
    // The host goes through Trimme first, so stray blanks in the setting do not hide a known
    // provider.
    return AnbieterMitEigenerAblage().count(std::string(Trimme(std::string_view(Smtp.Host)))) > 0;
}

std::string KontoEinstellung::ToString() const
{
    return RecordText("KontoEinstellung")
        .Feld("Adresse", Adresse)
        .Feld("Name", Name)
        .Feld("Benutzer", Benutzer)
        .Feld("Imap", Imap)
        .Feld("Smtp", Smtp)
        .Feld("Pst", Pst)
        .Feld("ServerLegtGesendetesAb", ServerLegtGesendetesAb)
        .Feld("KennwortSchluessel", KennwortSchluessel())
        .Feld("Absender", Absender())
        .Feld("GesendetesVomServer", GesendetesVomServer())
        .Str();
}

}
