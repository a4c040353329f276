/*
 * Converts between MAPI property lists and the model's Adresse, in both directions. A sender is
 * read in two stages: AbsenderIn searches one list, and AbsenderAus fills what is still empty from
 * the message's further properties. Those come through a callback that is called only when the
 * first list falls short. The writing helpers build recipient rows that EmpfaengerAus can read
 * back.
 */
#include "mailmodel/MapiAdressen.h"

#include "base/Utf.h"
#include "pst/PstVokabular.h"
#include "pst/PstWert.h"

namespace Zerant::Mail::Modell {

using Global::Office::MapiProperty;
using Global::Office::MapiPropertyListe;
using Global::Office::PstWert;
namespace MapiId = Global::Office::MapiId;
namespace MapiTyp = Global::Office::MapiTyp;

namespace {

bool IstSmtp(const std::optional<std::string>& typ)
{
    // A missing type counts as SMTP, and case is ignored.
    return GleichOhneAsciiFall(typ.value_or("SMTP"), "SMTP");
}

std::optional<std::string> Nichtleer(std::optional<std::string> text)
{
    return text && !text->empty() ? text : std::nullopt;
}

}

namespace {

Adresse AbsenderIn(const MapiPropertyListe& p, const std::function<const MapiPropertyListe&()>& weitere)
{
    const auto text = [&](std::uint16_t id) { return Nichtleer(PstWert::Text(p, id)); };
    // Empty texts count as absent, so an empty representing name falls through to the sender name.
    Adresse a { text(MapiId::kSentRepresentingName).value_or(text(MapiId::kSenderName).value_or(std::string())), {} };
    // typ and smtp record which group of properties the address came from; typ stays 0 when it was
    // read from an SMTP property and needs no replacing.
    std::uint16_t typ = 0;
    std::uint16_t smtp = MapiId::kSenderSmtpAddress;
    if (auto mail = text(MapiId::kSentRepresentingEmailAddress)) {
        a.Mail = std::move(*mail);
        typ = MapiId::kSentRepresentingAddressType;
        smtp = MapiId::kSentRepresentingSmtpAddress;
    } else if (auto senderMail = text(MapiId::kSenderEmailAddress)) {
        a.Mail = std::move(*senderMail);
        typ = MapiId::kSenderAddressType;
    } else {
        a.Mail = text(MapiId::kSenderSmtpAddress).value_or(text(MapiId::kSentRepresentingSmtpAddress).value_or(std::string()));
    }
    // "SMTP" or no type ends the search here; a type such as "EX" goes on to look for an SMTP
    // address.
    if (typ == 0 || !PstWert::Finde(p, typ) || IstSmtp(text(typ)))
        return a;
    const auto smtpAus = [&](const MapiPropertyListe& q) {
        auto adresse = Nichtleer(PstWert::Text(q, smtp));
        return adresse ? adresse : Nichtleer(PstWert::Text(q, MapiId::kSenderSmtpAddress));
    };
    auto adresse = smtpAus(p);
    if (!adresse && weitere)
        adresse = smtpAus(weitere());
    // When no SMTP address turns up, the one found first stays, whatever its type.
    if (adresse)
        a.Mail = std::move(*adresse);
    return a;
}

}

Adresse AbsenderAus(const MapiPropertyListe& p, const std::function<const MapiPropertyListe&()>& weitere)
{
    Adresse a = AbsenderIn(p, weitere);
    // A contents-table row may carry the sender's columns empty (Exchange
    // senders mostly): the message's own properties then have them.
    if (weitere && (a.Mail.empty() || a.Name.empty())) {
        // The null callback keeps this second search to the message's own list; a field the row
        // already filled is kept.
        const Adresse eigen = AbsenderIn(weitere(), nullptr);
        if (a.Mail.empty())
            a.Mail = eigen.Mail;
        if (a.Name.empty())
            a.Name = eigen.Name;
    }
    return a;
}

Adresse EmpfaengerAus(const MapiPropertyListe& zeile)
{
    Adresse a { PstWert::Text(zeile, MapiId::kDisplayName).value_or(std::string()), {} };
    // An entry of another type without an SMTP address leaves Mail empty.
    if (auto smtp = Nichtleer(PstWert::Text(zeile, MapiId::kSmtpAddress)))
        a.Mail = std::move(*smtp);
    else if (IstSmtp(PstWert::Text(zeile, MapiId::kAddressType)))
        a.Mail = PstWert::Text(zeile, MapiId::kEmailAddress).value_or(std::string());
    return a;
}

MapiProperty TextWert(std::uint16_t id, std::string wert)
{
    return MapiProperty { id, MapiTyp::kUnicode, std::move(wert), std::nullopt };
}

MapiProperty ZahlWert(std::uint16_t id, std::int32_t wert)
{
    return MapiProperty { id, MapiTyp::kInt32, wert, std::nullopt };
}

MapiProperty ZeitWert(std::uint16_t id, DateTime utc)
{
    return MapiProperty { id, MapiTyp::kZeit, utc, std::nullopt };
}

std::string Anzeigen(const std::vector<Adresse>& adressen)
{
    std::string out;
    for (const Adresse& a : adressen)
        out += (out.empty() ? "" : "; ") + a.Anzeige();
    return out;
}

MapiPropertyListe EmpfaengerZeile(const Adresse& adresse, std::int32_t typ)
{
    // No kSmtpAddress is written; EmpfaengerAus gets the address back from kEmailAddress because
    // the type is SMTP.
    return { TextWert(MapiId::kDisplayName, adresse.Anzeige()), TextWert(MapiId::kEmailAddress, adresse.Mail),
        TextWert(MapiId::kAddressType, "SMTP"), ZahlWert(MapiId::kRecipientType, typ) };
}

}
